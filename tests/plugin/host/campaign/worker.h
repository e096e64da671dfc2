// The worker side of the campaign: the libraries a host would have loaded,
// the host window, and the wrapper every call goes through (the call's
// floating-point state set before and examined after, the host channel
// examined, every fault counted and written to the log with its call).
#pragma once

#include "campaign.h"
#include "campaign_host.h"
#include "export_signatures.h"
#include "fp_state.h"
#include "hostile_values.h"
#include "support/plugin_fixture.h"

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace campaign {

using testing_support::Library;

// The modules a host's library table may name, real and lacking.
struct Modules {
    Library plugin{L"Tarvex.dll"};
    Library kolvar{L"kolvar.dll"};
    Library zerbin{L"zerbin.dll"};
    std::vector<std::unique_ptr<Library>> incomplete; // fakes that lack one operation
    // A database library whose field count is below the 26 the model fields
    // need, or 0, or negative.
    Library shortRecords{L"fakedb.dll"};
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    Modules();
};

class Worker;

// One call of the campaign: its generator, its mode, and where its faults go.
class Call {
  public:
    Call(Worker& worker, std::int32_t index, int mode);

    Rng rng;
    Worker& worker;
    const std::int32_t index;
    const int mode;

    // Runs `body` (one call of export `e`) in the call's floating-point
    // state, then checks that state and the host channel.
    template <typename Body> auto make(Export e, Body&& body) -> decltype(body());
    void wrong(Export e, const std::string& what) { fault(e, WrongResult, what); }
    void fault(Export e, Outcome o, const std::string& what);

  private:
    void begin(Export e);
    void end(Export e, const FpState& before, const FpState& after);
};

class Worker {
  public:
    Worker(Shared& shared, const Options& options, std::FILE* log);
    // Makes the calls [from, from + count) in `mode`.
    void run(int mode, std::int32_t from, std::int32_t count);

    Shared& shared;
    const Options& options;
    std::FILE* log;
    Modules modules;
    CampaignHost host;
    HWND silentWindow = nullptr; // answers every host message with 0
    int models = 0;              // records of the campaign's database

    // PElectro with the table a host keeps, or one whose libraries lack
    // operations, or a host window that gives no buffer (not counted).
    void registerForCall(Rng& rng);
    // PElectro with the table a host keeps and `host` as the host window.
    void registerSoundly();
    // The short-records database set up for one call; its handle.
    std::uint32_t shortDatabase(Rng& rng);

  private:
    void callOne(Call& call);
    // Call k of the self-check: the fault of kind k (crash, guard page, hang,
    // floating-point state, wrong result), in a call counted as Identity's.
    void makeFault(Call& call);
};

// The exports, each with hostile arguments (calls_*.cpp).
void callConstants(Call& call, Export e);
void callRegistration(Call& call);
void callTexts(Call& call, Export e);
void callCreation(Call& call, Export e);
void callSymbols(Call& call, Export e);
void callModelChange(Call& call, Export e);
void callDevice(Call& call, Export e);
void callToolMenu(Call& call, Export e);
// The tool-menu object, or nullptr when the plugin gives none.
void* createToolMenuObject(Library& plugin);

template <typename Body> auto Call::make(Export e, Body&& body) -> decltype(body()) {
    begin(e);
    enterMode(mode);
    const FpState before = readFpState();
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        const FpState after = readFpState();
        leaveMode();
        end(e, before, after);
    } else {
        auto result = body();
        const FpState after = readFpState();
        leaveMode();
        end(e, before, after);
        return result;
    }
}

} // namespace campaign
