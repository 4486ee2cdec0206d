// The desktop's CLIPBOARD selection as the model's desktop clipboard, through
// the text bridge.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstring>

#include "os2/display/qt/qtint.h"
#include "os2/display/qt/textbridge.h"
#include "os2/pm/pmdriver.h"

namespace qtd {
namespace {

TextBridge g_bridge;
QMetaObject::Connection g_watch;
// The desktop's text as imported, kept until the desktop changes: the model's
// length probe and its read that follows import it once.
std::string g_sImported;
std::string g_sOriginal;  // what it was imported from
bool g_fImported = false;
bool g_fHadText = false;

QClipboard *Clip() { return QGuiApplication::clipboard(); }

void Changed()
{
    g_fImported = false;
    // Our own writes come back as changes too: only another owner's count.
    if (Clip()->ownsClipboard()) return;
    Act([] { PmDesktopClipboardChanged(); });
}

}  // namespace

void ClipboardOpen()
{
    g_fImported = false;
    g_watch = QObject::connect(Clip(), &QClipboard::dataChanged, Changed);
}

void ClipboardClose()
{
    QObject::disconnect(g_watch);
    g_fImported = false;
    if (!Clip()->ownsClipboard()) return;
    const QMimeData *md = Clip()->mimeData(QClipboard::Clipboard);
    if (md == nullptr || !md->hasText()) return;
    KeepAfterExit(md->text().toStdString());
}

LONG QueryClipboardText(PCH pchBuf, ULONG cb)
{
    if (!g_fImported) {
        const QMimeData *md = Clip()->mimeData(QClipboard::Clipboard);
        g_fHadText = md != nullptr && md->hasText();
        g_sOriginal = g_fHadText ? md->text().toStdString() : std::string();
        g_sImported = g_bridge.Import(g_sOriginal);
        g_fImported = true;
    }
    if (!g_fHadText) return -1;
    const std::string &s = g_sImported;
    if (pchBuf != nullptr && cb > 0) {
        size_t n = std::min<size_t>(s.size(), cb - 1);
        memcpy(pchBuf, s.data(), n);
        pchBuf[n] = '\0';
    }
    return static_cast<LONG>(s.size());
}

LONG QueryClipboardOriginal(PCH pchBuf, ULONG cb)
{
    if (QueryClipboardText(nullptr, 0) < 0) return -1;
    if (pchBuf != nullptr && cb > 0) {
        size_t n = std::min<size_t>(g_sOriginal.size(), cb - 1);
        memcpy(pchBuf, g_sOriginal.data(), n);
        pchBuf[n] = '\0';
    }
    return static_cast<LONG>(g_sOriginal.size());
}

BOOL WriteClipboardOriginal(PCSZ pszUtf8)
{
    if (pszUtf8 == nullptr) return FALSE;
    g_fImported = false;
    Clip()->setText(QString::fromUtf8(pszUtf8), QClipboard::Clipboard);
    return TRUE;
}

BOOL WriteClipboardText(PCSZ pszText)
{
    g_fImported = false;
    if (pszText == nullptr) {
        Clip()->clear(QClipboard::Clipboard);
        return TRUE;
    }
    Clip()->setText(QString::fromStdString(g_bridge.Export(pszText)), QClipboard::Clipboard);
    return TRUE;
}

}  // namespace qtd
