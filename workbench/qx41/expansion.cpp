/*
 * Expands one component into one or two element records. expandComponent checks the arguments,
 * takes a fixed plan for the type from planFor, reads the values from the data fields, and has
 * writeElement combine plan, number and value into each record. Cursor and counter move only after
 * the last record is written, so a refused component leaves no trace in the arrays.
 */
#include "expansion.h"

#include "report.h"
#include "text_buffer.h"
#include "types.h"
#include "zerbin/notation.h"

#include <cmath>
#include <string>

namespace qx41 {

namespace {

// A terminal's link inside the component: element offset and terminal.
struct Link {
    // An offset from the component's first element; writeElement adds the first number to it.
    int element;
    std::uint8_t terminal;
};

struct ElementPlan {
    Type type;
    std::int16_t pin[2];
    Link link[2];
};

// Only the first `count` entries are used.
struct Expansion {
    int count;
    ElementPlan elements[2];
};

Expansion planFor(Type type) {
    switch (type) {
    case Type::ground:
        return {1, {{Type::ground, {0, -1}, {{0, 1}, {0, 0}}}}};
    case Type::source:
        // The two inner terminals, those with pin -1, name each other. Terminals::join follows
        // these links to form the inner node, so a change to one has to be matched in the other.
        return {2,
                {{Type::source, {-1, 1}, {{1, 0}, {0, 0}}},
                 {Type::resistor, {-1, 0}, {{0, 0}, {1, 0}}}}};
    case Type::resistor:
    case Type::leakage:
        break;
    }
    return {1, {{type, {0, 1}, {{0, 1}, {0, 0}}}}};
}

const wchar_t* typeName(Type type) {
    switch (type) {
    case Type::ground:
        return L"ground";
    case Type::resistor:
        return L"resistor";
    case Type::source:
        return L"source";
    case Type::leakage:
        break;
    }
    return L"leakage";
}

// A data field's value, its default when empty; NaN when it is no number.
double fieldValue(const AComposant& c, int field, double fallback) {
    std::wstring text = readField(c.ADonne[field], kDataFieldWidth);
    // Blank means only spaces and tabs: a resistor whose field 0 holds two spaces gets 1000 ohms.
    if (text.find_first_not_of(L" \t") == std::wstring::npos) {
        return fallback;
    }
    return static_cast<double>(zerbin::parseQorv(text.c_str()));
}

// v[e] becomes RDonne[0] of element e, so the order must match planFor: for a source, v[0] is the
// voltage and v[1] the series resistance.
struct Values {
    double v[2] = {0, 0};
};

// The element values, or false after reporting the first unusable one.
bool readValues(HWND window, std::int32_t i, const AComposant& c, Type type, Values& values) {
    // Returns false so that a case can report and fail in one expression.
    auto refuse = [&](const wchar_t* what, double value) {
        report(window,
               std::wstring(typeName(type)) + L" " + std::to_wstring(i) + L": " + what + L" " +
                   zerbin::formatQorv(value) + L" is not usable",
               errors::kBadValue);
        return false;
    };
    switch (type) {
    case Type::ground:
        return true;
    case Type::resistor:
        values.v[0] = fieldValue(c, 0, kDefaultResistorOhms);
        // NaN from an unreadable field fails the comparison, and isfinite turns away infinity.
        return values.v[0] > 0 && std::isfinite(values.v[0]) ? true
                                                             : refuse(L"resistance", values.v[0]);
    case Type::source:
        values.v[0] = fieldValue(c, 0, kDefaultSourceVolts);
        values.v[1] = fieldValue(c, 1, kDefaultSeriesOhms);
        if (!std::isfinite(values.v[0])) {
            return refuse(L"voltage", values.v[0]);
        }
        return values.v[1] > 0 && std::isfinite(values.v[1])
                   ? true
                   : refuse(L"series resistance", values.v[1]);
    case Type::leakage:
        values.v[0] = fieldValue(c, 0, kDefaultLeakageSiemens);
        return values.v[0] >= 0 && std::isfinite(values.v[0]) ? true
                                                              : refuse(L"conductance", values.v[0]);
    }
    return false;
}

void writeElement(RComposant& r, const ElementPlan& plan, std::int32_t component,
                  std::uint16_t firstNumber, std::uint16_t number, double value) {
    r.RComposant = kBasicElementKind;
    r.RNumCompo = static_cast<std::uint16_t>(plan.type);
    r.AffiCompo = component;
    r.LienCompo = 0;
    r.RangCompo = number;
    r.RNbBorn = 2;
    for (int t = 0; t < 2; ++t) {
        r.RABorn[t] = plan.pin[t];
        TerminalRecord& link = r.RBorne[t];
        link.kind = kBasicElementKind;
        // With firstNumber 8, a source's element 8 links to 9.0 and element 9 links back to 8.0.
        link.number = static_cast<std::uint16_t>(firstNumber + plan.link[t].element);
        link.terminal = plan.link[t].terminal;
    }
    // Cleared first, so no value from an earlier use of the record remains.
    for (double& d : r.RDonne) {
        d = 0;
    }
    r.RDonne[0] = value;
}

} // namespace

bool expandComponent(HWND window, std::int32_t i, const HostArray<AComposant>& components,
                     const HostArray<RComposant>& elements, std::uint16_t* cursor,
                     std::uint16_t* counter) {
    const AComposant* c = components.at(i);
    if (c == nullptr) {
        report(window, L"InitParCompo: component " + std::to_wstring(i) + L" outside the array",
               errors::kBadComponent);
        return false;
    }
    if (cursor == nullptr || counter == nullptr) {
        report(window, L"InitParCompo: no element cursor or counter", errors::kNoCounter);
        return false;
    }
    if (!isKnownType(c->RNumCompo)) {
        report(window, L"InitParCompo: unknown type " + std::to_wstring(c->RNumCompo),
               errors::kUnknownType);
        return false;
    }
    const Type type = static_cast<Type>(c->RNumCompo);
    const Expansion plan = planFor(type);
    const std::int32_t first = *cursor;
    // The elements lie side by side, so testing the first and last positions covers them all.
    if (!elements.contains(first) || !elements.contains(first + plan.count - 1)) {
        report(window,
               L"InitParCompo: no room for " + std::to_wstring(plan.count) +
                   L" elements from position " + std::to_wstring(first),
               errors::kNoRoom);
        return false;
    }
    // Keeps the 16-bit numbers from wrapping and naming two elements alike: with two elements a
    // counter of 65533 still passes, giving 65534 and 65535.
    if (*counter > 0xFFFF - plan.count) {
        report(window, L"InitParCompo: element numbers exhausted", errors::kNumbersExhausted);
        return false;
    }
    Values values;
    // The last check, and one that needs a known type; the writes below cannot be refused.
    if (!readValues(window, i, *c, type, values)) {
        return false;
    }
    // The counter holds the last number used. A source with cursor 5 and counter 7 fills positions
    // 5 and 6 as numbers 8 and 9, leaving cursor 6 and counter 9.
    const std::uint16_t firstNumber = static_cast<std::uint16_t>(*counter + 1);
    for (int e = 0; e < plan.count; ++e) {
        writeElement(*elements.at(first + e), plan.elements[e], i, firstNumber,
                     static_cast<std::uint16_t>(firstNumber + e), values.v[e]);
    }
    *cursor = static_cast<std::uint16_t>(first + plan.count - 1);
    *counter = static_cast<std::uint16_t>(firstNumber + plan.count - 1);
    return true;
}

// Guards the cast to Type in expandComponent, so a new type has to be admitted here before planFor
// or readValues can see it.
bool isKnownType(std::uint16_t type) {
    return type == 0 || type == 2 || type == 8 || type == 10;
}

} // namespace qx41
