// The model database as it lives in memory between LoadDB and CloseDB:
// records with two texts and sparse numbered numeric fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kolvar {

// Field numbers a record may carry. The bound keeps a stray number in a
// hand-edited file from asking the caller for an absurd array.
constexpr std::int32_t kMaxFieldIndex = 4095;
// The fields that have a meaning to the plugin; the field count is never lower.
constexpr std::int32_t kMinFieldCount = 26;

// Text fields are read into a caller buffer of 255 bytes: 126 UTF-16
// characters and the terminating zero fit, byte 255 would not.
constexpr std::size_t kTextBufferBytes = 255;
constexpr std::size_t kMaxTextChars = kTextBufferBytes / sizeof(wchar_t) - 1;

constexpr std::int32_t kNameField = 1;
constexpr std::int32_t kDescriptionField = 2;

struct ModelRecord {
    std::wstring name;
    std::wstring description;
    std::map<std::int32_t, double> fields; // a field that is absent reads 0
};

struct Database {
    std::vector<ModelRecord> records;

    std::int32_t recordCount() const;
    // One more than the highest field number present, and at least kMinFieldCount.
    std::int32_t fieldCount() const;
    // Records are numbered from 1; nullptr when the number names none.
    const ModelRecord* find(std::int32_t record) const;
    ModelRecord* find(std::int32_t record);
};

// Fills values[0..highest]; fields the record lacks, or all of them when
// there is no record, read 0. A negative highest writes nothing.
void readNumbers(const ModelRecord* record, double* values, std::int32_t highest);

// Replaces fields 0..highest (fields above keep their values). An absent
// field written as +0 stays absent, so that a record read and written back
// unchanged stays as it was. Values above kMaxFieldIndex are not kept; the
// result is false when one of them was not zero.
bool writeNumbers(ModelRecord& record, const double* values, std::int32_t highest);

// Text field 1 or 2; nullptr for any other field number.
const std::wstring* textField(const ModelRecord& record, std::int32_t field);

// Copies the text, cut to kMaxTextChars, zero-terminated into a 255-byte
// buffer, which may sit at any address. A surrogate pair is never split.
void copyText(const std::wstring& text, wchar_t* buffer);

} // namespace kolvar
