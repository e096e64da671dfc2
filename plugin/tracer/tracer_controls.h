// The controls of the tracer window, one row each as the form lays them out:
// kind, identifier, position and size in client pixels (labels size
// themselves to their text), initial text.
#pragma once

namespace tarvex::tracer {

// Describes the tracer window as constant tables. Each row of kTracerControls joins a kind and an
// identifier to a place and a first text, and kTabOrder lists identifiers again because the focus
// moves in another order than the rows: IncVg comes first there, but after three other fields in
// the layout.
enum class ControlKind { Image, Label, Edit, MaskedEdit, Toggle };

// The values count up from 100, so Afficher is 123; a name put in between shifts all those after
// it.
enum ControlId : int {
    HautTra = 100,
    Label2,
    Tempera,
    Label6,
    Label8,
    IdMx,
    Label7,
    Label12,
    VdMx,
    Label11,
    Label5,
    VgMin,
    Label1,
    IncVg,
    Label3,
    LIb,
    VgsMax,
    Label4,
    xVd,
    yId,
    LVx,
    PMax,
    Label9,
    Afficher,
};

// Label rows give 0 for width and height. The text points to a string literal, so no row owns
// memory.
struct ControlRow {
    ControlKind kind;
    ControlId id;
    int left, top, width, height;
    const wchar_t* text;
};

constexpr int kClientWidth = 565;
constexpr int kClientHeight = 386;

// The rows follow the order of ControlId, so row k has the identifier 100 + k: IncVg is row 13 and
// has 113.
constexpr ControlRow kTracerControls[] = {
    {ControlKind::Image, HautTra, 0, 0, 561, 281, L""},
    {ControlKind::Label, Label2, 27, 309, 0, 0, L"Temperature"},
    {ControlKind::Edit, Tempera, 96, 305, 60, 21, L"0"},
    {ControlKind::Label, Label6, 164, 309, 0, 0, L"\u00B0C"},
    {ControlKind::Label, Label8, 27, 332, 0, 0, L"Id Max"},
    {ControlKind::Edit, IdMx, 96, 328, 60, 21, L"0"},
    {ControlKind::Label, Label7, 163, 332, 0, 0, L"A"},
    {ControlKind::Label, Label12, 26, 358, 0, 0, L"Vds Max"},
    {ControlKind::Edit, VdMx, 96, 352, 59, 21, L"0"},
    {ControlKind::Label, Label11, 164, 358, 0, 0, L"V"},
    {ControlKind::Label, Label5, 186, 309, 0, 0, L"Vg Min"},
    {ControlKind::Label, VgMin, 264, 311, 0, 0, L"0 V"},
    {ControlKind::Label, Label1, 186, 332, 0, 0, L"Increment Vg"},
    {ControlKind::MaskedEdit, IncVg, 261, 329, 62, 21, L" ,    e  "},
    {ControlKind::Label, Label3, 324, 332, 0, 0, L"V"},
    {ControlKind::Label, LIb, 186, 358, 0, 0, L"Vg Max"},
    {ControlKind::Edit, VgsMax, 259, 354, 64, 21, L"0"},
    {ControlKind::Label, Label4, 324, 359, 0, 0, L"V"},
    {ControlKind::Label, xVd, 360, 309, 0, 0, L"Vds=0V"},
    {ControlKind::Label, yId, 360, 326, 0, 0, L"Id=0A"},
    {ControlKind::Label, LVx, 360, 344, 0, 0, L"Vx="},
    {ControlKind::Label, PMax, 360, 360, 0, 0, L"P=W"},
    {ControlKind::Label, Label9, 521, 287, 0, 0, L"Vd Max"},
    {ControlKind::Toggle, Afficher, 464, 348, 73, 25, L"&Afficher"},
};

// Keyboard order of the fields, then the button.
constexpr ControlId kTabOrder[] = {IncVg, Tempera, IdMx, VdMx, VgsMax, Afficher};

// A COLORREF holds red in its lowest byte and blue in its third, so the 0xA4 in front is the blue
// 164, and in the teal below the 00 at the end is red.
constexpr unsigned long kFieldBackground = 0xA4A0A0; // RGB(160, 160, 164)
constexpr unsigned long kButtonColour = 0x808000;    // RGB(0, 128, 128), teal
constexpr int kButtonBorder = 2;

} // namespace tarvex::tracer
