// InitParCompo at the export boundary: the two nine-element networks element
// by element and as nodes, the bulk-tied variants, cursor and counter, the
// checks and the refusals that keep every write inside R.
#include "device_fixture.h"

#include <array>
#include <map>
#include <numeric>

using namespace device_test;

namespace {

// The first element is expected at position 5 with number 101, the ninth at position 13 with
// number 109. Position and number differ widely, so a mix-up of the two fails the comparison.
constexpr std::uint16_t kCursor = 5;
constexpr std::uint16_t kCounter = 100;
constexpr int kElements = 16; // room before and after the nine

// Basic stands for kBasicElementKind and Own for kTarvexKind in the comparisons.
enum Owner { Basic, Own };

struct ExpectedLink {
    Owner owner;
    // The link is expected to hold kCounter plus this value, so 3 stands for number 103, the third
    // element of the network.
    int element; // n + element; 0: not written
    int terminal;
};

struct ExpectedElement {
    Owner owner;
    int type; // basic type; own elements carry the model number 4
    // A value of -1 marks an inner terminal, whose link decides its node. Any other value is the
    // transistor pin the terminal lies on.
    int pins[2];
    // Links of pin terminals are listed and compared too, although they name no real connection,
    // because the plugin writes them as well.
    ExpectedLink links[2];
    // For own elements data[0] is a kind from 0 to 3 and data[1] to data[4] are distances, counted
    // from the element itself, to the four elements it depends on. Element 5 of the N-channel
    // table has -3, 1, 2, 3 and so names elements 2, 6, 7 and 8.
    double data[5];
};

// The tables of the networks, with the model's element values in place of
// their slots (Rd 7, Rs 5, slot 9 3e-12, slot 8 2e-12, slot 7 1e-12).
const ExpectedElement kNChannel[9] = {
    {Basic, 2, {0, -1}, {{Basic, 1, 1}, {Own, 2, 0}}, {7, 0, 0, 0, 0}},
    {Own, 4, {-1, -1}, {{Basic, 1, 1}, {Basic, 3, 0}}, {0, 0, 4, 5, 6}},
    {Basic, 2, {-1, 2}, {{Own, 2, 1}, {Basic, 3, 0}}, {5, 0, 0, 0, 0}},
    {Basic, 10, {-1, -1}, {{Basic, 1, 1}, {Basic, 3, 0}}, {3e-12, 0, 0, 0, 0}},
    {Own, 4, {-1, 1}, {{Basic, 1, 1}, {Own, 6, 0}}, {1, -3, 1, 2, 3}},
    {Own, 4, {-1, -1}, {{Own, 5, 1}, {Basic, 3, 0}}, {2, -4, 0, 1, 2}},
    {Basic, 10, {-1, 3}, {{Basic, 3, 0}, {Basic, 3, 0}}, {2e-12, 0, 0, 0, 0}},
    {Basic, 10, {-1, -1}, {{Own, 5, 0}, {Basic, 7, 1}}, {1e-12, 0, 0, 0, 0}},
    {Own, 4, {-1, -1}, {{Own, 6, 0}, {Basic, 7, 1}}, {3, -7, -3, -2, -1}},
};

// Against the N-channel table the two resistances change places (5 in element 1, 7 in element 3),
// and so do kinds 1 and 2 in elements 5 and 6. Element 2 therefore finds kind 2 at distance 3
// instead of 4. Element 7 has its pin on terminal 0, and that terminal gets no link.
const ExpectedElement kPChannel[9] = {
    {Basic, 2, {0, -1}, {{Basic, 1, 1}, {Own, 2, 0}}, {5, 0, 0, 0, 0}},
    {Own, 4, {-1, -1}, {{Basic, 1, 1}, {Basic, 3, 0}}, {0, 0, 3, 5, 6}},
    {Basic, 2, {-1, 2}, {{Own, 2, 1}, {Basic, 3, 0}}, {7, 0, 0, 0, 0}},
    {Basic, 10, {-1, -1}, {{Basic, 1, 1}, {Basic, 3, 0}}, {3e-12, 0, 0, 0, 0}},
    {Own, 4, {-1, 1}, {{Basic, 1, 1}, {Own, 6, 0}}, {2, -3, 0, 2, 3}},
    {Own, 4, {-1, -1}, {{Own, 5, 1}, {Basic, 3, 0}}, {1, -4, -1, 1, 2}},
    {Basic, 10, {3, -1}, {{Basic, 0, 0}, {Basic, 1, 1}}, {2e-12, 0, 0, 0, 0}},
    {Basic, 10, {-1, -1}, {{Basic, 7, 0}, {Own, 6, 1}}, {1e-12, 0, 0, 0, 0}},
    {Own, 4, {-1, -1}, {{Basic, 7, 0}, {Own, 6, 0}}, {3, -7, -4, -2, -1}},
};

// Slot 0 chooses the network: 1 for N-channel, 2 for P-channel, anything else for none. A slot 24
// other than 0 ties the bulk to the source; the tests use both 1 and -1.
std::vector<double> model(double channel, double bulkTied = 0) {
    std::vector<double> v = nChannelModel();
    v[0] = channel;
    v[24] = bulkTied;
    return v;
}

// Compares with the fill byte, so it proves that nothing else was stored there; a write of the
// fill byte itself would not show.
bool bytesUntouched(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::size_t k = 0; k < n; ++k) {
        if (b[k] != kUntouched) {
            return false;
        }
    }
    return true;
}

class Expansion : public DevicePlugin {
  protected:
    // A circuit with the transistor at component 1 and the given model.
    void expand(const std::vector<double>& m, std::uint16_t cursor = kCursor,
                std::uint16_t counter = kCounter) {
        // Each call starts from a new circuit, so a test may expand several times and still rely
        // on the fill bytes around the elements.
        circuit = std::make_unique<Circuit>(2, kElements);
        circuit->placeTransistor(1, m);
        // Both are passed as variables because the call moves them; the tests read the values it
        // leaves.
        j = cursor;
        rang = counter;
        result = initParCompo(*circuit, 1, j, rang);
    }

    // Positions and numbers are computed from kCursor and kCounter, so this fits only an expand()
    // with the default cursor and counter. The array reference makes the compiler insist on nine
    // rows.
    void checkElements(const ExpectedElement (&table)[9]) {
        for (int e = 0; e < 9; ++e) {
            SCOPED_TRACE("element " + std::to_string(e + 1));
            const ExpectedElement& x = table[e];
            const RComposant& r = circuit->element(kCursor + e);
            EXPECT_EQ(r.RComposant, x.owner == Own ? kTarvexKind : kBasicElementKind);
            EXPECT_EQ(r.RNumCompo, x.type);
            EXPECT_EQ(r.AffiCompo, 1);
            EXPECT_EQ(r.LienCompo, 0);
            // The counter is raised before it is stored: with 100 at the start the first element
            // gets 101.
            EXPECT_EQ(r.RangCompo, kCounter + e + 1);
            EXPECT_EQ(r.RNbBorn, 2);
            for (int t = 0; t < 2; ++t) {
                EXPECT_EQ(r.RABorn[t], x.pins[t]) << "terminal " << t;
                const TerminalRecord& link = r.RBorne[t];
                EXPECT_TRUE(bytesUntouched(link.unused0, 4));
                EXPECT_EQ(link.unused11, kUntouched);
                // Without an expected link, the seven bytes from kind onwards must still hold the
                // fill value.
                if (x.links[t].element == 0) {
                    EXPECT_TRUE(bytesUntouched(&link.kind, 7)) << "terminal " << t;
                    continue;
                }
                EXPECT_EQ(link.kind, x.links[t].owner == Own ? kTarvexKind : kBasicElementKind);
                EXPECT_EQ(link.number, kCounter + x.links[t].element) << "terminal " << t;
                EXPECT_EQ(link.terminal, x.links[t].terminal) << "terminal " << t;
            }
            // All ten values are compared exactly. The tables hold the first five, and the last
            // five must have been set to zero, not left as they were.
            for (int d = 0; d < 10; ++d) {
                EXPECT_EQ(r.RDonne[d], d < 5 ? x.data[d] : 0.0) << "RDonne " << d;
            }
            EXPECT_TRUE(bytesUntouched(r.gap6, 2));
            // The sum is the size of the run of fields from Sens to Rien3, so it has to follow any
            // change to that part of RComposant.
            EXPECT_TRUE(bytesUntouched(&r.Sens, 1 + 3 + 4 + 2 + 14)); // Sens to Rien3
        }
    }

    std::unique_ptr<Circuit> circuit;
    std::uint16_t j = 0;
    std::uint16_t rang = 0;
    bool result = false;
};

TEST_F(Expansion, NChannelNetworkAsTabled) {
    expand(model(1));
    ASSERT_TRUE(result);
    checkElements(kNChannel);
    EXPECT_TRUE(host.texts().empty());
}

TEST_F(Expansion, PChannelNetworkAsTabled) {
    expand(model(2));
    ASSERT_TRUE(result);
    checkElements(kPChannel);
}

TEST_F(Expansion, BulkTiedNChannelMovesOnlyThePinOfElement7) {
    expand(model(1, 1));
    ASSERT_TRUE(result);
    ExpectedElement table[9];
    std::copy(std::begin(kNChannel), std::end(kNChannel), table);
    // Only the pin changes, because the table already links this terminal to element 3, terminal
    // 0, which is the inner source. Once the terminal is no pin, that link takes effect and both
    // ends of element 7 lie on S'.
    table[6].pins[1] = -1;
    checkElements(table);
}

TEST_F(Expansion, BulkTiedPChannelLinksElement7ToTheInnerSource) {
    expand(model(2, -1));
    ASSERT_TRUE(result);
    ExpectedElement table[9];
    std::copy(std::begin(kPChannel), std::end(kPChannel), table);
    // Here the link must change along with the pin: a terminal on pin 3 has none, and the tied one
    // needs a link to element 1, terminal 1, the inner source of the P-channel network.
    table[6].pins[0] = -1;
    table[6].links[0] = {Basic, 1, 1};
    checkElements(table);
}

// ---- The networks as nodes ---------------------------------------------------

// Nodes found by following the links of the inner terminals (the links of
// pin terminals are placeholders): terminal (e, t) -> node representative.
class Nodes {
  public:
    // Nine elements with two terminals each give 18 entries. Terminal t of element e, both counted
    // from 0, has index 2 * e + t and begins as its own representative.
    explicit Nodes(const Circuit& c) : parent_(18) {
        std::iota(parent_.begin(), parent_.end(), 0);
        for (int e = 0; e < 9; ++e) {
            const RComposant& r = c.element(kCursor + e);
            for (int t = 0; t < 2; ++t) {
                if (r.RABorn[t] != -1) {
                    continue;
                }
                // Turns a number back into an index from 0: 103 - 100 - 1 = 2, the third element.
                int target = r.RBorne[t].number - kCounter - 1;
                EXPECT_EQ(r.RBorne[t].kind, c.element(kCursor + target).RComposant)
                    << "the link of element " << e + 1 << " names the kind of its target";
                // A link is followed in one direction only, but joining sets makes the result
                // symmetric and transitive, so terminals that meet only through a third one count
                // as one node.
                join(2 * e + t, 2 * target + r.RBorne[t].terminal);
            }
        }
    }
    // Elements are counted from 1 here, as in the tables, and terminals from 0.
    bool same(int e1, int t1, int e2, int t2) {
        return find(2 * (e1 - 1) + t1) == find(2 * (e2 - 1) + t2);
    }

  private:
    // Each search points the visited entries straight at the representative, which changes
    // parent_; same() is therefore not const.
    int find(int x) { return parent_[x] == x ? x : parent_[x] = find(parent_[x]); }
    void join(int a, int b) { parent_[find(a)] = find(b); }
    std::vector<int> parent_;
};

// Node names of each element's two terminals; pins are "0" to "3".
using NodeTable = std::array<std::array<char, 2>, 9>;
// N: D' = 'D', S' = 'S', G = the gate, B = the bulk.
const NodeTable kNNodes = {{{'0', 'D'},
                            {'D', 'S'},
                            {'S', '2'},
                            {'D', 'S'},
                            {'D', 'G'},
                            {'G', 'S'},
                            {'S', 'B'},
                            {'D', 'B'},
                            {'G', 'B'}}};
// S' and D' change places against the N-channel network, and elements 7 to 9 have the bulk on
// terminal 0.
const NodeTable kPNodes = {{{'0', 'S'},
                            {'S', 'D'},
                            {'D', '2'},
                            {'S', 'D'},
                            {'S', 'G'},
                            {'G', 'D'},
                            {'B', 'S'},
                            {'B', 'D'},
                            {'B', 'G'}}};

// The table is taken by value because a tied bulk is renamed in it; the constants must stay as
// they are for the next call.
void checkNodes(const Circuit& c, NodeTable nodes, bool bulkTied) {
    Nodes found(c);
    for (auto& element : nodes) {
        for (char& n : element) {
            if (bulkTied && n == 'B') {
                n = 'S';
            }
        }
    }
    for (int e1 = 1; e1 <= 9; ++e1) {
        for (int t1 = 0; t1 < 2; ++t1) {
            char n1 = nodes[e1 - 1][t1];
            if (n1 >= '0' && n1 <= '3') {
                continue; // a pin: joined by the caller
            }
            // Every pair is checked both ways: terminals with the same name must be joined, and
            // those with different names must not. A network that collapsed into one node would
            // fail on D against G, for example.
            for (int e2 = 1; e2 <= 9; ++e2) {
                for (int t2 = 0; t2 < 2; ++t2) {
                    char n2 = nodes[e2 - 1][t2];
                    if (n2 >= '0' && n2 <= '3') {
                        continue;
                    }
                    EXPECT_EQ(found.same(e1, t1, e2, t2), n1 == n2)
                        << "element " << e1 << "." << t1 << " and " << e2 << "." << t2;
                }
            }
        }
    }
}

TEST_F(Expansion, InnerNodesOfBothNetworks) {
    for (double bulk : {0.0, 1.0}) {
        expand(model(1, bulk));
        // The gate and bulk pins lie on G and B through the inner terminals.
        checkNodes(*circuit, kNNodes, bulk != 0);
        expand(model(2, bulk));
        checkNodes(*circuit, kPNodes, bulk != 0);
    }
}

TEST_F(Expansion, ControllingElementsOfTheOwnElements) {
    for (double channel : {1.0, 2.0}) {
        expand(model(channel));
        for (int e = 0; e < 9; ++e) {
            const RComposant& r = circuit->element(kCursor + e);
            if (r.RComposant != kTarvexKind) {
                continue;
            }
            // The stored distance is added to the element's own position. For element 9 of the
            // N-channel network, -7 leads to element 2.
            auto linked = [&](int k) -> const RComposant& {
                return circuit->element(kCursor + e + static_cast<int>(r.RDonne[k]));
            };
            SCOPED_TRACE("element " + std::to_string(e + 1));
            // The drain-current element has distance 0 in this place and so finds itself.
            EXPECT_EQ(linked(1).RDonne[0], 0.0); // the drain-current element
            EXPECT_EQ(linked(1).RComposant, kTarvexKind);
            EXPECT_EQ(linked(2).RDonne[0], 2.0);   // the gate-source capacitance
            EXPECT_EQ(linked(3).RDonne[0], 2e-12); // source-bulk
            EXPECT_EQ(linked(4).RDonne[0], 1e-12); // drain-bulk
        }
    }
}

// ---- Cursor and counter --------------------------------------------------------

TEST_F(Expansion, CursorAndCounterAfterANetwork) {
    for (double channel : {1.0, 2.0}) {
        expand(model(channel));
        EXPECT_TRUE(result);
        // The cursor ends on the last element written, 13, not one past it, while the counter has
        // advanced by all nine, to 109.
        EXPECT_EQ(j, kCursor + 8);
        EXPECT_EQ(rang, kCounter + 9);
        // The records directly before and after the nine show that the expansion stays within its
        // places.
        EXPECT_TRUE(bytesUntouched(&circuit->element(kCursor - 1), sizeof(RComposant)));
        EXPECT_TRUE(bytesUntouched(&circuit->element(kCursor + 9), sizeof(RComposant)));
    }
}

TEST_F(Expansion, TheCurveTracersPlaceFillsPositions4To12) {
    // Cursor and counter both start at 4, so each element's number is its position plus one.
    expand(model(1), 4, 4);
    EXPECT_EQ(j, 12);
    EXPECT_EQ(rang, 13);
    EXPECT_EQ(circuit->element(4).RangCompo, 5);
    EXPECT_EQ(circuit->element(12).RangCompo, 13);
}

TEST_F(Expansion, AnotherChannelWritesNoElement) {
    for (double channel : {0.0, 3.0}) {
        expand(model(channel));
        // An unknown channel is no failure: the call succeeds without a text, leaves the cursor
        // and still raises the counter by one.
        EXPECT_TRUE(result);
        EXPECT_EQ(j, kCursor);
        EXPECT_EQ(rang, kCounter + 1);
        const RComposant& first = circuit->element(kCursor);
        // The ten values of the record at the cursor are cleared even so; the rest of that record
        // keeps its fill bytes.
        for (double d : first.RDonne) {
            EXPECT_EQ(d, 0.0);
        }
        EXPECT_TRUE(bytesUntouched(&first, offsetof(RComposant, RDonne)));
        for (int e = kCursor + 1; e < kElements; ++e) {
            EXPECT_TRUE(bytesUntouched(&circuit->element(e), sizeof(RComposant)));
        }
        EXPECT_TRUE(host.texts().empty());
    }
}

struct CheckCase {
    // These slots are set to zero together. With several of them the case shows which check comes
    // first.
    std::vector<int> zeroSlots;
    const wchar_t* text;
};

TEST_F(Expansion, TheFirstFailingCheckSendsItsConstantText) {
    // The row with four slots shows that Rs is checked before the others, and the row with 4 and
    // 17 that d comes before Eox.
    const CheckCase cases[] = {
        {{10}, L"0101;Tarvex.dll;! Rs=0"},  {{10, 11, 4, 17}, L"0101;Tarvex.dll;! Rs=0"},
        {{11}, L"0101;Tarvex.dll;! Rd=0"},  {{4, 17}, L"0101;Tarvex.dll;! d=0"},
        {{17}, L"0101;Tarvex.dll;! Eox=0"},
    };
    for (const CheckCase& c : cases) {
        // The texts of the previous case must go, since exactly one is expected below.
        host.clear();
        std::vector<double> m = model(1);
        for (int s : c.zeroSlots) {
            m[static_cast<std::size_t>(s)] = 0;
        }
        expand(m);
        EXPECT_FALSE(result) << c.text;
        EXPECT_EQ(host.constantTexts(), std::vector<std::wstring>{c.text});
        EXPECT_EQ(host.texts().size(), 1u);
        EXPECT_TRUE(host.buffersBalanced());
        EXPECT_EQ(j, kCursor);
        // A failed check comes after the counter was raised and the values at the cursor were
        // cleared, so both effects remain.
        EXPECT_EQ(rang, kCounter + 1);
        for (double d : circuit->element(kCursor).RDonne) {
            EXPECT_EQ(d, 0.0);
        }
        EXPECT_TRUE(bytesUntouched(&circuit->element(kCursor), offsetof(RComposant, RDonne)));
        EXPECT_TRUE(bytesUntouched(&circuit->element(kCursor + 1), sizeof(RComposant)));
        EXPECT_EQ(circuit->block(1)[50], 1.0) << "no scatter after a failed check";
        EXPECT_TRUE(circuit->block(1).untouched(26)) << "no bookkeeping after a failed check";
    }
}

TEST_F(Expansion, EditorValuesOfZeroFailTheThicknessCheck) {
    // The editor value set is zero at load: its d of 0 replaces the block's.
    circuit = std::make_unique<Circuit>(2, kElements);
    circuit->placeTransistor(1, model(1));
    j = kCursor;
    rang = kCounter;
    // The last argument makes the call take the editor's values. Rs keeps its 5 and passes, so the
    // thickness is the first check to fail.
    EXPECT_FALSE(initParCompo(*circuit, 1, j, rang, true));
    EXPECT_EQ(host.constantTexts(), std::vector<std::wstring>{L"0101;Tarvex.dll;! d=0"});
    EXPECT_EQ(circuit->block(1)[4], 0.0) << "the editor's values are already in the block";
    EXPECT_EQ(circuit->block(1)[1], 0.0);
    EXPECT_EQ(circuit->block(1)[10], 5.0) << "Rs is no editor value";
    EXPECT_EQ(rang, kCounter + 1);
}

// ---- Refusals: nothing is written outside R ------------------------------------

struct RefusalCase {
    const char* what;
    int elements;
    std::uint16_t cursor;
    std::uint16_t counter;
    double channel;
    const wchar_t* report;
};

TEST_F(Expansion, CallsThatWouldWriteOutsideAreRefused) {
    // A network from position 4 ends at 12, one past the last index of an array of 12. Channel 3
    // builds no network but still clears one record, so it needs one place. For the counter, 65527
    // + 9 = 65536 is one too many, and channel 0 still needs room for its single step.
    const RefusalCase cases[] = {
        {"eight places left", 12, 4, 0, 1,
         L"0101;Tarvex.dll; InitParCompo: positions 4 to 12 lie outside an element array of 12, "
         L"error = 104"},
        {"cursor at the end", 12, 12, 0, 3,
         L"0101;Tarvex.dll; InitParCompo: positions 12 to 12 lie outside an element array of 12, "
         L"error = 104"},
        {"empty array", 0, 0, 0, 2,
         L"0101;Tarvex.dll; InitParCompo: positions 0 to 8 lie outside an element array of 0, "
         L"error = 104"},
        {"counter passing 65535", 12, 3, 65527, 1,
         L"0101;Tarvex.dll; InitParCompo: element counter 65527 + 9 would pass 65535, error = 105"},
        {"counter full", 12, 3, 65535, 0,
         L"0101;Tarvex.dll; InitParCompo: element counter 65535 + 1 would pass 65535, error = 105"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear();
        Circuit circuitHere(2, c.elements);
        circuitHere.placeTransistor(1, model(c.channel));
        std::uint16_t cursor = c.cursor;
        std::uint16_t counter = c.counter;
        EXPECT_FALSE(initParCompo(circuitHere, 1, cursor, counter));
        EXPECT_EQ(host.texts(), std::vector<std::wstring>{c.report});
        // Unlike a failed check, a refusal leaves cursor, counter and records exactly as they
        // were.
        EXPECT_EQ(cursor, c.cursor);
        EXPECT_EQ(counter, c.counter);
        for (int e = 0; e < c.elements; ++e) {
            EXPECT_TRUE(bytesUntouched(&circuitHere.element(e), sizeof(RComposant)));
        }
        EXPECT_EQ(circuitHere.block(1)[50], 1.0);
    }
}

TEST_F(Expansion, ACounterEndingAt65535Fits) {
    // 65526 + 9 = 65535 is the largest end value a 16-bit counter can hold.
    expand(model(1), kCursor, 65526);
    EXPECT_TRUE(result);
    EXPECT_EQ(rang, 65535);
    EXPECT_EQ(circuit->element(kCursor + 8).RangCompo, 65535);
}

TEST_F(Expansion, AMissingComponentOrBlockIsRefused) {
    Circuit c(2, kElements);
    c.placeTransistor(1, model(1));
    std::uint16_t cursor = kCursor;
    std::uint16_t counter = kCounter;
    // The circuit has two components, 0 and 1, so 2 is the first index outside.
    EXPECT_FALSE(initParCompo(c, 2, cursor, counter));
    c.component(1).RPtr = 0xFFFFFFFF00000000ull; // an address in the high half only
    EXPECT_FALSE(initParCompo(c, 1, cursor, counter));
    // The texts are not cleared between the two calls, so both are expected, in the order of the
    // calls.
    EXPECT_EQ(
        host.texts(),
        (std::vector<std::wstring>{
            L"0101;Tarvex.dll; InitParCompo: component index 2 outside its array, error = 101",
            L"0101;Tarvex.dll; InitParCompo: component 1 has no parameter block, error = "
            L"103"}));
    EXPECT_EQ(cursor, kCursor);
    EXPECT_EQ(counter, kCounter);
    for (int e = 0; e < kElements; ++e) {
        EXPECT_TRUE(bytesUntouched(&c.element(e), sizeof(RComposant)));
    }
}

} // namespace
