/*
 * Gives each test its own database folder and wraps the library calls that tests repeat. SetUp
 * creates the folder, names it in TARVEX_DB_DIR and installs a callback that gathers reports;
 * TearDown closes the database, removes the callback and deletes the folder. The loaded library
 * and the report list are static and outlive a single test, so these two methods also clear what
 * one test could pass on to the next. HostFpu changes the x87 control word for the length of a
 * scope.
 */
#include "kolvar_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace kolvar_test {

namespace {

// The library calls this without a test object, hence the static list. Null is replaced because a
// wstring cannot be built from a null pointer.
void __stdcall collectReport(const wchar_t* text) {
    KolvarTest::reports().push_back(text != nullptr ? text : L"<null>");
}

} // namespace

KolvarApi& KolvarTest::api() {
    static KolvarApi library;
    return library;
}

std::vector<std::wstring>& KolvarTest::reports() {
    static std::vector<std::wstring> collected;
    return collected;
}

void KolvarTest::SetUp() {
    ASSERT_TRUE(api().complete()) << "kolvar.dll or one of its exports is missing";
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1];
    DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    std::wstring base(temp, n);
    if (base.back() == L'\\') {
        base.pop_back();
    }
    // Process ids come back under Wine, and a crashed run leaves its folder:
    // the name also carries the time, and a taken name is passed over.
    const std::wstring stem = base + L"\\kolvar-test-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(::GetTickCount64()) + L"-";
    // CreateDirectoryW fails when the name exists, so each further try takes the next counter
    // value.
    for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
        std::wstring name = stem + std::to_wstring(++counter);
        if (::CreateDirectoryW(name.c_str(), nullptr)) {
            folder_ = std::move(name); // only a folder of our own is emptied afterwards
        }
    }
    ASSERT_FALSE(folder_.empty()) << "no fresh test folder";
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TARVEX_DB_DIR", folder_.c_str()));
    reports().clear();
    api().SetDBReport(&collectReport);
}

void KolvarTest::TearDown() {
    if (api().complete()) {
        // Closed while the callback is still set, so that a report made on closing is collected
        // too.
        api().CloseDB();
        api().SetDBReport(nullptr);
    }
    ::SetEnvironmentVariableW(L"TARVEX_DB_DIR", nullptr);
    // TearDown runs even when an assertion ended SetUp early. With an empty folder_ the search
    // pattern would be "\*", the root of the current drive, and the loop below would delete files
    // there.
    if (folder_.empty()) {
        return;
    }
    ::SetFileAttributesW(folder_.c_str(), FILE_ATTRIBUTE_NORMAL);
    for (const std::wstring& name : files()) {
        const std::wstring path = pathOf(name);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
    ::RemoveDirectoryW(folder_.c_str());
}

void KolvarTest::writeFile(const std::wstring& name, std::string_view bytes) const {
    HANDLE file = ::CreateFileW(pathOf(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    ASSERT_TRUE(ok);
    ASSERT_EQ(written, bytes.size());
}

std::string KolvarTest::readFile(const std::wstring& name) const {
    HANDLE file = ::CreateFileW(pathOf(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, so both conditions are needed to
    // stop.
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        bytes.append(chunk, got);
    }
    ::CloseHandle(file);
    return bytes;
}

std::vector<std::wstring> KolvarTest::files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    // The search order depends on the file system; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::int32_t KolvarTest::load(std::int32_t* fields) {
    // No valid field count is -1, so a LoadDB that leaves its output unset can be noticed.
    std::int32_t count = -1;
    std::int32_t records = api().LoadDB(kDbName, &count);
    if (fields != nullptr) {
        *fields = count;
    }
    return records;
}

std::wstring KolvarTest::readText(std::int32_t record, std::int32_t field) {
    GuardedTextBuffer buffer;
    api().ReadPCharDB(record, field, buffer.data());
    return buffer.text();
}

std::vector<double> KolvarTest::readNumbers(std::int32_t record, std::int32_t highest) {
    // `highest` is inclusive: 2 makes room for three doubles, and a write to a fourth hits the
    // guard page.
    GuardedValues values(static_cast<std::size_t>(highest + 1));
    api().ReadNumDB(record, values.data(), highest);
    return std::vector<double>(values.data(), values.data() + highest + 1);
}

HostFpu::HostFpu() {
    saved_ = control();
    std::uint16_t host = kHostControl;
    // Pending exception flags are cleared first; once unmasked, an old flag would trap at the next
    // waiting x87 instruction.
    asm volatile("fnclex\n\tfldcw %0" : : "m"(host));
}

HostFpu::~HostFpu() {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(saved_));
}

std::uint16_t HostFpu::control() {
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

std::string utf8(std::wstring_view text) {
    // WideCharToMultiByte treats a length of zero as an error.
    if (text.empty()) {
        return {};
    }
    // The first call only measures. The explicit length keeps a terminating zero out of the count:
    // one U+00B5 gives n = 2.
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                  0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n,
                          nullptr, nullptr);
    return bytes;
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == on doubles does not.
std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace kolvar_test
