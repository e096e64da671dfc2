// CycMat at the boundary: fundamental loops of small graphs.
#include "host_matrix.h"
#include "zerbin_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace zerbin_tests {
namespace {

using Edges = std::vector<std::pair<int, int>>; // (node of terminal 0, node of terminal 1)

// The incidence matrix as the curve tracer fills it: -1 at terminal 0's
// node, +1 at terminal 1's, ground column included.
HostMatrix incidence(const Edges& edges, int nodes) {
    HostMatrix a(static_cast<int>(edges.size()), nodes + 1);
    for (std::size_t k = 0; k < edges.size(); ++k) {
        a.set(static_cast<int>(k), edges[k].first, -1);
        a.set(static_cast<int>(k), edges[k].second, 1);
    }
    return a;
}

// Rank of the loop columns, by elimination.
int rank(std::vector<std::vector<double>> m) {
    int r = 0;
    const int rows = static_cast<int>(m.size()), columns = rows ? static_cast<int>(m[0].size()) : 0;
    for (int c = 0; c < columns && r < rows; ++c) {
        int p = r;
        while (p < rows && std::fabs(m[p][c]) < 1e-12) {
            ++p;
        }
        if (p == rows) {
            continue;
        }
        std::swap(m[p], m[r]);
        for (int q = 0; q < rows; ++q) {
            if (q != r && m[q][c] != 0) {
                double f = m[q][c] / m[r][c];
                for (int k = 0; k < columns; ++k) {
                    m[q][k] -= f * m[r][k];
                }
            }
        }
        ++r;
    }
    return r;
}

class CycMatTest : public ::testing::Test {
  protected:
    // Checks the loop property and independence of the loops of a graph.
    void expectLoops(const Edges& edges, int nodes) {
        const int b = static_cast<int>(edges.size()) - 1, loops = b - nodes + 1;
        HostMatrix a = incidence(edges, nodes);
        HostMatrix c(b + 1, loops);
        ASSERT_EQ(zerbin.cycMat(a.ref(), b, nodes - 1, c.ref(), b - nodes), 0);
        std::vector<std::vector<double>> columns(static_cast<std::size_t>(b + 1),
                                                 std::vector<double>(loops));
        for (int q = 0; q < loops; ++q) {
            int used = 0;
            for (int node = 0; node <= nodes; ++node) {
                long double sum = 0;
                for (int k = 0; k <= b; ++k) {
                    sum += c.at(k, q) * a.at(k, node);
                }
                EXPECT_EQ(sum, 0) << "loop " << q << " node " << node;
            }
            for (int k = 0; k <= b; ++k) {
                long double e = c.at(k, q);
                EXPECT_TRUE(e == 0 || e == 1 || e == -1);
                used += e != 0;
                columns[k][q] = static_cast<double>(e);
            }
            EXPECT_GE(used, 1);
        }
        EXPECT_EQ(rank(columns), loops);
    }
    Zerbin zerbin;
};

TEST_F(CycMatTest, TriangleIsOneLoopThroughAllThreeBranches) {
    const Edges edges = {{1, 0}, {1, 2}, {2, 0}};
    expectLoops(edges, 2);
    HostMatrix a = incidence(edges, 2), c(3, 1);
    ASSERT_EQ(zerbin.cycMat(a.ref(), 2, 1, c.ref(), 0), 0);
    // Around the loop 1 -> 2 -> 0 -> 1: branch 0 (1 to 0) is run against its direction.
    long double sign = c.at(1, 0);
    EXPECT_EQ(c.at(0, 0), -sign);
    EXPECT_EQ(c.at(2, 0), sign);
}

// A Wheatstone bridge fed by a source: 4 nodes, 6 branches, 3 loops.
TEST_F(CycMatTest, BridgeGraphLoopsCloseAndAreIndependent) {
    expectLoops({{1, 0}, {1, 2}, {1, 3}, {2, 3}, {2, 0}, {3, 0}}, 3);
}

TEST_F(CycMatTest, ParallelBranchesAndTheTracerCircuit) {
    expectLoops({{1, 0}, {1, 0}, {0, 1}}, 1);
    // The curve tracer's N-channel circuit: sources with series resistances,
    // drain and source resistances, channel, leakages and gate capacitances.
    expectLoops({{1, 0},
                 {1, 2},
                 {3, 0},
                 {3, 4},
                 {2, 5},
                 {5, 6},
                 {6, 0},
                 {5, 6},
                 {5, 4},
                 {4, 6},
                 {6, 0},
                 {5, 0},
                 {4, 0}},
                6);
}

TEST_F(CycMatTest, TreeHasNoLoops) {
    const Edges edges = {{1, 0}, {2, 1}};
    HostMatrix a = incidence(edges, 2), c(2, 0);
    EXPECT_EQ(zerbin.cycMat(a.ref(), 1, 1, c.ref(), -1), 0);
}

TEST_F(CycMatTest, FailsOnADisconnectedGraph) {
    // Nodes 1 and 2 hang together, apart from the ground and node 3.
    const Edges edges = {{3, 0}, {1, 2}, {2, 1}, {3, 0}};
    HostMatrix a = incidence(edges, 3), c(4, 1);
    c.set(0, 0, 7);
    EXPECT_EQ(zerbin.cycMat(a.ref(), 3, 2, c.ref(), 0), 1);
    EXPECT_EQ(c.at(0, 0), 7); // nothing written
}

TEST_F(CycMatTest, FailsOnSizesThatDoNotMatch) {
    const Edges edges = {{1, 0}, {1, 2}, {2, 0}};
    HostMatrix a = incidence(edges, 2), c(3, 1);
    EXPECT_EQ(zerbin.cycMat(a.ref(), 3, 1, c.ref(), 1), 1);  // more branches than rows
    EXPECT_EQ(zerbin.cycMat(a.ref(), 2, 2, c.ref(), -1), 1); // more nodes than columns
    EXPECT_EQ(zerbin.cycMat(a.ref(), 2, 1, c.ref(), 1), 1);  // last loop is not b - n
    HostMatrix narrow(3, 0);
    EXPECT_EQ(zerbin.cycMat(a.ref(), 2, 1, narrow.ref(), 0), 1); // loop rows too short
    HostMatrix few(2, 1);
    EXPECT_EQ(zerbin.cycMat(a.ref(), 2, 1, few.ref(), 0), 1); // too few loop rows
    HostMatrix empty(0, 0);
    EXPECT_EQ(zerbin.cycMat(empty.ref(), -1, 0, empty.ref(), -2), 1);
    EXPECT_EQ(zerbin.cycMat(nullptr, 2, 1, c.ref(), 0), 1);
}

TEST_F(CycMatTest, FailsOnRowsThatAreNoIncidenceRows) {
    const Edges edges = {{1, 0}, {1, 2}, {2, 0}};
    HostMatrix a = incidence(edges, 2), c(3, 1);
    a.set(1, 0, 1); // a third entry
    EXPECT_EQ(zerbin.cycMat(a.ref(), 2, 1, c.ref(), 0), 1);
    HostMatrix b = incidence(edges, 2);
    b.set(2, 0, 0); // only one end
    EXPECT_EQ(zerbin.cycMat(b.ref(), 2, 1, c.ref(), 0), 1);
}

} // namespace
} // namespace zerbin_tests
