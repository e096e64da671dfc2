/*
 * Makes the records handed to the plugin: parameter blocks, component arrays, number vectors and
 * library tables. Most start from plausible values or random bytes, and chance then decides which
 * parts are sound and which are not. A component holds the address of its parameter block, so the
 * Components object owns both and must outlive the call that uses them. Every choice comes from
 * the generator passed in, so adding or reordering draws changes what a seed produces.
 */
#include "hostile_records.h"

#include "support/plugin_fixture.h"

#include <cstring>

namespace campaign {

namespace {

// Slots 0 to 25 of a sound N-channel model, Cox in slot 17 as the creation
// leaves it.
const double kSoundModel[26] = {
    1,     1e23, 1.792, 1e-4, 2e-8,    1e-5, 11.7, 1e-12, 1e-12,
    1e-12, 0.5,  0.5,   0.5,  60,      1,    150,  150,   3.448e-11 / 2e-8,
    0,     6.48, 6.48,  1e15, 1.45e16, 50,   0,    20};

const wchar_t* const kDataTexts[] = {L"DGSB", L"dgsb", L"GDBS",        L"DGS", L"0",   L"5",
                                     L"10",   L"100",  L"101",         L"-1",  L"5.5", L"",
                                     L"DDSB", L"x",    L"99999999999", L" 5"};

// The width is in characters. Whatever lies after the zero keeps its earlier content.
void putText(Rng& rng, wchar_t* field, int width) {
    if (rng.chance(20)) {
        // The whole width without a terminator.
        const std::wstring odd = oddText(rng, static_cast<std::size_t>(width));
        std::memcpy(field, odd.data(), sizeof(wchar_t) * static_cast<std::size_t>(width));
        return;
    }
    const std::wstring text = rng.pick(kDataTexts);
    // A text that would fill or exceed the field is cut to leave a place for the zero: 11
    // characters in a field of 8 become 7.
    const std::size_t n = text.size() < static_cast<std::size_t>(width)
                              ? text.size()
                              : static_cast<std::size_t>(width - 1);
    std::memcpy(field, text.data(), sizeof(wchar_t) * n);
    field[n] = L'\0';
}

} // namespace

// Each draw gives eight bytes, and a remainder takes one more: 20 bytes use three draws, the last
// for 4 bytes. The copies go through memcpy, so the target needs no alignment.
void garbage(Rng& rng, void* p, std::size_t bytes) {
    auto* out = static_cast<std::uint8_t*>(p);
    while (bytes >= 8) {
        const std::uint64_t v = rng.next();
        std::memcpy(out, &v, 8);
        out += 8;
        bytes -= 8;
    }
    if (bytes > 0) {
        const std::uint64_t v = rng.next();
        std::memcpy(out, &v, bytes);
    }
}

ParameterBlock::ParameterBlock(Rng& rng, bool sound) {
    double* p = data();
    for (int s = 0; s < kBlockSlots; ++s) {
        // Slots after 25 are hostile even in a sound block, except slot 50, which starts as 1.
        p[s] = s < 26 ? kSoundModel[s] : s == 50 ? 1.0 : hostileDouble(rng);
    }
    if (rng.chance(50)) {
        p[0] = 2; // P channel
    }
    if (rng.chance(30)) {
        p[24] = 1; // no bulk pin
    }
    // Up to three slots are spoiled, fewer if the same one is picked twice. This follows the
    // channel and bulk choices, so it can overwrite them too.
    const int hostile = sound ? 0 : static_cast<int>(rng.below(4));
    for (int k = 0; k < hostile; ++k) {
        static const int slots[] = {0,  1,  3,  4,  5,  6,  10, 11, 12, 13,
                                    14, 15, 16, 17, 22, 23, 24, 25, 50};
        p[rng.pick(slots)] = hostileDouble(rng);
    }
}

// Random bytes go in first and the known fields over them, so whatever is not set below stays
// random. Moving the fill later would wipe out the fields.
void fillComponent(Rng& rng, AComposant& c, const ParameterBlock& block, int models) {
    garbage(rng, &c, sizeof c);
    c.RComposant = rng.chance(85) ? testing_support::kTarvexKind : rng.bits32();
    c.RNumCompo =
        rng.chance(85)
            ? static_cast<std::uint16_t>(rng.below(static_cast<std::uint32_t>(models + 2)))
            : static_cast<std::uint16_t>(rng.bits32());
    if (rng.chance(70)) {
        const wchar_t mos[kTypeTextWidth] = L"Mos";
        std::memcpy(c.RTypCompo, mos, sizeof mos);
    }
    for (auto& field : c.ADonne) {
        putText(rng, field, kDataFieldWidth);
    }
    // Overwrites the first data text in most records with a pin order, and the loop below does the
    // same for tolerances in fields 1 to 5. Where chance says no, the text from putText stays.
    if (rng.chance(70)) {
        static const wchar_t* const pins[] = {L"DGSB", L"dgsb", L"gdbs", L"SGDB", L"BSGD"};
        const std::wstring p = rng.pick(pins);
        std::memcpy(c.ADonne[0], p.c_str(), sizeof(wchar_t) * (p.size() + 1));
    }
    for (int f = 1; f <= 5; ++f) {
        if (rng.chance(60)) {
            static const wchar_t* const tolerances[] = {L"0", L"5", L"10", L"100", L"50"};
            const std::wstring t = rng.pick(tolerances);
            std::memcpy(c.ADonne[f], t.c_str(), sizeof(wchar_t) * (t.size() + 1));
        }
    }
    // The block's address sits in the low half, and sometimes the high half is random: 0x12345678
    // above 0x00A40000 gives 0x1234567800A40000.
    const std::uint64_t high = rng.chance(30) ? static_cast<std::uint64_t>(rng.bits32()) << 32 : 0;
    c.RPtr = high | block.address();
}

Components::Components(Rng& rng, int models, bool sound) {
    static const int counts[] = {0, 1, 1, 2, 2, 3, 4};
    // A sound set has one to three components; otherwise there may be none, and up to four. The
    // sound flag governs this count and the blocks, while the component fields stay partly random.
    const int n = sound ? 1 + static_cast<int>(rng.below(3)) : rng.pick(counts);
    array_ = std::make_unique<GuardedHostArray<AComposant>>(n);
    for (int k = 0; k < n; ++k) {
        // Each block is held by its own pointer, so it stays where it is when the list grows and
        // the address stored in the component remains valid.
        blocks_.push_back(std::make_unique<ParameterBlock>(rng, sound));
        fillComponent(rng, (*array_)[k], *blocks_.back(), models);
    }
}

// Five times in eight the count is right. For n = 3 the others are 0, 2 and a value from 4 to 7;
// for n = 0 the result never goes below zero.
int countNear(Rng& rng, int n) {
    switch (rng.below(8)) {
    case 0:
        return 0;
    case 1:
        return n > 0 ? n - 1 : 0;
    case 2:
        return n + 1 + static_cast<int>(rng.below(4));
    default:
        return n;
    }
}

std::unique_ptr<GuardedHostArray<Extended>> hostileVector(Rng& rng, int count) {
    auto v = std::make_unique<GuardedHostArray<Extended>>(count);
    // Drawn once for the vector, so about three in four hold only values from hostileVoltage. In
    // the others each element has a 40 percent chance of being a hostile one.
    const bool hostile = rng.chance(25);
    for (int k = 0; k < count; ++k) {
        (*v)[k] =
            hostile && rng.chance(40) ? hostileExtended(rng) : Extended::of(hostileVoltage(rng));
    }
    return v;
}

HostTable::HostTable(Rng& rng, std::uint32_t plugin, std::uint32_t kolvar, std::uint32_t zerbin,
                     std::uint32_t other) {
    static const int counts[] = {0, 1, 2, 3, 3, 4, 5};
    const int n = rng.pick(counts);
    array_ = std::make_unique<GuardedHostArray<TabLibDll>>(n);
    static const wchar_t* const names[] = {L"tarvex.dll",     L"kolvar.dll", L"zerbin.dll",
                                           L"KOLVAR.DLL",     L"ZerBin.Dll", L"qx41.dll",
                                           L"kolvar.dll.dll", L"kolvar.dl",  L""};
    // Name, handle and kind are drawn separately, so an entry may pair one library's name with
    // another's handle, and names may repeat.
    for (int k = 0; k < n; ++k) {
        TabLibDll& e = (*array_)[k];
        garbage(rng, &e, sizeof e);
        if (rng.chance(15)) {
            const std::wstring odd = oddText(rng, kLibraryNameWidth); // all 17, no terminator
            std::memcpy(e.Name, odd.data(), sizeof e.Name);
        } else {
            const std::wstring name = rng.pick(names);
            // The terminator is copied too, and the random bytes after it remain, so a reader must
            // stop at the zero.
            std::memcpy(e.Name, name.c_str(), sizeof(wchar_t) * (name.size() + 1));
        }
        const std::uint32_t handles[] = {plugin, kolvar, zerbin, other, 0};
        e.Handle = rng.pick(handles);
        e.Composant = rng.chance(60) ? testing_support::kTarvexKind : rng.bits32();
    }
}

} // namespace campaign
