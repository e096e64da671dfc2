// Element and attribute names of the database file.
#pragma once

namespace kolvar::xml {

constexpr const wchar_t* kRoot = L"DBMos";
constexpr const wchar_t* kModel = L"model";
constexpr const wchar_t* kName = L"name";
constexpr const wchar_t* kDescription = L"description";
constexpr const wchar_t* kField = L"field";
constexpr const wchar_t* kFieldNumber = L"n";

} // namespace kolvar::xml
