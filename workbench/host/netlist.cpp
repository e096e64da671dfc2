#include "netlist.h"
#include "lower_case.h"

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

// Physical lines joined into cards, with the line number each card starts on.
struct Card {
    int line;
    std::wstring text;
};

std::vector<Card> cards(const std::wstring& text) {
    std::vector<Card> list;
    std::wistringstream in(text);
    std::wstring raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        if (!raw.empty() && raw.back() == L'\r') {
            raw.pop_back();
        }
        std::size_t first = raw.find_first_not_of(L" \t");
        if (first == std::wstring::npos || raw[first] == L'*') {
            continue;
        }
        std::wstring body = raw.substr(first);
        if (body[0] == L'+' && !list.empty()) {
            list.back().text += L" " + body.substr(1);
        } else {
            list.push_back({number, body});
        }
    }
    return list;
}

// Comments after a card; an M card's data text may itself hold ";".
std::wstring stripComment(const std::wstring& card) {
    wchar_t kind = static_cast<wchar_t>(std::towupper(card[0]));
    std::size_t cut = card.find(L'$');
    if (kind != L'M') {
        cut = std::min(cut, card.find(L';'));
    }
    return cut == std::wstring::npos ? card : card.substr(0, cut);
}

bool fail(NetlistError& error, int line, std::wstring message) {
    error = {line, std::move(message)};
    return false;
}

bool parseValue(const std::wstring& text, double& value, int line, NetlistError& error) {
    auto v = parseSpiceNumber(text);
    if (!v) {
        return fail(error, line, L"\"" + text + L"\" is not a number");
    }
    value = *v;
    return true;
}

bool parseTwoTerminal(const std::vector<std::wstring>& w, Device& d, NetlistError& error) {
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
        return parseValue(w[1], net.temperature, line, error);
    } else if (card == L".dc") {
        if (w.size() != 5 && w.size() != 9) {
            return fail(error, line, L".dc takes SRC START STOP STEP [SRC2 START2 STOP2 STEP2]");
        }
        for (std::size_t at = 1; at < w.size(); at += 4) {
            Sweep s;
            s.source = w[at];
            if (!parseValue(w[at + 1], s.start, line, error) ||
                !parseValue(w[at + 2], s.stop, line, error) ||
                !parseValue(w[at + 3], s.step, line, error)) {
                return false;
            }
            if (!(s.step != 0) || (s.stop - s.start) / s.step < 0 ||
                (s.stop - s.start) / s.step > 1e6) {
                return fail(error, line, L".dc: the step does not lead from start to stop");
            }
            net.sweeps.push_back(s);
        }
    } else if (card == L".end") {
        return true;
    } else {
        return fail(error, line, L"unknown card " + w[0]);
    }
    return true;
}

} // namespace

bool isGround(const std::wstring& node) {
    std::wstring n = lower(node);
    return n == L"0" || n == L"gnd";
}

std::optional<double> parseSpiceNumber(const std::wstring& text) {
    std::wstring t = lower(text);
    const wchar_t* begin = t.c_str();
    wchar_t* end = nullptr;
    double value = std::wcstod(begin, &end);
    if (end == begin || !std::isfinite(value)) {
        return std::nullopt;
    }
    std::wstring rest(end);
    double scale = 1;
    if (rest.rfind(L"meg", 0) == 0) {
        scale = 1e6;
    } else if (rest.rfind(L"mil", 0) == 0) {
        scale = 25.4e-6;
    } else if (!rest.empty()) {
        switch (rest[0]) {
        case L'f':
            scale = 1e-15;
            break;
        case L'p':
            scale = 1e-12;
            break;
        case L'n':
            scale = 1e-9;
            break;
        case L'u':
            scale = 1e-6;
            break;
        case L'm':
            scale = 1e-3;
            break;
        case L'k':
            scale = 1e3;
            break;
        case L'g':
            scale = 1e9;
            break;
        case L't':
            scale = 1e12;
            break;
        default:
            break;
        }
    }
    for (wchar_t c : rest) {
        if (!std::iswalpha(c)) {
            return std::nullopt; // "1.2.3", "5k!": not a number
        }
    }
    return value * scale;
}

std::optional<Netlist> parseNetlist(const std::wstring& text, NetlistError& error) {
    Netlist net;
    std::unordered_set<std::wstring> names; // lower case
    auto list = cards(text);
    bool first = true;
    for (const Card& c : list) {
        std::wstring body = stripComment(c.text);
        auto w = words(body);
        if (w.empty()) {
            continue;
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
            if (!names.insert(lower(d.name)).second) {
                fail(error, c.line, L"a second device named " + d.name);
                return std::nullopt;
            }
            net.devices.push_back(std::move(d));
        } else if (first) {
            net.title = c.text; // SPICE's first line is the title
        } else {
            fail(error, c.line, L"unknown card " + w[0]);
            return std::nullopt;
        }
        first = false;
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

} // namespace host
