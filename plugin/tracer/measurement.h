// TCalMesure: the worker thread that traces the test circuit's Id(Vds)
// family. It numbers the circuit's nodes, forms its incidence and loop
// matrices, then sweeps the two sources, solving each point with the math
// library's Newton and committing it through FuncCompo. It only computes:
// every drawing and every message runs on the window's thread through one
// synchronous hand-over. Termination is cooperative.
#pragma once

#include "host_array.h"
#include "host_records.h"
#include "tracer/hand_over.h"
#include "win_handles.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvex::tracer {

class PlotImage;

// What the thread reaches of its window, always on the window's thread.
class MeasurementWindow {
  public:
    virtual PlotImage& plot() = 0;
    // The plot's image changed within `area`: show it.
    virtual void plotChanged(const RECT& area) = 0;
    // The end notification's part on the window: Afficher up without a
    // click, the normal cursor back.
    virtual void measurementEnded() = 0;

  protected:
    ~MeasurementWindow() = default;
};

// The inputs of one trace, taken on the window's thread before the start.
struct TraceInputs {
    long double tempera = 0, idMx = 0, vdMx = 0, incVg = 0, vgsMax = 0;
    long double vt0 = 0; // the threshold, where the sweep starts
};

class TCalMesure {
  public:
    TCalMesure(MeasurementWindow& window, const HandOver& handOver, const TraceInputs& inputs);
    ~TCalMesure(); // waits for the thread, serving sent messages
    TCalMesure(const TCalMesure&) = delete;
    TCalMesure& operator=(const TCalMesure&) = delete;

    bool Start(); // false when no thread could be created
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // The thread has left its body (the end notification has run).
    bool Finished() const;
    // Waits for the thread's end on the window's thread, serving the
    // messages it sends meanwhile.
    void WaitFor();

  private:
    static DWORD WINAPI threadBody(void* self);
    void Execute();
    bool analyseCircuit();
    bool sweep();
    bool solvePoint();
    bool commitPoint();
    void TracePoint(bool firstOfCurve);
    void TraceLimiteP();
    void EnvoiMessage();
    void FinMesure();

    // Hands `work` to the window's thread; false when it did not run.
    bool synchronize(const std::function<void()>& work);
    // s1 := the text and EnvoiMessage through the hand-over.
    void send(const std::function<std::wstring()>& text);
    void sendDated(std::uint16_t textId, bool space);
    void reportFailure(const std::wstring& what, int errorNumber);
    void reportMissing(const char* name, int errorNumber);

    bool acquireLock() const;

    MeasurementWindow& window_;
    const HandOver& handOver_;
    TraceInputs inputs_;
    std::atomic<bool> terminated_{false};
    UniqueHandleKernel thread_;

    TBlockPar BlkPar{};
    std::wstring s1;
    std::int32_t i5 = 0, i3 = 0, j3 = 0, j5 = 0;
    bool Err = false;
    HANDLE hMutex = nullptr;
    Extended iq = Extended::of(0);
    std::uint16_t TypOp = 0;
    std::vector<wchar_t> Ano;
    std::int16_t Ok = 0;
    OwnedHostArray<Extended*> TA, TC;
    std::vector<OwnedHostArray<Extended>> taRows, tcRows;
    OwnedHostArray<Extended> Ai, TX, TV, TP, TP2;
    OwnedHostArray<TCalCompo> TAdr;
    OwnedHostArray<TGest> Gest;
    std::int32_t lastBranch_ = -1, nodes_ = 0, lastElement_ = 0;
    std::int32_t NbIter = 0;
    long double vPci_ = 0;
    // Taken on the window's thread at creation.
    std::uint16_t langCode_ = 0;
    TabDllRef hostDlls_ = nullptr;
    PTPaRef hostParm_ = nullptr;
};

} // namespace tarvex::tracer
