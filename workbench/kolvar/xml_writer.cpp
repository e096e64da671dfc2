/*
 * Saves a database by composing the whole XML document in a memory stream, copying it into a byte
 * string and only then handing that to replaceFileAtomically, so a failure while composing never
 * touches the file. The writing functions pass an HRESULT along: the first failure skips the steps
 * after it and is what the caller gets. The elements written are the ones the reader accepts, so
 * both must change together.
 */
#include "xml_writer.h"

#include "atomic_file.h"
#include "error_text.h"
#include "number_text.h"
#include "xml_names.h"
#include "xmllite_library.h"

#include <shlwapi.h>

namespace kolvar {

namespace {

// WriteString, not WriteElementString: every XmlLite escapes the text of
// WriteString, not every one the value of WriteElementString.
HRESULT writeTextElement(IXmlWriter* writer, const wchar_t* element, const std::wstring& text) {
    HRESULT hr = writer->WriteStartElement(nullptr, element, nullptr);
    if (SUCCEEDED(hr) && !text.empty()) {
        hr = writer->WriteString(text.c_str());
    }
    if (SUCCEEDED(hr)) {
        // The full form writes <name></name> even for an empty text, where WriteEndElement would
        // give <name/>. The reader takes both as empty.
        hr = writer->WriteFullEndElement();
    }
    return hr;
}

// Name and description are written even when empty; fields only as far as the record holds them.
HRESULT writeRecord(IXmlWriter* writer, const ModelRecord& record) {
    HRESULT hr = writer->WriteStartElement(nullptr, xml::kModel, nullptr);
    if (SUCCEEDED(hr)) {
        hr = writeTextElement(writer, xml::kName, record.name);
    }
    if (SUCCEEDED(hr)) {
        hr = writeTextElement(writer, xml::kDescription, record.description);
    }
    for (auto it = record.fields.begin(); SUCCEEDED(hr) && it != record.fields.end(); ++it) {
        hr = writer->WriteStartElement(nullptr, xml::kField, nullptr);
        if (SUCCEEDED(hr)) {
            // The temporary string lives until the call has returned, so its c_str() is valid for
            // the writer.
            hr = writer->WriteAttributeString(nullptr, xml::kFieldNumber, nullptr,
                                              std::to_wstring(it->first).c_str());
        }
        if (SUCCEEDED(hr)) {
            hr = writer->WriteString(formatNumber(it->second).c_str());
        }
        if (SUCCEEDED(hr)) {
            hr = writer->WriteEndElement();
        }
    }
    if (SUCCEEDED(hr)) {
        hr = writer->WriteEndElement();
    }
    return hr;
}

HRESULT writeDocument(IXmlWriter* writer, const Database& database) {
    HRESULT hr = writer->WriteStartDocument(XmlStandalone_Omit);
    if (SUCCEEDED(hr)) {
        hr = writer->WriteStartElement(nullptr, xml::kRoot, nullptr);
    }
    for (auto it = database.records.begin(); SUCCEEDED(hr) && it != database.records.end(); ++it) {
        hr = writeRecord(writer, *it);
    }
    if (SUCCEEDED(hr)) {
        // Also closes the root element, which is still open here.
        hr = writer->WriteEndDocument();
    }
    if (SUCCEEDED(hr)) {
        // The writer buffers its output; without the flush the stream could lack the end of the
        // document.
        hr = writer->Flush();
    }
    return hr;
}

// The bytes written into a memory stream.
HRESULT streamBytes(IStream* stream, std::string& bytes) {
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // Moving by zero from the end reports the stream's size in end.
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_END, &end);
    if (FAILED(hr)) {
        return hr;
    }
    // Keeps the 64-bit size from being cut by the casts to 32 bits below.
    if (end.QuadPart > 0x7FFFFFFFu) {
        return E_OUTOFMEMORY;
    }
    bytes.resize(static_cast<std::size_t>(end.QuadPart));
    // Back to the start, or the read would begin at the end and get nothing.
    hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr)) {
        return hr;
    }
    ULONG read = 0;
    hr = bytes.empty() ? S_OK : stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // A short read counts as a failure, so a cut-off document never replaces the file.
    if (SUCCEEDED(hr) && read != bytes.size()) {
        hr = E_FAIL;
    }
    return hr;
}

// The whole document in memory: the file is written in one piece afterwards.
HRESULT composeDocument(const Database& database, std::string& bytes) {
    XmlLiteLibrary xmlLite;
    if (!xmlLite.available()) {
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    ComPtr<IStream> stream;
    *stream.put() = ::SHCreateMemStream(nullptr, 0);
    if (!stream) {
        return E_OUTOFMEMORY;
    }
    ComPtr<IXmlWriter> writer;
    HRESULT hr = xmlLite.createWriter(writer);
    if (SUCCEEDED(hr)) {
        hr = writer->SetOutput(stream.get());
    }
    if (SUCCEEDED(hr)) {
        hr = writeDocument(writer.get(), database);
    }
    // The writer lets go of the stream before its bytes are read back.
    writer.reset();
    if (SUCCEEDED(hr)) {
        hr = streamBytes(stream.get(), bytes);
    }
    if (SUCCEEDED(hr)) {
        bytes += "\r\n"; // the writer ends without one; editors like a last line break
    }
    return hr;
}

} // namespace

bool writeDatabaseFile(const std::wstring& path, const Database& database, std::wstring& problem) {
    std::string bytes;
    HRESULT hr = composeDocument(database, bytes);
    // composeDocument returns this code when the library is missing, which gets a plainer message
    // than the system's text.
    if (hr == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) {
        problem = L"cannot save " + path + L": xmllite.dll is not available";
        return false;
    }
    if (FAILED(hr)) {
        problem = L"cannot save " + path + L": " + describeResult(hr);
        return false;
    }
    std::wstring why;
    if (!replaceFileAtomically(path, bytes, why)) {
        problem = L"cannot save " + path + L": " + why + L"; the file is unchanged";
        return false;
    }
    return true;
}

} // namespace kolvar
