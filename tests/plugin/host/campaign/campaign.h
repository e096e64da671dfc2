// The bad-call campaign: what the supervisor and its worker processes share.
// A worker makes the calls; the supervisor restarts it after a crash or a
// hang and keeps the tally, which lives in memory both map so that a worker
// that dies leaves its counts behind.
#pragma once

#include <cstdint>

namespace campaign {

// Every export of the plugin, then the tool-menu object's six slots.
enum Export : int {
    PElectro,
    Identity,
    GetTypOp,
    AreaCompo,
    RInCompo,
    CreatePlugin,
    GetCompo,
    PointCompo,
    MakeCompo,
    GetValCompo,
    CtlValCompo,
    ImagCompo,
    DonneCompo,
    SupImage,
    ChangeCompo,
    OpenCompo,
    NumChgCompo,
    InfoCompo,
    PrintCompo,
    InitParCompo,
    CalCompo,
    CalOpera,
    QueryInterface,
    AddRef,
    Release,
    DoClick,
    Caption,
    Bitmap,
    ExportCount
};

const char* exportName(int e);

// The floating-point state the calls are made in.
enum Mode : int { Masked, HostState, ModeCount };
const char* modeName(int m);

enum Outcome : int { Calls, Crashed, GuardPage, Hung, FpChanged, WrongResult, OutcomeCount };

struct Tally {
    std::int32_t counts[ModeCount][ExportCount][OutcomeCount]; // read once a worker has ended
};

// Written by the worker before each call, read by the supervisor when the
// worker dies or stops answering.
struct Progress {
    volatile std::int32_t call;       // index of the call under way
    volatile std::int32_t exportId;   // its export
    volatile std::int32_t finished;   // 1 once the worker has made its last call
    volatile std::uint32_t faultCode; // exception code of an unhandled fault
    volatile std::uint32_t faultAddress;
    volatile std::uint32_t dataAddress; // for an access violation, the address touched
    volatile std::int32_t onGuardPage;  // that address lies on a no-access page
};

struct Shared {
    Tally tally;
    Progress progress;
    // 1 when the plugin hands out a tool-menu object (its slots are called).
    volatile std::int32_t toolMenuObject;
};

struct Options {
    std::uint64_t seed = 1;
    std::int32_t calls = 2000; // per mode
    std::int32_t from = 0;
    int onlyMode = -1; // both modes unless one is named
    int hangSeconds = 20;
    // Instead of the campaign: one fault of each kind made on purpose, to
    // show that each is seen and counted where it belongs.
    bool selfCheck = false;
};

} // namespace campaign
