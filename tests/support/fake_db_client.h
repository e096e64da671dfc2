// The test side of fakedb.dll: setting up records and reading the call log.
#pragma once

#include "support/plugin_fixture.h"

#include <string>
#include <vector>

namespace testing_support {

// A thin wrapper that looks up a FakeDb_ export by name on each call. Records, settings and log
// live in the DLL's globals, not in this object, so the constructor resets them and two objects on
// the same loaded DLL would share them.
class FakeDb {
  public:
    // "fakedb.dll", or a variant "fakedb_noLoadDB.dll" lacking one operation.
    explicit FakeDb(const wchar_t* fileName = L"fakedb.dll") : library_(fileName) { reset(); }

    void reset() { library_.get<void (*)()>("FakeDb_Reset")(); }
    void setFieldCount(int n) { library_.get<void (*)(int)>("FakeDb_SetFieldCount")(n); }
    void setTextChars(int n) { library_.get<void (*)(int)>("FakeDb_SetTextChars")(n); }
    void addRecord(const std::wstring& name, const std::vector<double>& values,
                   const std::wstring& description = L"") {
        // The DLL copies the strings and values, so the arguments need not outlive the call.
        library_.get<void (*)(const wchar_t*, const wchar_t*, const double*, int)>(
            "FakeDb_AddRecord")(name.c_str(), description.c_str(), values.data(),
                                static_cast<int>(values.size()));
    }
    // Gives -999 when the record or the field does not exist.
    double value(int record, int k) const {
        return library_.get<double (*)(int, int)>("FakeDb_GetValue")(record, k);
    }
    // Copied into a string at once, since the DLL's pointer is only good until its log changes.
    std::wstring log() const { return library_.get<const wchar_t* (*)()>("FakeDb_Log")(); }
    int openCount() const { return library_.get<int (*)()>("FakeDb_OpenCount")(); }
    std::uint32_t handle() const { return library_.handle(); }

  private:
    Library library_;
};

} // namespace testing_support
