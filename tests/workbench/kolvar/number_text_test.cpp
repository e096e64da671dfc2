// The number texts of the database file, checked inside the library with
// the control word every export runs with (x87 64-bit mantissa).
#include "number_text.h"

#include "fpu_guard.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>

namespace {

using kolvar::formatNumber;
using kolvar::parseNumber;

// Expected values are bit patterns so that "-0" must keep its sign. The text
// 2.4703282292062328e-324 lies just above half the smallest subnormal, so it must round up to
// pattern 1 and not down to zero.
struct Parsed {
    const wchar_t* text;
    std::optional<std::uint64_t> bits; // nothing: refused
};

// Bit patterns worked out with Python's float() and struct.
const Parsed kParsed[] = {
    {L"0.1", 0x3FB999999999999Aull},
    {L"+2.5", 0x4004000000000000ull},
    {L" 1E3\n", 0x408F400000000000ull},
    {L"\t-0 ", 0x8000000000000000ull},
    {L"5e-324", 0x0000000000000001ull},
    {L"2.4703282292062328e-324", 0x0000000000000001ull},
    {L"1.7976931348623157e+308", 0x7FEFFFFFFFFFFFFFull},
    {L"4.750134862337265e+24", 0x450F6F0A9D6C94F7ull},
    {L"1.454963297801927e+21", 0x4453B7EB00A7FEAFull},
    {L"inf", 0x7FF0000000000000ull},
    {L"-inf", 0xFFF0000000000000ull},
    {L"1,5", std::nullopt},
    {L"0x10", std::nullopt},
    {L"", std::nullopt},
    {L"  ", std::nullopt},
    {L"1e400", std::nullopt},
    {L"+-1", std::nullopt},
    {L"++1", std::nullopt},
    {L"1 2", std::nullopt},
    {L"\u00b51", std::nullopt},
};

TEST(NumberText, ParsesExactlyAndRefusesWhatIsNoNumber) {
    FpuGuard exportControl;
    for (const Parsed& c : kParsed) {
        std::optional<double> value = parseNumber(c.text);
        // A mismatch ends the test here, so below, a parsed value implies that the expected bits
        // exist as well.
        ASSERT_EQ(value.has_value(), c.bits.has_value()) << "\"" << testing::PrintToString(c.text);
        if (value) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*value), *c.bits)
                << testing::PrintToString(c.text);
        }
    }
}

TEST(NumberText, ParsingLeavesTheCallersControlWord) {
    FpuGuard exportControl;
    // Read after the guard is in place, so this is the control word of an export and not that of
    // the test program.
    std::uint16_t before = 0;
    std::uint16_t after = 0;
    asm volatile("fnstcw %0" : "=m"(before));
    (void)parseNumber(L"0.1");
    asm volatile("fnstcw %0" : "=m"(after));
    EXPECT_EQ(after, before);
}

TEST(NumberText, EveryDoubleComesBack) {
    FpuGuard exportControl;
    // The fixed seed repeats the same patterns on each run. Random bits, unlike random values,
    // spread over all exponents and both signs.
    std::mt19937_64 random(20240601);
    int failures = 0;
    // Stops after ten failures to keep the output readable.
    for (int k = 0; k < 200000 && failures < 10; ++k) {
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        // Only a NaN differs from itself. About one pattern in 2048 is one, roughly 98 of the
        // 200000.
        if (value != value) {
            continue; // NaN payloads are not kept
        }
        const std::wstring text = formatNumber(value);
        std::optional<double> back = parseNumber(text);
        // A refused text counts as a failure too, and is tested first because an empty optional
        // must not be dereferenced.
        if (!back || std::bit_cast<std::uint64_t>(*back) != bits) {
            ++failures;
            ADD_FAILURE() << std::hex << bits << " written as " << testing::PrintToString(text);
        }
    }
}

} // namespace
