// The event loop: Qt's events run inside the model's wait on the
// user-interface thread; user input reaches the model from the action thread.
#include <QAbstractEventDispatcher>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "os2/display/qt/qtint.h"

namespace qtd {
namespace {

// ---------------------------------------------------------------------------
// The action thread
struct Actions {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> q;
    bool fStarted = false;
};
Actions &A()
{
    static auto *a = new Actions;  // never freed: the thread outlives main
    return *a;
}

void RunActions()
{
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock<std::mutex> hold(A().m);
            A().cv.wait(hold, [] { return !A().q.empty(); });
            fn = std::move(A().q.front());
            A().q.pop_front();
        }
        fn();
    }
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

namespace {

// The loop: the user-interface thread runs Qt's events while the model waits;
// other threads' queues wait on a condition as the headless driver's do.
struct Token {
    std::mutex m;
    std::condition_variable cv;
    bool fPending = false;
};
std::mutex g_tokensLock;
std::map<HMQ, Token *> &Tokens()
{
    static auto *t = new std::map<HMQ, Token *>;  // never freed: a waker may hold one
    return *t;
}
Token *TokenFor(HMQ hmq)
{
    std::lock_guard<std::mutex> hold(g_tokensLock);
    Token *&t = Tokens()[hmq];
    if (t == nullptr) t = new Token;
    return t;
}

}  // namespace

void Wait(HMQ hmq)
{
    Token *t = TokenFor(hmq);
    if (U().fOpen && OnUiThread()) {
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(t->m);
                if (t->fPending) {
                    t->fPending = false;
                    return;
                }
            }
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    std::unique_lock<std::mutex> hold(t->m);
    t->cv.wait(hold, [t] { return t->fPending; });
    t->fPending = false;
}

void Wake(HMQ hmq)
{
    Token *t = TokenFor(hmq);
    {
        std::lock_guard<std::mutex> hold(t->m);
        t->fPending = true;
        t->cv.notify_all();
    }
    if (U().fOpen)
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(U().pApp->thread())) d->wakeUp();
}

void Act(std::function<void()> fn, HWND hwndResync)
{
    std::lock_guard<std::mutex> hold(A().m);
    A().q.push_back([fn = std::move(fn), hwndResync] {
        fn();
        if (hwndResync != NULLHANDLE && U().fOpen)
            QMetaObject::invokeMethod(U().pApp, [hwndResync] { Sync(hwndResync); }, Qt::QueuedConnection);
    });
    if (!A().fStarted) {
        std::thread(RunActions).detach();
        A().fStarted = true;
    }
    A().cv.notify_one();
}

}  // namespace qtd
