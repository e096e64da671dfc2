// The commit of a solved point: every branch's operation 5, as the plugin's
// own tracer commits its points, so that the transistors check their
// destruction limits and heat themselves; and the electro-thermal operating
// point, solved and committed until the temperatures settle.
#include "circuit.h"

#include "masked_arithmetic.h"
#include "number_format.h"

#include <cmath>

namespace host {

namespace {
// Settled when no transistor's temperature moves by more than this, K.
constexpr double kSettled = 1e-3;
constexpr int kMaxRounds = 200;
// Room for the destruction messages of one branch's commit.
constexpr int kMessageChars = 4096;
} // namespace

double Circuit::temperature(const PlacedDevice& p) const {
    return static_cast<double>(temperatures_[p.component].load());
}

// Each of the plugin's ";"-ended messages, led by the netlist name of the
// device it is about (the plugin names it by its type and number).
void Circuit::addMessages(std::int32_t element, const std::wstring& text) {
    const std::size_t component = static_cast<std::size_t>(elements_[element].AffiCompo);
    const Device* d = component < placed_.size() ? placed_[component].device : nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L';', start);
        std::wstring one = text.substr(start, end == std::wstring::npos ? end : end - start);
        messages_ += (d ? d->name + L": " : std::wstring()) + one + L";";
        start = end == std::wstring::npos ? text.size() : end + 1;
    }
}

bool Circuit::commitPoint() {
    if (funcCompo_ == nullptr) {
        failure_ = L"zerbin.dll has no FuncCompo";
        return false;
    }
    std::vector<wchar_t> text(kMessageChars, L'\0');
    for (std::int32_t k = 0; k <= lastBranch_; ++k) {
        Extended iq{};
        std::int16_t ok = 0;
        text[0] = L'\0';
        if (funcCompo_(block_, 5, branchElement_[k], currents_.ref(), &iq, k, 1, text.data(),
                       kMessageChars - 1, &ok) != 0) {
            failure_ = L"the commit of a solved point failed";
            return false;
        }
        addMessages(branchElement_[k], text.data());
    }
    if (commit_ == Commit::Isothermal) {
        for (std::int32_t c = 0; c < temperatures_.size(); ++c) {
            temperatures_[c].store(ambient_);
        }
    }
    return true;
}

// A fixed point of the temperatures: solve at the present ones, commit
// (which gives each transistor the ambient plus its power times its thermal
// resistance), again until they stay. The commit's move r(T) = T' - T is
// driven to 0 by the secant method on each temperature, from the plain step
// T' at first: a power that falls steeply with the temperature would make
// the plain iteration swing for hundreds of rounds.
bool Circuit::settleTemperatures() {
    const std::size_t count = static_cast<std::size_t>(temperatures_.size());
    std::vector<double> before(count), lastT(count), lastMove(count);
    double largest = INFINITY;
    for (int round = 0; round < kMaxRounds; ++round) {
        for (std::size_t c = 0; c < count; ++c) {
            before[c] = static_cast<double>(temperatures_[static_cast<std::int32_t>(c)].load());
        }
        messages_.clear();
        if (!newtonSolve() || !commitPoint()) {
            return false;
        }
        bool finite = true;
        largest = 0;
        MaskedArithmetic guard; // temperatures from a device's power
        for (std::size_t c = 0; c < count; ++c) {
            Extended& t = temperatures_[static_cast<std::int32_t>(c)];
            const double move = static_cast<double>(t.load()) - before[c];
            finite = finite && std::isfinite(move);
            largest = std::fmax(largest, std::fabs(move));
            double step = move;
            const double slope = round == 0 ? 0 : (move - lastMove[c]) / (before[c] - lastT[c]);
            if (std::isfinite(slope) && slope < 0) {
                step =
                    std::fmax(-2 * std::fabs(move), std::fmin(2 * std::fabs(move), -move / slope));
            }
            lastT[c] = before[c];
            lastMove[c] = move;
            t.store(before[c] + step);
        }
        if (!finite) {
            failure_ = L"no thermal equilibrium: a temperature is not finite";
            return false;
        }
        if (largest <= kSettled) {
            // The temperatures the last solve and commit used and gave.
            for (std::size_t c = 0; c < count; ++c) {
                temperatures_[static_cast<std::int32_t>(c)].store(before[c] + lastMove[c]);
            }
            return true;
        }
    }
    failure_ = L"no thermal equilibrium after " + std::to_wstring(kMaxRounds) +
               L" rounds (temperatures still move by " + engineeringText(largest, L"K") + L")";
    return false;
}

} // namespace host
