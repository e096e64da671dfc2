#include "session.h"

#include "database.h"
#include "db_location.h"
#include "report.h"
#include "xml_reader.h"
#include "xml_writer.h"

#include <mutex>
#include <optional>
#include <string>

namespace kolvar::session {

namespace {

struct OpenDatabase {
    std::wstring path;
    Database database;
};

// Recursive: the report function belongs to the host and may call back.
std::recursive_mutex lock;
std::optional<OpenDatabase> current;

} // namespace

std::int32_t open(const wchar_t* fileName, std::int32_t* fieldCount) {
    std::lock_guard guard(lock);
    current.reset();
    std::int32_t records = 0;
    std::int32_t fields = kMinFieldCount;
    if (fileName == nullptr) {
        report(L"LoadDB was given no file name");
    } else {
        OpenDatabase opened{resolveDatabasePath(fileName), {}};
        std::wstring problem;
        if (readDatabaseFile(opened.path, opened.database, problem)) {
            records = opened.database.recordCount();
            fields = opened.database.fieldCount();
            current = std::move(opened);
        } else {
            report(problem);
        }
    }
    if (fieldCount != nullptr) {
        *fieldCount = fields;
    }
    return records;
}

void readNumbers(std::int32_t record, double* values, std::int32_t highest) {
    std::lock_guard guard(lock);
    kolvar::readNumbers(current ? current->database.find(record) : nullptr, values, highest);
}

void readText(std::int32_t record, std::int32_t field, wchar_t* buffer) {
    std::lock_guard guard(lock);
    const ModelRecord* found = current ? current->database.find(record) : nullptr;
    const std::wstring* text = found != nullptr ? textField(*found, field) : nullptr;
    copyText(text != nullptr ? *text : std::wstring{}, buffer);
}

void writeNumbers(std::int32_t record, const double* values, std::int32_t highest) {
    std::lock_guard guard(lock);
    if (values == nullptr || highest < 0) {
        return;
    }
    ModelRecord* found = current ? current->database.find(record) : nullptr;
    if (found == nullptr) {
        report(L"WriteNumDB: record " + std::to_wstring(record) +
               (current ? L" does not exist" : L" cannot be written: no database is open"));
        return;
    }
    if (!kolvar::writeNumbers(*found, values, highest)) {
        report(L"WriteNumDB: record " + std::to_wstring(record) + L": fields above " +
               std::to_wstring(kMaxFieldIndex) + L" are not kept");
    }
}

void save(const wchar_t* fileName) {
    std::lock_guard guard(lock);
    if (fileName == nullptr) {
        report(L"SaveDB was given no file name");
        return;
    }
    const std::wstring path = resolveDatabasePath(fileName);
    if (!current) {
        // After a failed LoadDB an empty database must not replace the file.
        report(L"cannot save " + path + L": no database is open; the file is unchanged");
        return;
    }
    std::wstring problem;
    if (!writeDatabaseFile(path, current->database, problem)) {
        report(problem);
    }
}

void close() {
    std::lock_guard guard(lock);
    current.reset();
}

} // namespace kolvar::session
