#include "device/parameter_setup.h"

#include "catalogue/value_text.h"
#include "device/parameter_block.h"
#include "editor/par_mos.h"
#include "host/host_channel.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace tarvex::device {

// Cox is divided by d exactly once on every path. The creation and the model
// change store Cox = Eox / d into slot 17; the set-up divides only an Eox it
// has just taken from the editor's values (useParMos) and otherwise takes
// slot 17 as the Cox it already is.
//
// The scatter never compounds. Every set-up scatters from the nominal
// values and keeps them in the unused slots 27 to 34 (parameter_block.h):
// for each scattered slot s (l 3, L 5, Cox 17, Vx 23) the nominal value and
// the value the set-up wrote into s, and in slot 26 a mark that a set-up
// ran. A later set-up takes the kept nominal value only while s still holds,
// bit for bit, what the last set-up wrote there; a block rewritten since by
// the creation or the model change (slots 0 to 25 and 50 new) holds its new
// model value there instead, which becomes the nominal value. A block never
// set up has no mark, whatever its unused slots hold.

namespace {

// Slot bits straight from memory (a floating-point load could alter a NaN).
std::uint64_t bitsAt(const double* dp, int n) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, dp + n, sizeof bits);
    return bits;
}

// The value rounded to a double now (x87 registers would keep 80 bits).
double roundTo64(long double x) {
    volatile double rounded = static_cast<double>(x);
    return rounded;
}

struct ScatteredSlot {
    int slot;
    int nominal; // where the set-up keeps the nominal value
    int written; // where it keeps what it wrote into the slot
};
constexpr ScatteredSlot kVx{slot::Vx, slot::NominalVx, slot::WrittenVx};
constexpr ScatteredSlot kCox{slot::Cox, slot::NominalCox, slot::WrittenCox};
constexpr ScatteredSlot kWidth{slot::Width, slot::NominalWidth, slot::WrittenWidth};
constexpr ScatteredSlot kLength{slot::Length, slot::NominalLength, slot::WrittenLength};

// The nominal value of a slot that holds no fresh value.
double nominalOf(const double* dp, const ScatteredSlot& s) {
    bool setUpBefore = bitsAt(dp, slot::SetupMark) == kSetupMark;
    if (setUpBefore && bitsAt(dp, s.slot) == bitsAt(dp, s.written)) {
        return dp[s.nominal];
    }
    return dp[s.slot];
}

void copyEditorValues(double* dp) {
    const EditorValueSet& m = ParMos();
    dp[slot::Na] = static_cast<double>(m.Na.current);
    dp[slot::Wi] = static_cast<double>(m.Wi.current);
    dp[slot::Width] = static_cast<double>(m.l.current);
    dp[slot::Thickness] = static_cast<double>(m.d.current);
    dp[slot::Length] = static_cast<double>(m.L.current);
    dp[slot::EpsR] = static_cast<double>(m.EpsR);
    dp[slot::Cox] = static_cast<double>(m.Eox.current); // Eox until divided
    dp[slot::Wm] = static_cast<double>(m.Wm.current);
    dp[slot::Xs] = static_cast<double>(m.Xs.current);
    dp[slot::Nox] = static_cast<double>(m.Nox.current);
    dp[slot::Ni] = static_cast<double>(m.Ni.current);
}

struct SetupCheck {
    int slot;
    const wchar_t* text; // constant storage: the host shows it in place
};
constexpr SetupCheck kSetupChecks[] = {{slot::Rs, L"0101;Tarvex.dll;! Rs=0"},
                                       {slot::Rd, L"0101;Tarvex.dll;! Rd=0"},
                                       {slot::Thickness, L"0101;Tarvex.dll;! d=0"},
                                       {slot::Cox, L"0101;Tarvex.dll;! Eox=0"}};

bool passesSetupChecks(const double* dp) {
    for (const SetupCheck& check : kSetupChecks) {
        if (dp[check.slot] == 0) {
            sendConstantText(check.text);
            return false;
        }
    }
    return true;
}

// F = ((u - 0.5) t) / 50 + 1, in [1 - t/100, 1 + t/100).
long double scatterFactor(ScatterSource& random, int percent) {
    long double u = random.next();
    return ((u - 0.5L) * percent) / 50 + 1;
}

// Slot s := F x nominal for a tolerance t other than 0, the nominal value
// for t = 0 (no random number is drawn then).
void scatter(double* dp, const ScatteredSlot& s, double nominal, int percent,
             ScatterSource& random) {
    double value = nominal;
    if (percent != 0) {
        value = static_cast<double>(scatterFactor(random, percent) * nominal);
    }
    dp[s.slot] = value;
    dp[s.nominal] = nominal;
    std::memcpy(dp + s.written, dp + s.slot, sizeof(double)); // the very bits left in s
}

} // namespace

int tolerancePercent(const wchar_t* field) {
    int value = 0;
    int digits = 0;
    for (int k = 0; k < kDataFieldWidth && field[k] != L'\0'; ++k) {
        wchar_t ch = field[k];
        if (ch < L'0' || ch > L'9') {
            return 0;
        }
        value = value * 10 + (ch - L'0');
        if (value > kMaxTolerancePercent) {
            return 0;
        }
        ++digits;
    }
    return digits > 0 ? value : 0;
}

ScatterSource ScatterSource::fromClock() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return fromClockReading(static_cast<std::uint64_t>(now.QuadPart));
}

// The reading and the count go through the engine's seed sequence, which
// spreads every bit of both over the whole state: seeds one apart start
// unrelated streams, each of them uniform.
ScatterSource ScatterSource::fromClockReading(std::uint64_t ticks) {
    static std::atomic<std::uint64_t> seedings{0};
    const std::uint64_t count = seedings.fetch_add(1, std::memory_order_relaxed);
    std::seed_seq words{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                        static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(count >> 32)};
    ScatterSource source(0);
    source.engine_.seed(words);
    return source;
}

bool setUpParameterBlock(double* dp, const AComposant& c, bool useParMos, ScatterSource& random) {
    if (useParMos) {
        copyEditorValues(dp);
    }
    if (!passesSetupChecks(dp)) {
        return false;
    }
    // Nominal values before anything is written: fresh where the editor's
    // values came in, otherwise as the block's bookkeeping tells.
    double vx = nominalOf(dp, kVx);
    double cox = useParMos ? roundTo64(dp[slot::Cox] / dp[slot::Thickness]) : nominalOf(dp, kCox);
    double width = useParMos ? dp[slot::Width] : nominalOf(dp, kWidth);
    double length = useParMos ? dp[slot::Length] : nominalOf(dp, kLength);

    auto percent = [&](int field) { return tolerancePercent(c.ADonne[field]); };
    scatter(dp, kVx, vx, percent(1), random);
    dp[slot::Scatter] = static_cast<double>(scatterFactor(random, percent(2))); // always drawn
    scatter(dp, kCox, cox, percent(3), random);
    scatter(dp, kWidth, width, percent(4), random);
    scatter(dp, kLength, length, percent(5), random);
    std::memcpy(dp + slot::SetupMark, &kSetupMark, sizeof kSetupMark);
    return true;
}

} // namespace tarvex::device
