#include "catalogue/model_change.h"

#include "device/parameter_block.h"

#include "catalogue/creation.h"
#include "host/db_library.h"
#include "host/error_numbers.h"
#include "host/export_guard.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"

#include <string>

namespace tarvex {

namespace {

constexpr std::int32_t kNoLibrary = -1;
constexpr std::int32_t kHighestModelNumber = 0xFFFF; // RNumCompo is 16-bit

constexpr ParameterCheck kRefreshChecks[] = {
    {slot::Rs, L"0101;Tarvex.dll;! Rs=0"},
    {slot::Rd, L"0101;Tarvex.dll;! Rd=0"},
    {slot::Thickness, L"0101;Tarvex.dll;! d=0"},
    {slot::Eox, L"0101;Tarvex.dll;! Eox=0"},
};

double tabV(int n) {
    return state().tabV[static_cast<std::size_t>(n)];
}

void reportNoParameterBlock(const wchar_t* exportName) {
    std::wstring what(exportName);
    what += L": RPtr=0, no parameter block";
    reportError(what, errors::kNoParameterBlock);
}

// Same channel and bulk arrangement as the component's block: the symbol
// and its pins stay valid. A component without a block accepts nothing.
bool compatibleWithBlock(const AComposant& c) {
    const double* dp = device::parameterBlock(c);
    return dp != nullptr && dp[slot::Channel] == tabV(slot::Channel) &&
           dp[slot::BulkTied] == tabV(slot::BulkTied);
}

// Reads the candidate record and takes it when it fits; false when a
// database operation is missing (reported). A number that RNumCompo or the
// database cannot hold is refused like a model that does not fit.
bool tryModel(AComposant& c, std::int32_t newModel) {
    auto records = db::open(errors::kNumChgLoad);
    if (!records) {
        return false;
    }
    if (newModel >= 0 && newModel <= kHighestModelNumber && newModel < *records) {
        if (!db::readNumbers(newModel + 1, errors::kNumChgRead)) {
            return false;
        }
        if (compatibleWithBlock(c)) {
            c.RNumCompo = static_cast<std::uint16_t>(newModel);
        }
    } else if (!db::require("ReadNumDB", errors::kNumChgRead)) {
        return false;
    }
    return db::close(errors::kNumChgClose);
}

} // namespace

bool ChangeCompo(AComposant& c, std::uint16_t langCode, const wchar_t* exportName) {
    PinLetters letters;
    {
        PluginLockGuard lock;
        state().langCode = langCode;
        writeTypeText(c);
        letters = scanPinLetters(c);
        if (!db::open(errors::kChangeLoad) ||
            !db::readNumbers(c.RNumCompo + 1, errors::kChangeRead)) {
            return true;
        }
    }
    if (!db::close(errors::kChangeClose) || !passesChecks(kRefreshChecks)) {
        return true;
    }
    convertOxidePermittivity();
    double channel = tabV(slot::Channel);
    if (channel != kNChannel && channel != kPChannel) {
        return false; // nothing of the model is written for another channel
    }
    double* dp = device::parameterBlock(c);
    if (dp == nullptr) {
        reportNoParameterBlock(exportName);
        return true;
    }
    writePackageNumbers(c, channel, letters);
    writeParameterBlock(dp);
    c.RLgPtr = device::kBlockBytes;
    c.RPtr = reinterpret_cast<std::uintptr_t>(dp);
    return false;
}

bool NumChgCompo(AComposant& c, HostArray<TabLibDll> libraries, bool changeRequested,
                 std::int32_t libraryIndex, std::int32_t newModel) {
    {
        PluginLockGuard lock;
        if (changeRequested && libraryIndex != kNoLibrary && newModel != c.RNumCompo) {
            const TabLibDll* library = libraries.at(libraryIndex);
            if (library == nullptr) {
                reportBadIndex(L"NumChgCompo", libraryIndex);
                return true;
            }
            if (library->Composant == c.RComposant && !tryModel(c, newModel)) {
                return true;
            }
        }
    }
    return ChangeCompo(c, state().langCode, L"NumChgCompo");
}

} // namespace tarvex
