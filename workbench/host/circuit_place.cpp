// Placing a netlist's devices: each a component made by its library's
// MakeCompo (the transistors by the plugin, with their model record and
// parameter block), then expanded into its elements by InitParCompo; the
// ground component closes the array.
#include "basic_elements.h"
#include "circuit.h"
#include "export_signatures.h"
#include "layout/circuit_layout.h"

#include "mos/model_slots.h"
#include "plugin_calls.h"

#include <cstdint>

namespace host {

namespace {

namespace slot = tarvex::device::slot;
using basic_elements::code;
using basic_elements::Type;

// Room in the element array for one component's elements.
constexpr int kElementsPerComponent = 16;

} // namespace

// Component indexes follow the netlist order with the ground last, so a device's position in
// placed_ equals its component index; addMessages relies on this when it looks a device up by the
// component number in an element record.
bool Circuit::place(const Netlist& netlist, NetlistError& error) {
    if (session_.basics() == nullptr) {
        error = {0, L"qx41.dll is missing: no sources, resistors or ground"};
        return false;
    }
    std::int32_t count = static_cast<std::int32_t>(netlist.devices.size()) + 1;
    components_.resize(count);
    // Both arrays are sized once, before any library call fills them: 3 devices give 4 components
    // with the ground and room for 64 elements.
    elements_.resize(count * kElementsPerComponent);
    for (const Device& d : netlist.devices) {
        PlacedDevice p;
        // Only a pointer into the netlist is kept, so the netlist must stay alive and unmoved for
        // as long as placed_ is used.
        p.device = &d;
        p.component = static_cast<std::int32_t>(placed_.size());
        placed_.push_back(p);
    }
    for (PlacedDevice& p : placed_) {
        if (!placeDevice(p, error) || !expand(p, error)) {
            return false;
        }
    }
    // The ground closes the array: one qx41 component of type 0.
    PlacedDevice ground;
    ground.component = count - 1;
    groundComponent_ = ground.component;
    if (!placeDevice(ground, error) || !expand(ground, error)) {
        return false;
    }
    // The ground is copied in only now, because placeDevice and expand write their results into
    // the local record.
    placed_.push_back(ground);
    return true;
}

// Fills one component record and has its library complete it through MakeCompo. A null device
// stands for the ground. It must run before expand, which hands the same component array to
// InitParCompo.
bool Circuit::placeDevice(PlacedDevice& p, NetlistError& error) {
    const Device* d = p.device;
    int line = d ? d->line : 0;
    AComposant& c = components_[p.component];
    c.RangCompo = static_cast<std::uint16_t>(p.component);
    HMODULE library = session_.basics();
    double* block = nullptr;
    if (d == nullptr || d->kind != L'M') {
        c.RComposant = kQx41Kind;
        // The ground gets type 0, a resistor type 2, and every other device that is not a
        // transistor type 8.
        c.RNumCompo = d == nullptr ? 0 : d->kind == L'R' ? 2 : 8;
    } else {
        library = session_.plugin();
        // The result counts from 1, with 0 meaning that the model was not found. The component
        // stores it counted from 0, so record 1 becomes number 0.
        std::int32_t record = modelRecord(session_, d->model);
        if (record == 0) {
            error = {line, d->name + L": unknown model " + d->model};
            return false;
        }
        c.RComposant = kTarvexKind;
        c.RNumCompo = static_cast<std::uint16_t>(record - 1);
        enterData(session_, c, d->data);
        // Each transistor has its own zero-filled block on the heap. Its address survives growth
        // of blocks_, which matters because the component record holds it as a plain number.
        blocks_.push_back(std::make_unique<double[]>(parameterSlots(session_)));
        block = blocks_.back().get();
        c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
    }
    auto make = Session::find<MakeCompoFn>(library, "MakeCompo");
    if (make == nullptr ||
        !make(session_.window().handle(), static_cast<std::uint32_t>(p.component),
              components_.ref(), session_.libraryTable(), session_.settings(), block,
              session_.language())) {
        error = {line, (d ? d->name : std::wstring(L"ground")) + L": the component was refused"};
        return false;
    }
    if (block != nullptr) {
        // Stored again after the call, so that the record points at this block whatever MakeCompo
        // left in the field.
        c.RPtr = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(block));
        // The block held only zeros before MakeCompo, so its slots can be read only from here on.
        // The channel later decides which pin is drain and which is source.
        p.channel = block[slot::Channel];
        // With three nodes pinNode sends the bulk pin to the source's node; a fourth node would
        // contradict a model that ties them itself.
        if (block[slot::BulkTied] != 0 && d->nodes.size() == 4) {
            error = {line, d->name + L": model " + d->model +
                               L" has its bulk tied to the source; give three nodes"};
            return false;
        }
    }
    return true;
}

bool Circuit::expand(PlacedDevice& p, NetlistError& error) {
    const Device* d = p.device;
    HMODULE library = d != nullptr && d->kind == L'M' ? session_.plugin() : session_.basics();
    auto init = Session::find<InitParCompoFn>(library, "InitParCompo");
    // Element positions and numbers are 16-bit in the expansion's records.
    if (lastElement_ + kElementsPerComponent > static_cast<std::int32_t>(UINT16_MAX)) {
        error = {d ? d->line : 0, L"the circuit has more elements than the element records can "
                                  L"number (" +
                                      std::to_wstring(UINT16_MAX) + L")"};
        return false;
    }
    const std::int32_t last =
        layout::expand(init, session_.window().handle(), static_cast<std::uint32_t>(p.component),
                       components_.ref(), elements_.ref(), session_.libraryTable(),
                       session_.settings(), session_.language(), lastElement_);
    if (last < 0) {
        error = {d ? d->line : 0,
                 (d ? d->name : std::wstring(L"ground")) + L": the expansion was refused"};
        return false;
    }
    // Ranges are contiguous and follow the order of the calls: if the last element was 4 and the
    // expansion ends at 7, this component owns 5 to 7 and the next one starts at 8.
    p.firstElement = lastElement_ + 1;
    p.lastElement = last;
    lastElement_ = last;
    // The netlist's values go in after the expansion, which creates the element records they
    // overwrite. The ground skips the loop, and a transistor's elements match none of the cases.
    for (std::int32_t e = p.firstElement; d != nullptr && e <= p.lastElement; ++e) {
        RComposant& r = elements_[e];
        if (d->kind == L'R' && r.RNumCompo == code(Type::resistor)) {
            r.RDonne[0] = d->value;
        } else if (d->kind == L'V' && r.RNumCompo == code(Type::source)) {
            r.RDonne[0] = d->value;
            p.sourceElement = e;
        } else if (d->kind == L'V' && r.RNumCompo == code(Type::resistor)) {
            p.seriesElement = e; // a SPICE source is ideal: this one becomes a wire
        }
    }
    return true;
}

} // namespace host
