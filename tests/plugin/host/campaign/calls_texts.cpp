// The exports that write texts: each called once with room for the whole
// text and once with a hostile capacity; the cut text must be terminated
// inside its capacity and be the start of the whole one.
#include "hostile_records.h"
#include "worker.h"

#include <functional>

namespace campaign {

namespace {

using testing_support::GuardedText;

// The first call of each pair gets this much room, and the cut text is judged against what it
// wrote. A text that leaves no zero within it counts as wrong, so it must stay larger than the
// longest text the campaign's models can produce.
constexpr int kWholeCapacity = 8192;

// The text up to its zero inside the capacity; `terminated` false when none.
std::wstring textIn(const GuardedText& buffer, bool& terminated) {
    // The scan stops at the capacity because a read beyond it could touch the guard page. At
    // capacity zero or below the loop does not run and the text counts as unterminated.
    const wchar_t* p = buffer.data();
    for (int n = 0; n < buffer.capacity(); ++n) {
        if (p[n] == L'\0') {
            terminated = true;
            return std::wstring(p, static_cast<std::size_t>(n));
        }
    }
    terminated = false;
    // A zero in the first place also gives an empty string, so callers must test the flag and not
    // the text.
    return {};
}

// Checks a text cut at `capacity` against the whole text.
void checkCut(Call& call, Export e, const std::wstring& whole, const GuardedText& cut) {
    if (cut.capacity() <= 0) {
        return; // nothing may be written, which the guard page sees
    }
    bool terminated = false;
    const std::wstring text = textIn(cut, terminated);
    if (!terminated) {
        call.wrong(e, "text not terminated within capacity " + std::to_string(cut.capacity()));
        return;
    }
    // One place is kept for the zero: a whole text of 12 characters at capacity 5 must leave
    // exactly 4, while one of 3 characters must come back complete. The exact length is asked for,
    // so a text cut shorter than needed counts as wrong too.
    const std::size_t room = static_cast<std::size_t>(cut.capacity() - 1);
    const std::size_t expected = whole.size() < room ? whole.size() : room;
    if (text.size() != expected || whole.compare(0, text.size(), text) != 0) {
        call.wrong(e, "text cut at capacity " + std::to_string(cut.capacity()) +
                          " is not the start of the whole one (" + std::to_string(text.size()) +
                          " of " + std::to_string(whole.size()) + " characters)");
    }
}

// Both calls of one text export: `write(buffer, capacity)`.
void wholeAndCut(Call& call, Export e, const std::function<void(wchar_t*, std::int32_t)>& write,
                 std::int32_t cutCapacity) {
    // The filler is not zero, so a zero found afterwards was written by the export. A buffer of
    // zeros would look terminated even if nothing had been written.
    GuardedText whole(kWholeCapacity, L'\x7F');
    call.make(e, [&] { write(whole.data(), kWholeCapacity); });
    bool terminated = false;
    const std::wstring wholeText = textIn(whole, terminated);
    // Without a whole text there is nothing to compare a cut one with, so the second call is not
    // made.
    if (!terminated) {
        call.wrong(e, "whole text not terminated");
        return;
    }
    GuardedText cut(cutCapacity, L'\x7F');
    // The same callable is used again, so only the buffer and its capacity differ between the two
    // calls.
    call.make(e, [&] { write(cut.data(), cutCapacity); });
    checkCut(call, e, wholeText, cut);
}

// This export reads its text from the buffer it writes to, so both buffers are loaded with the
// input first and wholeAndCut cannot serve. The other arguments are drawn once and passed to both
// calls.
void callCtlValCompo(Call& call) {
    Rng& rng = call.rng;
    auto ctl = call.worker.modules.plugin.get<CtlValCompoFn>("CtlValCompo");
    const std::wstring input = valueText(rng);
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    const std::uint32_t u1 = rng.bits32(), u2 = rng.bits32(), u3 = rng.bits32(), u4 = rng.bits32();
    const std::int32_t cap = capacity(rng, static_cast<std::int32_t>(input.size()) + 4);
    const bool unterminated = rng.chance(25);

    GuardedText whole(kWholeCapacity, L'\0');
    // std::wstring::copy writes no terminator. The zero fill supplies it, and the limit of 8191
    // characters keeps at least one zero at the end.
    input.copy(whole.data(), input.size() < kWholeCapacity - 1 ? input.size() : kWholeCapacity - 1);
    call.make(CtlValCompo, [&] { ctl(whole.data(), kWholeCapacity, u1, lang, u2, u3, u4); });
    bool terminated = false;
    const std::wstring wholeText = textIn(whole, terminated);
    if (!terminated) {
        call.wrong(CtlValCompo, "whole text not terminated");
        return;
    }

    GuardedText cut(cap, L'\0');
    bool fits = false;
    if (cap > 0) {
        wchar_t* p = cut.data();
        // Every place is filled by repeating the input, so the export meets a text without a zero:
        // input "5.5" at capacity 5 becomes "5.55.". An empty input uses a letter instead, since
        // the remainder by its size would divide by zero.
        if (unterminated) {
            for (int k = 0; k < cap; ++k) {
                p[k] = input.empty() ? L'D' : input[static_cast<std::size_t>(k) % input.size()];
            }
        } else {
            // An input of 6 characters at capacity 4 is loaded as 3 and a zero, and does not fit;
            // at capacity 7 all 6 go in and it does.
            const std::size_t n = input.size() < static_cast<std::size_t>(cap - 1)
                                      ? input.size()
                                      : static_cast<std::size_t>(cap - 1);
            input.copy(p, n);
            p[n] = L'\0';
            fits = n == input.size();
        }
    }
    call.make(CtlValCompo, [&] { ctl(cut.data(), cap, u1, lang, u2, u3, u4); });
    // The call is still made with a capacity of zero or less, but there is no text to examine
    // afterwards.
    if (cap <= 0) {
        return;
    }
    // The two results are comparable only when both calls started from the same input. A shortened
    // or unterminated input may rightly give another text, so then only the terminator is checked.
    if (fits) {
        checkCut(call, CtlValCompo, wholeText, cut);
    } else {
        bool ended = false;
        textIn(cut, ended);
        if (!ended) {
            call.wrong(CtlValCompo, "text not terminated within capacity " + std::to_string(cap));
        }
    }
}

void callPrintCompo(Call& call) {
    Rng& rng = call.rng;
    auto print = call.worker.modules.plugin.get<PrintCompoFn>("PrintCompo");
    const int models = call.worker.models;
    static const std::int32_t extremes[] = {-1, -2, 0x7FFFFFFF,
                                            static_cast<std::int32_t>(0x80000000)};
    // Mostly a line from 0 to three past the model count, so with 10 models 0 to 13, which reaches
    // both real lines and the end. The rest are negative numbers and the two ends of the 32-bit
    // range.
    const std::int32_t line =
        rng.chance(85)
            ? static_cast<std::int32_t>(rng.below(static_cast<std::uint32_t>(models + 4)))
            : rng.pick(extremes);
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    const std::uint32_t u1 = rng.bits32(), u2 = rng.bits32(), u3 = rng.bits32();
    const std::int32_t cap = capacity(rng, 40);

    // Each run gets fresh blocks for the two Extended arguments and the flag, so nothing the first
    // call left there can reach the second.
    auto once = [&](GuardedText& buffer, std::int32_t capacity, std::uint8_t& end,
                    std::uint8_t& result) {
        GuardedBlock first(10), second(10), flag(1);
        // This start value is neither 0 nor 1, so a flag the export never writes fails the Boolean
        // test below.
        flag.data()[0] = 0xA5;
        result = call.make(PrintCompo, [&] {
            return print(u1, buffer.data(), capacity, line, lang, u2,
                         reinterpret_cast<Extended*>(first.data()),
                         reinterpret_cast<Extended*>(second.data()), flag.data(), u3);
        });
        end = flag.data()[0];
        if (result != 0) {
            call.wrong(PrintCompo, "returned " + std::to_string(result) + ", not False");
        }
        if (end != 0 && end != 1) {
            call.wrong(PrintCompo, "end flag " + std::to_string(end) + " is not a Boolean");
        }
    };
    GuardedText whole(kWholeCapacity, L'\x7F');
    std::uint8_t endWhole = 0, endCut = 0, result = 0;
    once(whole, kWholeCapacity, endWhole, result);
    GuardedText cut(cap, L'\x7F');
    once(cut, cap, endCut, result);
    // The line number is the same in both calls, so whether it lies past the end must not change
    // with the room for the text.
    if (endWhole != endCut) {
        call.wrong(PrintCompo, "the end flag depends on the capacity");
        return;
    }
    if (endWhole != 0) {
        return; // past the last line nothing is written
    }
    bool terminated = false;
    const std::wstring wholeText = textIn(whole, terminated);
    if (!terminated) {
        call.wrong(PrintCompo, "whole text not terminated");
        return;
    }
    checkCut(call, PrintCompo, wholeText, cut);
}

} // namespace

// The default branch takes any export not named here as PrintCompo, so the caller must pass only
// the text exports. The two draws before the switch happen in every case; moving them would change
// the values drawn after them for a given seed.
void callTexts(Call& call, Export e) {
    Rng& rng = call.rng;
    Library& plugin = call.worker.modules.plugin;
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    const std::uint32_t unread = rng.bits32();
    switch (e) {
    case GetCompo: {
        auto getCompo = plugin.get<GetCompoFn>("GetCompo");
        wholeAndCut(
            call, e, [&](wchar_t* b, std::int32_t c) { getCompo(b, c, lang, unread); },
            capacity(rng, 60 * call.worker.models));
        break;
    }
    case GetValCompo: {
        auto getValCompo = plugin.get<GetValCompoFn>("GetValCompo");
        // The unread value comes before the language here, the reverse of GetCompo.
        wholeAndCut(
            call, e, [&](wchar_t* b, std::int32_t c) { getValCompo(b, c, unread, lang); },
            capacity(rng, 120));
        break;
    }
    case InfoCompo: {
        // Both calls receive a reference into these records, so they must live until wholeAndCut
        // has returned.
        Components components(rng, call.worker.models);
        const std::uint32_t i = narrow(rng, index16(rng, components.count()));
        const std::uint32_t u2 = rng.bits32(), u3 = rng.bits32(), u4 = rng.bits32();
        auto info = plugin.get<InfoCompoFn>("InfoCompo");
        wholeAndCut(
            call, e,
            [&](wchar_t* b, std::int32_t c) {
                info(unread, i, u2, components.ref(), u3, u4, b, c, lang);
            },
            capacity(rng, 60));
        break;
    }
    case CtlValCompo:
        callCtlValCompo(call);
        break;
    default:
        callPrintCompo(call);
        break;
    }
}

} // namespace campaign
