// The host's netlist reader: cards, values with SPICE suffixes, and the
// line named by each error.
#include "netlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

namespace {

// Letters after the scale factor are a unit and change nothing: 10kOhm is 10 times 1e3, and 5V
// stays 5 because V is no factor. Case does not count, so 1M is a thousandth like 1m, and a
// million must be written meg.
TEST(SpiceNumber, SuffixesAndUnits) {
    // The longer factors must win over the m they begin with: 1meg is 1e6 and 2mil is 2 times
    // 25.4e-6. An exponent mark without digits does not belong to the number, so 1e reads as 1.
    const std::pair<const wchar_t*, double> cases[] = {
        {L"1", 1},
        {L"-2.5", -2.5},
        {L"1e3", 1e3},
        {L"4.7k", 4.7e3},
        {L"1meg", 1e6},
        {L"1MEG", 1e6},
        {L"1m", 1e-3},
        {L"1M", 1e-3},
        {L"10u", 10e-6},
        {L"3n", 3e-9},
        {L"2p", 2e-12},
        {L"5f", 5e-15},
        {L"1g", 1e9},
        {L"2t", 2e12},
        {L"5V", 5},
        {L"10kOhm", 10e3},
        {L"1.5e-3A", 1.5e-21} /* "a" is atto, as in SPICE */,
        {L"3a", 3e-18},
        {L"2mil", 50.8e-6},
        {L".5", 0.5},
        {L"5.", 5},
        {L"+1e+3", 1e3},
        {L"1e", 1},
        {L"2ms", 2e-3},
    };
    for (const auto& [text, expected] : cases) {
        auto v = host::parseSpiceNumber(text);
        // Stops here on a refusal, since the next line reads the value out of the optional.
        ASSERT_TRUE(v.has_value()) << text;
        // Leaves room for the rounding of the multiplication by the scale factor.
        EXPECT_DOUBLE_EQ(*v, expected) << text;
    }
    // Several of these would pass the C library's own conversion: 0x10, inf, nan and -infinity.
    // Others have a valid start and a bad rest, such as 5k! and 1e3.5, so the whole text has to be
    // used up.
    for (const wchar_t* garbage : {L"", L"abc", L"1.2.3", L"5k!", L"--1", L"1e999", L"0x10", L"inf",
                                   L"nan", L"-infinity", L".", L"e5", L"1e3.5"}) {
        EXPECT_FALSE(host::parseSpiceNumber(garbage).has_value()) << garbage;
    }
}

// The host runs with overflow, zero divide and invalid operation trapping, as
// a Pascal-built host does: a value that overflows through its scale factor
// is refused as out of range, and nothing traps.
TEST(SpiceNumber, OverflowIsRefusedWithoutATrap) {
    // In the x87 control word a clear low bit lets its exception trap. The low six bits here are
    // 110010, which leaves invalid operation, zero divide and overflow unmasked.
    std::uint16_t pascal = 0x1332, saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved));
    // The exception flags are cleared before the new word is loaded. A flag left over from earlier
    // work would otherwise trap at the next floating-point instruction, once it is unmasked.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(pascal));
    // 1e300t would be 1e312, beyond the largest double of about 1.8e308, although 1e300 alone
    // fits. Too small is no error: 1e-400 is accepted.
    const std::pair<const wchar_t*, host::SpiceNumber::Status> cases[] = {
        {L"1e300t", host::SpiceNumber::Status::OutOfRange},
        {L"1e305meg", host::SpiceNumber::Status::OutOfRange},
        {L"1e999", host::SpiceNumber::Status::OutOfRange},
        {L"1.7e308k", host::SpiceNumber::Status::OutOfRange},
        {L"1e-400", host::SpiceNumber::Status::Ok},
        {L"1e300", host::SpiceNumber::Status::Ok},
    };
    for (const auto& [text, status] : cases) {
        EXPECT_EQ(host::readSpiceNumber(text).status, status) << text;
    }
    std::uint16_t after = 0;
    // Stores the current word first and only then puts the saved one back, so the check below sees
    // what the reader left behind while later tests run with the usual word.
    asm volatile("fnstcw %0\n\tfldcw %1" : "=m"(after) : "m"(saved));
    // The mask drops the reserved bits: a stored 0x1372 becomes 0x1332.
    EXPECT_EQ(after & 0x1F3F, pascal); // bit 6 is reserved and reads 1
}

TEST(Netlist, ReadsEveryCardKind) {
    host::NetlistError error;
    // M1 has four nodes and a data text, M2 has three nodes and none. The lone + continues M2 with
    // nothing, which is allowed.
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
    ASSERT_EQ(net->devices.size(), 5u);
    EXPECT_EQ(net->devices[0].value, 5);
    EXPECT_EQ(net->devices[1].value, 1.5);
    EXPECT_EQ(net->devices[2].value, 10e3);
    EXPECT_EQ(net->devices[3].nodes, (std::vector<std::wstring>{L"3", L"2", L"0", L"0"}));
    EXPECT_EQ(net->devices[3].model, L"NE1");
    // The semicolons inside the data belong to it, while the one after a space on the Vin card
    // starts a comment.
    EXPECT_EQ(net->devices[3].data, L"DGSB;0;5;0;0;0;");
    // A bulk node that is left out is not filled in by the reader.
    EXPECT_EQ(net->devices[4].nodes.size(), 3u);
    EXPECT_EQ(net->devices[4].line, 7);
    EXPECT_EQ(net->temperature, 50);
    // One .dc card with two sources gives two sweeps, in the order of the card.
    ASSERT_EQ(net->sweeps.size(), 2u);
    EXPECT_EQ(net->sweeps[1].source, L"Vdd");
    EXPECT_TRUE(net->operatingPoint);
}

TEST(Netlist, ErrorsNameTheirLine) {
    // The second V1 is reported at its own line, not at the first one's. A step of 1e-7 from 0 to
    // 1 would take about ten million points. From -1e308 to 1e308 even the span overflows a
    // double, yet the answer must be the same message.
    const std::tuple<const wchar_t*, int, const wchar_t*> cases[] = {
        {L"t\nR1 1 0 abc\n", 2, L"\"abc\" is not a number"},
        {L"t\nR1 1 0 1k\nX1 1 0\n", 3, L"unknown card X1"},
        {L"t\n.tran 1n 1u\n", 2, L"unknown card .tran"},
        {L"t\nR1 1 0\n", 2, L"R1: expected two nodes and a value"},
        {L"t\nR1 1 0 0\n", 2, L"R1: a resistance must be above 0"},
        {L"t\nM1 1 2 NE1\n", 2, L"M1: expected drain, gate, source and a model"},
        {L"t\nV1 1 0 1\nV1 2 0 1\n", 3, L"a second device named V1"},
        {L"t\nV1 1 0 1\n.dc V1 0 1 -0.1\n", 3, L".dc: the step does not lead from start to stop"},
        {L"t\nV1 1 0 1\n.dc V1 0 1 0\n", 3, L".dc: the step of V1 is 0"},
        {L"t\nV1 1 0 1\n.dc V1 0 1 1e-7\n", 3, L".dc: V1 takes too many points (at most 1000000)"},
        {L"t\nV1 1 0 1\n.dc V1 -1e308 1e308 1e-300\n", 3,
         L".dc: V1 takes too many points (at most 1000000)"},
        {L"t\nR1 1 0 1e300t\n", 2, L"\"1e300t\" is out of range"},
        {L"t\nV1 1 0 1e305meg\n", 2, L"\"1e305meg\" is out of range"},
        {L"t\n.temp 1e305meg\n", 2, L"\"1e305meg\" is out of range"},
        {L"t\nV1 1 0 1\n.dc V1 0 1e305meg 1\n", 3, L"\"1e305meg\" is out of range"},
        {L"t\n.temp -300\n", 2, L"temperature -300 is below absolute zero"},
        {L"t\nR1 1 0 0x10\n", 2, L"\"0x10\" is not a number"},
        {L"t\n.options reltol=1e-3\n", 2,
         L".options: the host has no option reltol (it takes VNTOL and TEMP)"},
        {L"t\n.options vntol\n", 2, L".options: vntol needs a value"},
        {L"t\n.options vntol=0\n", 2, L".options: VNTOL must be above 0"},
        {L"V1 1 0 5\nX1 1 0\n", 2, L"unknown card X1"}, // the first line is the title
    };
    for (const auto& [text, line, message] : cases) {
        // A fresh error for each case, so that nothing left by the case before can match.
        host::NetlistError error;
        EXPECT_FALSE(host::parseNetlist(text, error).has_value()) << text;
        EXPECT_EQ(error.line, line) << text;
        EXPECT_EQ(error.message, message) << text;
    }
}

} // namespace

namespace {

TEST(Netlist, DeckConventions) {
    host::NetlistError error;
    // On the R1 card the semicolon may follow the value directly. On the M1 card the data keeps
    // its semicolons, and the comment starts at the one set apart by a space.
    auto net = host::parseNetlist(L"V1 1 0 5\n" // a title, not a source
                                  L"V2 1 0 DC 3 $ a comment\n"
                                  L"R1 1 0 2mil;another\n"
                                  L"M1 1 1 0 NE1 DGSB;0;0;0;0;0; ; a comment\n"
                                  L".options VNTOL=1u temp = 50\n"
                                  L".end\n"
                                  L"X1 whatever follows .end\n",
                                  error);
    ASSERT_TRUE(net.has_value()) << error.line << " "
                                 << std::string(error.message.begin(), error.message.end());
    EXPECT_EQ(net->title, L"V1 1 0 5");
    // The V1 line is not counted, and X1 after .end is not even read as a card: before .end it
    // would be an unknown card.
    ASSERT_EQ(net->devices.size(), 3u);
    EXPECT_EQ(net->devices[0].value, 3);
    EXPECT_EQ(net->devices[1].value, 50.8e-6);
    EXPECT_EQ(net->devices[2].data, L"DGSB;0;0;0;0;0;");
    EXPECT_EQ(net->tolerance, 1e-6);
    EXPECT_EQ(net->temperature, 50);
}

TEST(Netlist, TextMustBeUtf8) {
    // In turn: a lead byte without its followers, an overlong form, an encoded surrogate and a
    // sequence cut off by the end of the text. Columns count from 1: R1 1 0 1k takes nine, so the
    // cut sequence is at column 10.
    const std::tuple<std::string, int, const wchar_t*> bad[] = {
        {"t\nR1 1 0 1k\nV\xE9 1 0 5\n", 3,
         L"byte 0xE9 in column 2 is not UTF-8 (save the netlist as UTF-8)"},
        {"t\xC0\xAF\n", 1, L"byte 0xC0 in column 2 is not UTF-8 (save the netlist as UTF-8)"},
        {"t\n\xED\xA0\x80\n", 2, L"byte 0xED in column 1 is not UTF-8 (save the netlist as UTF-8)"},
        {"t\nR1 1 0 1k\xE2\x82", 2,
         L"byte 0xE2 in column 10 is not UTF-8 (save the netlist as UTF-8)"},
    };
    for (const auto& [bytes, line, message] : bad) {
        std::wstring text;
        host::NetlistError error;
        EXPECT_FALSE(host::decodeNetlist(bytes, text, error)) << bytes;
        EXPECT_EQ(error.line, line) << bytes;
        EXPECT_EQ(error.message, message) << bytes;
    }
    // Two names that differ only in a non-ASCII letter stay two nodes.
    std::wstring text;
    host::NetlistError error;
    ASSERT_TRUE(
        host::decodeNetlist("\xEF\xBB\xBFt\nR1 n\xC3\xA9 0 1k\nR2 n\xC3\xA8 0 1k\n", text, error));
    // The byte order mark at the start is dropped, so it does not become part of the title.
    EXPECT_EQ(text, L"t\nR1 n\u00E9 0 1k\nR2 n\u00E8 0 1k\n");
}

} // namespace

#include "number_format.h"

namespace {

// The terminal's engineering notation (nine significant digits, a prefix for
// each power of a thousand from a to T) and the CSV's shortest round trip.
TEST(NumberFormat, EngineeringAndShortest) {
    // Rounding to nine digits comes before the choice of prefix: 999.9999999 becomes 1000 and so
    // 1k, not 1000. Outside the prefixes, as with 1.5e-21 and 1e15, an exponent is written.
    const std::pair<double, const wchar_t*> terminal[] = {
        {0, L"0"},
        {9.9e-9, L"9.9n"},
        {-2.5e-3, L"-2.5m"},
        {4.99999996, L"4.99999996"},
        {999.9999999, L"1k"},
        {123456789012.0, L"123.456789G"},
        {1.5e-21, L"1.5e-21"},
        {3e-18, L"3a"},
        {1e15, L"1e+15"},
        {-39370.0787401575, L"-39.3700787k"},
    };
    for (const auto& [value, text] : terminal) {
        EXPECT_EQ(host::engineeringText(value), text) << value;
    }
    // With a unit the prefix moves to the unit, after a space; without one it stands against the
    // number.
    EXPECT_EQ(host::engineeringText(-9.9e-9, L"A"), L"-9.9 nA");
    EXPECT_EQ(host::engineeringText(5, L"V"), L"5 V");
    for (double value : {0.1, 1.0 / 3, -9.899999901999999e-09, 5e300, 4.9e-324, 100.0}) {
        const std::wstring text = host::shortestText(value);
        // Compared exactly: the text must give back the same double, down to 4.9e-324, the
        // smallest one above zero.
        EXPECT_EQ(std::wcstod(text.c_str(), nullptr), value) << value;
        // The longest case has a sign, 17 digits, a point and an exponent such as e-308: 1 + 17 +
        // 1 + 5 = 24.
        EXPECT_LE(text.size(), 24u) << value;
    }
    EXPECT_EQ(host::shortestText(0.1), L"0.1");
    EXPECT_EQ(host::shortestText(-0.0025), L"-0.0025");
}

} // namespace
