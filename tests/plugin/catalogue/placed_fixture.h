// A registered plugin with a recording host window and a stand-in database,
// placed components laid out byte for byte at the end of guarded memory, and
// the exports of placed transistors called by name.
#pragma once

#include "export_signatures.h"
#include "support/fake_db_client.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace placed_test {

using namespace testing_support;

// Every byte of a component or parameter block starts as this, so that a
// field the plugin must not touch shows it.
constexpr std::uint8_t kUntouched = 0xCD;
constexpr std::uint16_t kUntouched16 = 0xCDCD;
constexpr std::uint32_t kDbKind = 0x0B0B0B0B;

// Model records. The physical values give an enhancement transistor with a
// zero-bias threshold of +0.8516 V; with the oxide charge raised to 1e16 the
// same transistor is a depletion one of -1.444 V (worked out independently).
std::vector<double> enhancementModel(double channel, double bulkTied = 0);
std::vector<double> depletionModel(double channel, double bulkTied = 0);

// The components of a circuit: a host array ending at a guard page.
class Components {
  public:
    explicit Components(int count);
    AComposant& operator[](int k) const { return array_[k]; }
    PTAcRef ref() const { return array_.ref(); }
    // The component's model (record number - 1) and its pin-order field.
    void place(int k, std::uint16_t model, const std::wstring& pinOrder = L"DGSB");

  private:
    GuardedHostArray<AComposant> array_;
};

// A component's parameter block of 67 doubles, ending at a guard page.
class ParameterBlock {
  public:
    ParameterBlock();
    double* data() const { return reinterpret_cast<double*>(block_.data()); }
    double operator[](int slot) const { return data()[slot]; }
    bool untouched(int slot) const;
    // Address in the low half of RPtr, `highHalf` above it.
    void attach(AComposant& c, std::uint32_t highHalf = 0) const;

  private:
    GuardedBlock block_;
};

class PlacedPlugin : public ::testing::Test {
  protected:
    void SetUp() override { registerWith(); }
    void registerWith(const wchar_t* dbFile = L"fakedb.dll", std::uint16_t lang = 9);

    template <typename Fn> Fn get(const char* name) const { return plugin.get<Fn>(name); }

    HostWindow host;
    Library plugin{L"Tarvex.dll"};
    std::unique_ptr<FakeDb> db;
    std::unique_ptr<LibraryTable> table; // entry 0 the plugin, entry 1 the database
};

} // namespace placed_test
