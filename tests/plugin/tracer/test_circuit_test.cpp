// The test circuit built around the edited model with the real qx41.dll and
// this plugin's own creation and expansion: counters, the transistor's
// component, the wiring for N and P channel, the library-table lookups and
// their texts, and the node numbering of the result.
#include "device/parameter_block.h"
#include "editor/par_mos.h"
#include "host/plugin_state.h"
#include "tracer/test_circuit.h"
#include "tracer/topology.h"
#include "tracer/tracer_state.h"
#include "tracer_fixture.h"

#include <gtest/gtest.h>

namespace tracer_test {
namespace {

using tarvex::tracer::buildTestCircuit;
using tarvex::tracer::Construction;
using tarvex::tracer::tracerState;
namespace slot = tarvex::device::slot;

// The two kinds serve both as the kind in the wiring rows and as the third value of the library
// entries, where B goes with qx41.dll and T with this plugin.
constexpr std::uint32_t B = kBasicElementKind;
constexpr std::uint32_t T = kTarvexKind;

// One expected link: element and terminal select the record in TestRc, counted from 0, and the
// rest is what that record must hold. The number counts from 1, so number 9 is TestRc[8]. In the N
// table, row {3, 1, T, 9, 1} leads to terminal 1 of TestRc[8], whose own row {8, 1, B, 4, 1} leads
// back to TestRc[3], which closes the ring.
struct Link {
    int element, terminal;
    std::uint32_t kind;
    std::uint16_t number;
    std::uint8_t linked;
};

// The wiring as the circuit's description gives it.
const Link kNWiring[] = {{0, 1, B, 7, 1}, {1, 1, B, 5, 0},  {2, 1, B, 7, 1},
                         {3, 1, T, 9, 1}, {4, 0, B, 2, 1},  {6, 1, B, 1, 1},
                         {8, 1, B, 4, 1}, {10, 1, B, 7, 1}, {13, 0, B, 7, 1}};
// Against the N table, elements 2 and 3 change places: 2 now forms the ring with the transistor's
// element 8, and 3 joins terminal 0 of element 4. Element 10 is linked by its terminal 0 to that
// same node, where N links its terminal 1 to element 6.
const Link kPWiring[] = {{0, 1, B, 7, 1}, {1, 1, B, 5, 0},  {2, 1, T, 9, 1},
                         {3, 1, B, 5, 0}, {4, 0, B, 2, 1},  {6, 1, B, 1, 1},
                         {8, 1, B, 3, 1}, {10, 0, B, 5, 0}, {13, 0, B, 7, 1}};

// The array bound is part of the parameter type, so both tables must have exactly nine rows. The
// checks are non-fatal and name element and terminal, so one run shows all the wrong links.
void expectWiring(const Link (&wiring)[9]) {
    for (const Link& w : wiring) {
        const TerminalRecord& t = tracerState().TestRc[w.element].RBorne[w.terminal];
        EXPECT_EQ(t.kind, w.kind) << "element " << w.element << " terminal " << w.terminal;
        EXPECT_EQ(t.number, w.number) << "element " << w.element << " terminal " << w.terminal;
        EXPECT_EQ(t.terminal, w.linked) << "element " << w.element << " terminal " << w.terminal;
    }
}

std::wstring dataField(int field) {
    const wchar_t* f = tracerState().TestAc[2].ADonne[field];
    // The length is bounded by the field width, because a field filled to its end would have no
    // terminator to stop at.
    return std::wstring(f, wcsnlen(f, kDataFieldWidth));
}

class TestCircuit : public ::testing::Test {
  protected:
    // Built anew for each test. A test must import a model through it before it calls
    // buildTestCircuit, which works on the model picked in the editor.
    TracerEnvironment env;
};

TEST_F(TestCircuit, NChannelIsBuiltAndWired) {
    env.importModel(TVN10);
    ASSERT_EQ(buildTestCircuit(), Construction::Complete);
    auto& s = tracerState();
    // Both counters hold the last index and not a count: 3 stands for the four components
    // TestAc[0] to TestAc[3], and 13 for the fourteen elements TestRc[0] to TestRc[13].
    EXPECT_EQ(s.NbrCompoTest, 3);
    EXPECT_EQ(s.JNbrTest, 13);
    EXPECT_TRUE(env.host.texts().empty());
    const AComposant& transistor = s.TestAc[2];
    EXPECT_EQ(transistor.RComposant, kTarvexKind);
    // Library records count from 1 and RNumCompo from 0, hence the difference of one.
    EXPECT_EQ(transistor.RNumCompo, TVN10 - 1);
    EXPECT_EQ(transistor.RangCompo, 2);
    EXPECT_EQ(transistor.RLgPtr, 536);
    // RPtr carries the address of the very block that parTest() returns, as an integer. It is not
    // a second copy, so the two must be set and cleared together.
    EXPECT_EQ(transistor.RPtr, reinterpret_cast<std::uintptr_t>(s.parTest()));
    EXPECT_EQ(dataField(0), L"DGSB");
    for (int f = 1; f <= 5; ++f) {
        EXPECT_EQ(dataField(f), L"0");
    }
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.TestAc[k].RangCompo, k);
        // Index 2 is the transistor and index 3 the ground with type 0. The two components before
        // them are both of type 8.
        EXPECT_EQ(s.TestAc[k].RNumCompo, k == 2 ? TVN10 - 1 : k == 3 ? 0 : 8);
    }
    // The record's thermal resistance is 150: no self-heating while tracing.
    EXPECT_EQ(s.parTest()[slot::ThermalResistance], 0.0);
    EXPECT_EQ(s.parTest()[slot::PowerLimit], 1.0);
    // Sources, then the transistor, then the ground: numbers 1 to 14.
    for (int e = 0; e < 14; ++e) {
        EXPECT_EQ(s.TestRc[e].RangCompo, e + 1);
    }
    expectWiring(kNWiring);
}

TEST_F(TestCircuit, PChannelIsWiredMirrored) {
    env.importModel(TRP10);
    ASSERT_EQ(buildTestCircuit(), Construction::Complete);
    expectWiring(kPWiring);
}

TEST_F(TestCircuit, ATiedBulkKeepsTheExpansionsLinks) {
    env.importModel(TVN400P);
    ASSERT_EQ(buildTestCircuit(), Construction::Complete);
    // Both terminals of the source-bulk element on the inner source node.
    const RComposant& sourceBulk = tracerState().TestRc[10];
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(sourceBulk.RBorne[t].kind, B);
        EXPECT_EQ(sourceBulk.RBorne[t].number, 7);
        EXPECT_EQ(sourceBulk.RBorne[t].terminal, 0);
    }
}

TEST_F(TestCircuit, RebuildingGivesTheSameCircuit) {
    env.importModel(TRN10);
    ASSERT_EQ(buildTestCircuit(), Construction::Complete);
    // Elements and block are copied by value before the second build. Pointers into the state
    // could end up comparing the second circuit with itself.
    std::vector<RComposant> first(tracerState().TestRc.data(), tracerState().TestRc.data() + 14);
    std::vector<double> block(tracerState().parTest(), tracerState().parTest() + 26);
    ASSERT_EQ(buildTestCircuit(), Construction::Complete);
    for (int e = 0; e < 14; ++e) {
        EXPECT_EQ(std::memcmp(&first[e].RBorne, &tracerState().TestRc[e].RBorne, 24), 0);
        EXPECT_EQ(first[e].RDonne[0], tracerState().TestRc[e].RDonne[0]);
    }
    for (int n = 0; n < 26; ++n) {
        // Scatter is the one slot not required to repeat from one build to the next.
        if (n != slot::Scatter) {
            EXPECT_EQ(block[n], tracerState().parTest()[n]) << "slot " << n;
        }
    }
}

TEST_F(TestCircuit, LibraryTablesAreSearchedAsTheHostKeepsThem) {
    const auto& l = env.libs;
    std::uint32_t z = l.zerbin.handle(), k = l.kolvar.handle(), q = l.qx41.handle(),
                  t = l.tarvex.handle();
    // An empty text means that the construction must send none. The result alone tells a finished
    // circuit from an incomplete one, since both are silent.
    struct Case {
        const char* what;
        std::vector<LibraryEntry> entries;
        Construction result;
        std::wstring text; // the one text sent, if any
    };
    // The order of entries is part of each case. A zero handle stops the search when it comes
    // before the library looked for, with error 47 on the way to qx41.dll and error 50 on the way
    // to this plugin. The case without MakeCompo lists zerbin's handle under the name qx41.dll, so
    // the name matches but the function isn't found. A table lacking qx41.dll gives Incomplete and
    // no text, while one lacking this plugin stops with error 130.
    const Case cases[] = {
        {"other libraries ahead",
         {{L"zerbin.dll", z, 5},
          {L"kolvar.dll", k, 6},
          {L"other.dll", k, 7},
          {L"qx41.dll", q, B},
          {L"tarvex.dll", t, T}},
         Construction::Complete,
         L""},
        {"names in capitals",
         {{L"QX41.DLL", q, B}, {L"Tarvex.DLL", t, T}},
         Construction::Complete,
         L""},
        {"a zero handle before the sources' plugin",
         {{L"zerbin.dll", z, 5}, {L"gone.dll", 0, 9}, {L"qx41.dll", q, B}, {L"tarvex.dll", t, T}},
         Construction::Stopped,
         L"0101;Tarvex.dll; Handle=0, error = 47"},
        {"a zero handle before this plugin",
         {{L"qx41.dll", q, B}, {L"gone.dll", 0, 9}, {L"tarvex.dll", t, T}},
         Construction::Stopped,
         L"0101;Tarvex.dll; Handle=0, error = 50"},
        {"no entry of this plugin",
         {{L"qx41.dll", q, B}, {L"zerbin.dll", z, 5}},
         Construction::Stopped,
         L"0101;Tarvex.dll; tarvex.dll not in the library table, error = 130"},
        {"a sources' plugin without MakeCompo",
         {{L"qx41.dll", z, B}, {L"tarvex.dll", t, T}},
         Construction::Stopped,
         L"0101;Tarvex.dll; MakeCompo=nil, error = 48"},
        {"no sources' plugin",
         {{L"zerbin.dll", z, 5}, {L"tarvex.dll", t, T}},
         Construction::Incomplete,
         L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.importModel(TRN10);
        env.useTable(c.entries);
        EXPECT_EQ(buildTestCircuit(), c.result);
        auto texts = env.host.texts();
        if (c.text.empty()) {
            EXPECT_TRUE(texts.empty())
                << (texts.empty() ? "" : std::string(texts[0].begin(), texts[0].end()));
        } else {
            // Fatal, because the next line reads the first text.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0], c.text);
        }
        // Asked in every case, so the early exits are held to the same balance as a finished
        // build.
        EXPECT_TRUE(env.host.buffersBalanced());
        // A construction that stopped before or in the transistor's step
        // leaves no parameter block behind.
        if (c.result == Construction::Stopped) {
            EXPECT_EQ(tracerState().parTest(), nullptr);
            EXPECT_EQ(tracerState().TestAc[2].RPtr, 0u);
        }
        // Incomplete must leave the flag false as well, although it reports nothing to the host.
        EXPECT_EQ(tracerState().complete, c.result == Construction::Complete);
        // The next turn imports its model before it installs its own table, so hostDlls has to
        // name the environment's table by then.
        tarvex::state().hostDlls = env.table->ref();
    }
}

TEST_F(TestCircuit, NoPickedModelIsRefused) {
    env.importModel(TRN10);
    // Cleared after the import, so everything else is ready for a build and the zero alone causes
    // the refusal. Records count from 1, which leaves 0 free to mean that none is picked.
    tarvex::editorCompanions().NumEnreg = 0;
    EXPECT_EQ(buildTestCircuit(), Construction::Stopped);
    ASSERT_EQ(env.host.texts().size(), 1u);
    EXPECT_EQ(env.host.texts()[0], L"0101;Tarvex.dll; NumEnreg=0 names no model, error = 131");
}

// The measurement thread's view of the built circuits: every terminal on its
// node, branch 0 the drain source and branch 4 the transistor's first element.
TEST_F(TestCircuit, NodesOfTheBuiltCircuits) {
    struct Case {
        int record;
        // Pairs of (element, terminal) that share the ground node.
        std::vector<std::pair<int, int>> grounded;
        std::vector<std::pair<int, int>> drainNode; // the node the first source drives
    };
    // The lists follow from the wiring tables. For P channel, terminal 1 of element 3 and terminal
    // 0 of element 10 move to the drain node, and terminal 1 of elements 2 and 10 is no longer
    // listed as grounded. Element 13 is the ground itself and has both terminals on node 0.
    const Case cases[] = {
        {TRN10, {{0, 1}, {2, 1}, {6, 1}, {10, 1}, {13, 0}, {13, 1}}, {{1, 1}, {4, 0}}},
        {TRP10, {{0, 1}, {6, 1}, {13, 0}, {13, 1}}, {{1, 1}, {4, 0}, {3, 1}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        env.importModel(c.record);
        ASSERT_EQ(buildTestCircuit(), Construction::Complete);
        OwnedHostArray<TGest> gest(14);
        auto& s = tracerState();
        // The last argument is the last index, 13, while gest needs room for all 14 elements.
        auto t = tarvex::tracer::numberCircuit(s.TestRc.data(), gest.data(), 13);
        ASSERT_EQ(t.failure, tarvex::tracer::TopologyFailure::None);
        for (auto [e, term] : c.grounded) {
            EXPECT_EQ(gest[e].Sommet[term], 0) << e << "." << term;
        }
        // The drain's node number isn't prescribed. It is read from the first listed terminal,
        // must differ from ground, and then has to be shared by the others.
        std::uint16_t drain = gest[c.drainNode[0].first].Sommet[c.drainNode[0].second];
        EXPECT_NE(drain, 0);
        for (auto [e, term] : c.drainNode) {
            EXPECT_EQ(gest[e].Sommet[term], drain) << e << "." << term;
        }
        EXPECT_EQ(s.TestRc[0].Indice, 0);
        EXPECT_EQ(s.TestRc[4].Indice, 4);
        // The ground element forms no branch, which is marked by -1.
        EXPECT_EQ(s.TestRc[13].Indice, -1);
    }
}

} // namespace
} // namespace tracer_test
