// The host's netlist reader: cards, values with SPICE suffixes, and the
// line named by each error.
#include "netlist.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Suffixes ignore case, so "1M" is a thousandth like "1m", and a million needs "meg". Letters
// after the number or its suffix count as a unit: in "10kOhm" the k scales and "Ohm" is dropped.
TEST(SpiceNumber, SuffixesAndUnits) {
    const std::pair<const wchar_t*, double> cases[] = {
        {L"1", 1},         {L"-2.5", -2.5},      {L"1e3", 1e3}, {L"4.7k", 4.7e3}, {L"1meg", 1e6},
        {L"1MEG", 1e6},    {L"1m", 1e-3},        {L"1M", 1e-3}, {L"10u", 10e-6},  {L"3n", 3e-9},
        {L"2p", 2e-12},    {L"5f", 5e-15},       {L"1g", 1e9},  {L"2t", 2e12},    {L"5V", 5},
        {L"10kOhm", 10e3}, {L"1.5e-3A", 1.5e-3},
    };
    for (const auto& [text, expected] : cases) {
        auto v = host::parseSpiceNumber(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_DOUBLE_EQ(*v, expected) << text;
    }
    // "1e999" is too large for a double and must be refused, not read as infinity. "5k!" shows
    // that what follows a suffix may not be just anything.
    for (const wchar_t* garbage : {L"", L"abc", L"1.2.3", L"5k!", L"--1", L"1e999"}) {
        EXPECT_FALSE(host::parseSpiceNumber(garbage).has_value()) << garbage;
    }
}

TEST(Netlist, ReadsEveryCardKind) {
    host::NetlistError error;
    auto net = host::parseNetlist(L"inverter test\n"
                                  L"* a comment\n"
                                  L"Vdd 1 0 DC 5\n"
                                  L"Vin 2 0 1.5 ; after a card\n"
                                  L"R1 1 3 10k\n"
                                  L"M1 3 2 0 0 NE1 DGSB;0;5;0;0;0;\n"
                                  L"M2 4 2 0 PE1\n"
                                  L"+ \n"
                                  L".temp 50\n"
                                  L".dc Vin 0 5 0.1 Vdd 1 5 1\n"
                                  L".op\n.end\n",
                                  error);
    ASSERT_TRUE(net.has_value()) << error.line;
    EXPECT_EQ(net->title, L"inverter test");
    // Two sources, one resistor and two transistors; comments, the empty continuation and the dot
    // cards add no device.
    ASSERT_EQ(net->devices.size(), 5u);
    EXPECT_EQ(net->devices[0].value, 5);
    EXPECT_EQ(net->devices[1].value, 1.5);
    EXPECT_EQ(net->devices[2].value, 10e3);
    EXPECT_EQ(net->devices[3].nodes, (std::vector<std::wstring>{L"3", L"2", L"0", L"0"}));
    EXPECT_EQ(net->devices[3].model, L"NE1");
    // Semicolons inside this field are data, while the one standing after a blank in the Vin card
    // starts a comment.
    EXPECT_EQ(net->devices[3].data, L"DGSB;0;5;0;0;0;");
    EXPECT_EQ(net->devices[4].nodes.size(), 3u);
    // Lines count from 1 with title and comment included: title 1, comment 2, Vdd 3, Vin 4, R1 5,
    // M1 6, M2 7. The "+" line after it does not move the number.
    EXPECT_EQ(net->devices[4].line, 7);
    EXPECT_EQ(net->temperature, 50);
    // One .dc card holds two sweeps of four items each: source, start, stop and step.
    ASSERT_EQ(net->sweeps.size(), 2u);
    EXPECT_EQ(net->sweeps[1].source, L"Vdd");
    EXPECT_TRUE(net->operatingPoint);
}

TEST(Netlist, ErrorsNameTheirLine) {
    const std::tuple<const wchar_t*, int, const wchar_t*> cases[] = {
        {L"t\nR1 1 0 abc\n", 2, L"\"abc\" is not a number"},
        {L"t\nR1 1 0 1k\nX1 1 0\n", 3, L"unknown card X1"},
        {L"t\n.tran 1n 1u\n", 2, L"unknown card .tran"},
        {L"t\nR1 1 0\n", 2, L"R1: expected two nodes and a value"},
        {L"t\nR1 1 0 0\n", 2, L"R1: a resistance must be above 0"},
        {L"t\nM1 1 2 NE1\n", 2, L"M1: expected drain, gate, source and a model"},
        {L"t\nV1 1 0 1\nV1 2 0 1\n", 3, L"a second device named V1"},
        {L"t\nV1 1 0 1\n.dc V1 0 1 -0.1\n", 3, L".dc: the step does not lead from start to stop"},
    };
    for (const auto& [text, line, message] : cases) {
        host::NetlistError error;
        EXPECT_FALSE(host::parseNetlist(text, error).has_value()) << text;
        EXPECT_EQ(error.line, line) << text;
        EXPECT_EQ(error.message, message) << text;
    }
}

} // namespace
