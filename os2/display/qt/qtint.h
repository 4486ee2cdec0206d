// Internals shared by the driver's files (all on the user-interface thread
// unless said otherwise).
#ifndef OS2_DISPLAY_QT_QTINT_H
#define OS2_DISPLAY_QT_QTINT_H

#include <pthread.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QKeyEvent>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os2/os2.h"
#include "os2/pm/pmaction.h"

namespace qtd {

// The driver's state: the application, and a widget for every window shown.
struct Ui {
    QApplication *pApp = nullptr;
    pthread_t uiThread{};
    std::atomic<bool> fOpen{false};
    std::map<HWND, QWidget *> widgets;
    std::map<ULONG, QMessageBox *> boxes;
    LONG cyScreen = 768;
    QSystemTrayIcon *pTray = nullptr;
    bool fOverrideCursor = false;
    std::string sPointerFile;  // the picture of the pointer the program set, if any
};
Ui &U();
bool OnUiThread();  // any thread

// What every widget of ours knows: its window, and the geometry last agreed
// with the model (so that a window manager's move is not echoed back).
struct Mirror {
    HWND hwnd = NULLHANDLE;
    LONG x = -1, y = -1, cx = -1, cy = -1;
    bool fSyncing = false;
    bool fDecorated = false;  // a top-level's window flags are set
    QWidget *pInside = nullptr;  // the group box a radio button was moved into
};
std::map<QWidget *, Mirror> &Mirrors();
Mirror *MirrorOf(QWidget *w);

// The notebook: major tabs on top, sized as the program asks, and the top
// page's status line along the bottom edge.
class NotebookWidget : public QWidget {
public:
    explicit NotebookWidget(QWidget *parent) : QWidget(parent), tabs(this), status(this)
    {
        tabs.setExpanding(false);
        tabs.setDrawBase(true);
        status.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QTabBar tabs;
    QLabel status;
    std::vector<ULONG> ids;
};

// Widgets (widgets.cpp)
QFont FontFor(const char *pszFont);
QColor Rgb(LONG l);
QString Text(const char *psz);
std::string ModelText(HWND hwnd);
// What the screen shows of a window's text (UTF-8): the desktop's own text it
// stands for where it has one, else its own text through the bridge.
std::string ShownText(HWND hwnd);
std::string FileOfPointer(HPOINTER hptr);
std::string FileOfBitmap(ULONG idBitmap);
QWidget *Widget(HWND hwnd);
QWidget *Make(HWND hwnd, HWND hwndParent, const char *pszClass, ULONG flStyle);
void QueryFontMetrics(PCSZ pszFont, PLONG plAveCharWidth, PLONG plCharHeight);

// Window sync (sync.cpp): brings hwnd's widget in line with the model.
void Sync(HWND hwnd);
void CreateWindow(HWND hwnd, HWND hwndParent, PCSZ pszClass, ULONG flStyle);
void DestroyWindow(HWND hwnd);
void WindowChanged(HWND hwnd, ULONG flWhat);

// The keyboard (keyboard.cpp)
USHORT VirtualKey(int key);  // 0: none the model knows
USHORT Modifiers(Qt::KeyboardModifiers m);
// Ctrl+Tab and the like turn the notebook near w; TRUE when the key was one.
bool TurnPageByKey(QWidget *w, QKeyEvent *e);

// Assistive technology (accessibility.cpp)
void InstallAccessibility();

// Message boxes (msgbox.cpp)
void ShowMessageBox(ULONG idBox, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG flStyle);
void CloseMessageBox(ULONG idBox, ULONG ulAnswer);

// The event loop (eventloop.cpp)
// Posts an action call to the user-interface thread's queue and returns; run
// there in the model's loop, it then brings hwnd's widget (if any) back in
// line with the model. Any thread.
void Act(std::function<void()> fn, HWND hwndResync = NULLHANDLE);
// Drops what the model's loop never ran (the display closes).
void ForgetPosted();
void PumpEvents();
void WakeUp();
void Beep(ULONG frequency, ULONG duration);

// The test map (testmap.cpp): rewritten soon after a change when asked for.
void MapChanged();

// Program text (CP866) for the screen.
std::string ScreenText(const std::string &sCp866);
// The text as assistive technology should speak it: Latin look-alikes inside
// Cyrillic words become the Cyrillic letters (what is drawn stays as it is).
QString SpeechText(const QString &s);

// The platform (platform.cpp): sets QT_QPA_PLATFORM to one that opens; 1 when
// one does, 0 when there is no display at all, -1 when a line on standard
// error said why none does.
int ChoosePlatform();
bool NativeWayland();  // after the application object exists
bool XDisplayOpens();  // the X display DISPLAY names answers

// Clipboard (clipboard.cpp)
void ClipboardOpen();
void ClipboardClose();
LONG QueryClipboardText(PCH pchBuf, ULONG cb);
BOOL WriteClipboardText(PCSZ pszText);
LONG QueryClipboardOriginal(PCH pchBuf, ULONG cb);
BOOL WriteClipboardOriginal(PCSZ pszOriginal, PCSZ pszText);

// The keeper and the single instance on a display (keeper.cpp)
int ServeClipboard();
// The command line's --clipboard start (helper.cpp).
int ClipboardHelper(PCSZ pszMode);
BOOL HandOverToRunning();
void KeepClipboardAfterExit(BOOL fKeep);
// Hands text the program owns on the desktop to the keeper, when asked to.
void KeepAfterExit(const QByteArray &bytes);
std::string InstanceSocketPath();
void InstanceListen();
void InstanceStop();

}  // namespace qtd

#endif
