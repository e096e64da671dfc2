#include "cycmat.h"

#include "matrix_view.h"

#include <queue>
#include <vector>

namespace zerbin {

namespace {

struct Edge {
    std::int32_t from; // node of terminal 0
    std::int32_t to;   // node of terminal 1
};

// The two nodes of an incidence row, or false when the row is not one.
bool readEdge(const HostArray<Extended>& row, std::int32_t columns, Edge& edge) {
    edge = {-1, -1};
    for (std::int32_t node = 0; node < columns; ++node) {
        long double v = row.at(node)->load();
        if (v == -1 && edge.from < 0) {
            edge.from = node;
        } else if (v == 1 && edge.to < 0) {
            edge.to = node;
        } else if (v != 0) {
            return false;
        }
    }
    return edge.from >= 0 && edge.to >= 0;
}

// Tree grown from the ground: for each node its parent branch and depth.
struct Tree {
    std::vector<std::int32_t> parentBranch, depth;
    std::vector<bool> inTree; // by branch
};

bool growTree(const std::vector<Edge>& edges, std::int32_t nodeCount, Tree& tree) {
    std::vector<std::vector<std::int32_t>> touching(static_cast<std::size_t>(nodeCount));
    for (std::size_t k = 0; k < edges.size(); ++k) {
        touching[edges[k].from].push_back(static_cast<std::int32_t>(k));
        touching[edges[k].to].push_back(static_cast<std::int32_t>(k));
    }
    tree.parentBranch.assign(touching.size(), -1);
    tree.depth.assign(touching.size(), -1);
    tree.inTree.assign(edges.size(), false);
    std::queue<std::int32_t> pending;
    tree.depth[0] = 0;
    pending.push(0);
    std::int32_t reached = 1;
    while (!pending.empty()) {
        std::int32_t node = pending.front();
        pending.pop();
        for (std::int32_t k : touching[node]) {
            std::int32_t other = edges[k].from == node ? edges[k].to : edges[k].from;
            if (tree.depth[other] < 0) {
                tree.depth[other] = tree.depth[node] + 1;
                tree.parentBranch[other] = k;
                tree.inTree[k] = true;
                pending.push(other);
                ++reached;
            }
        }
    }
    return reached == nodeCount;
}

void fillLoop(const std::vector<Edge>& edges, const Tree& tree, std::int32_t chord,
              std::vector<int>& loop) {
    loop.assign(edges.size(), 0);
    loop[chord] = 1;
    // Through the chord from its terminal 0 to terminal 1, then back through
    // the tree: up from the chord's end to the common ancestor (branches run
    // from node to parent) and down to the chord's start (parent to node).
    std::int32_t up = edges[chord].to, down = edges[chord].from;
    while (up != down) {
        if (tree.depth[up] >= tree.depth[down]) {
            std::int32_t k = tree.parentBranch[up];
            loop[k] = edges[k].from == up ? 1 : -1;
            up = edges[k].from == up ? edges[k].to : edges[k].from;
        } else {
            std::int32_t k = tree.parentBranch[down];
            loop[k] = edges[k].from == down ? -1 : 1;
            down = edges[k].from == down ? edges[k].to : edges[k].from;
        }
    }
}

} // namespace

bool cycMat(TARef incidence, std::int32_t lastBranch, std::int32_t nodesMinusOne, TARef loops,
            std::int32_t lastLoop) {
    const std::int32_t branches = lastBranch + 1;
    const std::int32_t nodes = nodesMinusOne + 1; // non-ground nodes
    if (branches < 1 || nodes < 1 || lastLoop != lastBranch - nodes || lastLoop < -1) {
        return true;
    }
    MatrixView a(incidence), c(loops);
    if (!a.hasShape(branches, nodes + 1) || c.rows() != branches) {
        return true;
    }
    for (std::int32_t k = 0; k < branches; ++k) {
        // With no loop at all, SetLength leaves every row empty.
        if (c.row(k).count() != lastLoop + 1) {
            return true;
        }
    }
    std::vector<Edge> edges(static_cast<std::size_t>(branches));
    for (std::int32_t k = 0; k < branches; ++k) {
        if (!readEdge(a.row(k), nodes + 1, edges[k])) {
            return true;
        }
    }
    Tree tree;
    if (!growTree(edges, nodes + 1, tree)) {
        return true;
    }
    std::vector<int> loop;
    std::int32_t column = 0;
    for (std::int32_t k = 0; k < branches; ++k) {
        if (tree.inTree[k]) {
            continue;
        }
        fillLoop(edges, tree, k, loop);
        for (std::int32_t r = 0; r < branches; ++r) {
            c.row(r).at(column)->store(loop[r]);
        }
        ++column;
    }
    return false;
}

} // namespace zerbin
