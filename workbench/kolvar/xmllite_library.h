// The platform's XmlLite, loaded at run time: mingw has no import library
// for xmllite.dll. An instance keeps the library loaded, so it must outlive
// every reader and writer it creates.
#pragma once

#include "com_ptr.h"
#include "win_handles.h"

#include <windows.h>

#include <xmllite.h>

namespace kolvar {

class XmlLiteLibrary {
  public:
    XmlLiteLibrary();
    XmlLiteLibrary(const XmlLiteLibrary&) = delete;
    XmlLiteLibrary& operator=(const XmlLiteLibrary&) = delete;

    bool available() const { return createReader_ != nullptr && createWriter_ != nullptr; }

    // A reader that refuses document type definitions (no entity expansion
    // from a file someone else wrote).
    HRESULT createReader(ComPtr<IXmlReader>& reader) const;
    // A writer that indents and writes UTF-8 without a byte-order mark.
    HRESULT createWriter(ComPtr<IXmlWriter>& writer) const;

  private:
    using CreateFunction = HRESULT(__stdcall*)(REFIID, void**, IMalloc*);
    UniqueModule module_;
    CreateFunction createReader_ = nullptr;
    CreateFunction createWriter_ = nullptr;
};

} // namespace kolvar
