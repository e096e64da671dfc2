/*
 * Gives each terminal a node number and then each usable element a branch number. numberCircuit
 * checks the elements and resets their terminals, Walker follows the links from one terminal and
 * marks what it reaches, and settle turns the marks into a node. The marks sit in Sommet itself,
 * so a walk must be settled before the next one starts. Ground is walked first, which reserves
 * node 0 for it.
 */
#include "tracer/topology.h"

namespace tarvex::tracer {

namespace {

constexpr int kTerminalRecords = 2;

struct Terminal {
    std::int32_t element = -1;
    int index = 0;
    bool exists() const { return element >= 0; }
};

class Walker {
  public:
    Walker(RComposant* r, TGest* g, std::int32_t last) : r_(r), g_(g), last_(last) {}

    // Capped at two, the number of terminal records used here, so that loops over terminals stay
    // within them.
    int terminals(std::int32_t e) const {
        return r_[e].RNbBorn < kTerminalRecords ? r_[e].RNbBorn : kTerminalRecords;
    }
    std::uint16_t& sommet(const Terminal& t) const { return g_[t.element].Sommet[t.index]; }

    // The terminal a link names: the first element (from 0, optionally
    // skipping one) with the link's kind and number, and a terminal it has.
    Terminal linked(const Terminal& from, bool skipOwn) const {
        const TerminalRecord& link = r_[from.element].RBorne[from.index];
        for (std::int32_t e = 0; e <= last_; ++e) {
            if (skipOwn && e == from.element) {
                continue;
            }
            if (r_[e].RComposant == link.kind && r_[e].RangCompo == link.number) {
                // The first element that matches decides: if it lacks the terminal, the link names
                // nothing and no later element is tried.
                if (link.terminal >= terminals(e)) {
                    return {};
                }
                return {e, link.terminal};
            }
        }
        return {};
    }

    // Marks the terminals from `start` on until one below kUnnumbered is
    // reached or a link names nothing; gives the node number met, if any.
    std::int32_t walk(Terminal start, bool skipOwn) const {
        std::int32_t met = -1;
        Terminal t = start;
        sommet(t) = kUnnumbered; // the start is marked like any other
        while (t.exists()) {
            std::uint16_t value = sommet(t);
            // Two cases stop here. 9998 is a terminal of this same walk, so the links have closed
            // a ring and no node was met; anything lower is a settled node number, which is handed
            // back.
            if (value < kUnnumbered) {
                if (value < kInWalk) {
                    met = value;
                }
                break;
            }
            sommet(t) = kInWalk;
            t = linked(t, skipOwn);
        }
        return met;
    }

    void settle(std::uint16_t node) const {
        for (std::int32_t e = 0; e <= last_; ++e) {
            for (int t = 0; t < terminals(e); ++t) {
                if (g_[e].Sommet[t] == kInWalk) {
                    g_[e].Sommet[t] = node;
                }
            }
        }
    }

  private:
    RComposant* r_;
    TGest* g_;
    std::int32_t last_;
};

} // namespace

bool isGround(const RComposant& r) {
    return r.RComposant == kBasicElementKind && r.RNumCompo == 0;
}

Topology numberCircuit(RComposant* r, TGest* g, std::int32_t last) {
    Topology result;
    Walker walker(r, g, last);
    // A failure returns at once, so the entries after the failing element keep their old contents.
    for (std::int32_t e = 0; e <= last; ++e) {
        if (r[e].LienCompo == kLinkRefused) {
            result.failure = TopologyFailure::LinkRefused;
            return result;
        }
        if (r[e].RNbBorn > kTerminalRecords) {
            result.failure = TopologyFailure::Unnumbered;
            return result;
        }
        g[e].Circuit = 1;
        for (int t = 0; t < walker.terminals(e); ++t) {
            g[e].Sommet[t] = kUnnumbered;
            if (r[e].RBorne[t].kind == 0) {
                result.failure = TopologyFailure::MissingConnection;
                return result;
            }
        }
    }
    // The ground node first, from terminal 0 of every ground element.
    for (std::int32_t e = 0; e <= last; ++e) {
        // A ground that an earlier ground's walk has reached already holds 0 and is passed over.
        // The result of the walk can be ignored, as 0 is the only number given out so far.
        if (isGround(r[e]) && walker.terminals(e) > 0 && g[e].Sommet[0] >= kUnnumbered) {
            walker.walk({e, 0}, true);
            walker.settle(0);
        }
    }
    // Then every other node; a walk that runs into a numbered terminal
    // joins that node.
    for (std::int32_t e = 0; e <= last; ++e) {
        for (int t = 0; t < walker.terminals(e); ++t) {
            if (g[e].Sommet[t] < kUnnumbered) {
                continue;
            }
            std::int32_t met = walker.walk({e, t}, false);
            if (met < 0) {
                // Node numbers must stay below the two marks: 9997 is the highest given, since
                // 9998 would read as a walk under way.
                if (result.nodes + 1 >= kInWalk) {
                    result.failure = TopologyFailure::Unnumbered;
                    return result;
                }
                met = ++result.nodes;
            }
            walker.settle(static_cast<std::uint16_t>(met));
        }
    }
    for (std::int32_t e = 0; e <= last; ++e) {
        for (int t = 0; t < walker.terminals(e); ++t) {
            if (g[e].Sommet[t] >= kUnnumbered) {
                result.failure = TopologyFailure::Unnumbered;
                return result;
            }
        }
        g[e].ZeroPot = 1;
        r[e].Indice = -1;
        // Only an element between two different nodes becomes a branch. One with nodes 3 and 5
        // gets the next index, counting from 0; one with 3 and 3, like any ground, keeps Indice -1
        // and ZeroPot 1.
        if (!isGround(r[e]) && walker.terminals(e) == kTerminalRecords &&
            g[e].Sommet[0] != g[e].Sommet[1]) {
            g[e].ZeroPot = 0;
            r[e].Indice = static_cast<std::int16_t>(++result.lastBranch);
        }
    }
    if (result.lastBranch < 0) {
        result.failure = TopologyFailure::NoBranch;
    }
    return result;
}

} // namespace tarvex::tracer
