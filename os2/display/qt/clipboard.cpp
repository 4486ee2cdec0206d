// The desktop's CLIPBOARD selection as the model's desktop clipboard, through
// the text bridge. On X the desktop is read off this thread (xreader.cpp) and
// the model is answered from the copy kept here, at once; elsewhere Qt reads it.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/sliced.h"
#include "os2/display/qt/qtint.h"
#include "os2/display/qt/textbridge.h"
#include "os2/display/qt/xreader.h"
#include "os2/pm/pmdriver.h"

namespace qtd {
namespace {

// The desktop's text as the program sees it, one generation per change.
struct Copy {
    uint64_t gen = 0;
    bool fPending = false;  // a read of gen is under way
    bool fText = false;
    bool fNoAnswer = false;  // the last read ended without the owner's answer
    TextBridge::Text pCp866;     // null once the model took a big one, and for what we wrote
    TextBridge::Text pOriginal;  // what it was made of, null for what we wrote (Qt holds it)
    uint64_t genGiven = 0;       // the text the model last took whole, whose original it may ask for
    bool fGiven = false;
    HWND hwndActiveThen = NULLHANDLE;  // our window active when another program made the change
};
std::mutex g_lock;  // the copy: the reader's thread fills it
Copy g_copy;
bool g_fOffThread = false;
QMetaObject::Connection g_watch, g_focus;
// Without the reader: Qt's text as imported, kept until the desktop changes.
bool g_fImported = false;

QClipboard *Clip() { return QGuiApplication::clipboard(); }

// Our window that is active now: what a change heard of now carries, so
// that its text, however late it comes, is judged by the moment of the change.
HWND ActiveWindowNow()
{
    Mirror *m = QApplication::activeWindow() ? MirrorOf(QApplication::activeWindow()) : nullptr;
    return m ? m->hwnd : NULLHANDLE;
}

void TellChanged(HWND hwndActive)
{
    Act([hwndActive] { PmDesktopClipboardChanged(hwndActive); });
}

// What we put on the desktop: the bytes themselves, not a QString made of
// them (an original that was not valid UTF-8 goes back as it came), kept
// once however often Qt serves them.
class BytesMime : public QMimeData {
public:
    explicit BytesMime(QByteArray bytes) : bytes(std::move(bytes)) {}
    // Served from the text the copy keeps too, without a copy of it.
    explicit BytesMime(TextBridge::Text p)
        : bytes(QByteArray::fromRawData(p->data(), static_cast<qsizetype>(p->size()))), pKept(std::move(p))
    {
    }
    QStringList formats() const override { return {"text/plain", "text/plain;charset=utf-8"}; }
    bool hasFormat(const QString &f) const override { return formats().contains(f); }

protected:
    QVariant retrieveData(const QString &f, QMetaType) const override
    {
        if (!hasFormat(f)) return {};
        return bytes;
    }

private:
    QByteArray bytes;
    TextBridge::Text pKept;
};

// The desktop's bytes of Qt's clipboard: the owner's UTF-8 where offered as such.
std::string QtBytes(const QMimeData *md)
{
    if (md->hasFormat("text/plain;charset=utf-8")) return md->data("text/plain;charset=utf-8").toStdString();
    return md->text().toStdString();
}

void ReadDone(uint64_t gen, XRead &&r)
{
    HWND hwndActiveThen;
    TextBridge::Text pCp866;
    if (r.kind == XRead::Text) pCp866 = std::make_shared<const std::string>(TextBridge::Import(r.sBytes));
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (gen != g_copy.gen) return;  // superseded while it was converted
        g_copy.pOriginal.reset();
        if (pCp866) g_copy.pOriginal = std::make_shared<const std::string>(std::move(r.sBytes));
        g_copy.fPending = false;
        g_copy.fNoAnswer = r.kind == XRead::NoAnswer;
        g_copy.fText = pCp866 != nullptr;
        g_copy.pCp866 = std::move(pCp866);
        hwndActiveThen = g_copy.hwndActiveThen;
    }
    if (r.kind == XRead::NoAnswer)
        fprintf(stderr, "quenrick: the program holding the clipboard did not answer within %d s; taken as no text\n",
                kOwnerWaitMs / 1000);
    TellChanged(hwndActiveThen);
}

// Another owner: read it anew, the read under way (if any) given up.
void Want()
{
    uint64_t gen;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        gen = ++g_copy.gen;
        g_copy.fPending = true;
        g_copy.fNoAnswer = false;
        g_copy.fText = false;
        g_copy.pCp866.reset();
        g_copy.pOriginal.reset();
        g_copy.hwndActiveThen = ActiveWindowNow();
    }
    XReaderWant(gen);
    PmDesktopClipboardPending();
}

void Changed()
{
    // Our own writes come back as changes too: only another owner's count.
    if (Clip()->ownsClipboard()) return;
    if (g_fOffThread) {
        Want();
        return;
    }
    g_fImported = false;
    TellChanged(ActiveWindowNow());
}

}  // namespace

void ClipboardOpen()
{
    g_fImported = false;
    g_fOffThread = QGuiApplication::platformName() == "xcb" && XReaderStart(ReadDone);
    g_watch = QObject::connect(Clip(), &QClipboard::dataChanged, Changed);
    // A native Wayland client hears of changes only while it has the
    // keyboard: coming back, the text is read again, as changed while the
    // user was elsewhere.
    if (NativeWayland())
        g_focus = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState s) {
            if (s != Qt::ApplicationActive || Clip()->ownsClipboard()) return;
            g_fImported = false;
            TellChanged(NULLHANDLE);
        });
    if (g_fOffThread && !Clip()->ownsClipboard()) Want();
}

void ClipboardClose()
{
    QObject::disconnect(g_watch);
    QObject::disconnect(g_focus);
    XReaderStop();
    g_fOffThread = false;
    g_fImported = false;
    if (!Clip()->ownsClipboard()) return;
    const QMimeData *md = Clip()->mimeData(QClipboard::Clipboard);
    if (md == nullptr || !md->hasText()) return;
    KeepAfterExit(md->hasFormat("text/plain;charset=utf-8") ? md->data("text/plain;charset=utf-8") : md->text().toUtf8());
}

LONG QueryClipboardText(PCH pchBuf, ULONG cb)
{
    std::unique_lock<std::mutex> hold(g_lock);
    if (!g_fOffThread && !g_fImported) {
        const QMimeData *md = Clip()->mimeData(QClipboard::Clipboard);
        g_copy.fText = md != nullptr && md->hasText();
        g_copy.pCp866.reset();
        g_copy.pOriginal.reset();
        if (g_copy.fText) {
            g_copy.pOriginal = std::make_shared<const std::string>(QtBytes(md));
            g_copy.pCp866 = std::make_shared<const std::string>(TextBridge::Import(*g_copy.pOriginal));
        }
        g_copy.fPending = false;
        g_copy.fGiven = false;
        g_fImported = true;
    }
    // Nothing stale is converted while a read is under way.
    if (g_copy.fPending) return PMDRIVER_CLIPBOARD_PENDING;
    if (!g_copy.fText) return g_copy.fNoAnswer ? PMDRIVER_CLIPBOARD_NO_ANSWER : -1;
    if (!g_copy.pCp866 && !g_copy.pOriginal && g_fOffThread && !Clip()->ownsClipboard()) {
        // A big text the model took whole, asked for again: read anew.
        const uint64_t gen = ++g_copy.gen;
        g_copy.fPending = true;
        g_copy.fNoAnswer = false;
        g_copy.fText = false;
        hold.unlock();
        XReaderWant(gen);
        return PMDRIVER_CLIPBOARD_PENDING;
    }
    if (!g_copy.pCp866) {
        // Asked for again: made anew from the original, or for our own text
        // from the bytes Qt holds.
        const QMimeData *md = g_copy.pOriginal ? nullptr : Clip()->mimeData(QClipboard::Clipboard);
        g_copy.pCp866 = std::make_shared<const std::string>(
            g_copy.pOriginal ? TextBridge::Import(*g_copy.pOriginal) : md ? TextBridge::Import(QtBytes(md)) : std::string());
    }
    const std::string &s = *g_copy.pCp866;
    const LONG cch = static_cast<LONG>(s.size());
    if (pchBuf != nullptr && cb > 0) {
        size_t n = std::min<size_t>(s.size(), cb - 1);
        CopySliced(pchBuf, s.data(), n);
        pchBuf[n] = '\0';
        if (n == s.size()) {
            g_copy.genGiven = g_copy.gen;
            g_copy.fGiven = true;
            // The model keeps what it read: a big text is not held here as well.
            if (s.size() > TextBridge::kKeptWhole) g_copy.pCp866.reset();
        }
    }
    return cch;
}

LONG QueryClipboardOriginal(PCH pchBuf, ULONG cb)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Only a text read from the desktop has one; what we wrote has none.
    if (g_copy.fPending) return PMDRIVER_CLIPBOARD_PENDING;
    if (!g_copy.fText || !g_copy.pOriginal || !g_copy.fGiven || g_copy.genGiven != g_copy.gen) return -1;
    const std::string &s = *g_copy.pOriginal;
    if (pchBuf != nullptr && cb > 0) {
        size_t n = std::min<size_t>(s.size(), cb - 1);
        CopySliced(pchBuf, s.data(), n);
        pchBuf[n] = '\0';
        // Now the model has both, in the snapshot: a big text is not kept here too.
        if (n == s.size() && s.size() > TextBridge::kKeptWhole && !g_copy.pCp866 && g_fOffThread) {
            const LONG cch = static_cast<LONG>(s.size());
            g_copy.pOriginal.reset();
            return cch;
        }
    }
    return static_cast<LONG>(s.size());
}

BOOL WriteClipboardOriginal(PCSZ pszOriginal, PCSZ)
{
    if (pszOriginal == nullptr) return FALSE;
    g_fImported = false;
    TextBridge::Text pBytes = std::make_shared<const std::string>(pszOriginal);
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ++g_copy.gen;  // a read under way is of a text no longer there
        XReaderHave(g_copy.gen);
        g_copy.fPending = false;
        g_copy.fNoAnswer = false;
        g_copy.fText = true;
        g_copy.pCp866.reset();  // the model holds the text it made of them
        g_copy.pOriginal = pBytes;
    }
    Clip()->setMimeData(new BytesMime(std::move(pBytes)), QClipboard::Clipboard);
    return TRUE;
}

BOOL WriteClipboardText(PCSZ pszText)
{
    g_fImported = false;
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        ++g_copy.gen;  // a read under way is of a text no longer there
        XReaderHave(g_copy.gen);
        g_copy.fPending = false;
        g_copy.fNoAnswer = false;
        g_copy.fText = pszText != nullptr;
        g_copy.pCp866.reset();  // the model holds what it wrote
        g_copy.pOriginal.reset();
        if (pszText) bytes = TextBridge::ExportText(pszText, strlen(pszText));
    }
    if (pszText == nullptr) {
        Clip()->clear(QClipboard::Clipboard);
        return TRUE;
    }
    Clip()->setMimeData(new BytesMime(std::move(bytes)), QClipboard::Clipboard);
    return TRUE;
}

}  // namespace qtd
