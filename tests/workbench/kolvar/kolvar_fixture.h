// A test of kolvar.dll at its boundary: the library loaded once, a fresh
// database folder per test named by TARVEX_DB_DIR, and every report the
// library makes collected.
#pragma once

#include "guard_page.h"
#include "kolvar_api.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvar_test {

constexpr const wchar_t* kDbName = L"DBMos.xml";

class KolvarTest : public ::testing::Test {
  public:
    static KolvarApi& api();
    static std::vector<std::wstring>& reports();

  protected:
    void SetUp() override;
    void TearDown() override;

    const std::wstring& folder() const { return folder_; }
    std::wstring pathOf(const std::wstring& name) const { return folder_ + L"\\" + name; }
    std::wstring dbPath() const { return pathOf(kDbName); }

    void writeFile(const std::wstring& name, std::string_view bytes) const;
    void writeDb(std::string_view bytes) const { writeFile(kDbName, bytes); }
    std::string readFile(const std::wstring& name) const;
    std::string readDb() const { return readFile(kDbName); }
    // Names of the files in the folder, sorted.
    std::vector<std::wstring> files() const;

    // LoadDB("DBMos.xml"); the field count it gives goes to `fields`.
    std::int32_t load(std::int32_t* fields = nullptr);
    std::wstring readText(std::int32_t record, std::int32_t field);
    std::vector<double> readNumbers(std::int32_t record, std::int32_t highest);

  private:
    std::wstring folder_;
};

// The x87 control word of a host built with a Pascal-family toolchain:
// invalid operation, division by zero and overflow trap. The library must
// mask them inside and give this control word back.
class HostFpu {
  public:
    // 0x1332 as loaded; the x87 reads reserved bit 6 back as 1.
    static constexpr std::uint16_t kHostControl = 0x1372;
    HostFpu();
    ~HostFpu();
    HostFpu(const HostFpu&) = delete;
    HostFpu& operator=(const HostFpu&) = delete;
    static std::uint16_t control();

  private:
    std::uint16_t saved_ = 0;
};

std::string utf8(std::wstring_view text);
std::uint64_t bitsOf(double value);

} // namespace kolvar_test
