// The event loop: the model owns the waiting; while its user-interface thread
// waits, Qt's events run here. What the user did is posted to that thread's
// queue and runs there, in the model's loop, as a test's action would.
#include <QAbstractEventDispatcher>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "os2/display/qt/qtint.h"

namespace qtd {
namespace {

// What the user did, in order, until the model's loop runs it. Kept here, not
// in the posted call, so that what a closing queue never ran is freed with
// the driver.
struct Posted {
    std::function<void()> fn;
    HWND hwndResync;
};
std::mutex g_postedLock;
std::deque<Posted> &Pending()
{
    static auto *q = new std::deque<Posted>;
    return *q;
}

void RunPosted(void *)
{
    Posted p;
    {
        std::lock_guard<std::mutex> hold(g_postedLock);
        if (Pending().empty()) return;
        p = std::move(Pending().front());
        Pending().pop_front();
    }
    p.fn();
    // The model may have corrected what the user did (a minimum size, a check
    // the program refused): show what it holds now.
    if (p.hwndResync != NULLHANDLE && U().fOpen) Sync(p.hwndResync);
}

}  // namespace

bool OnUiThread() { return pthread_equal(pthread_self(), U().uiThread) != 0; }

void Beep(ULONG, ULONG)
{
    if (!U().fOpen) return;
    if (OnUiThread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(U().pApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

void PumpEvents()
{
    if (U().fOpen)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // closed: nothing of Qt's to wait for
}

void WakeUp()
{
    if (U().fOpen)
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(U().pApp->thread())) d->wakeUp();
}

void Act(std::function<void()> fn, HWND hwndResync)
{
    std::lock_guard<std::mutex> hold(g_postedLock);
    Pending().push_back(Posted{std::move(fn), hwndResync});
    if (!PmPostToUiThread(RunPosted, nullptr)) Pending().pop_back();  // no loop: nobody to tell
}

void ForgetPosted()
{
    std::lock_guard<std::mutex> hold(g_postedLock);
    Pending().clear();
}

}  // namespace qtd
