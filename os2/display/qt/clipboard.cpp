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

QClipboard *Clip() { return QGuiApplication::clipboard(); }

void Changed()
{
    // Our own writes come back as changes too: only another owner's count.
    if (Clip()->ownsClipboard()) return;
    Act([] { PmDesktopClipboardChanged(); });
}

}  // namespace

void ClipboardOpen()
{
    g_watch = QObject::connect(Clip(), &QClipboard::dataChanged, Changed);
}

void ClipboardClose()
{
    QObject::disconnect(g_watch);
    if (!Clip()->ownsClipboard()) return;
    const QMimeData *md = Clip()->mimeData(QClipboard::Clipboard);
    if (md == nullptr || !md->hasText()) return;
    KeepAfterExit(md->text().toStdString());
}

LONG QueryClipboardText(PCH pchBuf, ULONG cb)
{
    const QMimeData *md = Clip()->mimeData(QClipboard::Clipboard);
    if (md == nullptr || !md->hasText()) return -1;
    std::string s = g_bridge.Import(md->text().toStdString());
    if (pchBuf != nullptr && cb > 0) {
        size_t n = std::min<size_t>(s.size(), cb - 1);
        memcpy(pchBuf, s.data(), n);
        pchBuf[n] = '\0';
    }
    return static_cast<LONG>(s.size());
}

BOOL WriteClipboardText(PCSZ pszText)
{
    if (pszText == nullptr) {
        Clip()->clear(QClipboard::Clipboard);
        return TRUE;
    }
    Clip()->setText(QString::fromStdString(g_bridge.Export(pszText)), QClipboard::Clipboard);
    return TRUE;
}

}  // namespace qtd
