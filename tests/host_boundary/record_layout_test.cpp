// Pins the byte layout of the host records as the built code sees it: the
// offsets of every field the plugin touches and the record sizes.
#include "host_records.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// Keeps the field's name beside both numbers so that a failure in the loop tells which field
// moved.
struct FieldCase {
    const char* name;
    std::size_t actual;
    std::size_t expected;
};

// Offsets alone would miss a change after the last listed field, such as added padding at the end.
// The size also sets the distance between neighbouring records in an array.
TEST(RecordLayout, SizesMatchTheHostsRecords) {
    EXPECT_EQ(sizeof(AComposant), 6680u);
    EXPECT_EQ(sizeof(RComposant), 152u);
    EXPECT_EQ(sizeof(TabLibDll), 56u);
    EXPECT_EQ(sizeof(TGest), 128u);
    EXPECT_EQ(sizeof(TBlockPar), 144u);
    EXPECT_EQ(sizeof(PinRecord), 12u);
    EXPECT_EQ(sizeof(TerminalRecord), 12u);
    EXPECT_EQ(sizeof(Extended), 10u);
}

// A field that changes size shifts the ones behind it, so the first failing name points near the
// cause. Offsets such as 5666 are no multiple of 4, which padding for 4-byte alignment would
// change.
TEST(RecordLayout, FieldOffsets) {
    const FieldCase cases[] = {
        {"AComposant.RNumCompo", offsetof(AComposant, RNumCompo), 4},
        {"AComposant.RTypCompo", offsetof(AComposant, RTypCompo), 6},
        {"AComposant.BX", offsetof(AComposant, BX), 36},
        {"AComposant.RangCompo", offsetof(AComposant, RangCompo), 44},
        {"AComposant.RNbBorn", offsetof(AComposant, RNbBorn), 50},
        {"AComposant.RBorne", offsetof(AComposant, RBorne), 52},
        {"AComposant.ADonne", offsetof(AComposant, ADonne), 5666},
        {"AComposant.RLgPtr", offsetof(AComposant, RLgPtr), 6666},
        {"AComposant.RPtr", offsetof(AComposant, RPtr), 6672},
        {"PinRecord.packageNumber", offsetof(PinRecord, packageNumber), 11},
        {"RComposant.AffiCompo", offsetof(RComposant, AffiCompo), 8},
        {"RComposant.RangCompo", offsetof(RComposant, RangCompo), 16},
        {"RComposant.RBorne", offsetof(RComposant, RBorne), 20},
        {"RComposant.RABorn", offsetof(RComposant, RABorn), 44},
        {"RComposant.Indice", offsetof(RComposant, Indice), 56},
        {"RComposant.RDonne", offsetof(RComposant, RDonne), 72},
        {"TerminalRecord.kind", offsetof(TerminalRecord, kind), 4},
        {"TerminalRecord.number", offsetof(TerminalRecord, number), 8},
        {"TerminalRecord.terminal", offsetof(TerminalRecord, terminal), 10},
        {"TabLibDll.Handle", offsetof(TabLibDll, Handle), 36},
        {"TabLibDll.Composant", offsetof(TabLibDll, Composant), 40},
        {"TGest.Sommet", offsetof(TGest, Sommet), 4},
        {"TGest.ZeroPot", offsetof(TGest, ZeroPot), 126},
        {"TBlockPar.T", offsetof(TBlockPar, T), 24},
        {"TBlockPar.Err", offsetof(TBlockPar, Err), 36},
        {"TBlockPar.VPci", offsetof(TBlockPar, VPci), 40},
        {"TBlockPar.VTa", offsetof(TBlockPar, VTa), 72},
        {"TBlockPar.NumLg", offsetof(TBlockPar, NumLg), 82},
        {"TBlockPar.Pa", offsetof(TBlockPar, Pa), 84},
        {"TBlockPar.Par", offsetof(TBlockPar, Par), 100},
        {"TBlockPar.PD", offsetof(TBlockPar, PD), 124},
        {"TBlockPar.TAdr", offsetof(TBlockPar, TAdr), 132},
        {"TBlockPar.Gest", offsetof(TBlockPar, Gest), 136},
    };
    // EXPECT lets the loop go on, so one run lists every field that moved.
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.name;
    }
}

TEST(RecordLayout, ExtendedKeepsAllEightyBits) {
    // One third fills the whole mantissa, negative zero has only its sign bit set, 1e-4940 lies
    // below the normal range and is stored as a denormal, and the last value is at the top of the
    // range. A detour through double would spoil all but the zero.
    const long double values[] = {1.0L / 3.0L, -0.0L, 1e-4940L, 1.18973149535723176502e+4932L};
    for (long double v : values) {
        Extended e = Extended::of(v);
        long double back = e.load();
        // The bytes are compared because == treats 0.0 and -0.0 as equal. Ten bytes are the whole
        // value; what a long double occupies beyond them is padding.
        EXPECT_EQ(std::memcmp(&back, &v, 10), 0);
    }
    // 1.0 is mantissa 0x8000000000000000, exponent 0x3FFF.
    Extended one = Extended::of(1.0L);
    // The lowest byte comes first, so byte 7 is the top of the mantissa and the exponent 0x3FFF
    // follows as 0xFF, 0x3F.
    EXPECT_EQ(one.bytes[7], 0x80);
    EXPECT_EQ(one.bytes[8], 0xFF);
    EXPECT_EQ(one.bytes[9], 0x3F);
}

} // namespace
