// TCalMesure's life: creation, the thread's body, termination, the end
// notification and the messages through the hand-over.
#include "tracer/measurement.h"

#include "fpu_guard.h"
#include "host/host_channel.h"
#include "host/library_lookup.h"
#include "host/plugin_state.h"
#include "host/strings.h"
#include "tracer/measurement_detail.h"

namespace tarvex::tracer {

using namespace measurement;

TCalMesure::TCalMesure(MeasurementWindow& window, const HandOver& handOver,
                       const TraceInputs& inputs)
    : window_(window), handOver_(handOver), inputs_(inputs), Ano(kAnoCapacity, L'\0'),
      langCode_(state().langCode), hostDlls_(state().hostDlls), hostParm_(state().hostParm) {}

// An abandoned mutex still passes to the waiter, so it counts as acquired and must be released
// like any other.
bool TCalMesure::acquireLock() const {
    DWORD r = WaitForSingleObject(hMutex, INFINITE);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}

// The stop request comes first; otherwise the wait would last until the trace had run to its end.
TCalMesure::~TCalMesure() {
    Terminate();
    WaitFor();
}

bool TCalMesure::Start() {
    // Created suspended, so that the handle is stored and the priority set before the body runs.
    thread_.reset(
        CreateThread(nullptr, 0, &TCalMesure::threadBody, this, CREATE_SUSPENDED, nullptr));
    if (!thread_) {
        return false;
    }
    SetThreadPriority(thread_.get(), THREAD_PRIORITY_NORMAL);
    ResumeThread(thread_.get());
    return true;
}

bool TCalMesure::Finished() const {
    return !thread_ || WaitForSingleObject(thread_.get(), 0) == WAIT_OBJECT_0;
}

void TCalMesure::WaitFor() {
    if (thread_) {
        // A plain wait would deadlock: the worker may itself be blocked in a hand-over that only
        // this thread can serve.
        waitServingSentMessages(thread_.get(), INFINITE);
    }
}

DWORD WINAPI TCalMesure::threadBody(void* p) {
    // A new thread's x87 unit may round to 53 bits: the sweep and the
    // pixel mapping want the 64-bit mantissa, with every exception masked.
    FpuGuard fpu;
    auto* self = static_cast<TCalMesure*>(p);
    try {
        self->Execute();
    } catch (...) {
        // Ends the trace; the end notification below still runs.
    }
    // Runs after success, failure and termination alike. The thread is still alive here, so
    // Finished() is false while FinMesure executes.
    self->synchronize([self] { self->FinMesure(); });
    return 0;
}

bool TCalMesure::synchronize(const std::function<void()>& work) {
    return handOver_.run(work);
}

void TCalMesure::send(const std::function<std::wstring()>& text) {
    // The text is built and s1 written on the window's thread. The worker is blocked meanwhile, so
    // the two never touch s1 at once.
    synchronize([&] {
        s1 = text();
        EnvoiMessage();
    });
}

void TCalMesure::sendDated(std::uint16_t textId, bool space) {
    send([&] { return localDate() + (space ? L" " : L"") + LoadLangStr(textId); });
}

void TCalMesure::reportFailure(const std::wstring& what, int errorNumber) {
    synchronize([&] { reportError(what, errorNumber); });
}

void TCalMesure::reportMissing(const char* name, int errorNumber) {
    synchronize([&] { tarvex::reportMissing(name, errorNumber); });
}

void TCalMesure::EnvoiMessage() {
    // An empty s1 sends nothing, not even the prefix and the time.
    if (s1.empty()) {
        return;
    }
    std::wstring text(kProgressPrefix);
    text += s1;
    text += L" ";
    text += localTime();
    ReportToHost(text);
}

void TCalMesure::FinMesure() {
    s1 = localDate() + L" " + LoadLangStr(text::ProgramStop);
    EnvoiMessage();
    window_.measurementEnded();
}

void TCalMesure::Execute() {
    sendDated(text::ProgramStart, true);
    // Both steps report their own failures, so nothing is added here. The power limit is drawn
    // only after a complete sweep, not after a stopped one.
    if (analyseCircuit()) {
        if (sweep()) {
            synchronize([this] { TraceLimiteP(); });
        }
    }
}

} // namespace tarvex::tracer
