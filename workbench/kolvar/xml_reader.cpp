/*
 * Loads a database file in stages: the bytes are read whole and checked as UTF-8, put into a
 * memory stream, and parsed from there by a recursive descent over XmlLite's nodes. Each element's
 * parse method starts with the reader on the start tag and returns once the end tag is read, or at
 * once if the element is empty. A refusal is thrown as FormatError and caught in readDatabaseFile,
 * which adds the path. The caller's database is assigned only after the whole document has parsed,
 * so a failure leaves it as it was.
 */
#include "xml_reader.h"

#include "error_text.h"
#include "number_text.h"
#include "utf8_text.h"
#include "xml_names.h"
#include "xmllite_library.h"

#include <shlwapi.h>

#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace kolvar {

namespace {

struct Position {
    UINT line = 0;
    UINT column = 0;
    bool operator==(const Position&) const = default;
};

// Some XmlLite builds (Wine's) do not fail on input that ends inside a text,
// comment or CDATA section: they return the same empty node over and over.
// A document never yields this many identical nodes in a row.
constexpr int kStuckRepeats = 16;

// A refused file; the text already carries the position.
struct FormatError {
    std::wstring text;
};

std::wstring describe(Position at, const std::wstring& what) {
    if (at.line == 0) {
        return what; // before the first line: no position to give
    }
    return L"line " + std::to_wstring(at.line) + L", column " + std::to_wstring(at.column) + L": " +
           what;
}

// Takes digits only, so a sign, a space or an empty text gives nothing. "12" runs 0, 1, 12, and
// "007" gives 7. The limit of six characters keeps the sum at 999999 or less, so it cannot
// overflow before the range test.
std::optional<std::int32_t> parseFieldNumber(std::wstring_view text) {
    if (text.empty() || text.size() > 6) {
        return std::nullopt;
    }
    std::int32_t number = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        number = number * 10 + (c - L'0');
    }
    if (number > kMaxFieldIndex) {
        return std::nullopt;
    }
    return number;
}

// Reads one document in one pass. The reader is borrowed, must already have its input and has to
// outlive the parser.
class ModelFileParser {
  public:
    explicit ModelFileParser(IXmlReader* reader) : reader_(reader) {}

    Database parse() {
        Database database;
        bool rootSeen = false;
        XmlNodeType type;
        // The loop goes on after the root has closed, so a second root or stray text behind it is
        // refused too. Comments, the XML declaration and white space fall through both tests.
        while (readOrEnd(type)) {
            if (type == XmlNodeType_Element) {
                if (rootSeen || localName() != xml::kRoot) {
                    fail(position(), L"unexpected element <" + localName() + L">, expected <" +
                                         xml::kRoot + L">");
                }
                rootSeen = true;
                parseRoot(database);
            } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA) {
                fail(position(), L"text outside the <" + std::wstring(xml::kRoot) + L"> element");
            }
        }
        if (!rootSeen) {
            fail(position(), L"no <" + std::wstring(xml::kRoot) + L"> element");
        }
        return database;
    }

  private:
    IXmlReader* reader_;
    XmlNodeType lastType_ = XmlNodeType_None;
    Position lastPosition_;
    int repeats_ = 0;

    Position position() const {
        Position at;
        reader_->GetLineNumber(&at.line);
        reader_->GetLinePosition(&at.column);
        return at;
    }

    // Callers rely on this never returning: the element case in parseText has no break after it,
    // and parseField reads its number right after the check.
    [[noreturn]] void fail(Position at, const std::wstring& what) const {
        throw FormatError{describe(at, what)};
    }

    // The next node; false at the end of the input.
    bool readOrEnd(XmlNodeType& type) {
        HRESULT hr = reader_->Read(&type);
        if (FAILED(hr)) {
            fail(position(), describeResult(hr));
        }
        // Read gives S_FALSE, a success code, at the end of the input, so SUCCEEDED would not do
        // here. A stuck reader counts as the end as well; inside an element, read then reports the
        // missing end tag instead of looping for ever.
        return hr == S_OK && !stuck(type);
    }

    bool stuck(XmlNodeType type) {
        const Position at = position();
        // The first sight of a node sets the count to 0 and each repeat of its type and position
        // adds 1, so the 17th identical node in a row is taken as the end.
        repeats_ = type == lastType_ && at == lastPosition_ ? repeats_ + 1 : 0;
        lastType_ = type;
        lastPosition_ = at;
        return repeats_ >= kStuckRepeats;
    }

    // For use inside an open element, where the end of the input is an error and not a normal
    // stop.
    XmlNodeType read(const wchar_t* openElement) {
        XmlNodeType type;
        if (!readOrEnd(type)) {
            fail(position(),
                 L"the file ends before </" + std::wstring(openElement) + L"> closes it");
        }
        return type;
    }

    // Copies the name, since XmlLite's pointer holds only until the reader moves. A failure gives
    // an empty name, which matches no expected element or attribute and is therefore refused by
    // the callers.
    std::wstring localName() const {
        const wchar_t* name = nullptr;
        UINT length = 0;
        if (FAILED(reader_->GetLocalName(&name, &length)) || name == nullptr) {
            return {};
        }
        return std::wstring(name, length);
    }

    std::wstring value() const {
        const wchar_t* text = nullptr;
        UINT length = 0;
        if (FAILED(reader_->GetValue(&text, &length)) || text == nullptr) {
            return {};
        }
        return std::wstring(text, length);
    }

    // Asks before any attribute is visited; the answer belongs to the element.
    bool isEmptyElement() const { return reader_->IsEmptyElement() != FALSE; }

    void refuseAttributes(const wchar_t* element) {
        // With no attribute the call gives S_FALSE and the reader stays on the element. With one
        // this throws, so there is no need to move back.
        if (reader_->MoveToFirstAttribute() == S_OK) {
            fail(position(), L"unexpected attribute " + localName() + L" on <" + element + L">");
        }
    }

    // Between elements only white space, comments and processing instructions.
    void refuseText(XmlNodeType type, const wchar_t* element) {
        if (type == XmlNodeType_Text || type == XmlNodeType_CDATA) {
            fail(position(), L"unexpected text inside <" + std::wstring(element) + L">");
        }
    }

    void parseRoot(Database& database) {
        const bool empty = isEmptyElement();
        refuseAttributes(xml::kRoot);
        // An empty element such as <DBMos/> has no end tag node; without this return the loop
        // would wait for one that never comes.
        if (empty) {
            return;
        }
        for (;;) {
            XmlNodeType type = read(xml::kRoot);
            if (type == XmlNodeType_EndElement) {
                return;
            }
            refuseText(type, xml::kRoot);
            if (type == XmlNodeType_Element) {
                if (localName() != xml::kModel) {
                    fail(position(), L"unexpected element <" + localName() + L"> inside <" +
                                         xml::kRoot + L">, expected <" + xml::kModel + L">");
                }
                // Records keep the order of the file. Names are not compared, so two models with
                // the same name both stay.
                database.records.push_back(parseModel());
            }
        }
    }

    ModelRecord parseModel() {
        ModelRecord record;
        const bool empty = isEmptyElement();
        refuseAttributes(xml::kModel);
        // <model/> is accepted and gives a record with nothing filled in. Returning here also
        // keeps the loop from taking the nodes of the next model as its own.
        if (empty) {
            return record;
        }
        bool nameSeen = false;
        bool descriptionSeen = false;
        for (;;) {
            XmlNodeType type = read(xml::kModel);
            if (type == XmlNodeType_EndElement) {
                return record;
            }
            refuseText(type, xml::kModel);
            if (type != XmlNodeType_Element) {
                continue;
            }
            // Taken before the content is read, so that a later complaint points to the start tag
            // and not to wherever the reader has got to.
            const Position at = position();
            const std::wstring name = localName();
            if (name == xml::kName) {
                parseTextOnce(xml::kName, nameSeen, record.name, at);
            } else if (name == xml::kDescription) {
                parseTextOnce(xml::kDescription, descriptionSeen, record.description, at);
            } else if (name == xml::kField) {
                parseField(record, at);
            } else {
                fail(at, L"unexpected element <" + name + L"> inside <" + xml::kModel + L">");
            }
        }
    }

    // A flag, not the text, tells whether the element has come before: an empty <name/> followed
    // by a second <name> is still refused.
    void parseTextOnce(const wchar_t* element, bool& seen, std::wstring& text, Position at) {
        if (seen) {
            fail(at,
                 L"<" + std::wstring(element) + L"> appears twice in one <" + xml::kModel + L">");
        }
        seen = true;
        const bool empty = isEmptyElement();
        refuseAttributes(element);
        text = empty ? std::wstring{} : parseText(element);
    }

    // The text of the current element up to its end tag; no elements inside.
    std::wstring parseText(const wchar_t* element) {
        // The text can arrive in pieces, because a comment or a CDATA section splits it: TV<!-- x
        // -->N10 gives two text nodes that join to TVN10.
        std::wstring text;
        for (;;) {
            XmlNodeType type = read(element);
            switch (type) {
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
            // A text of nothing but blanks comes as white space nodes; it is kept, so such a name
            // survives a load.
            case XmlNodeType_Whitespace:
                text += value();
                break;
            case XmlNodeType_EndElement:
                return text;
            case XmlNodeType_Element:
                fail(position(),
                     L"unexpected element <" + localName() + L"> inside <" + element + L">");
            default:
                break; // comments and processing instructions
            }
        }
    }

    // The number comes from the attributes and the value from the text, so the reader has to walk
    // the attributes first and then go on to the content.
    void parseField(ModelRecord& record, Position at) {
        const bool empty = isEmptyElement();
        std::optional<std::int32_t> number;
        bool numberSeen = false;
        for (HRESULT hr = reader_->MoveToFirstAttribute(); hr == S_OK;
             hr = reader_->MoveToNextAttribute()) {
            if (localName() != xml::kFieldNumber) {
                fail(position(),
                     L"unexpected attribute " + localName() + L" on <" + xml::kField + L">");
            }
            numberSeen = true;
            number = parseFieldNumber(value());
            if (!number) {
                fail(position(), L"field number \"" + value() +
                                     L"\" is not a whole number from 0 to " +
                                     std::to_wstring(kMaxFieldIndex));
            }
        }
        // The loop left the reader on an attribute; this puts it back on the element.
        reader_->MoveToElement();
        if (!numberSeen) {
            fail(at,
                 L"<" + std::wstring(xml::kField) + L"> without its number " + xml::kFieldNumber);
        }
        const std::wstring label = L"field " + std::to_wstring(*number);
        // A repeated number is refused before its value is read; neither the first nor the last
        // one wins silently.
        if (record.fields.count(*number) != 0) {
            fail(at, label + L" appears twice in one <" + xml::kModel + L">");
        }
        // An empty field yields an empty text, which parseNumber rejects, so <field n="3"/> is
        // refused as not a number and does not become 0.
        const std::wstring text = empty ? std::wstring{} : parseText(xml::kField);
        std::optional<double> parsed = parseNumber(text);
        if (!parsed) {
            fail(at, label + L": \"" + text + L"\" is not a number");
        }
        record.fields.emplace(*number, *parsed);
    }
};

} // namespace

namespace {

// Takes a read shorter than the chunk as the end. 70000 bytes come as 65536 and 4464; a file of
// exactly 65536 needs a second read, which gets 0.
bool readAll(IStream* stream, std::string& bytes, HRESULT& hr) {
    char chunk[65536];
    for (;;) {
        ULONG got = 0;
        hr = stream->Read(chunk, sizeof chunk, &got);
        if (FAILED(hr)) {
            return false;
        }
        bytes.append(chunk, got);
        if (got < sizeof chunk) {
            return true;
        }
    }
}

// A file with a UTF-16 byte-order mark: the parser reads it as such.
bool isUtf16(const std::string& bytes) {
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                 (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

} // namespace

bool readDatabaseFile(const std::wstring& path, Database& database, std::wstring& problem) {
    // Declared before the interface pointers, so it is destroyed after them.
    XmlLiteLibrary xmlLite;
    if (!xmlLite.available()) {
        problem = L"cannot read " + path + L": xmllite.dll is not available";
        return false;
    }
    ComPtr<IStream> stream;
    // Others may read the file meanwhile but not write it, and FALSE makes a missing file an error
    // instead of creating it.
    HRESULT hr = ::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                          FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.put());
    if (FAILED(hr)) {
        problem = L"cannot open " + path + L": " + describeResult(hr);
        return false;
    }
    // Read whole, so that the bytes are checked as UTF-8 before the parser
    // sees them: it would turn bytes of another encoding into U+FFFD, and a
    // save would then write them so.
    std::string bytes;
    if (!readAll(stream.get(), bytes, hr)) {
        problem = L"cannot read " + path + L": " + describeResult(hr);
        return false;
    }
    if (bytes.empty()) {
        problem = L"cannot read " + path + L": the file is empty";
        return false;
    }
    // The bytes FF and FE never occur in UTF-8, so a UTF-16 file would be refused here without the
    // exception for its byte-order mark.
    if (const utf8::Position bad = utf8::firstInvalid(bytes); bad.found && !isUtf16(bytes)) {
        wchar_t hex[8];
        // The cast keeps the byte 0xE9 from being sign-extended to 0xFFFFFFE9, which would not fit
        // the buffer.
        swprintf(hex, 8, L"0x%02X", static_cast<unsigned char>(bytes[bad.offset]));
        problem = L"cannot read " + path + L": line " + std::to_wstring(bad.line) + L", column " +
                  std::to_wstring(bad.column) + L": byte " + hex +
                  L" is not UTF-8 (the file must be saved as UTF-8)";
        return false;
    }
    *stream.put() = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                        static_cast<UINT>(bytes.size()));
    if (!stream) {
        problem = L"cannot read " + path + L": out of memory for " + std::to_wstring(bytes.size()) +
                  L" bytes";
        return false;
    }
    ComPtr<IXmlReader> reader;
    hr = xmlLite.createReader(reader);
    if (SUCCEEDED(hr)) {
        hr = reader->SetInput(stream.get());
    }
    if (FAILED(hr)) {
        problem = L"cannot read " + path + L": " + describeResult(hr);
        return false;
    }
    try {
        // Only a FormatError becomes a problem text; other exceptions, such as std::bad_alloc,
        // pass on to the caller.
        database = ModelFileParser(reader.get()).parse();
    } catch (const FormatError& error) {
        problem = L"cannot read " + path + L": " + error.text;
        return false;
    }
    return true;
}

} // namespace kolvar
