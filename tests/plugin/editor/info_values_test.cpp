// InfoCompo leaves the transistor's Ut, Vt0 (without the sign change of the
// text) and Go in the editor value set, whatever the editor showed before.
#include "unit_environment.h"

#include "catalogue/info_print.h"

#include <cmath>
#include <cstring>

namespace texts_test {
namespace {

constexpr long double kUt = 0.3457169788712031775329L; // reference_values.py
constexpr long double kVt0 = 0.8516202583236654084645L;
constexpr long double kVfb = -0.5331884057971019724776L;
constexpr long double kGoP = 0.0001574745671342430378089L;

class InfoValues : public PluginEnvironment {
  protected:
    std::wstring info(std::uint16_t model) {
        static AComposant c; // large; only RNumCompo is read
        std::memset(&c, 0, sizeof c);
        c.RNumCompo = model;
        wchar_t buffer[200] = {};
        TextBuffer out(buffer, 200);
        tarvex::InfoCompo(c, out, 9);
        return buffer;
    }
};

TEST_F(InfoValues, StoresTheThreeResultsIntoTheValueSet) {
    tarvex::PhysicalValues p = enhancementValues(2);
    db.addRecord(L"N1", recordOf(enhancementValues(1)));
    db.addRecord(L"P1", recordOf(p));
    tarvex::ParMos().Ut = tarvex::ParMos().Vt0 = tarvex::ParMos().Go = 99; // the editor's
    EXPECT_EQ(info(1), L"P1;Ut=0.345717V;Vt=-0.85162V;Go=0.000157475;");
    EXPECT_NEAR(static_cast<double>(tarvex::ParMos().Ut), static_cast<double>(kUt), 1e-15);
    EXPECT_NEAR(static_cast<double>(tarvex::ParMos().Vt0), static_cast<double>(kVt0), 1e-15);
    EXPECT_NEAR(static_cast<double>(tarvex::ParMos().Go), static_cast<double>(kGoP), 1e-18);
    EXPECT_EQ(tarvex::ParMos().TypeCanal, 0); // only the results are written
}

TEST_F(InfoValues, FailedResultsAreStoredAsZero) {
    tarvex::PhysicalValues v = enhancementValues(1);
    v.Ni = 0; // Ut fails; Vt0 is computed with Ut = 0
    db.addRecord(L"N0", recordOf(v));
    info(0);
    EXPECT_EQ(tarvex::ParMos().Ut, 0.0L);
    EXPECT_NEAR(static_cast<double>(tarvex::ParMos().Vt0), static_cast<double>(kVfb), 1e-15);

    v = enhancementValues(1);
    v.d = 0; // Cox fails: Vt0 fails, Go is 0
    db.addRecord(L"D0", recordOf(v));
    EXPECT_EQ(info(1), L"D0;Ut=0.345717V;Vt=0V;Go=0;");
    EXPECT_EQ(tarvex::ParMos().Vt0, 0.0L);
    EXPECT_EQ(tarvex::ParMos().Go, 0.0L);
    EXPECT_TRUE(host.texts().empty());
}

} // namespace
} // namespace texts_test
