// The registration and the constant queries.
#include "hostile_records.h"
#include "worker.h"

#include <cstring>

namespace campaign {

namespace {

// The host table takes handles as 32-bit numbers, so the module handle is narrowed here.
std::uint32_t handleOf(HMODULE m) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m));
}

// Only the low byte of capacity is a size; the bits above it may be noise that the export has to
// ignore.
struct ShortText {
    std::uint32_t capacity;
    std::unique_ptr<GuardedBlock> buffer; // capacity's low byte + 1 bytes
};

ShortText shortText(Rng& rng) {
    // Several of these lie at the lengths of the expected texts: 5 for "V16.0", 6 for "Tarvex" and
    // 13 for "Composant MOS", where a text just fits.
    static const std::uint32_t lows[] = {0, 1, 2, 5, 6, 13, 14, 127, 254, 255};
    std::uint32_t low = rng.chance(70) ? rng.pick(lows) : rng.below(256);
    std::uint32_t high = rng.chance(50) ? rng.bits32() & 0xFFFFFF00u : 0;
    // A low byte of 13 under high bits 0x12345600 gives capacity 0x1234560D and a buffer of 14
    // bytes: the length byte and 13 characters.
    ShortText t{high | low, std::make_unique<GuardedBlock>(low + 1)};
    std::memset(t.buffer->data(), 0xA5, low + 1);
    return t;
}

} // namespace

void callRegistration(Call& call) {
    Rng& rng = call.rng;
    Modules& m = call.worker.modules;
    HostTable table(rng, m.plugin.handle(), m.kolvar.handle(), m.zerbin.handle(),
                    handleOf(m.kernel32));
    const HWND windows[] = {call.worker.host.handle(), call.worker.silentWindow, nullptr};
    // Owner and host are drawn independently, so they may be the same window, and either may be
    // null.
    const HWND owner = rng.pick(windows);
    const HWND host = rng.pick(windows);
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    const std::uint32_t unread = rng.bits32();
    auto pElectro = m.plugin.get<PElectroFn>("PElectro");
    call.make(PElectro, [&] { pElectro(owner, host, lang, table.ref(), unread); });
}

void callConstants(Call& call, Export e) {
    Rng& rng = call.rng;
    Library& plugin = call.worker.modules.plugin;
    if (e == Identity) {
        ShortText t[5] = {shortText(rng), shortText(rng), shortText(rng), shortText(rng),
                          shortText(rng)};
        auto identity = plugin.get<IdentityFn>("Identity");
        call.make(Identity, [&] {
            identity(t[0].buffer->data(), t[0].capacity, t[1].buffer->data(), t[1].capacity,
                     t[2].buffer->data(), t[2].capacity, t[3].buffer->data(), t[3].capacity,
                     t[4].buffer->data(), t[4].capacity);
        });
        // For a null entry only the length byte is checked, not the text.
        static const char* const whole[] = {"Composant MOS", nullptr, "V16.0", nullptr, "Tarvex"};
        for (int k = 0; k < 5; ++k) {
            const std::uint8_t* b = t[k].buffer->data();
            const std::uint32_t low = t[k].capacity & 0xFFu;
            // This test comes first because the comparison below reads b[0] characters; a length
            // within the capacity keeps that reading inside the buffer.
            if (b[0] > low) {
                call.wrong(e, "a length byte above its capacity");
            } else if (whole[k] != nullptr) {
                const std::size_t n = std::strlen(whole[k]);
                // A text longer than the capacity must be cut, not dropped: "Composant MOS" with a
                // capacity of 5 has to arrive as length 5 and "Compo".
                const std::size_t expected = n < low ? n : low;
                if (b[0] != expected || std::memcmp(b + 1, whole[k], b[0]) != 0) {
                    call.wrong(e, "a text that is not the start of " + std::string(whole[k]));
                }
            }
        }
        return;
    }
    using Query =
        std::int32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
    if (e == GetTypOp) {
        // A __stdcall function removes its own arguments from the stack on 32-bit Windows, so this
        // export, which takes none, cannot share the four-argument Query type.
        auto getTypOp = plugin.get<std::uint16_t(__stdcall*)()>("GetTypOp");
        if (call.make(e, [&] { return getTypOp(); }) != 3) {
            call.wrong(e, "not 3");
        }
        return;
    }
    // The four arguments are random because the answer has to be the same constant whatever they
    // are.
    const std::uint32_t a = rng.bits32(), b = rng.bits32(), c = rng.bits32(), d = rng.bits32();
    auto query = plugin.get<Query>(e == AreaCompo ? "AreaCompo" : "RInCompo");
    const std::int32_t expected = e == AreaCompo ? 536 : 10;
    if (call.make(e, [&] { return query(a, b, c, d); }) != expected) {
        call.wrong(e, "not " + std::to_string(expected));
    }
}

} // namespace campaign
