/*
 * Describes the data fields of a placed transistor for an entry form and repairs the text entered
 * in them. CtlValCompo copies the field out of the caller's buffer, sends it through
 * correctValueText and writes the result back. correctValueText works by position on the items
 * between semicolons and uses no shared state, while the two exports hold the plugin lock and
 * store the language code.
 */
#include "catalogue/value_text.h"

#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host/strings.h"

#include <array>
#include <vector>

namespace tarvex {

namespace {

constexpr std::wstring_view kDefaultPinOrder = L"DGSB";
constexpr std::wstring_view kDefaultTolerance = L"0";
constexpr std::size_t kToleranceItems = 5;

// The items are views into `text`, which must outlive them. "DGSB;5;x" gives "DGSB" and "5", and
// two semicolons in a row give an empty item.
std::vector<std::wstring_view> splitItems(std::wstring_view text) {
    std::vector<std::wstring_view> items;
    std::size_t start = 0;
    for (std::size_t end = text.find(L';'); end != std::wstring_view::npos;
         end = text.find(L';', start)) {
        items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items; // what follows the last ";" is not an item
}

// Four letters without a repeat must use each of D, G, S and B once. "gdsb" passes, while "DGSS"
// fails at its second S.
bool isPinOrder(std::wstring_view item) {
    if (item.size() != kDefaultPinOrder.size()) {
        return false;
    }
    std::array<bool, 4> seen{};
    for (wchar_t c : item) {
        wchar_t upper = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
        std::size_t letter = kDefaultPinOrder.find(upper);
        if (letter == std::wstring_view::npos || seen[letter]) {
            return false;
        }
        seen[letter] = true;
    }
    return true;
}

// Digits only, so that every reader of the stored field sees the same number.
bool isTolerance(std::wstring_view item) {
    if (item.empty()) {
        return false;
    }
    int value = 0;
    for (wchar_t c : item) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + (c - L'0');
        // Testing after each digit keeps `value` at 100 or less before the next multiplication, so
        // a long row of digits cannot overflow it. Leading zeros pass.
        if (value > kMaxTolerancePercent) {
            return false;
        }
    }
    return true;
}

} // namespace

void GetValCompo(TextBuffer& out, std::uint16_t langCode) {
    PluginLockGuard lock;
    state().langCode = langCode;
    struct Row {
        std::uint16_t label;
        std::wstring_view type;
        std::uint16_t unit;
    };
    // The order of the rows must match the positions in correctValueText: the pin order first,
    // then the five tolerances.
    static constexpr Row kRows[] = {
        {text::Pins, L"stDGSB;", text::LeadInfo},    {text::VxTolerance, L"ft0;", text::Percent},
        {text::VtTolerance, L"ft0;", text::Percent}, {text::CoxTolerance, L"ft0;", text::Percent},
        {text::LTolerance, L"ft0;", text::Percent},  {text::L2Tolerance, L"ft0;", text::Percent},
    };
    out.assign(L"");
    for (const Row& row : kRows) {
        out.append(LoadLangStr(row.label));
        out.append(row.type);
        out.append(LoadLangStr(row.unit));
    }
}

// "dgsb;5;200;" becomes "dgsb;5;0;0;0;0;": accepted items keep their spelling, 200 is above the
// limit, and the last three are missing.
std::wstring correctValueText(std::wstring_view input) {
    std::vector<std::wstring_view> items = splitItems(input);
    std::wstring output;
    output += !items.empty() && isPinOrder(items[0]) ? items[0] : kDefaultPinOrder;
    output += L';';
    for (std::size_t k = 1; k <= kToleranceItems; ++k) {
        output += k < items.size() && isTolerance(items[k]) ? items[k] : kDefaultTolerance;
        output += L';';
    }
    for (std::size_t k = kToleranceItems + 1; k < items.size(); ++k) {
        output += items[k];
        output += L';';
    }
    return output;
}

void CtlValCompo(wchar_t* buffer, std::int32_t capacity, std::uint16_t langCode) {
    PluginLockGuard lock;
    state().langCode = langCode;
    if (buffer == nullptr || capacity <= 0) {
        return;
    }
    // The copy is needed because the output overwrites the buffer it was read from, and filled-in
    // defaults can make the result longer than the input.
    std::wstring input = readField(buffer, static_cast<std::size_t>(capacity - 1));
    TextBuffer out(buffer, capacity);
    out.assign(correctValueText(input));
}

} // namespace tarvex
