/*
 * Builds the model database for a campaign by inserting made-up models into the bundled XML just
 * before its closing tag. Each numbered model is the sound field list with a few values replaced,
 * and a few more vary mainly the name. The bundled models keep their positions, since the new ones
 * follow them. The count returned covers both groups, so it has to agree with what is really
 * written.
 */
#include "campaign_db.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace campaign {

namespace {

// The fields of a sound N-channel model (the first bundled one).
const std::pair<int, const char*> kSound[] = {
    {0, "1"},      {1, "1e+23"},     {2, "1.792"},      {3, "1e-04"}, {4, "2e-08"},
    {5, "1e-05"},  {6, "11.7"},      {7, "1e-12"},      {8, "1e-12"}, {9, "1e-12"},
    {10, "0.5"},   {11, "0.5"},      {12, "0.5"},       {13, "60"},   {14, "1"},
    {15, "150"},   {16, "150"},      {17, "3.448e-11"}, {19, "6.48"}, {20, "6.48"},
    {21, "1e+15"}, {22, "1.45e+16"}, {23, "50"},        {24, "0"},    {25, "20"}};

// The value is kept as text, so "nan", "-0" or "4.9e-324" goes into the file exactly as spelled
// here.
struct Change {
    int field;
    const char* value;
};

// One model per line: the sound one with these fields changed.
const std::vector<std::vector<Change>> kHostile = {
    {{4, "0"}},
    {{5, "0"}},
    {{10, "0"}},
    {{11, "0"}},
    {{17, "0"}},
    {{22, "0"}},
    {{23, "0"}},
    {{0, "0"}},
    {{0, "3"}},
    {{0, "2.5"}},
    {{0, "1e300"}},
    {{0, "nan"}},
    {{0, "-1"}},
    {{0, "65536"}},
    {{0, "2"}, {24, "1"}},
    {{1, "nan"}},
    {{1, "-1e23"}},
    {{22, "inf"}},
    {{17, "1e-300"}},
    {{6, "-11.7"}},
    {{24, "nan"}},
    {{24, "-0"}},
    {{3, "inf"}, {5, "inf"}},
    {{21, "1e308"}},
    {{4, "4.9e-324"}},
    {{12, "1e-300"}, {13, "1e-300"}, {14, "1e-300"}, {16, "-inf"}},
    {{25, "nan"}, {15, "1e308"}},
    {{1, "1e308"}, {22, "4.9e-324"}},
    {{2, "-inf"}, {19, "inf"}},
    {{10, "nan"}, {11, "inf"}, {4, "-0"}},
    {{4095, "1"}}};

// The name goes in as it stands, so markup characters must already be escaped by the caller. An
// empty name leaves the whole element out.
std::string model(const std::string& name, const std::vector<Change>& changes) {
    std::ostringstream xml;
    xml << "  <model>\n";
    if (!name.empty()) {
        xml << "    <name>" << name << "</name>\n";
    }
    xml << "    <description>campaign</description>\n";
    std::vector<std::pair<int, std::string>> fields(std::begin(kSound), std::end(kSound));
    for (const Change& c : changes) {
        bool found = false;
        // A field of the sound list is replaced in place, so it appears once. One the list lacks
        // is appended: {4, "0"} overwrites 2e-08, while {4095, "1"} adds a line.
        for (auto& f : fields) {
            if (f.first == c.field) {
                f.second = c.value;
                found = true;
            }
        }
        if (!found) {
            fields.emplace_back(c.field, c.value);
        }
    }
    for (const auto& [n, value] : fields) {
        xml << "    <field n=\"" << n << "\">" << value << "</field>\n";
    }
    xml << "  </model>\n";
    return xml.str();
}

std::string hostileModels(int& count) {
    std::string xml;
    int k = 0;
    for (const auto& changes : kHostile) {
        std::string name = "H";
        name += std::to_string(++k);
        xml += model(name, changes);
    }
    // Names at and past the 126 characters a text read holds, markup that
    // needs escaping, characters beyond the 16-bit range, no name at all.
    xml += model(std::string(126, 'N'), {});
    xml += model(std::string(300, 'L'), {{0, "2"}});
    xml += model("&lt;&amp;&gt;&quot; \xF0\x9F\x98\x80 \xE2\x80\xAE\xD7\x90", {});
    xml += model("", {});
    // The 4 stands for the model calls just above and must change with them. With the 31 entries
    // of kHostile the count is 35.
    count = k + 4;
    return xml;
}

} // namespace

int writeCampaignDatabase(const std::wstring& folder) {
    // The name is relative, so the current directory decides which file is read. If it cannot be
    // opened the text stays empty, the closing tag is not found and the result is 0.
    std::ifstream bundled("DBMos.xml", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(bundled)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind("</DBMos>");
    if (end == std::string::npos) {
        return 0;
    }
    // Counting is done before the insertion, so the new models are not counted twice.
    int bundledCount = 0;
    for (std::size_t at = text.find("<model>"); at != std::string::npos && at < end;
         at = text.find("<model>", at + 1)) {
        ++bundledCount;
    }
    int hostileCount = 0;
    text.insert(end, hostileModels(hostileCount));
    const std::wstring path = folder + L"\\DBMos.xml";
    // An existing file is replaced. The share mode of 0 keeps others from opening it until the
    // handle is closed, so it must be closed before the database is used.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD written = 0;
    // A write that stores fewer bytes than asked for counts as a failure, and the result is then
    // 0.
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    return ok ? bundledCount + hostileCount : 0;
}

} // namespace campaign
