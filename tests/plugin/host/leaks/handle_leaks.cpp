// The exports that make or free handles and bitmaps, called over and over:
// symbols of models and of placed transistors given back with SupImage, the
// tool-menu object made, asked for its bitmap and caption and released, and
// among them the exports that open the database. The process's handle and
// GDI object counts after the calls must equal those before.
//
//   handle_leaks [--calls N]      (N export calls in all, default 20000)
#include "export_signatures.h"
#include "resource_counts.h"
#include "support/guarded_memory.h"
#include "support/host_window.h"
#include "support/plugin_fixture.h"
#include "support/registered_workbench.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace testing_support;

namespace {

using CountFn = ULONG(__stdcall*)(void*);
using CaptionFn = const wchar_t*(__stdcall*)(void*);
using BitmapFn = HBITMAP(__stdcall*)(void*);

template <typename Fn> Fn slot(void* object, int k) {
    return reinterpret_cast<Fn>((*static_cast<void* const* const*>(object))[k]);
}

class Calls {
  public:
    Calls(Library& plugin, int models) : plugin_(plugin), models_(models), components_(1) {
        AComposant& a = components_[0];
        std::memset(&a, 0, sizeof a);
        a.RComposant = kTarvexKind;
        std::memcpy(a.ADonne[0], L"DGSB", 10);
        a.RPtr = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block_.data()));
        plugin_.get<MakeCompoFn>("MakeCompo")(nullptr, 0, components_.ref(), nullptr, nullptr,
                                              reinterpret_cast<double*>(block_.data()), 9);
    }

    // One round of calls; returns how many export calls it made.
    long round(long k) {
        long calls = 0;
        HBITMAP bitmap = nullptr;
        // Most symbols without the database (record 0), every 50th from it.
        const std::int32_t record =
            k % 50 == 0 ? static_cast<std::int32_t>(1 + (k / 50) % models_) : 0;
        plugin_.get<ImagCompoFn>("ImagCompo")(record, &bitmap, 0);
        plugin_.get<SupImageFn>("SupImage")(&bitmap);
        calls += 2;
        if (k % 50 == 25) {
            components_[0].RNumCompo = static_cast<std::uint16_t>((k / 50) % models_);
            plugin_.get<DonneCompoFn>("DonneCompo")(&bitmap, &components_[0], k % 100 == 25);
            plugin_.get<SupImageFn>("SupImage")(&bitmap);
            wchar_t text[4096];
            plugin_.get<GetCompoFn>("GetCompo")(text, 4096, 9, 0);
            plugin_.get<InfoCompoFn>("InfoCompo")(0, 0, 0, components_.ref(), 0, 0, text, 4096, 9);
            calls += 4;
        }
        void* object = nullptr;
        plugin_.get<void(__stdcall*)(void**)>("CreatePlugin")(&object);
        ++calls;
        if (object != nullptr) {
            slot<BitmapFn>(object, 5)(object);
            slot<CaptionFn>(object, 4)(object);
            slot<CountFn>(object, 1)(object);
            slot<CountFn>(object, 2)(object);
            slot<CountFn>(object, 2)(object);
            calls += 5;
        }
        return calls;
    }

  private:
    Library& plugin_;
    int models_;
    GuardedHostArray<AComposant> components_;
    GuardedBlock block_{536};
};

} // namespace

int main(int argc, char** argv) {
    long wanted = 20000;
    for (int k = 1; k < argc; ++k) {
        if (std::string(argv[k]) == "--calls" && k + 1 < argc) {
            wanted = std::atol(argv[++k]);
        } else {
            std::fprintf(stderr, "usage: handle_leaks [--calls N]\n");
            return 2;
        }
    }
    RegisteredWorkbench workbench;
    HostWindow& host = workbench.host;
    Library& plugin = workbench.plugin;
    const int models = workbench.modelCount();
    if (models <= 0) {
        std::fprintf(stderr, "no models in DBMos.xml\n");
        return 2;
    }
    Calls calls(plugin, models);
    // A first pass, so that what is made once (libraries loaded on first
    // use, window classes, resources) is there before the counts.
    long made = 0;
    for (long k = 0; k < 100; ++k) {
        made += calls.round(k);
    }
    host.clear();
    const long handlesBefore = leaks::handleCount();
    const long gdiBefore = leaks::gdiObjectCount();
    const DWORD started = GetTickCount();
    made = 0;
    for (long k = 0; made < wanted; ++k) {
        made += calls.round(k);
        if (k % 1000 == 0) {
            host.clear();
        }
    }
    const long handlesAfter = leaks::handleCount();
    const long gdiAfter = leaks::gdiObjectCount();
    std::printf("%ld export calls in %.1f s: kernel handles %ld before, %ld after; GDI objects %ld "
                "before, %ld after\n",
                made, (GetTickCount() - started) / 1000.0, handlesBefore, handlesAfter, gdiBefore,
                gdiAfter);
    return handlesBefore >= 0 && gdiBefore >= 0 && handlesAfter == handlesBefore &&
                   gdiAfter == gdiBefore
               ? 0
               : 1;
}
