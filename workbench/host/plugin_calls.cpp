/*
 * Looks up the plugin's exports by name at each call and turns their raw buffers and sizes into
 * host values. A missing export is no error: the catalogue is then empty, the data text goes in
 * uncorrected and the block gets its minimum size.
 */
#include "plugin_calls.h"
#include "lower_case.h"

#include <algorithm>
#include <cwctype>

namespace host {

namespace {
constexpr std::size_t kCatalogueChars = 300000;
constexpr std::size_t kMinimumSlots = 67;
} // namespace

std::vector<std::wstring> catalogueNames(Session& session) {
    std::vector<std::wstring> names;
    auto getCompo = Session::find<GetCompoFn>(session.plugin(), "GetCompo");
    if (getCompo == nullptr) {
        return names;
    }
    std::vector<wchar_t> buffer(kCatalogueChars, L'\0');
    getCompo(buffer.data(), static_cast<std::int32_t>(buffer.size()), session.language(), 0);
    std::wstring catalogue(buffer.data());
    std::size_t start = 0;
    bool group = true; // the first item names the group
    for (std::size_t end; (end = catalogue.find(L';', start)) != std::wstring::npos;
         start = end + 1) {
        // The first character of each item is dropped and text after the last semicolon is
        // ignored: "G;xA1;xB2;" gives "A1" and "B2".
        if (!group) {
            names.push_back(catalogue.substr(start + 1, end - start - 1));
        }
        group = false;
    }
    return names;
}

// Reads the catalogue anew at each call; of names that differ only in case the first wins.
std::int32_t modelRecord(Session& session, const std::wstring& model) {
    auto names = catalogueNames(session);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (lower(names[k]) == lower(model)) {
            return static_cast<std::int32_t>(k) + 1;
        }
    }
    return 0;
}

void enterData(Session& session, AComposant& component, const std::wstring& data) {
    std::vector<wchar_t> text(256, L'\0');
    std::wstring entered = data.empty() ? L"DGSB;0;0;0;0;0;" : data;
    // At most 255 characters are copied, so the last zero stays as the terminator; CtlValCompo
    // then edits the text in place.
    entered.copy(text.data(), std::min<std::size_t>(entered.size(), 255));
    if (auto check = Session::find<CtlValCompoFn>(session.plugin(), "CtlValCompo")) {
        check(text.data(), 256, 0, session.language(), 0, 0, 0);
    }
    std::wstring corrected(text.data());
    std::size_t start = 0;
    for (int field = 0; field < kDataFieldCount; ++field) {
        std::size_t end = corrected.find(L';', start);
        // A field counts only with its closing semicolon; the fields from here on keep their old
        // contents.
        if (end == std::wstring::npos) {
            break;
        }
        std::wstring item = corrected.substr(start, end - start);
        for (int k = 0; k < kDataFieldWidth; ++k) {
            // Zeros fill the rest of the field, clearing a longer earlier entry; an item of full
            // width leaves no terminator.
            component.ADonne[field][k] = k < static_cast<int>(item.size()) ? item[k] : L'\0';
        }
        start = end + 1;
    }
}

std::size_t parameterSlots(Session& session) {
    auto area = Session::find<AreaCompoFn>(session.plugin(), "AreaCompo");
    // A negative size becomes 0 before the cast, which would otherwise make it huge. 600 bytes
    // give 75 slots, 400 give 50 and so the minimum of 67.
    std::size_t bytes = area ? static_cast<std::size_t>(std::max(area(0, 0, 0, 0), 0)) : 0;
    return std::max(bytes / 8, kMinimumSlots);
}

} // namespace host
