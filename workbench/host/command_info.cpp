// `info N` and `print`: the plugin's texts as the simulator shows them. `info`
// places a transistor of record N (or of a model named N) as `place` does and
// prints InfoCompo's text; `print` prints every PrintCompo line with its two
// values until the plugin sets the end flag.
#include "commands.h"
#include "console.h"
#include "options.h"
#include "plugin_calls.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <memory>

namespace host {

namespace {

constexpr std::int32_t kTextChars = 10000;
// A plugin that never sets the end flag must not keep the host printing.
constexpr std::int32_t kMaxPrintLines = 1000000;
constexpr std::int32_t kLongPrint = 1000;    // models
constexpr std::int32_t kProgressEvery = 500; // lines

bool isNumber(const std::wstring& text) {
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (wchar_t c : text) {
        if (!std::iswdigit(c)) {
            return false;
        }
    }
    return true;
}

// The record a command names: its number, or the record of a model name; 0
// when there is no such record.
std::int32_t namedRecord(Session& session, const std::wstring& name) {
    if (!isNumber(name)) {
        return modelRecord(session, name);
    }
    auto models = static_cast<int>(catalogueNames(session).size());
    return wholeNumber(name, 1, models).value_or(0); // none above the last record
}

std::wstring number(long double v) {
    wchar_t text[40];
    std::swprintf(text, 40, L"%g", static_cast<double>(v));
    return text;
}

} // namespace

int infoText(Session& session, const Arguments& args) {
    ParsedOptions parsed;
    if (!commandArguments(L"info", args, {}, 1, 2, L"usage: tarvexhost info N|MODEL [DATA]",
                          parsed)) {
        return 2;
    }
    const Arguments& positional = parsed.positional;
    std::int32_t record = namedRecord(session, positional[0]);
    if (record == 0) {
        printErrorLine(L"host: no record " + positional[0] + L" in DBMos.xml");
        return 1;
    }
    OwnedHostArray<AComposant> components(1);
    AComposant& c = components[0];
    c.RComposant = kTarvexKind;
    c.RNumCompo = static_cast<std::uint16_t>(record - 1);
    enterData(session, c, positional.size() > 1 ? positional[1] : L"");
    auto block = std::make_unique<double[]>(parameterSlots(session));
    auto make = Session::find<MakeCompoFn>(session.plugin(), "MakeCompo");
    auto info = Session::find<InfoCompoFn>(session.plugin(), "InfoCompo");
    if (make == nullptr || info == nullptr) {
        printErrorLine(L"host: the plugin lacks MakeCompo or InfoCompo");
        return 2;
    }
    if (!make(session.window().handle(), 0, components.ref(), session.libraryTable(),
              session.settings(), block.get(), session.language())) {
        printErrorLine(L"host: the plugin refused to place record " + std::to_wstring(record));
        return 1;
    }
    c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block.get()));

    std::vector<wchar_t> text(kTextChars, L'\0');
    info(0, 0, 0, components.ref(), 0, 0, text.data(), kTextChars, session.language());
    printLine(text.data());
    return 0;
}

int printTexts(Session& session, const Arguments& args) {
    ParsedOptions parsed;
    if (!commandArguments(L"print", args, {}, 0, 0, L"usage: tarvexhost print", parsed)) {
        return 2;
    }
    auto print = Session::find<PrintCompoFn>(session.plugin(), "PrintCompo");
    if (print == nullptr) {
        printErrorLine(L"host: the plugin lacks PrintCompo");
        return 2;
    }
    // The plugin builds the whole catalogue for every line: a long print-out
    // takes a while, and says how far it got.
    const auto models = static_cast<std::int32_t>(catalogueNames(session).size());
    const std::int32_t lines = models + 2;
    std::vector<wchar_t> text(kTextChars, L'\0');
    for (std::int32_t line = 0; line < kMaxPrintLines; ++line) {
        if (models >= kLongPrint && line % kProgressEvery == 0) {
            printErrorLine(L"host: print: line " + std::to_wstring(line) + L" of " +
                           std::to_wstring(lines));
        }
        Extended first = Extended::of(0), second = Extended::of(0);
        std::uint8_t end = 0;
        text[0] = L'\0';
        print(0, text.data(), kTextChars, line, session.language(), 0, &first, &second, &end, 0);
        if (end != 0) {
            return 0;
        }
        printLine(std::to_wstring(line) + L"  [" + number(first.load()) + L", " +
                  number(second.load()) + L"]  " + text.data());
    }
    printErrorLine(L"host: the plugin never ended the print-out");
    return 1;
}

} // namespace host
