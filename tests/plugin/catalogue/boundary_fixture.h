// Tarvex.dll loaded and registered with a recording host window, the
// stand-in database as "kolvar.dll" and the stand-in math library ("%.6g")
// as "zerbin.dll"; InfoCompo and PrintCompo called by name.
#pragma once

#include "export_signatures.h"
#include "support/fake_db_client.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace texts_test {

using namespace testing_support;

// Model records (26 fields) of the test transistors.
std::vector<double> nModel();
std::vector<double> pModel();

class RegisteredPlugin : public ::testing::Test {
  protected:
    void SetUp() override { registerWith(); }
    void registerWith(const wchar_t* dbFile = L"fakedb.dll",
                      const wchar_t* mathFile = L"fakemath.dll", std::uint16_t lang = 9);

    template <typename Fn> Fn get(const char* name) const { return plugin.get<Fn>(name); }

    HostWindow host;
    Library plugin{L"Tarvex.dll"};
    std::unique_ptr<FakeDb> db;
    std::unique_ptr<Library> math;
};

// Runs a call with floating-point exceptions unmasked, as the real host does.
template <typename Body> void withHostFpu(Body&& body) {
    std::uint16_t saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved));
    std::uint16_t host = 0x1332; // invalid, zero divide and overflow trap
    asm volatile("fnclex\n\tfldcw %0" : : "m"(host));
    body();
    asm volatile("fnclex\n\tfldcw %0" : : "m"(saved));
}

} // namespace texts_test
