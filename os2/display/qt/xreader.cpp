// Reading the CLIPBOARD selection by the ICCCM's rules (a conversion into a
// property of our own window, INCR for big texts), each wait bounded and cut
// short by a newer change or by the end.
#include "os2/display/qt/xreader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace qtd {
namespace {

using Clock = std::chrono::steady_clock;

struct Reader {
    xcb_connection_t *c = nullptr;
    xcb_window_t win = 0;
    xcb_atom_t aSelection = 0, aUtf8 = 0, aIncr = 0, aTargets = 0;
    xcb_atom_t aFiles[2] = {};  // what file managers offer: a selection of files, not of text
    bool fTextOnly = false;     // files are no text, even where their names are offered as text
    xcb_atom_t aProp[4] = {};  // one a generation in turn: a late answer to a given-up read lands elsewhere
    xcb_atom_t aClock = 0;     // appended to for the server's time
    xcb_timestamp_t tLast = 0;
    int wake = -1;             // eventfd: a newer generation, or the end
    std::atomic<uint64_t> wanted{0};
    std::atomic<uint64_t> have{0};  // the newest generation known without a read
    std::atomic<bool> fStop{false};
    uint64_t gen = 0;  // being read
    XReadDone done;
    std::thread thread;
};
Reader *g_r = nullptr;

xcb_atom_t Atom(xcb_connection_t *c, const char *psz)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(psz), psz), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

bool Superseded(Reader &r) { return r.fStop || r.wanted.load() != r.gen; }

// The next event that pred accepts, or null when the deadline passed or the
// read was superseded. Other events are dropped: the window is ours alone.
template <class Pred>
xcb_generic_event_t *WaitFor(Reader &r, Clock::time_point deadline, Pred pred)
{
    for (;;) {
        while (xcb_generic_event_t *ev = xcb_poll_for_event(r.c)) {
            if (pred(ev)) return ev;
            free(ev);
        }
        if (xcb_connection_has_error(r.c) || Superseded(r)) return nullptr;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return nullptr;
        struct pollfd p[2] = {{xcb_get_file_descriptor(r.c), POLLIN, 0}, {r.wake, POLLIN, 0}};
        poll(p, 2, static_cast<int>(left));
        if (p[1].revents & POLLIN) {
            uint64_t n;
            (void)!read(r.wake, &n, sizeof n);
        }
    }
}

// The property's whole value, deleted as it is read.
bool TakeProperty(Reader &r, xcb_atom_t prop, xcb_atom_t *pType, std::string *pOut)
{
    xcb_get_property_reply_t *p =
        xcb_get_property_reply(r.c, xcb_get_property(r.c, 1, r.win, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1FFFFFFF), nullptr);
    if (p == nullptr) return false;
    *pType = p->type;
    const int cb = xcb_get_property_value_length(p);
    pOut->append(static_cast<const char *>(xcb_get_property_value(p)), static_cast<size_t>(cb));
    free(p);
    return true;
}

enum class Got { Bytes, Refused, NoAnswer, Superseded };

// A time of the server's for each request, never the same twice: an answer
// (which carries the request's time) to a request given up cannot pass for
// the answer to the next one.
xcb_timestamp_t RequestTime(Reader &r)
{
    xcb_change_property(r.c, XCB_PROP_MODE_APPEND, r.win, r.aClock, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(r.c);
    xcb_timestamp_t t = r.tLast + 1;
    xcb_generic_event_t *ev = WaitFor(r, Clock::now() + std::chrono::seconds(1), [&](xcb_generic_event_t *e) {
        if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto *n = reinterpret_cast<xcb_property_notify_event_t *>(e);
        return n->window == r.win && n->atom == r.aClock;
    });
    if (ev != nullptr) {
        t = std::max(t, reinterpret_cast<xcb_property_notify_event_t *>(ev)->time);
        free(ev);
    }
    r.tLast = t;
    return t;
}

Got Convert(Reader &r, xcb_atom_t target, std::string *pOut)
{
    const xcb_atom_t prop = r.aProp[r.gen % 4];
    const xcb_timestamp_t t = RequestTime(r);
    if (Superseded(r)) return Got::Superseded;
    xcb_delete_property(r.c, r.win, prop);
    xcb_convert_selection(r.c, r.win, r.aSelection, target, prop, t);
    xcb_flush(r.c);
    xcb_generic_event_t *ev = WaitFor(r, Clock::now() + std::chrono::milliseconds(kOwnerWaitMs), [&](xcb_generic_event_t *e) {
        if ((e->response_type & 0x7F) != XCB_SELECTION_NOTIFY) return false;
        auto *n = reinterpret_cast<xcb_selection_notify_event_t *>(e);
        return n->requestor == r.win && n->selection == r.aSelection && n->target == target && n->time == t &&
               (n->property == prop || n->property == XCB_NONE);
    });
    if (ev == nullptr) return Superseded(r) ? Got::Superseded : Got::NoAnswer;
    const bool fRefused = reinterpret_cast<xcb_selection_notify_event_t *>(ev)->property == XCB_NONE;
    free(ev);
    if (fRefused) return Got::Refused;

    xcb_atom_t type = 0;
    std::string first;
    if (!TakeProperty(r, prop, &type, &first)) return Got::NoAnswer;
    if (type != r.aIncr) {
        *pOut = std::move(first);
        return Got::Bytes;
    }
    // INCR: the owner writes piece after piece, each once we deleted the last;
    // an empty piece ends it. Its first value is a lower bound of the size.
    if (first.size() >= 4) {
        uint32_t cbHint;
        memcpy(&cbHint, first.data(), 4);
        pOut->reserve(std::min<uint32_t>(cbHint, 1u << 30));  // a hint, not a promise
    }
    for (;;) {
        ev = WaitFor(r, Clock::now() + std::chrono::milliseconds(kOwnerWaitMs), [&](xcb_generic_event_t *e) {
            if ((e->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
            auto *n = reinterpret_cast<xcb_property_notify_event_t *>(e);
            return n->window == r.win && n->atom == prop && n->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (ev == nullptr) {
            pOut->clear();
            pOut->shrink_to_fit();
            return Superseded(r) ? Got::Superseded : Got::NoAnswer;
        }
        free(ev);
        const size_t before = pOut->size();
        if (!TakeProperty(r, prop, &type, pOut)) return Got::NoAnswer;
        if (pOut->size() == before) {
            pOut->shrink_to_fit();
            return Got::Bytes;
        }
    }
}

}  // namespace

std::string Latin1ToUtf8(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (unsigned char ch : s) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

namespace {

// Whether the owner offers files: a refusal or an old owner without TARGETS
// leaves that open, so the text is asked for next.
Got OffersFiles(Reader &r, bool *pfFiles)
{
    std::string atoms;
    const Got got = Convert(r, r.aTargets, &atoms);
    *pfFiles = false;
    for (size_t i = 0; got == Got::Bytes && i + 4 <= atoms.size(); i += 4) {
        xcb_atom_t a;
        memcpy(&a, atoms.data() + i, 4);
        *pfFiles |= a == r.aFiles[0] || a == r.aFiles[1];
    }
    return got == Got::Refused ? Got::Bytes : got;
}

XRead ReadText(Reader &r, bool *pfSuperseded)
{
    XRead result;
    std::string bytes;
    bool fFiles = false;
    Got got = r.fTextOnly ? OffersFiles(r, &fFiles) : Got::Bytes;
    if (fFiles) got = Got::Refused;
    if (got == Got::Bytes) got = Convert(r, r.aUtf8, &bytes);
    if (got == Got::Refused && !fFiles) {
        // An old program's Latin-1 STRING, as Qt took it too.
        got = Convert(r, XCB_ATOM_STRING, &bytes);
        if (got == Got::Bytes) bytes = Latin1ToUtf8(bytes);
    }
    *pfSuperseded = got == Got::Superseded;
    result.kind = got == Got::Bytes ? XRead::Text : got == Got::NoAnswer ? XRead::NoAnswer : XRead::NoText;
    result.sBytes = std::move(bytes);
    return result;
}

void Run(Reader &r)
{
    for (;;) {
        r.gen = r.wanted.load();
        if (r.fStop) return;
        if (r.gen == r.have.load()) {
            WaitFor(r, Clock::now() + std::chrono::hours(24), [](xcb_generic_event_t *) { return false; });
            continue;
        }
        bool fSuperseded;
        XRead result = ReadText(r, &fSuperseded);
        if (fSuperseded) continue;
        uint64_t had = r.have.load();
        while (had < r.gen && !r.have.compare_exchange_weak(had, r.gen)) {
        }
        r.done(r.gen, std::move(result));
    }
}

// A connection and an input-only window of the reader's own.
bool Connect(Reader &r, const char *pszSelection)
{
    r.c = xcb_connect(nullptr, nullptr);
    if (r.c == nullptr || xcb_connection_has_error(r.c)) {
        if (r.c) xcb_disconnect(r.c);
        r.c = nullptr;
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(r.c)).data;
    r.win = xcb_generate_id(r.c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(r.c, XCB_COPY_FROM_PARENT, r.win, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    r.aSelection = Atom(r.c, pszSelection);
    r.aUtf8 = Atom(r.c, "UTF8_STRING");
    r.aIncr = Atom(r.c, "INCR");
    r.aTargets = Atom(r.c, "TARGETS");
    r.aFiles[0] = Atom(r.c, "text/uri-list");
    r.aFiles[1] = Atom(r.c, "x-special/gnome-copied-files");
    r.aClock = Atom(r.c, "QUENRICK_CLOCK");
    for (int i = 0; i < 4; ++i) r.aProp[i] = Atom(r.c, ("QUENRICK_CLIPBOARD_" + std::to_string(i)).c_str());
    r.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (r.wake < 0) {
        xcb_disconnect(r.c);
        r.c = nullptr;
        return false;
    }
    return true;
}

}  // namespace

XRead XReadSelection(const char *pszSelection, bool fTextOnly, bool *pfConnected)
{
    Reader r;
    r.fTextOnly = fTextOnly;
    *pfConnected = Connect(r, pszSelection);
    if (!*pfConnected) return XRead{};
    r.gen = r.wanted = 1;
    bool fSuperseded;
    XRead result = ReadText(r, &fSuperseded);
    xcb_disconnect(r.c);
    close(r.wake);
    return result;
}

bool XReaderStart(XReadDone done)
{
    if (g_r != nullptr) return true;
    auto r = std::make_unique<Reader>();
    if (!Connect(*r, "CLIPBOARD")) return false;
    r->done = std::move(done);
    g_r = r.release();
    g_r->thread = std::thread([] { Run(*g_r); });
    return true;
}

void XReaderWant(uint64_t gen)
{
    if (g_r == nullptr) return;
    g_r->wanted = gen;
    uint64_t one = 1;
    (void)!write(g_r->wake, &one, sizeof one);
}

void XReaderHave(uint64_t gen)
{
    if (g_r == nullptr) return;
    g_r->have = gen;
    XReaderWant(gen);
}

void XReaderStop()
{
    if (g_r == nullptr) return;
    g_r->fStop = true;
    uint64_t one = 1;
    (void)!write(g_r->wake, &one, sizeof one);
    g_r->thread.join();
    xcb_disconnect(g_r->c);
    close(g_r->wake);
    delete g_r;
    g_r = nullptr;
}

}  // namespace qtd
