// `list`: the plugin's identity and the catalogue of the model database.
#include "commands.h"
#include "console.h"
#include "export_signatures.h"
#include "options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

namespace {

// Asks the plugin for five length-prefixed identity texts and one zero-terminated catalogue, then
// prints both. The catalogue is cut at its semicolons: the first item becomes the group heading
// and the rest become the model lines, so the number printed before a model is its index in the
// list. The identity line comes out before the catalogue is examined, so it appears even when the
// command then ends with status 1.
std::wstring shortString(const std::uint8_t* text) {
    return std::wstring(text + 1, text + 1 + text[0]);
}

// The catalogue's ";"-terminated items.
std::vector<std::wstring> items(const std::wstring& catalogue) {
    std::vector<std::wstring> list;
    std::size_t start = 0;
    // Text after the last semicolon is dropped: "aX;aY;aZ" gives only "aX" and "aY".
    for (std::size_t end; (end = catalogue.find(L';', start)) != std::wstring::npos;
         start = end + 1) {
        list.push_back(catalogue.substr(start, end - start));
    }
    return list;
}

} // namespace

int listModels(Session& session, const Arguments& args) {
    ParsedOptions parsed;
    if (!commandArguments(L"list", args, {}, 0, 0, L"usage: tarvexhost list", parsed)) {
        return 2;
    }
    auto identity = Session::find<IdentityFn>(session.plugin(), "Identity");
    auto getCompo = Session::find<GetCompoFn>(session.plugin(), "GetCompo");
    if (identity == nullptr || getCompo == nullptr) {
        printErrorLine(L"host: the plugin lacks Identity or GetCompo");
        return 2;
    }
    // Zero-filled, so a text the plugin leaves alone has length 0 and prints as nothing.
    std::uint8_t texts[5][256] = {};
    identity(texts[0], 255, texts[1], 255, texts[2], 255, texts[3], 255, texts[4], 255);
    printLine(shortString(texts[4]) + L" " + shortString(texts[2]) + L" - " +
              shortString(texts[0]) + L" (" + shortString(texts[1]) + L", " +
              shortString(texts[3]) + L")");

    std::vector<wchar_t> buffer(300000, L'\0');
    getCompo(buffer.data(), static_cast<std::int32_t>(buffer.size()), session.language(), 0);
    auto list = items(buffer.data());
    if (list.empty()) {
        printErrorLine(L"host: the catalogue is empty");
        return 1;
    }
    if (session.databaseFailures() != 0) {
        return 1; // the database's own message names the file and what is wrong
    }
    // Item 0 is the heading, so four items count as three models, numbered 1 to 3 below.
    printLine(L"Group " + list.front().substr(1) + L": " + std::to_wstring(list.size() - 1) +
              L" models");
    for (std::size_t k = 1; k < list.size(); ++k) {
        printLine(L"  " + std::to_wstring(k) + L"  " + list[k].substr(1));
    }
    return 0;
}

} // namespace host
