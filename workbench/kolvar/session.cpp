#include "session.h"

#include "database.h"
#include "db_location.h"
#include "report.h"
#include "xml_reader.h"
#include "xml_writer.h"

#include "win_handles.h"

#include <windows.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kolvar::session {

namespace {

struct OpenDatabase {
    std::wstring path;
    // Shared with the parsed file kept below until a write changes it.
    std::shared_ptr<Database> database;
};

// What tells one state of a file from another: its size, its last write
// and its last change (a file put in its place by a rename or a copy has
// changed then, whatever last write it carries). From the file's basic
// information: the file information of GetFileInformationByHandle also
// asks the system for the volume, a round trip to another process, and
// every LoadDB asks.
struct FileIdentity {
    LARGE_INTEGER size{}, written{}, changed{};
    bool operator==(const FileIdentity& o) const {
        return size.QuadPart == o.size.QuadPart && written.QuadPart == o.written.QuadPart &&
               changed.QuadPart == o.changed.QuadPart;
    }
};

std::optional<FileIdentity> identityOf(const std::wstring& path) {
    HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    UniqueHandleKernel file(h);
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard)) {
        return std::nullopt;
    }
    return FileIdentity{standard.EndOfFile, basic.LastWriteTime, basic.ChangeTime};
}

// The file parsed last, kept while it is unchanged on disk: the plugin
// opens the database for every catalogue, name and record it reads, and a
// print-out reads the whole catalogue for each of its lines.
struct ParsedFile {
    std::wstring path;
    FileIdentity identity;
    std::shared_ptr<Database> database;
};

// Recursive: the report function belongs to the host and may call back.
std::recursive_mutex lock;
std::optional<OpenDatabase> current;
std::optional<ParsedFile> parsed;

// The database of the file, from the one kept when the file is unchanged.
bool readDatabase(const std::wstring& path, std::shared_ptr<Database>& database,
                  std::wstring& problem) {
    const std::optional<FileIdentity> identity = identityOf(path);
    if (identity && parsed && parsed->path == path && parsed->identity == *identity) {
        database = parsed->database;
        return true;
    }
    parsed.reset();
    auto fresh = std::make_shared<Database>();
    if (!readDatabaseFile(path, *fresh, problem)) {
        return false;
    }
    if (identity && identity == identityOf(path)) { // not changed while it was read
        parsed = ParsedFile{path, *identity, fresh};
    }
    database = std::move(fresh);
    return true;
}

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
        if (readDatabase(opened.path, opened.database, problem)) {
            records = opened.database->recordCount();
            fields = opened.database->fieldCount();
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
    kolvar::readNumbers(current ? current->database->find(record) : nullptr, values, highest);
}

void readText(std::int32_t record, std::int32_t field, wchar_t* buffer) {
    std::lock_guard guard(lock);
    const ModelRecord* found = current ? current->database->find(record) : nullptr;
    const std::wstring* text = found != nullptr ? textField(*found, field) : nullptr;
    static const std::wstring none; // a reference, not a copy of the field for every read
    copyText(text != nullptr ? *text : none, buffer);
}

void writeNumbers(std::int32_t record, const double* values, std::int32_t highest) {
    std::lock_guard guard(lock);
    if (values == nullptr || highest < 0) {
        return;
    }
    if (current && current->database.use_count() > 1) {
        // The kept file stays as it is on disk: a write works on a copy.
        current->database = std::make_shared<Database>(*current->database);
    }
    ModelRecord* found = current ? current->database->find(record) : nullptr;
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
    parsed.reset(); // the file changes
    if (!writeDatabaseFile(path, *current->database, problem)) {
        report(problem);
    }
}

void close() {
    std::lock_guard guard(lock);
    current.reset();
}

} // namespace kolvar::session
