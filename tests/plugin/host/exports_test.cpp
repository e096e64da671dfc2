// The built library exports exactly the names of its .def file, undecorated,
// and answers the constant queries.
#include "export_signatures.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace testing_support;

namespace {

// Takes just the first word of each line after EXPORTS, so an ordinal or attribute behind a name
// is dropped, as is whatever stands before that keyword. A file that cannot be opened gives an
// empty set instead of an error; the size check in TableEqualsDefFile then fails.
std::set<std::string> namesInDefFile() {
    std::ifstream def(TARVEX_DEF_FILE);
    std::set<std::string> names;
    std::string line;
    bool inExports = false;
    while (std::getline(def, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        if (word == "EXPORTS") {
            inExports = true;
        } else if (inExports) {
            names.insert(word);
        }
    }
    return names;
}

// Walks the PE headers of the module as the loader mapped it. The offsets in them are relative to
// the image base, so each is added to `base`; on the raw file they would first need translating
// through the sections. The headers are read as the 32-bit kind, and exports that have only an
// ordinal do not appear.
std::set<std::string> namesInExportTable(HMODULE module) {
    auto* base = reinterpret_cast<const std::uint8_t*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* nameRvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> names;
    for (DWORD k = 0; k < exports->NumberOfNames; ++k) {
        names.insert(reinterpret_cast<const char*>(base + nameRvas[k]));
    }
    return names;
}

TEST(Exports, TableEqualsDefFile) {
    Library plugin(L"Tarvex.dll");
    auto expected = namesInDefFile();
    // Pins the number as well, so a name lost from both the .def file and the library still fails.
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(namesInExportTable(plugin.module()), expected);
}

TEST(Exports, ConstantQueries) {
    Library plugin(L"Tarvex.dll");
    using Query16 =
        std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
    // With __stdcall the callee removes its arguments from the stack, so each pointer type must
    // have the export's exact parameter count.
    EXPECT_EQ(plugin.get<std::uint16_t(__stdcall*)()>("GetTypOp")(), 3);
    EXPECT_EQ(plugin.get<Query16>("AreaCompo")(1, 2, 3, 4), 536);
    EXPECT_EQ(plugin.get<Query16>("RInCompo")(0, 0, 0, 0), 10);
}

// The texts are length-prefixed: byte 0 holds the length and the characters follow without a
// terminator. The bytes 5, C, o, m, p, o give "Compo".
std::string shortString(const GuardedBlock& b) {
    return std::string(reinterpret_cast<const char*>(b.data()) + 1, b.data()[0]);
}

TEST(Exports, IdentityTextsAndTheirCuts) {
    Library plugin(L"Tarvex.dll");
    auto identity = plugin.get<IdentityFn>("Identity");
    // Each buffer holds capacity + 1 bytes and ends at a guard page.
    GuardedBlock description(6), author(256), version(256), web(256), module(3);
    // A capacity of 5 needs 6 bytes, the length byte included, so "Composant MOS" is cut to
    // "Compo". The last capacity, 0x102, is 258 with a low byte of 2, so a block of 3 bytes is
    // enough; taking all of 258 would write "Tarvex" past its end.
    identity(description.data(), 5, author.data(), 255, version.data(), 255, web.data(), 255,
             module.data(), 0x102);
    EXPECT_EQ(description.data()[0], 5);
    EXPECT_EQ(shortString(description), "Compo");
    EXPECT_EQ(shortString(author).size(), 3u);
    EXPECT_EQ(shortString(version), "V16.0");
    EXPECT_FALSE(shortString(web).empty());
    EXPECT_EQ(shortString(module), "Ta"); // only the low byte of the capacity counts
}

TEST(Exports, IdentityFullTexts) {
    Library plugin(L"Tarvex.dll");
    GuardedBlock d(256), a(256), v(256), w(256), m(256);
    plugin.get<IdentityFn>("Identity")(d.data(), 255, a.data(), 255, v.data(), 255, w.data(), 255,
                                       m.data(), 255);
    EXPECT_EQ(shortString(d), "Composant MOS");
    EXPECT_EQ(shortString(m), "Tarvex");
}

} // namespace
