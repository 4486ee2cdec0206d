// The event loop: the model owns the waiting; while its user-interface thread
// waits, Qt's events run here. What the user did is posted to that thread's
// queue and runs there, in the model's loop, as a test's action would.
#include <QAbstractEventDispatcher>
#include <chrono>
#include <thread>

#include "os2/display/qt/qtint.h"

namespace qtd {
namespace {

struct Posted {
    std::function<void()> fn;
    HWND hwndResync;
};

void RunPosted(void *pv)
{
    auto *p = static_cast<Posted *>(pv);
    p->fn();
    // The model may have corrected what the user did (a minimum size, a check
    // the program refused): show what it holds now.
    if (p->hwndResync != NULLHANDLE && U().fOpen) Sync(p->hwndResync);
    delete p;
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
    auto *p = new Posted{std::move(fn), hwndResync};
    if (!PmPostToUiThread(RunPosted, p)) delete p;  // no loop any more: nobody to tell
}

}  // namespace qtd
