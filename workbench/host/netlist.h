// The host's netlist: a subset of SPICE. Cards (case-insensitive):
//   Rname n1 n2 value               resistor
//   Vname n+ n- [DC] value          DC voltage source
//   Mname d g s [b] MODEL [data]    transistor of DBMos.xml; data is the value
//                                   text of the plugin ("DGSB;0;0;0;0;0;")
//   .op   .dc SRC start stop step [SRC2 start2 stop2 step2]   .temp T   .end
// "*" starts a comment line, ";" or "$" a comment after a card (not inside
// the data of an M card), "+" continues the previous card. Node 0 (or "gnd")
// is ground. Values take SPICE scale suffixes: f p n u m k meg g t.
#pragma once

#include <optional>
#include <string>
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
    std::vector<Sweep> sweeps; // 0, 1 or 2 (outer second)
    double temperature = 27;   // degrees C
};

// A number with an optional SPICE scale suffix; trailing letters after the
// suffix (units) are ignored, as SPICE does. Nothing for a text that is no number.
std::optional<double> parseSpiceNumber(const std::wstring& text);

// Parses the text; an error names its line.
std::optional<Netlist> parseNetlist(const std::wstring& text, NetlistError& error);

bool isGround(const std::wstring& node);

} // namespace host
