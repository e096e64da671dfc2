// Command-line options of the host's commands: each command names the
// options it takes; anything else, an option without its value or a second
// positional argument is refused, and the command shows its usage (status 2).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct KnownOption {
    const wchar_t* name; // "--csv"
    bool takesValue;
};

struct ParsedOptions {
    std::vector<std::wstring> positional;
    std::map<std::wstring, std::wstring> values; // a flag maps to ""
    bool has(const std::wstring& name) const { return values.count(name) != 0; }
    std::wstring value(const std::wstring& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::wstring() : it->second;
    }
};

// False, with `problem` naming the argument at fault, for arguments that do
// not fit the known options or more than `maxPositional` positional arguments.
bool parseOptions(const std::vector<std::wstring>& args, const std::vector<KnownOption>& known,
                  std::size_t maxPositional, ParsedOptions& parsed, std::wstring& problem);

// parseOptions for one command, with from `minPositional` to `maxPositional`
// positional arguments; false after printing "host: COMMAND: " + the problem
// and the usage (the command then exits with status 2).
bool commandArguments(const wchar_t* command, const std::vector<std::wstring>& args,
                      const std::vector<KnownOption>& known, std::size_t minPositional,
                      std::size_t maxPositional, const wchar_t* usage, ParsedOptions& parsed);

// A whole number from minimum to maximum, or nothing ("abc", "0", "1e3").
std::optional<int> wholeNumber(const std::wstring& text, int minimum, int maximum);

// True when both names lead to the same file (an output over an input).
bool sameFile(const std::wstring& a, const std::wstring& b);

} // namespace host
