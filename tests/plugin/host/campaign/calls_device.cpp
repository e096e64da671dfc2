// The device exports on hostile circuits: expansion into element arrays too
// short for a network and counters about to wrap, evaluation and operating
// point with links, branch numbers, components and vector entries outside
// their arrays, hostile 80-bit encodings, every operation code.
#include "calcompo_call.h"
#include "hostile_records.h"
#include "worker.h"

#include <cstring>

namespace campaign {

namespace {

// The array sits behind a pointer, so an Elements can be returned and moved while the elements
// stay where they are.
struct Elements {
    std::unique_ptr<GuardedHostArray<RComposant>> array;
    int count() const { return array->count(); }
    PTRcRef ref() const { return array->ref(); }
};

// Elements from the plugin's own expansion where it can make them (a setup
// call, not counted), then disturbed as a careless host might.
Elements makeElements(Call& call, const Components& components, bool sound) {
    Rng& rng = call.rng;
    static const int counts[] = {0, 1, 8, 9, 9, 10, 18, 20};
    // A network takes nine elements. A sound circuit gets exactly nine for each component;
    // otherwise the count falls on or beside a multiple of nine: 8 holds no network, and 10 holds
    // one plus a stray element.
    const int n = sound ? 9 * components.count() : rng.pick(counts);
    Elements e{std::make_unique<GuardedHostArray<RComposant>>(n)};
    // Garbage goes in before the expansion, so whatever the expansion does not write, and each
    // element outside a network, keeps it.
    for (int k = 0; k < n; ++k) {
        garbage(rng, &(*e.array)[k], sizeof(RComposant));
    }
    auto init = call.worker.modules.plugin.get<InitParCompoFn>("InitParCompo");
    // The second condition stops before a network that would not fit: with n at 10, component 0
    // needs 9 elements and is expanded, component 1 would need 18 and ends the loop.
    for (int k = 0; k < components.count() && 9 * (k + 1) <= n; ++k) {
        if (!sound && rng.chance(20)) {
            continue;
        }
        // Both counters restart at 9 * k for each component instead of running on from the last
        // call. A skipped network therefore leaves its nine elements as garbage without shifting
        // the later ones.
        std::uint16_t cursor = static_cast<std::uint16_t>(9 * k);
        std::uint16_t rang = cursor;
        init(nullptr, static_cast<std::uint32_t>(k), &cursor, components.ref(), e.ref(), nullptr,
             &rang, nullptr, 9, nullptr, 0);
    }
    // Numbering gives each element its own position as Indice. A sound circuit is always numbered;
    // a hostile one keeps whatever Indice it had in 20 of 100 cases.
    const bool numbered = sound || rng.chance(80);
    for (int k = 0; k < n; ++k) {
        RComposant& r = (*e.array)[k];
        if (numbered) {
            r.Indice = static_cast<std::int16_t>(k);
        }
        if (sound) {
            continue;
        }
        // The three disturbances are drawn independently, so one element may receive several or
        // none.
        if (rng.chance(10)) {
            r.Indice = static_cast<std::int16_t>(rng.bits32());
        }
        if (rng.chance(8)) {
            r.RDonne[rng.below(5)] = hostileDouble(rng);
        }
        if (rng.chance(5)) {
            r.AffiCompo = index32(rng, components.count());
        }
    }
    return e;
}

// Mostly one of the transistor's own elements of an expansion (the drain
// current and the three capacitances), so that the evaluation gets deep.
std::int32_t elementIndex(Rng& rng, int count, bool sound) {
    static const int own[] = {1, 4, 5, 8};
    // Only whole networks count: 18 elements give 2, so network 1 with offset 5 yields index 14.
    // With fewer than nine elements there is none to choose, and even a sound call falls through
    // to index32.
    const int networks = count / 9;
    if (networks > 0 && (sound || rng.chance(60))) {
        return 9 * static_cast<int>(rng.below(static_cast<std::uint32_t>(networks))) +
               rng.pick(own);
    }
    return index32(rng, count);
}

// In 80 of 100 draws the value is the ordinary one given by the caller, so most calls are not
// decided by this argument alone. The unused bytes beside it are garbage, so an export that read
// them would get varying input.
ExtendedArgument argument(Rng& rng, long double ordinary) {
    ExtendedArgument a{};
    a.value = rng.chance(20) ? hostileExtended(rng) : Extended::of(ordinary);
    garbage(rng, a.unused, sizeof a.unused);
    return a;
}

// The destruction-message buffer: room for N characters and the zero, an
// initial text of at most N characters.
struct MessageBuffer {
    std::int32_t n = 0;
    std::wstring initial;
    std::unique_ptr<testing_support::GuardedText> text;

    explicit MessageBuffer(Rng& rng) {
        static const std::int32_t ns[] = {-5, -1, 0, 1, 4, 30, 60, 200, 1000};
        n = rng.pick(ns);
        // A negative or zero N leaves no room for text: the block is then a single character, the
        // terminating zero.
        const int room = n > 0 ? n : 0;
        // In 30 of 100 draws the initial text fills the room: with N at 4 it has 4 characters in a
        // block of 5, and nothing can be appended. Otherwise its length lies anywhere from 0 to
        // the room.
        const int length = rng.chance(30)
                               ? room
                               : static_cast<int>(rng.below(static_cast<std::uint32_t>(room + 1)));
        initial = oddText(rng, static_cast<std::size_t>(length));
        text = std::make_unique<testing_support::GuardedText>(room + 1, L'\0');
        // copy writes no terminating zero; the one after the text comes from the zero fill of the
        // block.
        initial.copy(text->data(), initial.size());
    }

    // Empty when the text is as the contract leaves it.
    std::string problem() const {
        const int room = n > 0 ? n : 0;
        const wchar_t* p = text->data();
        int length = 0;
        // The scan reads at most p[room], the last character of the block. With N at 4 it looks at
        // positions 0 to 4, and a length of 5 means that none of them was zero.
        while (length <= room && p[length] != L'\0') {
            ++length;
        }
        if (length > room) {
            return "message text not terminated within N + 1 characters";
        }
        // Only the beginning is compared, so appending is allowed and shortening is not: an
        // initial "ab" accepts "abc" but rejects "a".
        if (std::wstring(p, static_cast<std::size_t>(length)).compare(0, initial.size(), initial) !=
            0) {
            return "message text does not begin with the text it held";
        }
        return {};
    }
};

void callInitParCompo(Call& call, const Components& components) {
    Rng& rng = call.rng;
    static const int counts[] = {0, 1, 8, 9, 9, 10, 17, 18};
    const int n = rng.pick(counts);
    GuardedHostArray<RComposant> elements(n);
    for (int k = 0; k < n; ++k) {
        garbage(rng, &elements[k], sizeof(RComposant));
    }
    GuardedBlock cursor(2), rang(2);
    const std::uint16_t cursorValue = index16(rng, n);
    // The upper values sit around the 16-bit wrap for a network of nine: 65526 + 9 is 65535 and
    // still fits, while 65527 + 9 wraps to 0.
    static const std::uint16_t rangs[] = {0, 1, 9, 100, 65526, 65527, 65530, 65535};
    const std::uint16_t rangValue = rng.pick(rangs);
    std::memcpy(cursor.data(), &cursorValue, 2);
    std::memcpy(rang.data(), &rangValue, 2);
    Modules& m = call.worker.modules;
    HostTable table(rng, m.plugin.handle(), m.kolvar.handle(), m.zerbin.handle(), 0);
    auto parameters = hostileVector(rng, static_cast<int>(rng.below(8)));
    const auto h = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(rng.bits32()));
    const std::uint32_t i = narrow(rng, index16(rng, components.count()));
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    const std::uint32_t useParMos = boolean(rng, rng.chance(30));
    auto init = m.plugin.get<InitParCompoFn>("InitParCompo");
    // The same parameter vector is passed twice, once through its reference and once as the
    // address of its first entry.
    const std::uint8_t result = call.make(InitParCompo, [&] {
        return init(h, i, reinterpret_cast<std::uint16_t*>(cursor.data()), components.ref(),
                    elements.ref(), table.ref(), reinterpret_cast<std::uint16_t*>(rang.data()),
                    reinterpret_cast<PTPaRef>(parameters->ref()), lang,
                    reinterpret_cast<double*>(parameters->first()), useParMos);
    });
    if (result > 1) {
        call.wrong(InitParCompo, "returned " + std::to_string(result) + ", not a Boolean");
    }
}

void callCalCompo(Call& call, const Components& components, bool sound) {
    Rng& rng = call.rng;
    Elements elements = makeElements(call, components, sound);
    const int n = elements.count();
    // Sound calls get arrays of exactly the matching length; the others get a count from
    // countNear, so an index that suits one array may lie outside another.
    auto countFor = [&](int count) { return sound ? count : countNear(rng, count); };
    auto ai = hostileVector(rng, countFor(n));
    auto vi = hostileVector(rng, countFor(n));
    auto vm = hostileVector(rng, countFor(n));
    auto par = hostileVector(rng, countFor(n));
    auto par2 = hostileVector(rng, countFor(components.count()));
    // The chance is part of the loop condition, so the first miss ends the replacement. The first
    // temperature becomes a listed one in 70 of 100 cases, the second in 49, and those after the
    // stop stay hostile. The list reaches down to absolute zero, -273.15 degrees Celsius.
    for (int k = 0; k < par2->count() && rng.chance(70); ++k) {
        static const long double temperatures[] = {25, 27, -40, 150, 300, -273.15L};
        (*par2)[k].store(rng.pick(temperatures));
    }
    Modules& m = call.worker.modules;
    HostTable table(rng, m.plugin.handle(), m.kolvar.handle(), m.zerbin.handle(), 0);
    auto parameters = hostileVector(rng, static_cast<int>(rng.below(8)));
    MessageBuffer message(rng);
    // The result cells have exactly the size of what they receive: ten bytes for an 80-bit number
    // and two for a 16-bit flag.
    GuardedBlock iq(10), ok(2);
    std::memset(ok.data(), 0x77, 2);
    // TY itself is a valid pointer, but the matrix pointer it leads to is null.
    Extended* const* noMatrix = nullptr;
    Extended* const* const* ty = &noMatrix;

    // Codes 1, 2 and 5 are listed three times each and so take 9 of the 17 places; the other
    // codes, up to the 16-bit maximum, share the remaining 8.
    static const std::uint16_t ops[] = {1, 1, 1, 2, 2, 2, 5, 5, 5, 0, 3, 4, 6, 7, 8, 255, 0xFFFF};
    CalCompoArguments a{};
    a.Op = narrow(rng, rng.pick(ops));
    a.A = components.ref();
    a.R = elements.ref();
    a.NumLg = narrow(rng, languageCode(rng));
    a.TBDll = table.ref();
    a.i = elementIndex(rng, n, sound);
    a.Ai = ai->ref();
    a.Vi = vi->ref();
    a.iq = reinterpret_cast<Extended*>(iq.data());
    a.Vm = vm->ref();
    // A sound call uses the same index for i1 as for i. A hostile one does so in 60 of 100 draws
    // and otherwise takes an index drawn against the length of Vm, which may differ from the
    // element count.
    a.i1 = sound || rng.chance(60) ? a.i : index32(rng, vm->count());
    a.Par = par->ref();
    a.Par2 = par2->ref();
    a.Dxt = argument(rng, 0);
    a.Ta = argument(rng, 25);
    a.T = argument(rng, 1e-3L);
    a.Def = rng.bits32();
    a.Ano = message.text->data();
    a.N = message.n;
    a.TY = ty;
    a.Ok = reinterpret_cast<std::int16_t*>(ok.data());
    a.Parm = reinterpret_cast<PTPaRef>(parameters->ref());
    a.iB = static_cast<std::int32_t>(rng.bits32());
    // The target copies i, iq and i1 from the arguments, so it must be built after those are set.
    const CalCompoTarget target{a.i, a.iq, a.i1};
    auto calCompo = m.plugin.get<TCalCompo>("CalCompo");
    const std::uint8_t result =
        call.make(CalCompo, [&] { return callCalCompo(calCompo, a, target); });
    if (result > 1) {
        call.wrong(CalCompo, "returned " + std::to_string(result) + ", not a Boolean");
    }
    // The message is checked whatever the export returned and whichever operation was asked for.
    const std::string problem = message.problem();
    if (!problem.empty()) {
        call.wrong(CalCompo, problem);
    }
}

void callCalOpera(Call& call, const Components& components, bool sound) {
    Rng& rng = call.rng;
    Elements elements = makeElements(call, components, sound);
    auto vm = hostileVector(rng, sound ? elements.count() : countNear(rng, elements.count()));
    auto temperatures =
        hostileVector(rng, sound ? components.count() : countNear(rng, components.count()));
    GuardedBlock record(100);
    // The fill is the mark by which the check below recognises untouched bytes.
    std::memset(record.data(), 0xA5, 100);
    std::uint32_t u[16];
    for (auto& x : u) {
        x = rng.bits32();
    }
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    const std::int32_t i = elementIndex(rng, elements.count(), sound);
    auto calOpera = call.worker.modules.plugin.get<CalOperaFn>("CalOpera");
    const std::uint8_t result = call.make(CalOpera, [&] {
        return calOpera(components.ref(), elements.ref(), vm->ref(), u[0], lang, u[1], i, u[2],
                        record.data(), u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11],
                        u[12], u[13], u[14], u[15], u[0], temperatures->ref());
    });
    // Stricter than for the other device exports: a result of 1 is already wrong here.
    if (result != 0) {
        call.wrong(CalOpera, "returned " + std::to_string(result) + ", not False");
    }
    // These bytes of the record must keep their fill. The loop stops at the first changed one, so
    // a call is reported once and not for each byte. A byte overwritten with 0xA5 itself would go
    // unnoticed.
    for (int b : {66, 67, 68, 69, 70, 71, 84, 85, 86, 87}) {
        if (record.data()[b] != 0xA5) {
            call.wrong(CalOpera, "wrote byte " + std::to_string(b) + " of the record");
            break;
        }
    }
}

} // namespace

void callDevice(Call& call, Export e) {
    // Part of the evaluations on circuits a host builds soundly, with
    // hostile voltages, temperatures and arguments only, so that they reach
    // the device relations.
    const bool sound = e != InitParCompo && call.rng.chance(40);
    // The components are drawn first, because the element arrays and the vectors built for each
    // export take their lengths from the component count.
    Components components(call.rng, call.worker.models, sound);
    if (e == InitParCompo) {
        callInitParCompo(call, components);
    } else if (e == CalCompo) {
        callCalCompo(call, components, sound);
    } else {
        callCalOpera(call, components, sound);
    }
}

} // namespace campaign
