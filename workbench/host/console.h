// Text output of the workbench host: UTF-8 on standard output and error.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view text);
void printLine(std::wstring_view text);      // standard output
void printErrorLine(std::wstring_view text); // standard error

} // namespace host
