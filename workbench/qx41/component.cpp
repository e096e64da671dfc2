/*
 * Fills in a component's symbol box, pins and type text from the constant table row that matches
 * its RNumCompo; a number without a row returns false before anything is written.
 */
#include "component.h"

#include "text_buffer.h"
#include "types.h"

namespace qx41 {

namespace {

constexpr std::uint16_t kBoxSize = 16;

struct Layout {
    Type type;
    const wchar_t* text;
    std::uint16_t pins;
    PinRecord at[2];
};

constexpr Layout kLayouts[] = {
    {Type::ground, L"Gnd", 1, {{8, 0, {}, 1}, {}}},
    {Type::resistor, L"R", 2, {{0, 8, {}, 1}, {16, 8, {}, 2}}},
    {Type::source, L"V", 2, {{8, 0, {}, 1}, {8, 16, {}, 2}}},
    {Type::leakage, L"G", 2, {{0, 8, {}, 1}, {16, 8, {}, 2}}},
};

} // namespace

bool describeComponent(AComposant& c) {
    for (const Layout& layout : kLayouts) {
        if (static_cast<std::uint16_t>(layout.type) != c.RNumCompo) {
            continue;
        }
        writeField(c.RTypCompo, kTypeTextWidth - 1, layout.text);
        c.BX = kBoxSize;
        c.BY = kBoxSize;
        c.RNbBorn = layout.pins;
        // Fields are copied one by one, so the PinRecord member left as {} in the table keeps the
        // host's content, as do pins beyond the layout's count.
        for (int p = 0; p < layout.pins; ++p) {
            c.RBorne[p].x = layout.at[p].x;
            c.RBorne[p].y = layout.at[p].y;
            c.RBorne[p].packageNumber = layout.at[p].packageNumber;
        }
        return true;
    }
    return false;
}

} // namespace qx41
