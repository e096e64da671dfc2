// A registered plugin with a recording host window and a stand-in database.
#pragma once

#include "export_signatures.h"
#include "support/fake_db_client.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

// Nothing is registered until a test calls registerWith; before that `db` is null. Googletest
// builds a new fixture object for each test.
class RegisteredPlugin : public ::testing::Test {
  protected:
    void registerWith(const wchar_t* dbFile = L"fakedb.dll", std::uint16_t lang = 9) {
        // The database comes first because the table needs its handle.
        db = std::make_unique<FakeDb>(dbFile);
        LibraryTable table({{L"tarvex.dll", plugin.handle(), kTarvexKind},
                            {L"kolvar.dll", db->handle(), 0x0B0B0B0B}});
        plugin.get<PElectroFn>("PElectro")(host.handle(), host.handle(), lang, table.ref(), 0);
    }
    std::wstring catalogue(int capacity, std::uint16_t lang = 9) {
        // The 0x7F filling makes characters the plugin left unwritten visible in the result, where
        // zeros would look like the end of the text.
        GuardedText buffer(capacity, L'\x7F');
        plugin.get<GetCompoFn>("GetCompo")(buffer.data(), capacity, lang, 0);
        return buffer.text();
    }

    HostWindow host;
    Library plugin{L"Tarvex.dll"};
    std::unique_ptr<FakeDb> db;
};

} // namespace testing_support
