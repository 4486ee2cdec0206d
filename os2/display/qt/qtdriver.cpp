// The Qt display driver: opening and closing the display, the screen, the
// pointer, and the table of entries the window model calls.
#include <stdlib.h>

#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTranslator>
#include <cstring>

#include "core/bridge.h"
#include "os2/display/qt/qtdriver.h"
#include "os2/display/qt/qtint.h"

namespace qtd {

Ui &U()
{
    static auto *u = new Ui;
    return *u;
}

namespace {

BOOL Open()
{
    if (U().pApp != nullptr) {
        // Opened again after a close: the application stays, its watchers do not.
        if (!U().fOpen) {
            U().fOpen = true;
            ClipboardOpen();
            InstanceListen();
        }
        return TRUE;
    }
    switch (ChoosePlatform()) {
    case 0:
        return FALSE;  // no display at all: the program says so
    case -1:
        exit(1);  // said why in one line; Qt would abort
    }
    static int argc = 1;
    static char arg0[] = "quenrick";
    static char *argv[] = {arg0, nullptr};
    U().uiThread = pthread_self();
    U().pApp = new QApplication(argc, argv);
    U().pApp->setQuitOnLastWindowClosed(false);
    U().pApp->setApplicationName("quenrick");
    U().pApp->setDesktopFileName("quenrick");
    U().pApp->setFont(FontFor("8.Helv"));
    InstallAccessibility();
    auto *tr = new QTranslator(U().pApp);
    if (tr->load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        U().pApp->installTranslator(tr);
    QRect g = QGuiApplication::primaryScreen()->geometry();
    U().cyScreen = g.height();
    U().fOpen = true;
    ClipboardOpen();
    InstanceListen();
    return TRUE;
}

void Close()
{
    if (U().pApp == nullptr) return;
    InstanceStop();
    ClipboardClose();
    ForgetPosted();
    for (auto &kv : U().boxes) delete kv.second;
    U().boxes.clear();
    // Top-level widgets delete their children.
    for (auto &kv : U().widgets)
        if (kv.second->parentWidget() == nullptr) {
            kv.second->hide();
            delete kv.second;
        }
    U().widgets.clear();
    Mirrors().clear();
    delete U().pTray;
    U().pTray = nullptr;
    QApplication::processEvents();
    // The application object stays: another thread may still post to it.
    U().fOpen = false;
}

void QueryScreenSize(PLONG pcx, PLONG pcy)
{
    QRect g = QGuiApplication::primaryScreen()->geometry();
    *pcx = g.width();
    *pcy = g.height();
}

void SetPointer(HPOINTER hptr, PCSZ pszImageFile)
{
    QCursor cursor;
    bool fOverride = true;
    if (pszImageFile != nullptr && *pszImageFile) {
        QPixmap px(QString::fromUtf8(pszImageFile));
        cursor = px.isNull() ? QCursor(Qt::WaitCursor) : QCursor(px);
    } else if (hptr == WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE)) {
        cursor = QCursor(Qt::WaitCursor);
    } else {
        fOverride = false;
    }
    if (U().fOverrideCursor) QApplication::restoreOverrideCursor();
    U().fOverrideCursor = fOverride;
    U().sPointerFile = fOverride && pszImageFile ? pszImageFile : "";
    MapChanged();
    if (fOverride) QApplication::setOverrideCursor(cursor);
}

}  // namespace

std::string ScreenText(const std::string &sCp866)
{
    std::string s;
    for (char c : sCp866)
        if (c != '\r') s += c;
    std::string out(3 * s.size(), '\0');
    out.resize(Cp866ToUtf8(s.data(), s.size(), out.data()));
    return out;
}

namespace {

const PMDRIVER kQt = {
    .cbSize = sizeof(PMDRIVER),
    .ulVersion = PMDRIVER_VERSION,
    .pszName = "qt",
    .open = Open,
    .close = Close,
    .createWindow = CreateWindow,
    .destroyWindow = DestroyWindow,
    .windowChanged = WindowChanged,
    .queryScreenSize = QueryScreenSize,
    .queryFontMetrics = QueryFontMetrics,
    .setPointer = SetPointer,
    .showMessageBox = ShowMessageBox,
    .closeMessageBox = CloseMessageBox,
    .queryClipboardText = QueryClipboardText,
    .writeClipboardText = WriteClipboardText,
    .queryClipboardOriginal = QueryClipboardOriginal,
    .writeClipboardOriginal = WriteClipboardOriginal,
    .beep = Beep,
    .pumpEvents = PumpEvents,
    .wakeUp = WakeUp,
    .serveClipboard = ServeClipboard,
    .handOverToRunning = HandOverToRunning,
    .keepClipboardAfterExit = KeepClipboardAfterExit,
    .clipboardHelper = ClipboardHelper,
};

}  // namespace
}  // namespace qtd

const PMDRIVER *QtDriver(void) { return &qtd::kQt; }
