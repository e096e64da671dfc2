// Creation, symbols and model change on hostile components.
#include "hostile_records.h"
#include "worker.h"

#include <cstring>

namespace campaign {

namespace {

// A bitmap handle the plugin did not write.
constexpr std::uint32_t kUnwritten = 0xBAD0F00D;

// The callers come here only for a result above 1, so 0 and 1 are both accepted; a byte of 2 gives
// "returned 2, not a Boolean".
std::string boolProblem(std::uint8_t result) {
    return "returned " + std::to_string(result) + ", not a Boolean";
}

// The out handle of ImagCompo and DonneCompo: untouched, or a bitmap, which
// the campaign frees as a host would.
void checkBitmapOut(Call& call, Export e, GuardedBlock& out) {
    std::uint32_t value = 0;
    std::memcpy(&value, out.data(), 4);
    // The callers fill the cell with kUnwritten beforehand, so finding it again means the export
    // wrote nothing, which is accepted. A written 0 is not: GetObjectType gives 0 for it, and it
    // is reported below.
    if (value == kUnwritten) {
        return;
    }
    auto bitmap = reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(value));
    if (GetObjectType(bitmap) != OBJ_BITMAP) {
        call.wrong(e, "the handle written is not a bitmap");
        return;
    }
    // The campaign owns the bitmap from here on. Without this each successful call would leave a
    // GDI object behind, and a process may hold only a limited number of them.
    DeleteObject(bitmap);
}

// A handle cell of exactly four bytes, the width in which handles cross this boundary. The value
// goes in by memcpy and the callers read it back the same way, as the block is plain bytes.
std::unique_ptr<GuardedBlock> handleCell(std::uint32_t value) {
    auto cell = std::make_unique<GuardedBlock>(4);
    std::memcpy(cell->data(), &value, 4);
    return cell;
}

} // namespace

// PointCompo takes a single component and returns nothing, so it has no result to check here; any
// other export passed in is treated as MakeCompo. The arguments come from one random generator, so
// changing the order of the draws changes the arguments a given generator state leads to.
void callCreation(Call& call, Export e) {
    Rng& rng = call.rng;
    Library& plugin = call.worker.modules.plugin;
    if (e == PointCompo) {
        GuardedHostArray<AComposant> one(1);
        ParameterBlock block(rng);
        fillComponent(rng, one[0], block, call.worker.models);
        auto point = plugin.get<PointCompoFn>("PointCompo");
        call.make(e, [&] { point(&one[0]); });
        return;
    }
    Components components(rng, call.worker.models);
    ParameterBlock dp(rng);
    Modules& m = call.worker.modules;
    HostTable table(rng, m.plugin.handle(), m.kolvar.handle(), m.zerbin.handle(), 0);
    auto parameters = hostileVector(rng, static_cast<int>(rng.below(8)));
    // The owner is 32 random bits, so the export is handed a window handle that need not belong to
    // any window.
    const auto owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(rng.bits32()));
    const std::uint32_t i = narrow(rng, index16(rng, components.count()));
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    auto make = plugin.get<MakeCompoFn>("MakeCompo");
    const std::uint8_t result = call.make(e, [&] {
        return make(owner, i, components.ref(), table.ref(),
                    reinterpret_cast<PTPaRef>(parameters->ref()), dp.data(), lang);
    });
    if (result > 1) {
        call.wrong(e, boolProblem(result));
    }
}

// ImagCompo and DonneCompo each return early after their bitmap check; what follows them handles
// SupImage, so a further export needs its own branch before that part.
void callSymbols(Call& call, Export e) {
    Rng& rng = call.rng;
    Library& plugin = call.worker.modules.plugin;
    const int models = call.worker.models;
    if (e == ImagCompo) {
        // 65536 and 65537 have 0 and 1 as their low 16 bits, so an index cut to 16 bits would pass
        // for a small valid one.
        static const std::int32_t extremes[] = {
            -1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000), 65536, 65537};
        // In 85 of 100 draws the record lies from 0 to models + 2: with models at 10 that is 0 to
        // 12, so values just past the count turn up regularly. The remaining draws take an
        // extreme.
        const std::int32_t record =
            rng.chance(85)
                ? static_cast<std::int32_t>(rng.below(static_cast<std::uint32_t>(models + 3)))
                : rng.pick(extremes);
        auto out = handleCell(kUnwritten);
        const std::uint32_t unread = rng.bits32();
        auto imag = plugin.get<ImagCompoFn>("ImagCompo");
        call.make(e, [&] { imag(record, reinterpret_cast<HBITMAP*>(out->data()), unread); });
        checkBitmapOut(call, e, *out);
        return;
    }
    if (e == DonneCompo) {
        GuardedHostArray<AComposant> one(1);
        ParameterBlock block(rng);
        fillComponent(rng, one[0], block, models);
        auto out = handleCell(kUnwritten);
        const std::uint32_t flag = boolean(rng, rng.chance(50));
        auto donne = plugin.get<DonneCompoFn>("DonneCompo");
        call.make(e, [&] { donne(reinterpret_cast<HBITMAP*>(out->data()), &one[0], flag); });
        checkBitmapOut(call, e, *out);
        return;
    }
    // SupImage: a handle 0, or a bitmap the host got from the plugin.
    HBITMAP bitmap = nullptr;
    if (rng.chance(70)) {
        // This call obtains a bitmap as setup and so does not go through call.make; only SupImage
        // below is the call under test. In the other 30 of 100 cases the handle stays 0.
        plugin.get<ImagCompoFn>("ImagCompo")(0, &bitmap, 0);
    }
    auto cell = handleCell(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(bitmap)));
    auto sup = plugin.get<SupImageFn>("SupImage");
    call.make(e, [&] { sup(reinterpret_cast<HBITMAP*>(cell->data())); });
    // SupImage has to clear the caller's cell as well as delete the bitmap, and the two are
    // checked separately. The local bitmap still holds the old handle after the cell is cleared,
    // which makes the second check possible.
    std::uint32_t after = 0;
    std::memcpy(&after, cell->data(), 4);
    if (after != 0) {
        call.wrong(e, "the handle is not 0 afterwards");
    }
    if (bitmap != nullptr && GetObjectType(bitmap) != 0) {
        call.wrong(e, "the bitmap still exists");
        // A bitmap that survived is reported and then deleted here, so that one failure does not
        // leave an object behind for the later calls.
        DeleteObject(bitmap);
    }
}

void callModelChange(Call& call, Export e) {
    Rng& rng = call.rng;
    Library& plugin = call.worker.modules.plugin;
    Components components(rng, call.worker.models);
    Modules& m = call.worker.modules;
    HostTable table(rng, m.plugin.handle(), m.kolvar.handle(), m.zerbin.handle(), 0);
    const std::uint32_t i = narrow(rng, index16(rng, components.count()));
    const std::uint32_t lang = narrow(rng, languageCode(rng));
    // Random bits for the arguments whose content must not matter; no check below depends on them.
    const std::uint32_t u1 = rng.bits32(), u2 = rng.bits32(), u3 = rng.bits32();
    std::uint8_t result = 0;
    if (e == ChangeCompo) {
        auto change = plugin.get<ChangeCompoFn>("ChangeCompo");
        result = call.make(
            e, [&] { return change(u1, i, u2, components.ref(), table.ref(), u3, lang); });
    } else if (e == OpenCompo) {
        auto open = plugin.get<OpenCompoFn>("OpenCompo");
        result = call.make(e, [&] { return open(u1, i, components.ref(), u2, u3, lang); });
    } else {
        // Only NumChgCompo takes these three, so they are drawn in its branch and the other two
        // exports use up no random values for them.
        const std::uint32_t requested = boolean(rng, rng.chance(70));
        const std::int32_t library = rng.chance(20) ? -1 : index32(rng, table.count());
        // The list pairs small numbers with the edges of the integer widths: 65535 and 65536 on
        // either side of the 16-bit limit, then the largest and the smallest 32-bit values.
        static const std::int32_t models[] = {-1,
                                              0,
                                              1,
                                              2,
                                              9,
                                              10,
                                              11,
                                              35,
                                              40,
                                              65535,
                                              65536,
                                              0x7FFFFFFF,
                                              static_cast<std::int32_t>(0x80000000)};
        const std::int32_t model = rng.pick(models);
        auto numChg = plugin.get<NumChgCompoFn>("NumChgCompo");
        result = call.make(e, [&] {
            return numChg(u1, i, u2, components.ref(), table.ref(), u3, requested, library, model);
        });
    }
    // One check serves all three exports, since each branch stores its answer in result.
    if (result > 1) {
        call.wrong(e, boolProblem(result));
    }
}

} // namespace campaign
