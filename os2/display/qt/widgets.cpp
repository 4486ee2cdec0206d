// The widgets that stand for the model's windows, by class: each shows what
// Sync gives it and reports only what the user did, as an action call.
#include <stdlib.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstring>

#include "core/bridge.h"
#include "os2/display/qt/qtint.h"

namespace qtd {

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

namespace {

std::string Name(LONG (*pfnQuery)(ULONG, PCH, ULONG), ULONG ul)
{
    LONG n = pfnQuery(ul, nullptr, 0);
    if (n <= 0) return "";
    std::string s(static_cast<size_t>(n) + 1, '\0');
    pfnQuery(ul, s.data(), static_cast<ULONG>(s.size()));
    s.resize(static_cast<size_t>(n));
    return s;
}

}  // namespace

std::string FileOfPointer(HPOINTER hptr) { return hptr ? Name(PmQueryPointerFile, hptr) : std::string(); }
std::string FileOfBitmap(ULONG idBitmap) { return idBitmap ? Name(PmQueryBitmapFile, idBitmap) : std::string(); }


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

namespace {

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

HWND DesktopHwnd() { return WinQueryDesktopWindow(1, NULLHANDLE); }

}  // namespace

QWidget *Widget(HWND hwnd)
{
    auto it = U().widgets.find(hwnd);
    return it == U().widgets.end() ? nullptr : it->second;
}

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

void QueryFontMetrics(PCSZ pszFont, PLONG plAveCharWidth, PLONG plCharHeight)
{
    QFontMetrics fm(FontFor(pszFont));
    *plAveCharWidth = fm.averageCharWidth();
    *plCharHeight = fm.height();
}

}  // namespace qtd
