// A model-database library for tests: records are set up by the test through
// the FakeDb_ exports, every call is logged. Built in variants that lack one
// operation each, to see how the plugin reports a missing operation.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
struct Record {
    std::wstring name;
    std::wstring description;
    std::vector<double> values;
};
std::vector<Record> records;
std::int32_t fieldCount = 26;
int textChars = -1; // -1: keep within 255 bytes; otherwise write this many characters
std::wstring callLog;
int openCount = 0;

void log(const std::wstring& entry) {
    callLog += entry + L";";
}
// Record numbers start at 1: record 1 is records[0], while 0 and size + 1 give null.
const Record* find(std::int32_t r) {
    return r >= 1 && r <= static_cast<std::int32_t>(records.size()) ? &records[r - 1] : nullptr;
}
} // namespace

extern "C" {

__stdcall std::int32_t LoadDB(const wchar_t* file, std::int32_t* fields) {
    log(std::wstring(L"LoadDB ") + (file ? file : L"(null)"));
    ++openCount;
    if (fields != nullptr) {
        *fields = fieldCount;
    }
    // The result is the number of records; the field count goes out through the pointer, if there
    // is one.
    return static_cast<std::int32_t>(records.size());
}

__stdcall void ReadNumDB(std::int32_t r, double* values, std::int32_t highest) {
    log(L"ReadNumDB " + std::to_wstring(r) + L" " + std::to_wstring(highest));
    const Record* rec = find(r);
    // `highest` is the last index, not a count: 25 writes 26 values, and the buffer must hold
    // them. Fields the record lacks, or a whole unknown record, read as 0.
    for (std::int32_t k = 0; k <= highest; ++k) {
        values[k] = rec != nullptr && k < static_cast<std::int32_t>(rec->values.size())
                        ? rec->values[k]
                        : 0.0;
    }
}

__stdcall void ReadPCharDB(std::int32_t r, std::int32_t field, wchar_t* buffer) {
    log(L"ReadPCharDB " + std::to_wstring(r) + L" " + std::to_wstring(field));
    const Record* rec = find(r);
    // Field 1 is the name and any other number the description; an unknown record gives an empty
    // text.
    std::wstring text = rec == nullptr ? L"" : field == 1 ? rec->name : rec->description;
    // 126 characters and the terminator take 254 bytes; one more would make 256 and pass the 255
    // limit. A limit set by the test only cuts, it never pads a short text.
    std::size_t limit = textChars < 0 ? 126 : static_cast<std::size_t>(textChars);
    if (text.size() > limit) {
        text.resize(limit);
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
}

__stdcall void WriteNumDB(std::int32_t r, double* values, std::int32_t highest) {
    log(L"WriteNumDB " + std::to_wstring(r) + L" " + std::to_wstring(highest));
    if (r >= 1 && r <= static_cast<std::int32_t>(records.size())) {
        // Replaces all the values, so the record afterwards has exactly highest + 1 fields. Calls
        // for unknown records are logged but change nothing.
        records[r - 1].values.assign(values, values + highest + 1);
    }
}

__stdcall void SaveDB(const wchar_t* file) {
    // Only logged: no file is written, and the records stay in memory.
    log(std::wstring(L"SaveDB ") + (file ? file : L""));
}

__stdcall void CloseDB() {
    log(L"CloseDB");
    // Not held at 0, so a close without an open shows as a negative count.
    --openCount;
}

void FakeDb_Reset() {
    records.clear();
    fieldCount = 26;
    textChars = -1;
    callLog.clear();
    openCount = 0;
}
void FakeDb_SetFieldCount(std::int32_t n) {
    fieldCount = n;
}
void FakeDb_SetTextChars(int n) {
    textChars = n;
}
void FakeDb_AddRecord(const wchar_t* name, const wchar_t* description, const double* values,
                      int count) {
    // A null description is stored as an empty one.
    records.push_back(
        {name, description ? description : L"", std::vector<double>(values, values + count)});
}
double FakeDb_GetValue(std::int32_t r, int k) {
    const Record* rec = find(r);
    return rec != nullptr && k < static_cast<int>(rec->values.size()) ? rec->values[k] : -999.0;
}
// The log of calls since the last reset, entries ending with ";".
const wchar_t* FakeDb_Log() {
    // Valid until the next logged call or reset, either of which may move the text.
    return callLog.c_str();
}
int FakeDb_OpenCount() {
    // 0 when opens and closes since the reset balance.
    return openCount;
}
}
