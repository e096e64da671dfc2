/*
 * Turns the bytes of a deck into a Netlist, or into one NetlistError for the first thing found
 * wrong. readNetlist decodes UTF-8 and hands the text to parseNetlist, which joins physical lines
 * into cards, strips trailing comments, splits each card into words and dispatches on the first
 * letter. The card parsers check values and ranges as they fill the Netlist, and a failure
 * discards it whole. Sweep sources are checked last, once the devices are known.
 */
#include "netlist.h"

#include "lower_case.h"
#include "masked_arithmetic.h"
#include "utf8_text.h"

#include <windows.h>

#include <cmath>
#include <cwctype>
#include <sstream>
#include <unordered_set>

namespace host {

namespace {

std::vector<std::wstring> words(const std::wstring& line) {
    std::wistringstream in(line);
    std::vector<std::wstring> list;
    for (std::wstring w; in >> w;) {
        list.push_back(w);
    }
    return list;
}

// Physical lines joined into cards, with the line number each card starts
// on. The first line is the title and no card.
struct Card {
    int line;
    std::wstring text;
};

std::vector<Card> cards(const std::wstring& text, std::wstring& title) {
    std::vector<Card> list;
    std::wistringstream in(text);
    std::wstring raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // getline splits at the line feed only, so a file with CR LF endings leaves the CR on each
        // line.
        if (!raw.empty() && raw.back() == L'\r') {
            raw.pop_back();
        }
        if (number == 1) {
            title = raw;
            continue;
        }
        std::size_t first = raw.find_first_not_of(L" \t");
        if (first == std::wstring::npos || raw[first] == L'*') {
            continue;
        }
        std::wstring body = raw.substr(first);
        // Blank and comment lines between a card and its continuation do not part them. A "+" line
        // with no card before it becomes a card itself, which parseNetlist refuses as unknown.
        if (body[0] == L'+' && !list.empty()) {
            list.back().text += L" " + body.substr(1);
        } else {
            list.push_back({number, body});
        }
    }
    return list;
}

// Comments after a card. An M card's data text holds ";" itself, so there a
// comment starts only with a word.
std::wstring stripComment(const std::wstring& card) {
    // card[0] exists because cards() stores text from its first non-blank character on.
    const bool transistor = std::towupper(card[0]) == L'M';
    for (std::size_t k = 0; k < card.size(); ++k) {
        if (card[k] != L';' && card[k] != L'$') {
            continue;
        }
        // In "M1 1 2 0 T DGSB;0;0;0;0;0; ;note" the semicolons of the data text follow a letter,
        // digit or semicolon and stay; the one after the blank starts the comment. A "$" cuts in
        // any card.
        if (!transistor || card[k] == L'$' || k == 0 || card[k - 1] == L' ' ||
            card[k - 1] == L'\t') {
            return card.substr(0, k);
        }
    }
    return card;
}

// Returns false so that a bool parser can report and leave in one statement.
bool fail(NetlistError& error, int line, std::wstring message) {
    error = {line, std::move(message)};
    return false;
}

bool parseValue(const std::wstring& text, double& value, int line, NetlistError& error) {
    SpiceNumber n = readSpiceNumber(text);
    switch (n.status) {
    case SpiceNumber::Status::Ok:
        value = n.value;
        return true;
    case SpiceNumber::Status::OutOfRange:
        return fail(error, line, L"\"" + text + L"\" is out of range");
    case SpiceNumber::Status::NotANumber:
        break;
    }
    return fail(error, line, L"\"" + text + L"\" is not a number");
}

bool parseTemperature(const std::wstring& text, double& celsius, int line, NetlistError& error) {
    if (!parseValue(text, celsius, line, error)) {
        return false;
    }
    // Written as a negation so that a NaN would be refused too; -273.15 itself passes.
    if (!(celsius >= -273.15)) {
        return fail(error, line, L"temperature " + text + L" is below absolute zero");
    }
    return true;
}

// False, after naming what is wrong, for a sweep that cannot run.
bool checkSweep(const Sweep& s, int line, NetlistError& error) {
    // Must come before the division below, and refuses a zero step even where start equals stop.
    if (s.step == 0) {
        return fail(error, line, L".dc: the step of " + s.source + L" is 0");
    }
    volatile double span = 0;
    {
        MaskedArithmetic guard; // the span of two outside values may overflow
        // The span counts steps: 0 to 5 by 0.1 gives about 50, hence 51 points. From 5 to 0 by 1
        // it is -5 and refused, while a step of -1 gives 5 and passes. Equal start and stop give
        // 0, a single point.
        span = (s.stop - s.start) / s.step;
    }
    if (span < 0) {
        return fail(error, line, L".dc: the step does not lead from start to stop");
    }
    // A span of 1e6 would already mean 1,000,001 points, so the limit itself is refused. The
    // negated comparison also catches a span that overflowed to infinity or became NaN under the
    // guard.
    if (!(span < kMaxSweepPoints)) {
        return fail(error, line,
                    L".dc: " + s.source + L" takes too many points (at most " +
                        std::to_wstring(static_cast<long>(kMaxSweepPoints)) + L")");
    }
    return true;
}

// Both sweeps together: each point is a row of the results, kept in memory.
bool fitsInAll(const std::vector<Sweep>& sweeps, int line, NetlistError& error) {
    volatile double points = 1;
    {
        MaskedArithmetic guard;
        for (const Sweep& s : sweeps) {
            // The 1e-9 makes up for rounding: 0.3 / 0.1 is just below 3 in doubles and would floor
            // to 2, losing the stop point; with it the count is 3 + 1 = 4. checkSweep has ruled
            // out a zero step before this divides.
            points = points * (std::floor((s.stop - s.start) / s.step + 1e-9) + 1);
        }
    }
    // Each sweep may pass alone and still fail here: 1000 by 1000 points just fits, 1001 by 1001
    // gives 1,002,001 rows and is refused.
    if (!(points <= kMaxSweepPoints)) {
        return fail(error, line,
                    L".dc: the two sweeps take too many points together (at most " +
                        std::to_wstring(static_cast<long>(kMaxSweepPoints)) + L")");
    }
    return true;
}

// ".options name=value ...": the settings the host has.
bool parseOptions(const std::vector<std::wstring>& w, int line, Netlist& net, NetlistError& error) {
    for (std::size_t k = 1; k < w.size(); ++k) {
        std::wstring item = w[k];
        std::wstring value;
        std::size_t equals = item.find(L'=');
        if (equals == std::wstring::npos && k + 2 < w.size() && w[k + 1] == L"=") {
            value = w[k + 2]; // "name = value"
            // Steps over the "=" and the value, which would otherwise be read as the next option
            // names.
            k += 2;
        } else if (equals != std::wstring::npos) {
            value = item.substr(equals + 1);
            item = item.substr(0, equals);
        }
        const std::wstring name = lower(item);
        if (name != L"vntol" && name != L"temp") {
            return fail(error, line,
                        L".options: the host has no option " + item +
                            L" (it takes VNTOL and TEMP)");
        }
        if (value.empty()) {
            return fail(error, line, L".options: " + item + L" needs a value");
        }
        if (name == L"temp") {
            // The .temp card writes the same field, so whichever comes last in the deck wins.
            if (!parseTemperature(value, net.temperature, line, error)) {
                return false;
            }
            continue;
        }
        double volts = 0;
        if (!parseValue(value, volts, line, error)) {
            return false;
        }
        if (!(volts > 0)) {
            return fail(error, line, L".options: VNTOL must be above 0");
        }
        net.tolerance = volts;
    }
    return true;
}

bool parseTwoTerminal(const std::vector<std::wstring>& w, Device& d, NetlistError& error) {
    // The value is word 3, or word 4 after "DC". In "V1 1 0 dc" nothing follows the keyword, so it
    // is taken as the value and reported as not a number.
    std::size_t valueAt = 3;
    if (d.kind == L'V' && w.size() > 4 && lower(w[3]) == L"dc") {
        valueAt = 4;
    }
    if (w.size() != valueAt + 1) {
        return fail(error, d.line, d.name + L": expected two nodes and a value");
    }
    d.nodes = {w[1], w[2]};
    if (!parseValue(w[valueAt], d.value, d.line, error)) {
        return false;
    }
    if (d.kind == L'R' && !(d.value > 0)) {
        return fail(error, d.line, d.name + L": a resistance must be above 0");
    }
    return true;
}

bool parseTransistor(const std::vector<std::wstring>& w, Device& d, NetlistError& error) {
    // d g s [b] MODEL [data]: a data text always holds ";", so a sixth word
    // without one is the model and the fifth the bulk node.
    if (w.size() < 5) {
        return fail(error, d.line, d.name + L": expected drain, gate, source and a model");
    }
    std::size_t modelAt = 4;
    // "M1 1 2 0 0 T" has no semicolon in word 5, so T is the model and there are four nodes; in
    // "M1 1 2 0 T DGSB;0;0;0;0;0;" word 5 is the data and T, word 4, the model. With only five
    // words there is neither bulk node nor data.
    if (w.size() >= 6 && w[5].find(L';') == std::wstring::npos) {
        modelAt = 5; // d g s b MODEL
    }
    if (w.size() > modelAt + 2) {
        return fail(error, d.line, d.name + L": too many fields");
    }
    d.nodes.assign(w.begin() + 1, w.begin() + static_cast<long>(modelAt));
    d.model = w[modelAt];
    if (w.size() == modelAt + 2) {
        d.data = w[modelAt + 1];
    }
    return true;
}

bool parseDot(const std::vector<std::wstring>& w, int line, Netlist& net, NetlistError& error) {
    std::wstring card = lower(w[0]);
    if (card == L".op") {
        net.operatingPoint = true;
    } else if (card == L".temp") {
        if (w.size() != 2) {
            return fail(error, line, L".temp takes one temperature");
        }
        return parseTemperature(w[1], net.temperature, line, error);
    } else if (card == L".options" || card == L".option" || card == L".opt") {
        return parseOptions(w, line, net, error);
    } else if (card == L".dc") {
        if (w.size() != 5 && w.size() != 9) {
            return fail(error, line, L".dc takes SRC START STOP STEP [SRC2 START2 STOP2 STEP2]");
        }
        // The word count was checked to be 5 or 9, so the groups start at 1 and 5 and at + 3 stays
        // inside the list.
        for (std::size_t at = 1; at < w.size(); at += 4) {
            Sweep s;
            s.source = w[at];
            if (!parseValue(w[at + 1], s.start, line, error) ||
                !parseValue(w[at + 2], s.stop, line, error) ||
                !parseValue(w[at + 3], s.step, line, error) || !checkSweep(s, line, error)) {
                return false;
            }
            net.sweeps.push_back(s);
        }
        // checkSweep bounds each sweep alone; two near the limit would multiply to about 1e12
        // rows.
        if (net.sweeps.size() == 2 && !fitsInAll(net.sweeps, line, error)) {
            return false;
        }
    } else {
        return fail(error, line, L"unknown card " + w[0]);
    }
    return true;
}

} // namespace

// Compared as text, not as a number: "GND" is ground, "00" is not.
bool isGround(const std::wstring& node) {
    std::wstring n = lower(node);
    return n == L"0" || n == L"gnd";
}

// Gives the same empty result for a malformed and an out-of-range text; parseValue keeps the two
// apart for its messages.
std::optional<double> parseSpiceNumber(const std::wstring& text) {
    SpiceNumber n = readSpiceNumber(text);
    if (n.status != SpiceNumber::Status::Ok) {
        return std::nullopt;
    }
    return n.value;
}

std::optional<Netlist> parseNetlist(const std::wstring& text, NetlistError& error) {
    Netlist net;
    std::unordered_set<std::wstring> names; // lower case
    for (const Card& c : cards(text, net.title)) {
        auto w = words(stripComment(c.text));
        if (w.empty()) {
            continue;
        }
        // Tested before the dispatch, since parseDot would refuse ".end" as an unknown card.
        if (lower(w[0]) == L".end") {
            break; // the rest of the file is no part of the deck
        }
        wchar_t kind = static_cast<wchar_t>(std::towupper(w[0][0]));
        if (kind == L'.') {
            if (!parseDot(w, c.line, net, error)) {
                return std::nullopt;
            }
        } else if (kind == L'R' || kind == L'V' || kind == L'M') {
            Device d;
            d.kind = kind;
            d.name = w[0];
            d.line = c.line;
            bool ok = kind == L'M' ? parseTransistor(w, d, error) : parseTwoTerminal(w, d, error);
            if (!ok) {
                return std::nullopt;
            }
            // insert reports false for a name already present, so "R1" and "r1" clash. The kind is
            // the name's first letter, so devices of different kinds cannot share a name.
            if (!names.insert(lower(d.name)).second) {
                fail(error, c.line, L"a second device named " + d.name);
                return std::nullopt;
            }
            net.devices.push_back(std::move(d));
        } else {
            fail(error, c.line, L"unknown card " + w[0]);
            return std::nullopt;
        }
    }
    for (const Sweep& s : net.sweeps) {
        bool found = false;
        for (const auto& d : net.devices) {
            found = found || (d.kind == L'V' && lower(d.name) == lower(s.source));
        }
        if (!found) {
            error = {0, L".dc names " + s.source + L", which is no voltage source"};
            return std::nullopt;
        }
    }
    return net;
}

bool decodeNetlist(std::string_view bytes, std::wstring& text, NetlistError& error) {
    // A byte order mark left in place would become the first character of the title.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
    }
    // Checked before the conversion so that the message can name the line, column and byte. The
    // cast to unsigned char keeps a byte such as 0xC3 from being sign-extended when printed.
    if (const utf8::Position bad = utf8::firstInvalid(bytes); bad.found) {
        wchar_t hex[8];
        swprintf(hex, 8, L"0x%02X", static_cast<unsigned char>(bytes[bad.offset]));
        return fail(error, static_cast<int>(bad.line),
                    L"byte " + std::wstring(hex) + L" in column " + std::to_wstring(bad.column) +
                        L" is not UTF-8 (save the netlist as UTF-8)");
    }
    text.clear();
    // The conversion takes its length as an int, so a larger size would not survive the casts
    // below.
    if (bytes.size() > 0x7FFFFFFF) {
        return fail(error, 0, L"the netlist is larger than 2 GB");
    }
    // MultiByteToWideChar fails on a length of 0, so an empty deck skips it and gives empty text.
    // The first call measures, the second fills exactly n characters; with an explicit length no
    // terminator is added.
    if (!bytes.empty()) {
        int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, 0);
        text.resize(static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(bytes.size()), text.data(), n);
    }
    return true;
}

std::optional<Netlist> readNetlist(std::string_view bytes, NetlistError& error) {
    std::wstring text;
    if (!decodeNetlist(bytes, text, error)) {
        return std::nullopt;
    }
    return parseNetlist(text, error);
}

} // namespace host
