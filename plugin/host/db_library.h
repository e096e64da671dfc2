// The model-database library kolvar.dll, reached through DbLib. Every use is
// LoadDB, reads or writes, CloseDB; each step looks its operation up anew.
#pragma once

#include "export_signatures.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::db {

constexpr const wchar_t* kFileName = L"DBMos.xml";
constexpr int kTextField1 = 1; // model name
constexpr int kTextField2 = 2; // description
// Characters of a text field that are used (it is read into a 255-byte buffer).
constexpr std::size_t kTextFieldChars = 255;

// Looks an operation up without using it (reported when missing).
bool require(const char* name, int errorNumber);

// LoadDB: opens the database and sizes TabV; the record count, or nothing
// (after the report) when the operation is missing.
std::optional<std::int32_t> open(int errorNumber);

// ReadNumDB(record) into TabV.
bool readNumbers(std::int32_t record, int errorNumber);

// ReadPCharDB(record, field): at most the first 255 characters.
std::optional<std::wstring> readText(std::int32_t record, std::int32_t field, int errorNumber);

// ReadPCharDB looked up once for a run of reads: a catalogue reads every
// record's name, a print-out the whole catalogue for each of its lines.
class TextReader {
  public:
    // Nothing (after the report) when the operation is missing.
    static std::optional<TextReader> find(int errorNumber);
    // At most the first 255 characters of the field, valid until the next read.
    std::wstring_view read(std::int32_t record, std::int32_t field) const;

  private:
    TextReader(ReadPCharDBFn readText, std::unique_ptr<wchar_t[]> buffer)
        : readText_(readText), buffer_(std::move(buffer)) {}
    ReadPCharDBFn readText_;
    // Made once for the reads: ReadPCharDB is promised 255 bytes, and a
    // library that writes more must not reach beyond it.
    std::unique_ptr<wchar_t[]> buffer_;
};

// WriteNumDB(record) from the values, SaveDB.
bool writeNumbers(std::int32_t record, const double* values, std::int32_t count, int errorNumber);
bool save(int errorNumber);

// CloseDB.
bool close(int errorNumber);

} // namespace tarvex::db
