/*
 * Builds the info text of one placed transistor and the print-out that the host requests line by
 * line. InfoCompo reads the model record into TabV, derives the quantities from it and appends
 * them piece by piece. PrintCompo keeps no position between calls: catalogueLine has GetCompo
 * rebuild the catalogue for each request and picks out the item asked for. Both functions store
 * the language code in the shared plugin state first.
 */
#include "catalogue/info_print.h"

#include "catalogue/catalogue.h"
#include "editor/physical_parameters.h"
#include "host/db_library.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/library_lookup.h"
#include "host/math_library.h"
#include "host/plugin_lock.h"
#include "host/plugin_state.h"
#include "host/registration.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace tarvex {

namespace {

// Catalogue text of up to this many characters for the print-out.
constexpr std::int32_t kCatalogueChars = 300000;
constexpr int kLinesPerPage = 60;
constexpr long double kPageBreak = -1.0L;
constexpr long double kNoPageBreak = 1e37L;
constexpr long double kNoValue = -1.0L;

// The name, or nothing after a missing operation (reported).
std::optional<std::wstring> readModel(std::int32_t record) {
    if (!db::open(errors::kInfoLoad)) {
        return std::nullopt;
    }
    auto name = db::readText(record, db::kTextField1, errors::kInfoReadText);
    // The numbers land in TabV, where InfoCompo picks them up after this returns.
    if (!name || !db::readNumbers(record, errors::kInfoReadNumbers) ||
        !db::close(errors::kInfoClose)) {
        return std::nullopt;
    }
    return name;
}

void appendQuantity(TextBuffer& out, const wchar_t* label, long double value, const wchar_t* unit) {
    out.append(label);
    // A value that cannot be formatted leaves nothing between label and unit.
    out.append(math::formatNumber(value).value_or(L""));
    out.append(unit);
}

std::wstring wide(const char* text) {
    std::wstring w;
    for (; *text != '\0'; ++text) {
        // The step through unsigned char prevents sign extension where char is signed: byte 0xE9
        // becomes U+00E9, not U+FFE9.
        w += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    }
    return w;
}

} // namespace

void InfoCompo(const AComposant& c, TextBuffer& out, std::uint16_t langCode) {
    PluginLockGuard lock;
    state().langCode = langCode;
    out.assign(L""); // a text that ends early ends here, not on the caller's old content
    auto name = readModel(static_cast<std::int32_t>(c.RNumCompo) + 1);
    if (!name) {
        return;
    }
    out.assign(*name + L";");

    DerivedQuantities q = computeDerivedQuantities(recordValues(state().tabV));
    // Stored before the formatter is looked up, so ParMos is updated even when the text ends after
    // the name.
    EditorValueSet& set = ParMos();
    set.Ut = q.Ut.value;
    set.Vt0 = q.Vt0.value;
    set.Go = q.Go.value;

    if (findOperation<FloatToStrQorvFn>(state().mathLib, "FloatToStrQorv") == nullptr) {
        reportError(L"FloatToStrQorv", errors::kInfoNoFormatter);
        return;
    }
    appendQuantity(out, L"Ut=", q.Ut.value, L"V;");
    // The text shows shownThreshold(), while ParMos keeps Vt0 itself.
    appendQuantity(out, L"Vt=", q.shownThreshold(), L"V;");
    appendQuantity(out, L"Go=", q.Go.value, L";");
}

namespace {

// The catalogue text in a buffer of kCatalogueChars characters, one per
// thread and made once: a print-out reads the whole catalogue for each of
// its lines.
std::wstring_view catalogueText(std::uint16_t langCode) {
    // The returned view points into this buffer, so it holds only until the same thread calls
    // again.
    thread_local const std::unique_ptr<wchar_t[]> buffer(new wchar_t[kCatalogueChars]);
    buffer[0] = L'\0';
    {
        // GetCompo takes the plugin lock too, so the lock has to allow nesting within one thread.
        PluginLockGuard lock;
        TextBuffer catalogue(buffer.get(), kCatalogueChars);
        GetCompo(catalogue, langCode);
    }
    return std::wstring_view(buffer.get());
}

} // namespace

std::int32_t catalogueLine(std::uint16_t langCode, std::int32_t line, std::wstring& text) {
    std::wstring_view catalogue = catalogueText(langCode);
    // The ";"-terminated items, each without its mark ("P" or "I").
    std::int32_t items = 0;
    for (std::size_t start = 0, end; (end = catalogue.find(L';', start)) != catalogue.npos;
         start = end + 1, ++items) {
        if (items == line) {
            std::wstring_view item = catalogue.substr(start, end - start);
            text = item.empty() ? item : item.substr(1);
        }
    }
    // Without items, text still holds the caller's old content, so the heading takes an empty
    // string instead.
    if (line == 0) {
        text = L"Components Tarvex: " + (items == 0 ? std::wstring() : text) + L":";
    }
    // At least 1, so the heading is printed even for an empty catalogue.
    return std::max<std::int32_t>(items, 1);
}

std::wstring identityLine() {
    return wide(IdentityTexts::module) + L" " + wide(IdentityTexts::author) + L" " +
           wide(IdentityTexts::version) + L" " + wide(IdentityTexts::web) + L" " +
           wide(IdentityTexts::description);
}

PrintLine PrintCompo(std::int32_t line, TextBuffer& out, std::uint16_t langCode) {
    state().langCode = langCode;
    PrintLine result;
    if (line < 0) {
        result.end = true;
        return result;
    }
    std::wstring text;
    const std::int32_t count = catalogueLine(langCode, line, text);
    if (line < count) {
        out.assign(text);
        result.first = line % kLinesPerPage == 0 ? kPageBreak : kNoPageBreak;
        result.second = kNoValue;
        result.hasText = true;
    } else if (line == count) {
        out.assign(identityLine());
        result.first = 0;
        result.second = kNoValue;
        result.hasText = true;
    } else {
        result.end = true;
    }
    return result;
}

} // namespace tarvex
