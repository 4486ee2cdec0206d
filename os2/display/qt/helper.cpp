// The command line's hand on the desktop clipboard (core/clipdialogue.h):
// reads the text for it, puts the result there, and stays behind serving
// it, as the keeper does after the window's Exit, with the text it replaced
// kept for an undo. X where a display opens, as the window does; a Wayland
// compositor without X through its data-control protocol.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/clipdialogue.h"
#include "os2/display/qt/qtint.h"
#include "os2/display/qt/served.h"
#include "os2/display/qt/wlclip.h"
#include "os2/display/qt/xreader.h"

namespace qtd {
namespace {

bool WriteAll(int fd, const char *p, size_t cb)
{
    while (cb > 0) {
        const ssize_t n = write(fd, p, cb);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        cb -= static_cast<size_t>(n);
    }
    return true;
}

void Say(const std::string &sLine) { WriteAll(STDOUT_FILENO, (sLine + "\n").data(), sLine.size() + 1); }
void Fail(const std::string &sWhy) { Say(CLIPDIALOGUE_FAIL " " + sWhy); }

// What the command line asks for last: a notification, a text to keep.
struct Orders {
    std::string sNotify;
    bool fKeep = false;
    QByteArray keep;
};

Orders ReadOrders()
{
    std::string s;
    char buf[1 << 16];
    for (ssize_t n; (n = read(STDIN_FILENO, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);)
        if (n > 0) s.append(buf, static_cast<size_t>(n));
    Orders orders;
    for (size_t off = 0; off < s.size();) {
        const size_t offEnd = s.find('\n', off);
        if (offEnd == std::string::npos) break;
        const std::string sLine = s.substr(off, offEnd - off);
        off = offEnd + 1;
        if (sLine.rfind(CLIPDIALOGUE_NOTIFY " ", 0) == 0) {
            orders.sNotify = sLine.substr(sizeof CLIPDIALOGUE_NOTIFY);
        } else if (sLine.rfind(CLIPDIALOGUE_KEEP " ", 0) == 0) {
            const size_t cb = strtoull(sLine.c_str() + sizeof CLIPDIALOGUE_KEEP, nullptr, 10);
            if (cb > s.size() - off) break;  // cut short: nothing is kept
            orders.fKeep = true;
            orders.keep = QByteArray(s.data() + off, static_cast<qsizetype>(cb));
            off += cb;
        }
    }
    return orders;
}

// Where the clipboard is: *pWhy when nowhere.
bool ChooseDesk(Desk *pDesk, std::shared_ptr<WlClip> *pClip, std::string *pWhy)
{
    const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
    if (x && *x && XDisplayOpens()) {
        *pDesk = Desk::X;
        return true;
    }
    if (wayland && *wayland) {
        WlOpen open;
        *pClip = WlClipConnect(&open);
        if (*pClip) {
            *pDesk = Desk::Wayland;
            return true;
        }
        if (open == WlOpen::NoDataControl) {
            *pWhy = "this Wayland desktop offers no data-control protocol (ext-data-control-v1 or "
                    "zwlr_data_control_manager_v1) and no X display: its clipboard is open to windows only";
            return false;
        }
    }
    *pWhy = std::string("no display: ") +
            (x && *x ? "the X display \"" + std::string(x) + "\" does not open" : "DISPLAY is not set") + " and " +
            (wayland && *wayland ? "no Wayland compositor answers at \"" + std::string(wayland) + "\""
                                 : "WAYLAND_DISPLAY is not set");
    return false;
}

XRead Read(Desk desk, WlClip *pClip, bool fPrimary, bool fTextOnly)
{
    if (desk == Desk::Wayland) return WlClipRead(*pClip, fPrimary, fTextOnly);
    bool fConnected;
    return XReadSelection(fPrimary ? "PRIMARY" : "CLIPBOARD", fTextOnly, &fConnected);
}

std::string NoText(bool fPrimary, XRead::Kind kind)
{
    const char *pszWhat = fPrimary ? "the selection" : "the clipboard";
    if (kind == XRead::NoAnswer)
        return std::string("the program holding ") + pszWhat + " did not answer within " +
               std::to_string(kOwnerWaitMs / 1000) + " s: the clipboard is left as it is";
    return std::string(pszWhat) + " holds no text (nothing, an image or files): the clipboard is left as it is";
}

std::unique_ptr<QCoreApplication> MakeApplication(Desk desk)
{
    static int argc = 1;
    static char arg0[] = "quenrick";
    static char *argv[] = {arg0, nullptr};
    if (desk == Desk::Wayland) return std::make_unique<QCoreApplication>(argc, argv);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    return std::make_unique<QGuiApplication>(argc, argv);
}

void NotifyAsked(const Orders &orders, std::unique_ptr<QCoreApplication> &app, Desk desk)
{
    if (orders.sNotify.empty()) return;
    if (!app) app = MakeApplication(desk);
    const std::string sWhy = Notify(QString::fromStdString(orders.sNotify));
    if (!sWhy.empty()) Fail(sWhy);
}

}  // namespace

int ClipboardHelper(PCSZ pszMode)
{
    signal(SIGPIPE, SIG_IGN);
    const bool fUndo = strcmp(pszMode, CLIPDIALOGUE_MODE_UNDO) == 0;
    const bool fPrimary = strcmp(pszMode, CLIPDIALOGUE_MODE_SELECTION) == 0;
    if (!fUndo && !fPrimary && strcmp(pszMode, CLIPDIALOGUE_MODE_CLIPBOARD) != 0) {
        Fail(std::string("no such clipboard mode: ") + pszMode);
        return 1;
    }
    Desk desk = Desk::X;
    std::shared_ptr<WlClip> clip;
    std::string sWhy;
    std::unique_ptr<QCoreApplication> app;
    if (!ChooseDesk(&desk, &clip, &sWhy)) {
        Fail(sWhy);
        NotifyAsked(ReadOrders(), app, Desk::Wayland);
        return 1;
    }
    if (fUndo) {
        sWhy = AskKeeperToUndo(desk);
        sWhy.empty() ? Say(CLIPDIALOGUE_SERVED) : Fail(sWhy);
        NotifyAsked(ReadOrders(), app, desk);
        return sWhy.empty() ? 0 : 1;
    }
    if (fPrimary && desk == Desk::Wayland && !WlClipHasPrimary(*clip)) {
        Fail("this Wayland compositor's data control has no primary selection to read");
        NotifyAsked(ReadOrders(), app, desk);
        return 1;
    }

    XRead read = Read(desk, clip.get(), fPrimary, true);
    if (read.kind != XRead::Text) {
        Fail(NoText(fPrimary, read.kind));
        NotifyAsked(ReadOrders(), app, desk);
        return 1;
    }
    Say(CLIPDIALOGUE_TEXT " " + std::to_string(read.sBytes.size()));
    WriteAll(STDOUT_FILENO, read.sBytes.data(), read.sBytes.size());
    // Ready to serve while the command line converts.
    app = MakeApplication(desk);
    std::unique_ptr<Served> served = desk == Desk::X ? ServeOnX() : ServeOnWayland(clip);
    const Orders orders = ReadOrders();
    if (!orders.fKeep) {
        NotifyAsked(orders, app, desk);
        return 0;
    }
    // What the result replaces, for an undo: the clipboard's own text.
    QByteArray original;
    bool fUndoable = true;
    if (fPrimary) {
        XRead was = Read(desk, clip.get(), false, true);
        fUndoable = was.kind == XRead::Text;
        original = QByteArray::fromStdString(was.sBytes);
    } else {
        original = QByteArray::fromStdString(read.sBytes);
    }
    read = XRead{};
    if (!served->Own(orders.keep)) {
        Fail("another program took the clipboard at the same moment: the result was not put there");
        NotifyAsked(orders, app, desk);
        return 1;
    }
    return KeepServing(*served, desk, fUndoable, original, [&] {
        Say(CLIPDIALOGUE_SERVED);
        NotifyAsked(orders, app, desk);
        LetGoOfStreams();
    });
}

}  // namespace qtd
