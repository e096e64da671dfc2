/*
 * Loads xmllite.dll in the constructor and keeps its two factory functions as pointers, through
 * which the create calls hand out configured objects. A missing library or export only leaves a
 * null pointer, which shows in available() and as ERROR_MOD_NOT_FOUND from the create call
 * concerned.
 */
#include "xmllite_library.h"

namespace kolvar {

namespace {
template <typename Function> Function lookUp(HMODULE module, const char* name) {
    return module == nullptr ? nullptr : reinterpret_cast<Function>(::GetProcAddress(module, name));
}
} // namespace

XmlLiteLibrary::XmlLiteLibrary() : module_(::LoadLibraryW(L"xmllite.dll")) {
    createReader_ = lookUp<CreateFunction>(module_.get(), "CreateXmlReader");
    createWriter_ = lookUp<CreateFunction>(module_.get(), "CreateXmlWriter");
}

HRESULT XmlLiteLibrary::createReader(ComPtr<IXmlReader>& reader) const {
    if (createReader_ == nullptr) {
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    HRESULT hr =
        createReader_(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.put()), nullptr);
    if (SUCCEEDED(hr)) {
        hr = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    }
    // A reader that could not be told to prohibit DTDs is dropped, so a failed call leaves the
    // caller without a half-configured one.
    if (FAILED(hr)) {
        reader.reset();
    }
    return hr;
}

HRESULT XmlLiteLibrary::createWriter(ComPtr<IXmlWriter>& writer) const {
    if (createWriter_ == nullptr) {
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    HRESULT hr =
        createWriter_(__uuidof(IXmlWriter), reinterpret_cast<void**>(writer.put()), nullptr);
    if (SUCCEEDED(hr)) {
        hr = writer->SetProperty(XmlWriterProperty_Indent, TRUE);
    }
    // Skipped after an earlier failure, so hr keeps the first error.
    if (SUCCEEDED(hr)) {
        hr = writer->SetProperty(XmlWriterProperty_ByteOrderMark, FALSE);
    }
    if (FAILED(hr)) {
        writer.reset();
    }
    return hr;
}

} // namespace kolvar
