// qx41's MakeCompo and InitParCompo at the boundary: what each component
// type lays out and which elements it writes, byte for byte.
#include "qx41_api.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace qx41_tests {
namespace {

using testing_support::GuardedHostArray;

constexpr std::uint32_t kBasic = 0x2E808424;

// place() describes component 1, then makeCompo or expand() runs on it, and the tests read the
// records back. Messages sent to the host window are collected in host. There are three components
// and six elements, so indices 3 and 6 are the first outside.
class ComponentsTest : public ::testing::Test {
  protected:
    // Component 1 of the given type with its data fields.
    void place(std::uint16_t type, std::vector<std::wstring> fields = {}) {
        AComposant& c = components[1];
        c.RComposant = kBasic;
        c.RNumCompo = type;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // wstring::copy adds no terminator, so the field is zeroed first. This also removes a
            // longer earlier text, such as "4.7k" before an empty one. Fields not in the list keep
            // what they had.
            std::fill(std::begin(c.ADonne[f]), std::end(c.ADonne[f]), L'\0');
            fields[f].copy(c.ADonne[f], 16);
        }
    }
    // Nonzero means success here, unlike CalCompo, where it means failure. On success the cursor
    // ends on the last element written, not behind it, and the counter on the last number given
    // out. A caller placing another component has to advance the cursor itself.
    bool expand(std::uint16_t& cursor, std::uint16_t& counter) {
        return qx41.initParCompo(host.handle(), 1, &cursor, components.ref(), elements.ref(),
                                 nullptr, &counter, nullptr, 9, nullptr, 0) != 0;
    }
    Qx41 qx41;
    testing_support::HostWindow host;
    GuardedHostArray<AComposant> components{3};
    GuardedHostArray<RComposant> elements{6};
};

struct Pins {
    std::uint16_t type;
    const wchar_t* text;
    std::uint16_t count;
    std::uint16_t x0, y0, x1, y1;
};

TEST_F(ComponentsTest, MakeCompoLaysOutEachType) {
    const Pins cases[] = {{0, L"Gnd", 1, 8, 0, 0, 0},
                          {2, L"R", 2, 0, 8, 16, 8},
                          {8, L"V", 2, 8, 0, 8, 16},
                          {10, L"G", 2, 0, 8, 16, 8}};
    for (const Pins& p : cases) {
        place(p.type);
        AComposant& c = components[1];
        // A known fill shows how far the type text is written: characters 0 to 9 are covered, and
        // character 10 must still read 0x5555, two fill bytes.
        std::memset(c.RTypCompo, 0x55, sizeof c.RTypCompo);
        // The tracer passes no parameter block.
        ASSERT_EQ(qx41.makeCompo(nullptr, 1, components.ref(), nullptr, nullptr, nullptr, 9), 1)
            << p.type;
        EXPECT_EQ(std::wstring(c.RTypCompo), p.text);
        EXPECT_EQ(c.RTypCompo[9], L'\0');
        EXPECT_EQ(static_cast<std::uint16_t>(c.RTypCompo[10]), 0x5555); // left alone
        EXPECT_EQ(c.BX, 16);
        EXPECT_EQ(c.BY, 16);
        EXPECT_EQ(c.RNbBorn, p.count);
        EXPECT_EQ(c.RBorne[0].x, p.x0);
        EXPECT_EQ(c.RBorne[0].y, p.y0);
        EXPECT_EQ(c.RBorne[0].packageNumber, 1);
        // Ground has a single pin; the zeros in its second pair of coordinates are only padding in
        // the table and are not checked.
        if (p.count == 2) {
            EXPECT_EQ(c.RBorne[1].x, p.x1);
            EXPECT_EQ(c.RBorne[1].y, p.y1);
            EXPECT_EQ(c.RBorne[1].packageNumber, 2);
        }
    }
}

TEST_F(ComponentsTest, MakeCompoRefusesUnknownTypesAndIndices) {
    place(5);
    EXPECT_EQ(qx41.makeCompo(host.handle(), 1, components.ref(), nullptr, nullptr, nullptr, 9), 0);
    // A type that is known, so the index alone is the cause of the next refusal.
    place(2);
    EXPECT_EQ(qx41.makeCompo(host.handle(), 3, components.ref(), nullptr, nullptr, nullptr, 9), 0);
    EXPECT_EQ(qx41.makeCompo(host.handle(), 0, nullptr, nullptr, nullptr, nullptr, 9), 0);
    // One message for each of the three refusals, including the one with no component array at
    // all.
    ASSERT_EQ(host.texts().size(), 3u);
    EXPECT_EQ(host.texts()[0], L"0101;qx41.dll; MakeCompo: unknown type 5, error = 2");
    EXPECT_TRUE(host.buffersBalanced());
}

// The far end a terminal record points to: an element by its number, not its array position, and
// one of that element's terminals.
struct Link {
    std::uint32_t kind;
    std::uint16_t number;
    std::uint8_t terminal;
};

// pin0 and pin1 are the component pins that terminals 0 and 1 lead to, or -1 where a terminal has
// none. t0 and t1 are the expected links. In a lone element each terminal links to the other one
// of the same element: for number 8, terminal 0 holds {8, 1} and terminal 1 holds {8, 0}.
void expectElement(const RComposant& r, std::uint16_t type, std::uint16_t number, std::int16_t pin0,
                   std::int16_t pin1, Link t0, Link t1, double value) {
    EXPECT_EQ(r.RComposant, kBasic);
    EXPECT_EQ(r.RNumCompo, type);
    EXPECT_EQ(r.AffiCompo, 1);
    EXPECT_EQ(r.LienCompo, 0);
    EXPECT_EQ(r.RangCompo, number);
    EXPECT_EQ(r.RNbBorn, 2);
    EXPECT_EQ(r.RABorn[0], pin0);
    EXPECT_EQ(r.RABorn[1], pin1);
    const Link links[] = {t0, t1};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(r.RBorne[t].kind, links[t].kind) << t;
        EXPECT_EQ(r.RBorne[t].number, links[t].number) << t;
        EXPECT_EQ(r.RBorne[t].terminal, links[t].terminal) << t;
        // Bytes 0 to 3 and 11 of a terminal record are not written.
        EXPECT_EQ(r.RBorne[t].unused0[0], 0xAB);
        EXPECT_EQ(r.RBorne[t].unused11, 0xAB);
    }
    // Exact comparison: text such as "1.5u" has to give the same double as the literal 1.5e-6, not
    // merely a close one.
    EXPECT_EQ(r.RDonne[0], value);
    for (int d = 1; d < 10; ++d) {
        EXPECT_EQ(r.RDonne[d], 0) << d;
    }
    // The cast is needed because 0xABAB is 43947 as an int, while the 16-bit signed field reads
    // the same bits as -21589.
    EXPECT_EQ(r.Indice, static_cast<std::int16_t>(0xABAB)); // left for the node numbering
}

class ExpansionTest : public ComponentsTest {
  protected:
    // Runs before each test body and fills all six records, so any byte the plugin leaves alone
    // still reads 0xAB, and an untouched record shows kind 0xABABABAB.
    void SetUp() override { std::memset(&elements[0], 0xAB, sizeof(RComposant) * 6); }
};

// Cursor 2 and counter 7: the elements go from position 2 with numbers 8 on.
TEST_F(ExpansionTest, GroundIsOneElementOnOneNode) {
    place(0);
    std::uint16_t cursor = 2, counter = 7;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(counter, 8);
    // The only pin belongs to terminal 0; terminal 1 has none, hence -1.
    expectElement(elements[2], 0, 8, 0, -1, {kBasic, 8, 1}, {kBasic, 8, 0}, 0);
    EXPECT_EQ(elements[3].RComposant, 0xABABABABu); // nothing more
}

TEST_F(ExpansionTest, ResistorTakesItsValueOrTheDefault) {
    place(2, {L"4.7k"});
    std::uint16_t cursor = 2, counter = 7;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(counter, 8);
    expectElement(elements[2], 2, 8, 0, 1, {kBasic, 8, 1}, {kBasic, 8, 0}, 4700);
    // Empty text selects the default of 1000 ohms; it is not read as 0, which would be refused.
    place(2, {L""});
    // Moved on by hand, because the first call left it on position 2. The counter is not touched,
    // so this element becomes number 9.
    cursor = 3;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(elements[3].RDonne[0], 1000);
    EXPECT_EQ(elements[3].RangCompo, 9);
}

// The source and its series resistance share the inner node through their
// terminals 0; pin 0 (+) is the resistance's terminal 1, pin 1 (-) the
// source's terminal 1.
TEST_F(ExpansionTest, SourceIsTwoElementsLinkedAtTheirInnerNode) {
    // Empty fields give 0 V and 1 ohm. Two elements take positions 2 and 3 and numbers 8 and 9, so
    // the cursor ends at 3 and the counter at 9.
    place(8, {L"", L""});
    std::uint16_t cursor = 2, counter = 7;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(counter, 9);
    // Terminal 0 links to terminal 0 of number 9, and element 9 links back in the same way; this
    // pair is the inner node, so neither side has a pin there. Each terminal 1 closes the chain by
    // linking to its own element's terminal 0.
    expectElement(elements[2], 8, 8, -1, 1, {kBasic, 9, 0}, {kBasic, 8, 0}, 0);
    expectElement(elements[3], 2, 9, -1, 0, {kBasic, 8, 0}, {kBasic, 9, 0}, 1);
    place(8, {L"-12", L"50m"});
    cursor = 0;
    counter = 0;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(elements[0].RDonne[0], -12);
    EXPECT_EQ(elements[1].RDonne[0], 0.05);
}

TEST_F(ExpansionTest, LeakageIsOneElementOpenByDefault) {
    // Position 5 is the last of six and is enough for one element; a source, which needs two, is
    // refused there.
    place(10, {L"1.5u"});
    std::uint16_t cursor = 5, counter = 0;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(cursor, 5);
    EXPECT_EQ(counter, 1);
    expectElement(elements[5], 10, 1, 0, 1, {kBasic, 1, 1}, {kBasic, 1, 0}, 1.5e-6);
    place(10, {L""});
    cursor = 4;
    ASSERT_TRUE(expand(cursor, counter));
    EXPECT_EQ(elements[4].RDonne[0], 0);
}

// Every refusal is reported and writes nothing: not the elements, not the
// cursor, not the counter.
TEST_F(ExpansionTest, RefusesWithoutWritingAnything) {
    struct Case {
        std::uint16_t type;
        std::vector<std::wstring> fields;
        std::uint16_t cursor, counter;
        const wchar_t* text;
    };
    // The limits: two elements from position 5 would need position 6, and one element from 6 is
    // already outside. Counter 65534 leaves only number 65535, but a source needs two. The error
    // number tells the causes apart: 2 type, 3 room, 4 numbers, 5 value.
    const Case cases[] = {
        {2, {L"0"}, 0, 0, L"0101;qx41.dll; resistor 1: resistance 0 is not usable, error = 5"},
        {2, {L"-1k"}, 0, 0, L"0101;qx41.dll; resistor 1: resistance -1k is not usable, error = 5"},
        {2, {L"abc"}, 0, 0, L"0101;qx41.dll; resistor 1: resistance NaN is not usable, error = 5"},
        {8, {L"x"}, 0, 0, L"0101;qx41.dll; source 1: voltage NaN is not usable, error = 5"},
        {8,
         {L"1", L"0"},
         0,
         0,
         L"0101;qx41.dll; source 1: series resistance 0 is not usable, error = 5"},
        {10, {L"-1m"}, 0, 0, L"0101;qx41.dll; leakage 1: conductance -1m is not usable, error = 5"},
        {7, {}, 0, 0, L"0101;qx41.dll; InitParCompo: unknown type 7, error = 2"},
        {8,
         {},
         5,
         0,
         L"0101;qx41.dll; InitParCompo: no room for 2 elements from position 5, error = 3"},
        {2,
         {},
         6,
         0,
         L"0101;qx41.dll; InitParCompo: no room for 1 elements from position 6, error = 3"},
        {8, {}, 0, 65534, L"0101;qx41.dll; InitParCompo: element numbers exhausted, error = 4"},
    };
    for (const Case& k : cases) {
        // place() overwrites only the fields it is given. Without this reset, the series
        // resistance "0" of an earlier source would still be there for the later sources with no
        // fields, which could then fail with the wrong message.
        components[1] = AComposant{};
        place(k.type, k.fields);
        host.clear();
        std::uint16_t cursor = k.cursor, counter = k.counter;
        EXPECT_FALSE(expand(cursor, counter)) << k.type;
        EXPECT_EQ(cursor, k.cursor);
        EXPECT_EQ(counter, k.counter);
        // Checks all six records, not just those at the cursor. The fill from SetUp lasts through
        // every case because none of them may write.
        for (int e = 0; e < 6; ++e) {
            EXPECT_EQ(elements[e].RComposant, 0xABABABABu);
        }
        ASSERT_EQ(host.texts().size(), 1u);
        EXPECT_EQ(host.texts()[0], k.text);
    }
    std::uint16_t cursor = 0;
    // Index 3 is outside the three components; the next call has a valid index but no cursor. One
    // variable serves as both cursor and counter, as its value plays no part in these refusals.
    EXPECT_EQ(qx41.initParCompo(host.handle(), 3, &cursor, components.ref(), elements.ref(),
                                nullptr, &cursor, nullptr, 9, nullptr, 0),
              0);
    EXPECT_EQ(qx41.initParCompo(host.handle(), 1, nullptr, components.ref(), elements.ref(),
                                nullptr, &cursor, nullptr, 9, nullptr, 0),
              0);
    EXPECT_TRUE(host.buffersBalanced());
}

} // namespace
} // namespace qx41_tests
