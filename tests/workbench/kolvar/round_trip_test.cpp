// Numbers written with WriteNumDB and saved come back bit for bit after a
// new LoadDB, in the shortest text that reads back to the same double.
#include "kolvar_fixture.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace kolvar_test {
namespace {

constexpr char kOneRecord[] = "<DBMos><model><name>R</name><description>D</description>"
                              "</model></DBMos>";

struct Case {
    double value;
    const char* text; // as it must stand in the file
};

// Texts worked out by hand: shortest digits, the shorter of the plain and
// the exponent form (plain on a tie).
const Case kCases[] = {
    {0.1, "0.1"},
    {1e-300, "1e-300"},
    {5e-324, "5e-324"},
    {-0.0, "-0"},
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {1.0 / 3.0, "0.3333333333333333"},
    {-1.0 / 3.0, "-0.3333333333333333"},
    {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {1e23, "1e+23"},
    // Read back in the x87's 64-bit mantissa this product would be rounded
    // twice and land one step too low (4.7501348623372647e+24).
    {4.750134862337265e24, "4.750134862337265e+24"},
    {7.001271608126672e31, "7.001271608126672e+31"},
    {1.454963297801927e21, "1.454963297801927e+21"},
    {9007199254740991.0, "9007199254740991"},
    {123.456, "123.456"},
    {-2.5e-7, "-2.5e-07"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
    {150.0, "150"},
};
constexpr std::int32_t kCount = static_cast<std::int32_t>(std::size(kCases));

std::string fieldElement(int n, const char* text) {
    std::string element = "<field n=\"";
    element += std::to_string(n);
    element += "\">";
    element += text;
    element += "</field>";
    return element;
}

TEST_F(KolvarTest, NumbersComeBackBitForBitInShortestForm) {
    writeDb(kOneRecord);
    HostFpu host;
    ASSERT_EQ(load(), 1);
    std::vector<double> values;
    for (const Case& c : kCases) {
        values.push_back(c.value);
    }
    api().WriteNumDB(1, values.data(), kCount - 1);
    api().SaveDB(kDbName);
    api().CloseDB();
    EXPECT_EQ(HostFpu::control(), HostFpu::kHostControl);

    const std::string file = readDb();
    for (int n = 0; n < kCount; ++n) {
        EXPECT_NE(file.find(fieldElement(n, kCases[n].text)), std::string::npos)
            << "field " << n << " should read " << kCases[n].text << " in\n"
            << file;
    }

    std::int32_t fields = 0;
    ASSERT_EQ(load(&fields), 1);
    EXPECT_EQ(fields, 26);
    GuardedValues back(kCount);
    api().ReadNumDB(1, back.data(), kCount - 1);
    for (int n = 0; n < kCount; ++n) {
        EXPECT_EQ(back.bits(n), bitsOf(kCases[n].value)) << "field " << n << ": " << back[n];
    }
    EXPECT_EQ(HostFpu::control(), HostFpu::kHostControl);
    EXPECT_TRUE(reports().empty());
}

TEST_F(KolvarTest, NotANumberStaysNotANumber) {
    writeDb(kOneRecord);
    ASSERT_EQ(load(), 1);
    const double nan[] = {std::numeric_limits<double>::quiet_NaN()};
    api().WriteNumDB(1, nan, 0);
    api().SaveDB(kDbName);
    EXPECT_NE(readDb().find(fieldElement(0, "nan")), std::string::npos) << readDb();
    ASSERT_EQ(load(), 1);
    EXPECT_TRUE(std::isnan(readNumbers(1, 0)[0]));
}

TEST_F(KolvarTest, SignallingNaNFromACallerWithTrapsDoesNotTrap) {
    writeDb(kOneRecord);
    HostFpu host;
    ASSERT_EQ(load(), 1);
    const double values[] = {std::numeric_limits<double>::signaling_NaN(), 1.0 / 3.0};
    api().WriteNumDB(1, values, 1);
    api().SaveDB(kDbName);
    ASSERT_EQ(load(), 1);
    const std::vector<double> back = readNumbers(1, 1);
    EXPECT_EQ(HostFpu::control(), HostFpu::kHostControl);
    EXPECT_TRUE(std::isnan(back[0]));
    EXPECT_EQ(back[1], 1.0 / 3.0);
}

TEST_F(KolvarTest, HandWrittenNumbersAreReadWhateverTheLocale) {
    // A French locale would want "2,5"; the file is read the same everywhere.
    _wsetlocale(LC_ALL, L"French_France.1252");
    writeDb("<DBMos><model><field n=\"0\"> +2.5 </field><field n=\"1\">1E3</field>"
            "<field n=\"2\">\n-7.25e-3\n</field></model></DBMos>");
    ASSERT_EQ(load(), 1);
    _wsetlocale(LC_ALL, L"C");
    const std::vector<double> v = readNumbers(1, 2);
    EXPECT_EQ(v[0], 2.5);
    EXPECT_EQ(v[1], 1000.0);
    EXPECT_EQ(v[2], -0.00725);
}

} // namespace
} // namespace kolvar_test
