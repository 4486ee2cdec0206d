// The driver's windows: every window of the model gets a widget that mirrors
// it. The model owns the state; a widget only reports what the user did (as an
// action call, run on a thread of the driver's own so that the model handles it
// in its loop) and is brought back in line with the model afterwards. Qt's
// event loop runs inside the model's wait.
#include <pthread.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QTranslator>
#include <QAbstractEventDispatcher>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "core/bridge.h"
#include "display/qt/qtdriver.h"
#include "display/qt/qtint.h"
#include "os2/pm/pmaction.h"
#include "os2/pm/pmint.h"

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

// ---------------------------------------------------------------------------
// Widgets
struct Ui {
    QApplication *pApp = nullptr;
    pthread_t uiThread{};
    std::atomic<bool> fOpen{false};
    std::map<HWND, QWidget *> widgets;
    std::map<ULONG, QMessageBox *> boxes;
    LONG cyScreen = 768;
    QSystemTrayIcon *pTray = nullptr;
    bool fOverrideCursor = false;
};
Ui &U()
{
    static auto *u = new Ui;
    return *u;
}

void Sync(HWND hwnd);

QFont FontFor(const char *pszFont)
{
    // "8.Helv": points, then the face. Helv stands for the desktop's sans-serif,
    // Courier for a monospaced one; DejaVu carries Cyrillic.
    const char *psz = (pszFont && *pszFont) ? pszFont : "8.Helv";
    int points = atoi(psz);
    if (points <= 0) points = 8;
    const char *face = strchr(psz, '.');
    bool fMono = face && strstr(face, "Courier") != nullptr;
    QFont f(fMono ? "DejaVu Sans Mono" : "DejaVu Sans");
    f.setStyleHint(fMono ? QFont::Monospace : QFont::SansSerif);
    f.setPointSize(points);
    return f;
}

QColor Rgb(LONG l) { return QColor((l >> 16) & 0xFF, (l >> 8) & 0xFF, l & 0xFF); }

QString Text(const char *psz) { return QString::fromStdString(ScreenText(psz ? psz : "")); }

std::string ModelText(HWND hwnd)
{
    LONG n = PmQueryText(hwnd, nullptr, 0);
    if (n <= 0) return "";
    std::string s(static_cast<size_t>(n) + 1, '\0');
    PmQueryText(hwnd, s.data(), static_cast<ULONG>(s.size()));
    s.resize(strlen(s.c_str()));
    return s;
}

std::string FileOfPointer(HPOINTER hptr) { return hptr ? pm::PointerFile(hptr) : std::string(); }

// What every widget of ours knows: its window, and the geometry last agreed
// with the model (so that a window manager's move is not echoed back).
struct Mirror {
    HWND hwnd = NULLHANDLE;
    LONG x = -1, y = -1, cx = -1, cy = -1;
    bool fSyncing = false;
    bool fDecorated = false;  // a top-level's window flags are set
};
std::map<QWidget *, Mirror> &Mirrors()
{
    static auto *m = new std::map<QWidget *, Mirror>;
    return *m;
}
Mirror *MirrorOf(QWidget *w)
{
    auto it = Mirrors().find(w);
    return it == Mirrors().end() ? nullptr : &it->second;
}

USHORT VirtualKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return VK_ESC;
    case Qt::Key_Return: return VK_NEWLINE;
    case Qt::Key_Enter: return VK_ENTER;
    default: return 0;
    }
}

USHORT Modifiers(Qt::KeyboardModifiers m)
{
    return static_cast<USHORT>(((m & Qt::ShiftModifier) ? KC_SHIFT : 0) | ((m & Qt::ControlModifier) ? KC_CTRL : 0) |
                               ((m & Qt::AltModifier) ? KC_ALT : 0));
}

// Frames and dialogs on the desktop, and frames inside other windows (pages).
class FrameWidget : public QWidget {
public:
    FrameWidget(HWND h, QWidget *parent) : QWidget(parent), hwnd(h) {}
    HWND hwnd;
    bool fTopLevel() const { return parentWidget() == nullptr; }

protected:
    void moveEvent(QMoveEvent *e) override
    {
        QWidget::moveEvent(e);
        Reported();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        Reported();
    }
    void closeEvent(QCloseEvent *e) override
    {
        e->ignore();
        HWND h = hwnd;
        Act([h] { PmActClose(h); });
    }
    void changeEvent(QEvent *e) override
    {
        QWidget::changeEvent(e);
        if (!fTopLevel()) return;
        HWND h = hwnd;
        if (e->type() == QEvent::WindowStateChange) {
            PMWINDOWINFO i;
            if (!PmQueryWindow(h, &i)) return;
            Qt::WindowStates s = windowState();
            if ((s & Qt::WindowMinimized) && !i.fMinimized)
                Act([h] { PmActMinimize(h); }, h);
            else if ((s & Qt::WindowMaximized) && !(s & Qt::WindowMinimized) && !i.fMaximized)
                Act([h] { PmActMaximize(h); }, h);
            else if (!(s & (Qt::WindowMinimized | Qt::WindowMaximized)) && (i.fMinimized || i.fMaximized))
                Act([h] { PmActRestore(h); }, h);
        } else if (e->type() == QEvent::ActivationChange) {
            if (isActiveWindow()) {
                Act([h] {
                    if (PmQueryActive() != h) PmActActivate(h);
                });
            } else if (QApplication::activeWindow() == nullptr) {
                Act([] {
                    if (PmQueryActive() != NULLHANDLE) PmActDeactivate();
                });
            }
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        USHORT vk = VirtualKey(e->key());
        if (vk == 0) {
            QWidget::keyPressEvent(e);
            return;
        }
        HWND h = hwnd;
        USHORT fs = Modifiers(e->modifiers());
        Act([h, vk, fs] { PmActKey(h, vk, fs); });
    }

private:
    // The window manager moved or sized the window: tell the model, which may
    // correct it (a minimum size); the correction comes back in Sync.
    void Reported()
    {
        Mirror *m = MirrorOf(this);
        if (m == nullptr || m->fSyncing || !fTopLevel() || !isVisible() || isMinimized()) return;
        QRect g = geometry();
        LONG x = g.x(), cx = g.width(), cy = g.height();
        LONG y = U().cyScreen - g.y() - cy;
        HWND h = hwnd;
        if (cx != m->cx || cy != m->cy) {
            m->cx = cx, m->cy = cy;
            Act([h, cx, cy] { PmActSize(h, cx, cy); }, h);
        }
        if (x != m->x || y != m->y) {
            m->x = x, m->y = y;
            Act([h, x, y] { PmActMove(h, x, y); }, h);
        }
    }
};

// Buttons leave their check state to the model.
class RadioWidget : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    HWND hwnd = NULLHANDLE;

protected:
    void nextCheckState() override {}
    // Arrows move within the run of radio buttons the button belongs to.
    void keyPressEvent(QKeyEvent *e) override
    {
        int step = (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right) ? 1
                   : (e->key() == Qt::Key_Up || e->key() == Qt::Key_Left) ? -1
                                                                          : 0;
        if (step == 0 || parentWidget() == nullptr) {
            QRadioButton::keyPressEvent(e);
            return;
        }
        QList<QWidget *> siblings;
        for (QObject *o : parentWidget()->children())
            if (auto *w = qobject_cast<QWidget *>(o)) siblings.push_back(w);
        int i = static_cast<int>(siblings.indexOf(this));
        int first = i, last = i;
        while (first > 0 && dynamic_cast<RadioWidget *>(siblings[first - 1])) --first;
        while (last + 1 < siblings.size() && dynamic_cast<RadioWidget *>(siblings[last + 1])) ++last;
        int next = i + step;
        if (next < first) next = last;
        if (next > last) next = first;
        auto *target = static_cast<RadioWidget *>(siblings[next]);
        target->setFocus(Qt::TabFocusReason);
        HWND h = target->hwnd;
        Act([h] { PmActClick(h); }, h);
    }
};

class CheckWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class PushWidget : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            click();
        else
            QPushButton::keyPressEvent(e);
    }
};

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

QWidget *Widget(HWND hwnd)
{
    auto it = U().widgets.find(hwnd);
    return it == U().widgets.end() ? nullptr : it->second;
}

HWND DesktopHwnd() { return WinQueryDesktopWindow(1, NULLHANDLE); }

QWidget *Make(HWND hwnd, HWND hwndParent, const char *pszClass, ULONG flStyle)
{
    QWidget *parent = hwndParent == DesktopHwnd() ? nullptr : Widget(hwndParent);
    if (hwndParent != DesktopHwnd() && parent == nullptr) return nullptr;  // under a window we do not show
    std::string cls = pszClass ? pszClass : "";
    HWND h = hwnd;
    if (cls == "#1") {
        auto *f = new FrameWidget(hwnd, parent);
        return f;
    }
    if (cls == "#3") {
        switch (flStyle & 0xF) {
        case BS_AUTORADIOBUTTON:
        case BS_RADIOBUTTON: {
            auto *r = new RadioWidget(parent);
            r->hwnd = hwnd;
            r->setAutoExclusive(false);
            QObject::connect(r, &QAbstractButton::clicked, [h] { Act([h] { PmActClick(h); }, h); });
            return r;
        }
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: {
            auto *c = new CheckWidget(parent);
            QObject::connect(c, &QAbstractButton::clicked, [h] { Act([h] { PmActClick(h); }, h); });
            return c;
        }
        default: {
            auto *b = new PushWidget(parent);
            b->setAutoDefault(false);
            QObject::connect(b, &QAbstractButton::clicked, [h] { Act([h] { PmActClick(h); }, h); });
            return b;
        }
        }
    }
    if (cls == "#5") {
        switch (flStyle & 0x7F) {
        case SS_GROUPBOX: return new QGroupBox(parent);
        default: {
            auto *l = new QLabel(parent);
            ULONG dt = flStyle;
            Qt::Alignment a = (dt & DT_CENTER) ? Qt::AlignHCenter : (dt & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
            a |= (dt & DT_VCENTER) ? Qt::AlignVCenter : (dt & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
            l->setAlignment(a);
            l->setWordWrap((dt & DT_WORDBREAK) != 0);
            l->setTextFormat(Qt::PlainText);
            return l;
        }
        }
    }
    if (cls == "#6") {
        auto *e = new QLineEdit(parent);
        QObject::connect(e, &QLineEdit::textEdited, [h, e] {
            std::string sUtf8 = e->text().toStdString();
            std::vector<char> out(sUtf8.size() + 1);
            Utf8Import r = Utf8ToCp866(sUtf8.data(), sUtf8.size(), out.data());
            std::string s(out.data(), r.cchOut);
            Act([h, s] { PmActType(h, s.c_str(), TRUE); }, h);
        });
        return e;
    }
    if (cls == "#8") {
        auto *s = new QScrollBar((flStyle & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        QObject::connect(s, &QAbstractSlider::actionTriggered, [h](int action) {
            USHORT cmd = 0;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: cmd = SB_LINEUP; break;
            case QAbstractSlider::SliderSingleStepAdd: cmd = SB_LINEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: cmd = SB_PAGEUP; break;
            case QAbstractSlider::SliderPageStepAdd: cmd = SB_PAGEDOWN; break;
            default: return;
            }
            Act([h, cmd] { PmActScroll(h, cmd); }, h);
        });
        QObject::connect(s, &QAbstractSlider::sliderReleased, [h, s] {
            SHORT pos = static_cast<SHORT>(s->value());
            Act([h, pos] { PmActDragSlider(h, pos); }, h);
        });
        return s;
    }
    if (cls == "#40") {
        auto *nb = new NotebookWidget(parent);
        QObject::connect(&nb->tabs, &QTabBar::currentChanged, [h, nb](int index) {
            Mirror *m = MirrorOf(nb);
            if (m == nullptr || m->fSyncing || index < 0 || index >= static_cast<int>(nb->ids.size())) return;
            ULONG id = nb->ids[static_cast<size_t>(index)];
            Act([h, id] { PmActTurnPage(h, id); }, h);
        });
        return nb;
    }
    return new QWidget(parent);  // the program's own classes: nothing to draw
}

void ApplyPresentation(QWidget *w, const PMWINDOWINFO &i)
{
    if (i.szFont[0]) w->setFont(FontFor(i.szFont));
    QPalette p = w->palette();
    if (i.lForeColor != PMCLR_NONE) {
        p.setColor(QPalette::WindowText, Rgb(i.lForeColor));
        p.setColor(QPalette::Text, Rgb(i.lForeColor));
    }
    if (i.lBackColor != PMCLR_NONE) {
        p.setColor(QPalette::Window, Rgb(i.lBackColor));
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

void SyncNotebook(HWND hwnd, NotebookWidget *nb, const PMWINDOWINFO &i)
{
    std::vector<ULONG> ids;
    std::vector<PMPAGEINFO> pages(i.cPages);
    for (ULONG k = 0; k < i.cPages; ++k) {
        PmQueryNotebookPage(hwnd, k, &pages[k]);
        ids.push_back(pages[k].id);
    }
    if (ids != nb->ids || nb->tabs.count() != static_cast<int>(ids.size())) {
        while (nb->tabs.count() > 0) nb->tabs.removeTab(0);
        for (auto &p : pages) nb->tabs.addTab(Text(p.szTab));
        nb->ids = ids;
    }
    // The notebook holds its pages' windows, whoever their parent was.
    for (auto &p : pages)
        if (QWidget *pw = Widget(p.hwndPage))
            if (pw->parentWidget() != nb) {
                bool fVisible = pw->isVisible();
                pw->setParent(nb);
                pw->setVisible(fVisible);
                if (Mirror *m = MirrorOf(pw)) m->y = -1;
                Sync(p.hwndPage);
            }
    for (ULONG k = 0; k < i.cPages; ++k) {
        nb->tabs.setTabText(static_cast<int>(k), Text(pages[k].szTab));
        if (pages[k].id == i.idTopPage) {
            nb->tabs.setCurrentIndex(static_cast<int>(k));
            nb->status.setText(Text(pages[k].szStatus));
        }
    }
    LONG cxTab = 0, cyTab = 0;
    PmQueryNotebookDimensions(hwnd, BKA_MAJORTAB, &cxTab, &cyTab);
    if (cyTab <= 0) cyTab = nb->tabs.sizeHint().height();
    QString sheet;
    if (cxTab > 0) sheet = QString("QTabBar::tab { min-width: %1px; max-width: %1px; height: %2px; padding: 0; }")
                               .arg(cxTab - 4).arg(cyTab - 2);
    LONG l;
    if (PmQueryNotebookColor(hwnd, BKA_BACKGROUNDPAGECOLOR, &l)) {
        QPalette p = nb->palette();
        p.setColor(QPalette::Window, Rgb(l));
        nb->setPalette(p);
        nb->setAutoFillBackground(true);
    }
    if (PmQueryNotebookColor(hwnd, BKA_BACKGROUNDMAJORCOLOR, &l)) {
        QPalette p = nb->tabs.palette();
        p.setColor(QPalette::Button, Rgb(l));
        p.setColor(QPalette::Window, Rgb(l));
        nb->tabs.setPalette(p);
    }
    if (PmQueryNotebookColor(hwnd, BKA_FOREGROUNDMAJORCOLOR, &l)) {
        QPalette p = nb->tabs.palette();
        p.setColor(QPalette::WindowText, Rgb(l));
        p.setColor(QPalette::ButtonText, Rgb(l));
        nb->tabs.setPalette(p);
    }
    nb->tabs.setStyleSheet(sheet);
    nb->tabs.setGeometry(0, 0, nb->width(), static_cast<int>(cyTab));
    int cyStatus = nb->fontMetrics().height() + 2;
    nb->status.setGeometry(4, nb->height() - cyStatus, nb->width() - 8, cyStatus);
    nb->status.setVisible(!nb->status.text().isEmpty());
    nb->status.raise();
}

void SetIcon(QWidget *w, HPOINTER hptr)
{
    std::string file = FileOfPointer(hptr);
    if (!file.empty()) w->setWindowIcon(QIcon(QString::fromStdString(file)));
}

void SyncTray(HWND hwnd, const PMWINDOWINFO &i)
{
    if (!i.fTaskList || U().pTray != nullptr || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    std::string file = FileOfPointer(i.hptrIcon);
    U().pTray = new QSystemTrayIcon(QIcon(QString::fromStdString(file)));
    U().pTray->setToolTip(Text(ModelText(hwnd).c_str()));
    QObject::connect(U().pTray, &QSystemTrayIcon::activated, [hwnd] { Act([hwnd] { PmActActivate(hwnd); }); });
    U().pTray->show();
}

// QUENRICK_QT_MAP names a file that lists every shown control with its place on
// the screen, rewritten after changes: how a test outside the process finds
// what to click (X11 does not see widgets) and what is on show.
void WriteMap()
{
    static const char *pszFile = getenv("QUENRICK_QT_MAP");
    if (pszFile == nullptr) return;
    std::string tmp = std::string(pszFile) + ".new";
    FILE *f = fopen(tmp.c_str(), "w");
    if (f == nullptr) return;
    for (auto &kv : U().widgets) {
        QWidget *w = kv.second;
        if (!w->isVisible()) continue;
        PMWINDOWINFO i;
        if (!PmQueryWindow(kv.first, &i)) continue;
        QPoint p = w->mapToGlobal(QPoint(0, 0));
        std::string text = ScreenText(ModelText(kv.first));
        for (char &c : text)
            if (c == '\n') c = ' ';
        fprintf(f, "%u %s %d %d %d %d %u %s\n", static_cast<unsigned>(i.id), i.szClass, p.x(), p.y(), w->width(),
                w->height(), static_cast<unsigned>(i.ulChecked), text.c_str());
    }
    for (auto &kv : U().widgets)
        if (auto *nb = dynamic_cast<NotebookWidget *>(kv.second))
            for (int t = 0; nb->isVisible() && t < nb->tabs.count(); ++t) {
                QRect r = nb->tabs.tabRect(t);
                QPoint p = nb->tabs.mapToGlobal(r.topLeft());
                fprintf(f, "tab %d %d %d %d %d %s\n", t, p.x(), p.y(), r.width(), r.height(),
                        nb->tabs.tabText(t).toStdString().c_str());
            }
    for (auto &kv : U().boxes)
        if (kv.second->isVisible()) fprintf(f, "box %u %s\n", kv.first, kv.second->text().toStdString().c_str());
    fclose(f);
    rename(tmp.c_str(), pszFile);
}

bool OnUiThread();

void MapChanged()
{
    static QTimer *pTimer = nullptr;
    if (getenv("QUENRICK_QT_MAP") == nullptr || U().pApp == nullptr) return;
    if (pTimer == nullptr) {
        pTimer = new QTimer(U().pApp);
        pTimer->setSingleShot(true);
        pTimer->setInterval(50);
        QObject::connect(pTimer, &QTimer::timeout, WriteMap);
    }
    if (!pTimer->isActive()) pTimer->start();
}

void Sync(HWND hwnd)
{
    MapChanged();
    QWidget *w = Widget(hwnd);
    Mirror *m = w ? MirrorOf(w) : nullptr;
    PMWINDOWINFO i;
    if (m == nullptr || !PmQueryWindow(hwnd, &i) || !i.fExists) return;
    m->fSyncing = true;
    std::string cls = i.szClass;
    QString text = Text(ModelText(hwnd).c_str());
    ApplyPresentation(w, i);
    bool fTop = w->parentWidget() == nullptr;
    // Geometry: the model's origin is at the lower left of the parent.
    if (i.x != m->x || i.y != m->y || i.cx != m->cx || i.cy != m->cy) {
        m->x = i.x, m->y = i.y, m->cx = i.cx, m->cy = i.cy;
        LONG cyParent = fTop ? U().cyScreen : w->parentWidget()->height();
        QRect r(i.x, cyParent - i.y - i.cy, i.cx, i.cy);
        if (!fTop || !(i.fMinimized || i.fMaximized)) w->setGeometry(r);
        // Without a size border the window manager may not size it.
        pm::Window *pw = fTop ? pm::Find(hwnd) : nullptr;
        if (pw && !(i.flStyle & FS_SIZEBORDER) && !(pw->fcf & FCF_SIZEBORDER) && i.cx > 0 && i.cy > 0)
            w->setFixedSize(i.cx, i.cy);
    }
    if (i.fEnabled != w->isEnabled()) w->setEnabled(i.fEnabled);
    if (cls == "#1") {
        if (fTop) {
            w->setWindowTitle(text);
            SetIcon(w, i.hptrIcon);
            SyncTray(hwnd, i);
        }
    } else if (auto *b = dynamic_cast<QAbstractButton *>(w)) {
        b->setText(text);
        b->setChecked(i.ulChecked != 0);
        b->setFocusPolicy(Qt::StrongFocus);
    } else if (auto *g = dynamic_cast<QGroupBox *>(w)) {
        g->setTitle(text);
    } else if (auto *l = dynamic_cast<QLabel *>(w)) {
        if ((i.flStyle & 0x7F) == SS_BITMAP) {
            std::string file = i.idBitmap ? pm::BitmapFile(i.idBitmap) : "";
            QPixmap px(QString::fromStdString(file));
            l->setPixmap(px.isNull() ? px : px.scaled(w->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            l->setAlignment(Qt::AlignCenter);
        } else if (l->text() != text) {
            l->setText(text);
        }
    } else if (auto *e = dynamic_cast<QLineEdit *>(w)) {
        if (e->text() != text) e->setText(text);
        e->setMaxLength(static_cast<int>(i.ulTextLimit));
        e->setReadOnly((i.flStyle & ES_READONLY) != 0);
    } else if (auto *s = dynamic_cast<QScrollBar *>(w)) {
        s->setRange(std::min(i.sScrollFirst, i.sScrollLast), std::max(i.sScrollFirst, i.sScrollLast));
        s->setPageStep(std::max(1, (s->maximum() - s->minimum()) / 8));
        if (!s->isSliderDown()) s->setValue(i.sScrollPos);
        s->setFocusPolicy((i.flStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (auto *nb = dynamic_cast<NotebookWidget *>(w)) {
        SyncNotebook(hwnd, nb, i);
    }
    // Visibility; a frame of no size (the invisible main frame) never shows.
    bool fShow = (i.flStyle & WS_VISIBLE) != 0 && (!fTop || (i.cx > 0 && i.cy > 0));
    if (fTop && fShow && !m->fDecorated) {
        // The decorations the frame's creation flags ask for (known once it shows).
        m->fDecorated = true;
        pm::Window *pw = pm::Find(hwnd);
        ULONG fcf = pw ? pw->fcf : 0;
        const ULONG fcfAll = FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON;
        if ((fcf & fcfAll) != fcfAll) {
            Qt::WindowFlags fl = Qt::Window | Qt::CustomizeWindowHint;
            if (fcf & FCF_TITLEBAR) fl |= Qt::WindowTitleHint;
            if (fcf & FCF_SYSMENU) fl |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (fcf & FCF_MINBUTTON) fl |= Qt::WindowMinimizeButtonHint;
            if (fcf & FCF_MAXBUTTON) fl |= Qt::WindowMaximizeButtonHint;
            w->setWindowFlags(fl);
        }
    }
    if (fTop && fShow) {
        if (i.fMinimized && !w->isMinimized()) w->showMinimized();
        else if (i.fMaximized && !w->isMaximized()) w->showMaximized();
        else if (!i.fMinimized && !i.fMaximized && (w->isMinimized() || w->isMaximized())) w->showNormal();
        else if (!w->isVisible()) w->show();
        if (i.fActive && !i.fMinimized && !w->isActiveWindow()) {
            w->raise();
            w->activateWindow();
        }
    } else if (w->isVisible() != fShow) {
        w->setVisible(fShow);
    }
    m->fSyncing = false;
}

// ---------------------------------------------------------------------------
// Driver entries
BOOL Open()
{
    if (U().pApp != nullptr) return TRUE;
    // Qt's xcb platform on X11 and, through XWayland, on Wayland: only there does
    // the desktop tell a program of clipboard changes.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    const char *platform = getenv("QT_QPA_PLATFORM");
    if (strcmp(platform, "xcb") == 0) {
        // Qt aborts when it cannot connect; find out first.
        const char *display = getenv("DISPLAY");
        if (display == nullptr || *display == '\0') return FALSE;
        xcb_connection_t *c = xcb_connect(display, nullptr);
        bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
        if (c) xcb_disconnect(c);
        if (!ok) return FALSE;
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
    // The application object stays: the action thread may still post to it.
    U().fOpen = false;
}

void CreateWindow(HWND hwnd, HWND hwndParent, PCSZ pszClass, ULONG flStyle)
{
    QWidget *w = Make(hwnd, hwndParent, pszClass, flStyle);
    if (w == nullptr) return;
    U().widgets[hwnd] = w;
    Mirrors()[w].hwnd = hwnd;
    QObject::connect(w, &QObject::destroyed, [w] { Mirrors().erase(w); });
    Sync(hwnd);
}

void DestroyWindow(HWND hwnd)
{
    QWidget *w = Widget(hwnd);
    if (w == nullptr) return;
    MapChanged();
    U().widgets.erase(hwnd);
    // Children of ours go with it; forget them first.
    for (auto it = U().widgets.begin(); it != U().widgets.end();)
        if (w->isAncestorOf(it->second))
            it = U().widgets.erase(it);
        else
            ++it;
    w->hide();
    delete w;
}

void ShowWindow(HWND hwnd, BOOL) { Sync(hwnd); }
void SetWindowPos(HWND hwnd, LONG, LONG, LONG, LONG)
{
    Sync(hwnd);
    // Children placed from the lower left move when their parent's height changes.
    if (QWidget *w = Widget(hwnd))
        for (auto &kv : U().widgets)
            if (kv.second->parentWidget() == w) {
                if (Mirror *m = MirrorOf(kv.second)) m->y = -1;
                Sync(kv.first);
            }
}
void SetWindowText(HWND hwnd, PCSZ) { Sync(hwnd); }
void EnableWindow(HWND hwnd, BOOL) { Sync(hwnd); }
void SetState(HWND hwnd, ULONG) { Sync(hwnd); }
void Invalidate(HWND hwnd) { Sync(hwnd); }

void QueryScreenSize(PLONG pcx, PLONG pcy)
{
    QRect g = QGuiApplication::primaryScreen()->geometry();
    *pcx = g.width();
    *pcy = g.height();
}

void QueryFontMetrics(PCSZ pszFont, PLONG plAveCharWidth, PLONG plCharHeight)
{
    QFontMetrics fm(FontFor(pszFont));
    *plAveCharWidth = fm.averageCharWidth();
    *plCharHeight = fm.height();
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
    if (fOverride) QApplication::setOverrideCursor(cursor);
}

void ShowMessageBox(ULONG idBox, HWND hwndOwner, PCSZ pszText, PCSZ pszTitle, ULONG flStyle)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flStyle & 0xF0) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONASTERISK: icon = QMessageBox::Information; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    }
    using B = QMessageBox;
    static const std::pair<B::StandardButtons, B::StandardButton> aButtons[] = {
        {B::Ok, B::Ok},                              // MB_OK
        {B::Ok | B::Cancel, B::Cancel},              // MB_OKCANCEL
        {B::Retry | B::Cancel, B::Cancel},           // MB_RETRYCANCEL
        {B::Abort | B::Retry | B::Ignore, B::Abort}, // MB_ABORTRETRYIGNORE
        {B::Yes | B::No, B::No},                     // MB_YESNO
        {B::Yes | B::No | B::Cancel, B::Cancel},     // MB_YESNOCANCEL
        {B::Cancel, B::Cancel},                      // MB_CANCEL
        {B::Ok, B::Ok},                              // MB_ENTER
        {B::Ok | B::Cancel, B::Cancel},              // MB_ENTERCANCEL
    };
    ULONG kind = flStyle & 0xF;
    if (kind >= sizeof aButtons / sizeof aButtons[0]) kind = 0;
    QWidget *owner = nullptr;
    for (QWidget *w = Widget(hwndOwner); w != nullptr; w = w->parentWidget()) owner = w;
    if (owner && !owner->isVisible()) owner = nullptr;
    auto *box = new QMessageBox(icon, Text(pszTitle), Text(pszText), aButtons[kind].first, owner);
    box->setEscapeButton(aButtons[kind].second);
    box->setWindowModality(Qt::ApplicationModal);
    box->setObjectName(QString("quenrick-box-%1").arg(idBox));
    if (!QApplication::windowIcon().isNull()) box->setWindowIcon(QApplication::windowIcon());
    const bool fEnter = kind == 7 || kind == 8;
    QObject::connect(box, &QMessageBox::buttonClicked, [box, idBox, fEnter](QAbstractButton *b) {
        ULONG answer;
        switch (box->standardButton(b)) {
        case B::Ok: answer = fEnter ? MBID_ENTER : MBID_OK; break;
        case B::Cancel: answer = MBID_CANCEL; break;
        case B::Abort: answer = MBID_ABORT; break;
        case B::Retry: answer = MBID_RETRY; break;
        case B::Ignore: answer = MBID_IGNORE; break;
        case B::Yes: answer = MBID_YES; break;
        case B::No: answer = MBID_NO; break;
        default: answer = MBID_CANCEL; break;
        }
        Act([idBox, answer] { PmActAnswerMessageBox(idBox, answer); });
    });
    U().boxes[idBox] = box;
    MapChanged();
    box->show();
    box->raise();
    box->activateWindow();
}

void CloseMessageBox(ULONG idBox, ULONG)
{
    auto it = U().boxes.find(idBox);
    if (it == U().boxes.end()) return;
    it->second->hide();
    it->second->deleteLater();
    U().boxes.erase(it);
    MapChanged();
}

bool OnUiThread() { return pthread_equal(pthread_self(), U().uiThread) != 0; }

void Beep(ULONG, ULONG)
{
    if (!U().fOpen) return;
    if (OnUiThread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(U().pApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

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

const PMDRIVER kQt = {
    "qt", Open, Close,
    CreateWindow, DestroyWindow, ShowWindow, SetWindowPos, SetWindowText, EnableWindow, SetState,
    QueryScreenSize, QueryFontMetrics,
    Invalidate, nullptr,
    SetPointer,
    ShowMessageBox, CloseMessageBox,
    QueryClipboardText, WriteClipboardText,
    Beep,
    Wait, Wake,
};

}  // namespace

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

std::string ScreenText(const std::string &sCp866)
{
    std::string s;
    for (char c : sCp866)
        if (c != '\r') s += c;
    std::string out(3 * s.size(), '\0');
    out.resize(Cp866ToUtf8(s.data(), s.size(), out.data()));
    return out;
}

}  // namespace qtd

const PMDRIVER *QtDriver(void) { return &qtd::kQt; }
