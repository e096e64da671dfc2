/*
 * Sets up a placed transistor from its model record. The record travels through the shared TabV
 * array: readModel fills it and the later steps read it, so they work on whatever record was read
 * last. MakeCompo fixes the order: symbol and type text, a fresh read, the zero checks, the
 * permittivity conversion, and only then the copy into the parameter block and the package
 * numbers.
 */
#include "catalogue/creation.h"

#include "host/db_library.h"
#include "host/error_numbers.h"
#include "host/host_channel.h"
#include "host/plugin_state.h"
#include "text_buffer.h"

namespace tarvex {

namespace {

struct PinPlace {
    std::uint16_t x;
    std::uint16_t y;
};
// Middle of the top, left, bottom and right edges of the 16 x 16 box.
constexpr PinPlace kPinPlaces[4] = {{8, 0}, {0, 8}, {8, 15}, {15, 8}};
constexpr std::uint16_t kBoxSize = 16;
constexpr int kBulkPin = 3;

double tabV(int n) {
    return state().tabV[static_cast<std::size_t>(n)];
}

// Reads the component's model record into TabV.
bool readModel(const AComposant& c, int loadError, int readError, int closeError) {
    // RNumCompo counts from 0 and the records from 1, so component number 0 reads record 1. A
    // failed step skips the ones after it, the close included.
    return db::open(loadError) && db::readNumbers(c.RNumCompo + 1, readError) &&
           db::close(closeError);
}

void placePin(AComposant& c, int pin) {
    c.RBorne[pin].x = kPinPlaces[pin].x;
    c.RBorne[pin].y = kPinPlaces[pin].y;
    c.RBorne[pin].packageNumber = 0;
}

// The order decides which text is sent: with Rs and Ni both 0, only the one for Rs goes out.
constexpr ParameterCheck kCreationChecks[] = {
    {slot::Rs, L"0101;Tarvex.dll;! Rs=0"},
    {slot::Rd, L"0101;Tarvex.dll;! Rd=0"},
    {slot::Thickness, L"0101;Tarvex.dll;!Eror Data[4]=0"},
    {slot::Eox, L"0101;Tarvex.dll;!Error Data[17]=0"},
    {slot::Ni, L"0101;Tarvex.dll;!Error Data[22]=0"},
    {slot::Length, L"0101;Tarvex.dll;!Error Data[5]=0"},
};

} // namespace

PinLetters scanPinLetters(const AComposant& c) {
    PinLetters letters;
    // A field "GDS" gives gate 1, drain 2, source 3 and leaves bulk at 0.
    std::wstring order = readField(c.ADonne[0], kDataFieldWidth);
    for (std::size_t k = 0; k < order.size(); ++k) {
        auto position = static_cast<std::uint8_t>(k + 1);
        switch (order[k]) {
        case L'D':
        case L'd':
            letters.drain = position;
            break;
        case L'G':
        case L'g':
            letters.gate = position;
            break;
        case L'S':
        case L's':
            letters.source = position;
            break;
        case L'B':
        case L'b':
            letters.bulk = position;
            break;
        default:
            break;
        }
    }
    return letters;
}

void writeTypeText(AComposant& c) {
    writeField(c.RTypCompo, kTypeTextWidth - 1, L"Mos");
}

void writePackageNumbers(AComposant& c, double channel, const PinLetters& letters) {
    std::uint8_t top = 0;
    std::uint8_t bottom = 0;
    // Pins 0 and 2 swap roles with the channel. For the field "DGSB", pins 0 to 3 get 1, 2, 3, 4
    // on an N channel and 3, 2, 1, 4 on a P channel.
    if (channel == kNChannel) {
        top = letters.drain;
        bottom = letters.source;
    } else if (channel == kPChannel) {
        top = letters.source;
        bottom = letters.drain;
    } else {
        return;
    }
    c.RBorne[0].packageNumber = top;
    c.RBorne[1].packageNumber = letters.gate;
    c.RBorne[2].packageNumber = bottom;
    c.RBorne[kBulkPin].packageNumber = letters.bulk; // also without a bulk pin
}

bool passesChecks(std::span<const ParameterCheck> checks) {
    for (const ParameterCheck& check : checks) {
        if (tabV(check.field) == 0.0) {
            sendConstantText(check.text);
            return false;
        }
    }
    return true;
}

void convertOxidePermittivity() {
    std::vector<double>& v = state().tabV;
    // Overwrites the field in place, so it may run only once per read: 8 with thickness 4 becomes
    // 2, and a second call would make it 0.5. The thickness must have passed its zero check
    // before.
    v[slot::Eox] = v[slot::Eox] / v[slot::Thickness];
}

void writeParameterBlock(double* dp) {
    for (int n = 0; n < kModelSlots; ++n) {
        // Slot 17 is copied as it stands, so convertOxidePermittivity has to run first.
        dp[n] = tabV(n);
    }
    dp[slot::Scatter] = 1.0;
}

void PointCompo(AComposant& c) {
    if (!readModel(c, errors::kPointLoad, errors::kPointRead, errors::kPointClose)) {
        return;
    }
    c.BX = kBoxSize;
    c.BY = kBoxSize;
    c.RNbBorn = 4;
    for (int pin = 0; pin < kBulkPin; ++pin) {
        placePin(c, pin);
    }
    if (tabV(slot::BulkTied) == 0.0) {
        placePin(c, kBulkPin);
    } else {
        c.RNbBorn = 3; // the bulk is tied inside: pin 3 is not touched
    }
}

// When this returns false, the box, pins and type text may already have been written, but dp is
// untouched.
bool MakeCompo(AComposant& c, double* dp, std::uint16_t langCode) {
    state().langCode = langCode;
    PointCompo(c);
    writeTypeText(c);
    PinLetters letters = scanPinLetters(c);
    // PointCompo returns no result, so the record is read again under its own error numbers, and
    // this read decides the outcome.
    if (!readModel(c, errors::kMakeLoad, errors::kMakeRead, errors::kMakeClose) ||
        !passesChecks(kCreationChecks)) {
        return false;
    }
    convertOxidePermittivity();
    writeParameterBlock(dp);
    // Has to follow PointCompo, which sets the package numbers to 0.
    writePackageNumbers(c, tabV(slot::Channel), letters);
    return true;
}

} // namespace tarvex
