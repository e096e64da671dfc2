/*
 * Runs closures on the thread that constructed the object, by sending a private message to its
 * hidden window, and gives that thread a wait that still answers such messages. SendMessageW
 * blocks the sender, so the closure and what it captures by reference stay alive during the call.
 */
#include "tracer/hand_over.h"

#include "tracer/window_class.h"

namespace tarvex::tracer {

namespace {
constexpr UINT kRunClosure = WM_APP + 1;
constexpr wchar_t kClassName[] = L"TarvexTracerHandOver";
} // namespace

HandOver::HandOver() {
    const wchar_t* cls = registeredClass(kClassName, &HandOver::procedure, nullptr);
    if (cls != nullptr) {
        window_.reset(CreateWindowExW(0, cls, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      ownInstance(), nullptr));
    }
}

bool HandOver::run(const std::function<void()>& work) const {
    if (!window_) {
        return false;
    }
    // Only 1 means the closure finished; a failed send yields 0 and a thrown exception 2.
    return SendMessageW(window_.get(), kRunClosure, 0, reinterpret_cast<LPARAM>(&work)) == 1;
}

LRESULT CALLBACK HandOver::procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRunClosure) {
        // No exception may unwind through the window procedure: it ends the
        // hand-over as not done instead.
        try {
            (*reinterpret_cast<const std::function<void()>*>(lp))();
            return 1;
        } catch (...) {
            return 2;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

DWORD waitServingSentMessages(HANDLE object, DWORD milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick counter wraps, and the remaining time
        // shrinks with every message served.
        DWORD waited = GetTickCount() - start;
        DWORD left = milliseconds == INFINITE ? INFINITE
                     : waited >= milliseconds ? 0
                                              : milliseconds - waited;
        DWORD r = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0 + 1) {
            // Serves the sent messages only; posted ones stay queued.
            MSG m;
            // The call itself delivers pending sent messages, even though it removes nothing from
            // the queue.
            PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
            continue;
        }
        return r;
    }
}

} // namespace tarvex::tracer
