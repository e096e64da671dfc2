// The one way from a worker thread onto a window's thread: a message sent to
// a hidden window of that thread, which runs the closure and returns. The
// worker waits for it. A hand-over to a window already gone runs nothing.
#pragma once

#include "win_handles.h"

#include <windows.h>

#include <functional>

namespace tarvex::tracer {

class HandOver {
  public:
    HandOver(); // on the thread that is to run the closures
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;

    // From the worker: runs `work` on the window's thread; true when it ran
    // to its end (false: no window, or `work` threw).
    bool run(const std::function<void()>& work) const;

  private:
    static LRESULT CALLBACK procedure(HWND, UINT, WPARAM, LPARAM);
    UniqueWindow window_;
};

// Waits for `object` on a window's thread while serving the messages other
// threads send to it, so that a worker handing work over cannot wait on this
// thread forever. WAIT_OBJECT_0 when signalled (WAIT_ABANDONED_0 for an
// abandoned mutex), WAIT_TIMEOUT after `milliseconds` (INFINITE for no limit).
DWORD waitServingSentMessages(HANDLE object, DWORD milliseconds);

} // namespace tarvex::tracer
