/*
 * Chooses the bitmap resource of a transistor from its model record and passes the handle out.
 * ImagCompo and DonneCompo read a record into the shared TabV, symbolNumber checks it and derives
 * the number, and deliverSymbol loads the resource of that number. The record has to be read
 * first, because symbolNumber takes its input from TabV alone and also changes it. SupImage ends
 * the life of a delivered bitmap.
 */
#include "catalogue/symbols.h"

#include "catalogue/creation.h"
#include "host/db_library.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "mos/device_relations.h"
#include "win_handles.h"

#include <cmath>
#include <cwchar>
#include <string>

namespace tarvex {

namespace {

constexpr int kDefaultSymbol = 1;
constexpr int kNoBulkPinOffset = 4;
constexpr int kDepletionOffset = 2;

// Error numbers of the three zero checks, which differ by caller.
struct SymbolCaller {
    const wchar_t* exportName;
    int thicknessError;
    int permittivityError;
    int densityError;
};
constexpr SymbolCaller kImagCompo{L"ImagCompo", errors::kImagThickness, errors::kImagPermittivity,
                                  errors::kImagDensity};
constexpr SymbolCaller kDonneCompo{L"DonneCompo", errors::kDonneThickness,
                                   errors::kDonnePermittivity, errors::kDonneDensity};

// %g gives at most six significant digits, so the longest results, such as -1.23457e-308 with 13
// characters, fit well within the 32 of the buffer.
std::wstring number(double value) {
    wchar_t text[32];
    std::swprintf(text, sizeof text / sizeof text[0], L"%g", value);
    return text;
}

void reportFailure(const SymbolCaller& caller, std::wstring_view what, int errorNumber) {
    std::wstring text(caller.exportName);
    text += L": ";
    text += what;
    reportError(text, errorNumber);
}

void reportThresholdFailure(const SymbolCaller& caller, device::RelationFailure failure) {
    switch (failure) {
    case device::RelationFailure::None:
        break;
    case device::RelationFailure::DopingRatio:
        reportFailure(caller, L"Vt0 not computable, TabV[1]/TabV[22] not positive",
                      errors::kBadDopingRatio);
        break;
    case device::RelationFailure::NegativeRoot:
        reportFailure(caller, L"Vt0 not computable, square root of a negative number",
                      errors::kNegativeRoot);
        break;
    case device::RelationFailure::NotFinite:
        reportFailure(caller, L"Vt0 not computable, no finite value", errors::kNonFinite);
        break;
    }
}

// The symbol number 1 to 8 of the model record in TabV, after its checks
// (each reported); TabV[17] becomes Cox on the way.
std::optional<int> symbolNumber(const SymbolCaller& caller) {
    std::vector<double>& v = state().tabV;
    // Rounding lets a stored 1.2 count as 1. A NaN differs from both channel values and is
    // therefore refused by the test below.
    double channel = std::nearbyint(v[slot::Channel]); // ties to even
    if (channel != kNChannel && channel != kPChannel) {
        reportFailure(caller, L"TabV[0]=" + number(v[slot::Channel]) + L", no symbol",
                      errors::kNoSymbolForChannel);
        return std::nullopt;
    }
    int k = static_cast<int>(channel);
    if (v[slot::BulkTied] != 0.0) {
        k += kNoBulkPinOffset;
    }
    if (v[slot::Thickness] == 0.0) {
        reportError(L"TabV[4]=0", caller.thicknessError);
        return std::nullopt;
    }
    if (v[slot::Eox] == 0.0) {
        reportError(L"TabV[17]=0", caller.permittivityError);
        return std::nullopt;
    }
    if (v[slot::Ni] == 0.0) {
        reportError(L"TabV[22]=0", caller.densityError);
        return std::nullopt;
    }
    // The conversion overwrites the slot that was tested as Eox above, so the zero checks must
    // come first, and another call needs a freshly read record.
    convertOxidePermittivity();
    // TabV holds the 26 fields of a record at least.
    device::BiasFree relations = device::roomTemperatureRelations(v.data());
    if (relations.failure != device::RelationFailure::None) {
        reportThresholdFailure(caller, relations.failure);
        return std::nullopt;
    }
    // The sign counts only once the relations have reported no failure; a Vt0 of exactly 0 adds
    // nothing. Channel 2 with a nonzero BulkTied slot and a negative Vt0 gives 2 + 4 + 2 = 8, the
    // highest number.
    if (relations.Vt0 < 0) {
        k += kDepletionOffset;
    }
    return k;
}

// Loads "MOS<k>" in its own colours; the handle is written only on success.
void deliverSymbol(HBITMAP* bitmap, int k) {
    std::wstring name = L"MOS" + std::to_wstring(k);
    // Width and height 0 without LR_DEFAULTSIZE take the size stored in the resource. The wrapper
    // keeps ownership until release, so a bitmap loaded for a null `bitmap` is freed at the end of
    // the scope.
    UniqueBitmap loaded(static_cast<HBITMAP>(
        LoadImageW(state().module, name.c_str(), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    if (loaded && bitmap != nullptr) {
        *bitmap = loaded.release();
    }
}

} // namespace

void ImagCompo(std::int32_t record, HBITMAP* bitmap) {
    // Record 0 is answered without the database or the checks on TabV.
    if (record == 0) {
        deliverSymbol(bitmap, kDefaultSymbol);
        return;
    }
    {
        PluginLockGuard lock;
        if (!db::open(errors::kImagLoad) || !db::readNumbers(record, errors::kImagRead)) {
            return;
        }
    }
    if (!db::close(errors::kImagClose)) {
        return;
    }
    if (auto k = symbolNumber(kImagCompo)) {
        deliverSymbol(bitmap, *k);
    }
}

void DonneCompo(HBITMAP* bitmap, AComposant& c, bool layOutPins) {
    PluginLockGuard lock;
    // RNumCompo counts from 0 and records count from 1, so model 0 reads record 1. The chain stops
    // at the first failure, and close is reached only after a successful read.
    if (!db::open(errors::kDonneLoad) || !db::readNumbers(c.RNumCompo + 1, errors::kDonneRead) ||
        !db::close(errors::kDonneClose)) {
        return;
    }
    auto k = symbolNumber(kDonneCompo);
    if (!k) {
        return;
    }
    deliverSymbol(bitmap, *k);
    // The pins are laid out whenever a symbol number was found, even if its bitmap did not load,
    // since deliverSymbol returns no result.
    if (layOutPins) {
        PointCompo(c);
    }
}

void SupImage(HBITMAP* bitmap) {
    PluginLockGuard lock;
    // Clearing the handle after the deletion makes a second call with the same pointer do nothing.
    if (bitmap != nullptr && *bitmap != nullptr) {
        DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

} // namespace tarvex
