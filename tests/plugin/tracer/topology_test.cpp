// Node numbering by the terminal links, on element arrays laid out by hand:
// rings, terminals that only point into a node, an element with both
// terminals on one node, grounds, and the refusals.
#include "basic_elements.h"
#include "host_array.h"
#include "host_records.h"
#include "tracer/topology.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tarvex::tracer;

constexpr std::uint32_t B = kBasicElementKind;
constexpr std::uint32_t OWN = 0x1A2B3C4D;

struct End {
    std::uint32_t kind;
    std::uint16_t number;
    std::uint8_t terminal;
};

struct Row {
    std::uint32_t kind;
    std::uint16_t type;
    std::uint16_t number;
    End links[2];
};

struct Circuit {
    explicit Circuit(const std::vector<Row>& rows)
        : elements(static_cast<std::int32_t>(rows.size())),
          gest(static_cast<std::int32_t>(rows.size())) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            RComposant& r = elements[static_cast<std::int32_t>(k)];
            r.RComposant = rows[k].kind;
            r.RNumCompo = rows[k].type;
            r.RangCompo = rows[k].number;
            r.RNbBorn = 2;
            for (int t = 0; t < 2; ++t) {
                r.RBorne[t].kind = rows[k].links[t].kind;
                r.RBorne[t].number = rows[k].links[t].number;
                r.RBorne[t].terminal = rows[k].links[t].terminal;
            }
        }
    }
    Topology number() { return numberCircuit(elements.data(), gest.data(), elements.size() - 1); }
    std::uint16_t node(int e, int t) { return gest[e].Sommet[t]; }
    OwnedHostArray<RComposant> elements;
    OwnedHostArray<TGest> gest;
};

// Three resistors in a triangle A-B-C with a ground on C; a fourth element
// whose terminals only point into A and into the ground node; a fifth whose
// two terminals form a node of their own.
std::vector<Row> triangle() {
    return {
        {B, 2, 1, {{B, 3, 0}, {B, 2, 0}}},   // e0: A -> B
        {B, 2, 2, {{B, 1, 1}, {B, 3, 1}}},   // e1: B -> C
        {B, 2, 3, {{B, 1, 0}, {B, 4, 0}}},   // e2: A -> C
        {B, 0, 4, {{B, 2, 1}, {B, 4, 0}}},   // e3: ground, terminal 0 in C's ring
        {OWN, 7, 9, {{B, 1, 0}, {B, 4, 0}}}, // e4: points into A and into C
        {B, 10, 6, {{B, 6, 1}, {B, 6, 0}}},  // e5: a ring of its own two terminals
    };
}

TEST(Topology, RingsPointersAndGroundsGiveNodesAndBranches) {
    Circuit c(triangle());
    Topology t = c.number();
    ASSERT_EQ(t.failure, TopologyFailure::None);
    EXPECT_EQ(t.nodes, 3);      // A, B and e5's own node
    EXPECT_EQ(t.lastBranch, 3); // e0, e1, e2, e4
    // C is the ground node 0; A and B numbered in the order first met.
    EXPECT_EQ(c.node(1, 1), 0);
    EXPECT_EQ(c.node(2, 1), 0);
    EXPECT_EQ(c.node(3, 0), 0);
    EXPECT_EQ(c.node(0, 0), 1);
    EXPECT_EQ(c.node(2, 0), 1);
    EXPECT_EQ(c.node(0, 1), 2);
    EXPECT_EQ(c.node(1, 0), 2);
    // Terminals that link into a node without being linked to join it.
    EXPECT_EQ(c.node(4, 0), 1);
    EXPECT_EQ(c.node(4, 1), 0);
    EXPECT_EQ(c.node(5, 0), 3);
    EXPECT_EQ(c.node(5, 1), 3);

    const std::int16_t indices[] = {0, 1, 2, -1, 3, -1};
    const std::uint8_t noBranch[] = {0, 0, 0, 1, 0, 1};
    for (int e = 0; e < 6; ++e) {
        EXPECT_EQ(c.elements[e].Indice, indices[e]) << "element " << e;
        EXPECT_EQ(c.gest[e].ZeroPot, noBranch[e]) << "element " << e;
        EXPECT_EQ(c.gest[e].Circuit, 1);
    }
}

TEST(Topology, RefusesWhatCannotBeNumbered) {
    struct Case {
        const char* what;
        void (*spoil)(Circuit&);
        TopologyFailure expected;
    };
    const Case cases[] = {
        {"LienCompo 999999", [](Circuit& c) { c.elements[2].LienCompo = kLinkRefused; },
         TopologyFailure::LinkRefused},
        {"a link of kind 0", [](Circuit& c) { c.elements[4].RBorne[1].kind = 0; },
         TopologyFailure::MissingConnection},
        {"three terminals", [](Circuit& c) { c.elements[1].RNbBorn = 3; },
         TopologyFailure::Unnumbered},
    };
    for (const Case& k : cases) {
        Circuit c(triangle());
        k.spoil(c);
        EXPECT_EQ(c.number().failure, k.expected) << k.what;
    }
}

TEST(Topology, GroundsAloneGiveNoBranch) {
    Circuit c({{B, 0, 1, {{B, 2, 0}, {B, 1, 0}}}, {B, 0, 2, {{B, 1, 0}, {B, 2, 0}}}});
    Topology t = c.number();
    EXPECT_EQ(t.failure, TopologyFailure::NoBranch);
    EXPECT_EQ(c.node(0, 0), 0);
    EXPECT_EQ(c.node(1, 1), 0);
}

TEST(Topology, ALinkNamingNoElementEndsTheWalk) {
    // e1's terminal 1 names element 77, which does not exist: its walk ends
    // there and the terminal gets a node of its own.
    Circuit c({{B, 0, 1, {{B, 2, 0}, {B, 1, 0}}}, {B, 2, 2, {{B, 1, 0}, {B, 77, 0}}}});
    Topology t = c.number();
    ASSERT_EQ(t.failure, TopologyFailure::None);
    EXPECT_EQ(c.node(1, 0), 0);
    EXPECT_EQ(c.node(1, 1), 1);
    EXPECT_EQ(c.elements[1].Indice, 0);
}

} // namespace
