/*
 * Turns a command's argument list into positional texts and option values, and checks single
 * numbers and file names. commandArguments runs parseOptions, adds the lower bound on positional
 * arguments and prints the message with the usage; a non-empty problem text is its sign of
 * failure. The number and file checks stand alone.
 */
#include "options.h"

#include "console.h"

#include <filesystem>
#include <system_error>

namespace host {

// `parsed` must come in empty, since entries already there count as given; after a failure it
// keeps what was read before the bad argument.
bool parseOptions(const std::vector<std::wstring>& args, const std::vector<KnownOption>& known,
                  std::size_t maxPositional, ParsedOptions& parsed, std::wstring& problem) {
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::wstring& a = args[k];
        // A lone "-" or an empty text is positional, but "-5" is looked up as an option.
        if (a.size() < 2 || a[0] != L'-') {
            if (parsed.positional.size() == maxPositional) {
                problem = L"unexpected argument " + a;
                return false;
            }
            parsed.positional.push_back(a);
            continue;
        }
        const KnownOption* option = nullptr;
        for (const KnownOption& s : known) {
            option = a == s.name ? &s : option;
        }
        if (option == nullptr) {
            problem = L"unknown option " + a;
            return false;
        }
        if (parsed.has(a)) {
            problem = L"option " + a + L" given twice";
            return false;
        }
        if (!option->takesValue) {
            parsed.values[a] = L"";
            continue;
        }
        if (k + 1 >= args.size() || args[k + 1].empty()) {
            problem = L"option " + a + L" needs a value";
            return false;
        }
        // The next argument is taken as it stands, so a value may begin with a dash, as in a
        // negative number.
        parsed.values[a] = args[++k];
    }
    return true;
}

bool commandArguments(const wchar_t* command, const std::vector<std::wstring>& args,
                      const std::vector<KnownOption>& known, std::size_t minPositional,
                      std::size_t maxPositional, const wchar_t* usage, ParsedOptions& parsed) {
    std::wstring problem;
    if (parseOptions(args, known, maxPositional, parsed, problem) &&
        parsed.positional.size() < minPositional) {
        problem = L"too few arguments";
    }
    if (problem.empty()) {
        return true;
    }
    printErrorLine(std::wstring(L"host: ") + command + L": " + problem);
    printErrorLine(usage);
    return false;
}

std::optional<int> wholeNumber(const std::wstring& text, int minimum, int maximum) {
    // Nine digits reach at most 999999999, so the sum below can't overflow an int; leading zeros
    // count towards the nine.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - L'0');
    }
    if (value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

bool sameFile(const std::wstring& a, const std::wstring& b) {
    std::error_code error;
    if (std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error)) {
        return true;
    }
    // equivalent needs existing files; for an output not yet written the resolved names are
    // compared instead.
    auto ca = std::filesystem::weakly_canonical(std::filesystem::path(a), error);
    auto cb = std::filesystem::weakly_canonical(std::filesystem::path(b), error);
    return !error && ca == cb;
}

} // namespace host
