#include "host/db_library.h"

#include "host/library_lookup.h"
#include "host/plugin_state.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tarvex::db {

namespace {
// TabV always has room for the fields with a meaning; fields a record does
// not have read 0. A field count beyond reason is not taken at its word.
constexpr std::int32_t kMeaningfulFields = 26;
constexpr std::int32_t kMaxFields = 65536;

// ReadPCharDB is promised 255 bytes; a library that writes more must not
// reach beyond our buffer, so the buffer is far larger than the promise.
constexpr std::size_t kTextBufferChars = 32768;

HMODULE library() {
    return state().dbLib;
}
} // namespace

bool require(const char* name, int errorNumber) {
    return findOrReport<void (*)()>(library(), name, errorNumber) != nullptr;
}

std::optional<std::int32_t> open(int errorNumber) {
    auto loadDb = findOrReport<LoadDBFn>(library(), "LoadDB", errorNumber);
    if (loadDb == nullptr) {
        return std::nullopt;
    }
    std::int32_t fieldCount = 0;
    std::int32_t records = loadDb(kFileName, &fieldCount);
    PluginState& s = state();
    s.tabVFieldCount = std::clamp(fieldCount, 0, kMaxFields);
    s.tabV.assign(static_cast<std::size_t>(std::max(s.tabVFieldCount, kMeaningfulFields)), 0.0);
    return std::max(records, 0);
}

bool readNumbers(std::int32_t record, int errorNumber) {
    auto readNum = findOrReport<ReadNumDBFn>(library(), "ReadNumDB", errorNumber);
    if (readNum == nullptr) {
        return false;
    }
    PluginState& s = state();
    std::fill(s.tabV.begin(), s.tabV.end(), 0.0);
    if (s.tabVFieldCount > 0) {
        readNum(record, s.tabV.data(), s.tabVFieldCount - 1);
    }
    return true;
}

std::optional<std::wstring> readText(std::int32_t record, std::int32_t field, int errorNumber) {
    auto reader = TextReader::find(errorNumber);
    if (!reader) {
        return std::nullopt;
    }
    return std::wstring(reader->read(record, field));
}

std::optional<TextReader> TextReader::find(int errorNumber) {
    auto readText = findOrReport<ReadPCharDBFn>(library(), "ReadPCharDB", errorNumber);
    if (readText == nullptr) {
        return std::nullopt;
    }
    return TextReader(readText, std::make_unique_for_overwrite<wchar_t[]>(kTextBufferChars));
}

std::wstring_view TextReader::read(std::int32_t record, std::int32_t field) const {
    // Only the part that is read back is cleared (a library writing
    // nothing gives "").
    wchar_t* buffer = buffer_.get();
    std::fill(buffer, buffer + kTextFieldChars + 1, L'\0');
    readText_(record, field, buffer);
    std::size_t n = 0;
    while (n < kTextFieldChars && buffer[n] != L'\0') {
        ++n;
    }
    return std::wstring_view(buffer, n);
}

bool writeNumbers(std::int32_t record, const double* values, std::int32_t count, int errorNumber) {
    auto writeNum = findOrReport<WriteNumDBFn>(library(), "WriteNumDB", errorNumber);
    if (writeNum == nullptr) {
        return false;
    }
    if (count > 0) {
        std::vector<double> copy(values, values + count);
        writeNum(record, copy.data(), count - 1);
    }
    return true;
}

bool save(int errorNumber) {
    auto saveDb = findOrReport<SaveDBFn>(library(), "SaveDB", errorNumber);
    if (saveDb == nullptr) {
        return false;
    }
    saveDb(kFileName);
    return true;
}

bool close(int errorNumber) {
    auto closeDb = findOrReport<CloseDBFn>(library(), "CloseDB", errorNumber);
    if (closeDb == nullptr) {
        return false;
    }
    closeDb();
    return true;
}

} // namespace tarvex::db
