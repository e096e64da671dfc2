// The host's netlist: a subset of SPICE. Cards (case-insensitive):
//   Rname n1 n2 value               resistor
//   Vname n+ n- [DC] value          DC voltage source
//   Mname d g s [b] MODEL [data]    transistor of DBMos.xml; data is the value
//                                   text of the plugin ("DGSB;0;0;0;0;0;")
//   .op   .dc SRC start stop step [SRC2 start2 stop2 step2]   .temp T
//   .options VNTOL=volts TEMP=T   .end
// The first line is the title, whatever it holds; ".end" ends the deck.
// "*" starts a comment line, "+" continues the previous card, and ";" or
// "$" start a comment after a card (in an M card only where a word begins,
// as its data text holds ";"). Node 0 (or "gnd") is ground. Values take the
// SPICE scale factors (spice_number.h). The text is UTF-8.
#pragma once

#include "spice_number.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct NetlistError {
    int line;
    std::wstring message;
};

struct Device {
    wchar_t kind; // 'R', 'V' or 'M'
    std::wstring name;
    std::vector<std::wstring> nodes; // R, V: 2; M: 3 or 4 (d g s [b])
    double value = 0;                // R ohms, V volts
    std::wstring model;              // M only
    std::wstring data;               // M only: value text, empty for the defaults
    int line = 0;
};

struct Sweep {
    std::wstring source;
    double start = 0, stop = 0, step = 0;
};

struct Netlist {
    std::wstring title;
    std::vector<Device> devices;
    bool operatingPoint = false;
    std::vector<Sweep> sweeps;       // 0, 1 or 2 (outer second)
    double temperature = 27;         // degrees C
    std::optional<double> tolerance; // .options VNTOL, volts
};

// Sweeps longer than this are refused: each point is a row of the results.
constexpr double kMaxSweepPoints = 1e6;

// A number with an optional SPICE scale suffix; trailing letters after the
// suffix (units) are ignored, as SPICE does. Nothing for a text that is no
// number or does not fit a double.
std::optional<double> parseSpiceNumber(const std::wstring& text);

// The deck's bytes as text; false, with the line, for bytes that are not UTF-8.
bool decodeNetlist(std::string_view bytes, std::wstring& text, NetlistError& error);

// Parses the text; an error names its line.
std::optional<Netlist> parseNetlist(const std::wstring& text, NetlistError& error);

// The deck's bytes decoded and parsed; an error names its line.
std::optional<Netlist> readNetlist(std::string_view bytes, NetlistError& error);

bool isGround(const std::wstring& node);

} // namespace host
