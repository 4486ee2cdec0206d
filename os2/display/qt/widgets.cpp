// The widgets that stand for the model's windows, by class: each shows what
// Sync gives it and reports only what the user did, as an action call.
#include <stdlib.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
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

std::string ShownText(HWND hwnd)
{
    LONG n = PmQueryDesktopText(hwnd, nullptr, 0);
    if (n < 0) return ScreenText(ModelText(hwnd));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    PmQueryDesktopText(hwnd, s.data(), static_cast<ULONG>(s.size()));
    s.resize(strlen(s.c_str()));
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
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

// Frames and dialogs on the desktop, and frames inside other windows (pages).
class FrameWidget : public QWidget {
public:
    FrameWidget(HWND h, QWidget *parent) : QWidget(parent), hwnd(h) { setMouseTracking(true); }
    // The pointer moving over a window of ours, whichever widget hears of it,
    // reaches the window's procedure (which shows the busy pointer while a job
    // runs); one move waits for the model's loop at a time.
    static void PointerMoved(QWidget *w)
    {
        static bool fPending = false;
        auto *top = dynamic_cast<FrameWidget *>(w->window());
        if (top == nullptr || fPending) return;
        fPending = true;
        HWND h = top->hwnd;
        Act([h] {
            fPending = false;
            PmActMouseMove(h);
        });
    }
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
        if (TurnPageByKey(this, e)) return;
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            // What the system menu's Close does, for the window the key is in.
            if (auto *top = dynamic_cast<FrameWidget *>(window())) {
                HWND h = top->hwnd;
                Act([h] { PmActClose(h); });
            }
            return;
        }
        USHORT vk = VirtualKey(e->key());
        if (vk == 0) {
            QWidget::keyPressEvent(e);
            return;
        }
        HWND h = hwnd;
        USHORT fs = Modifiers(e->modifiers());
        Act([h, vk, fs] { PmActKey(h, vk, fs); });
    }
    // The wheel over a page (its preview text included) scrolls the page's
    // vertical scroll bar.
    void wheelEvent(QWheelEvent *e) override
    {
        for (QObject *o : children())
            if (auto *sb = qobject_cast<QScrollBar *>(o))
                if (sb->orientation() == Qt::Vertical && sb->isVisible()) {
                    QCoreApplication::sendEvent(sb, e);
                    return;
                }
        QWidget::wheelEvent(e);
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
            // The top edge is where the user put it; the model counts from the
            // bottom of the size it holds then (it may have refused this one).
            LONG top = g.y();
            Act([h, x, top] {
                PMWINDOWINFO i;
                if (PmQueryWindow(h, &i)) PmActMove(h, x, U().cyScreen - top - i.cy);
            }, h);
        }
    }
};

class PointerWatch : public QObject {
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove && o->isWidgetType())
            if (static_cast<QMouseEvent *>(e)->buttons() == Qt::NoButton) FrameWidget::PointerMoved(static_cast<QWidget *>(o));
        return false;
    }
};

// Buttons leave their check state to the model.
class RadioWidget : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    HWND hwnd = NULLHANDLE;

protected:
    void nextCheckState() override {}
    // The whole control takes a click, not only its circle and text.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    // Arrows move within the button's group, in the order shown on the screen
    // (up is up), over the buttons that can be chosen.
    void keyPressEvent(QKeyEvent *e) override
    {
        int step = (e->key() == Qt::Key_Down || e->key() == Qt::Key_Right) ? 1
                   : (e->key() == Qt::Key_Up || e->key() == Qt::Key_Left) ? -1
                                                                          : 0;
        if (step == 0 || parentWidget() == nullptr || (e->modifiers() & ~Qt::KeypadModifier)) {
            QRadioButton::keyPressEvent(e);
            return;
        }
        QList<RadioWidget *> group;
        for (QObject *o : parentWidget()->children())
            if (auto *r = dynamic_cast<RadioWidget *>(o))
                if (r == this || (r->isEnabled() && r->isVisibleTo(parentWidget()))) group.push_back(r);
        std::stable_sort(group.begin(), group.end(), [](RadioWidget *a, RadioWidget *b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        int n = static_cast<int>(group.size());
        if (n < 2) return;
        int i = static_cast<int>(group.indexOf(this));
        RadioWidget *target = group[(i + step + n) % n];
        target->setFocus(Qt::TabFocusReason);
        HWND h = target->hwnd;
        Act([h] { PmActClick(h); }, h);
    }
};

// A word-breaking text: read-only text that assistive technology can walk
// line by line. A text on a background of its own (the preview) is a view the
// user reads, so a Tab stop; its scrolling is the program's, never its own.
class TextViewWidget : public QPlainTextEdit {
public:
    explicit TextViewWidget(QWidget *parent) : QPlainTextEdit(parent)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        document()->setDocumentMargin(0);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setCursor(Qt::ArrowCursor);
        // Drawn on its window's background, as a text is, unless given one.
        QPalette p = palette();
        p.setBrush(QPalette::Base, Qt::transparent);
        setPalette(p);
        // The view always starts at the program's first shown line.
        QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, [this](int v) {
            if (v != 0) verticalScrollBar()->setValue(0);
        });
    }
    void SetText(const QString &text)
    {
        if (toPlainText() == text) return;
        setPlainText(text);
        verticalScrollBar()->setValue(0);
    }

protected:
    void wheelEvent(QWheelEvent *e) override { e->ignore(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->modifiers() & Qt::ControlModifier) {
            int k = e->key();
            if (k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_PageDown || k == Qt::Key_PageUp) {
                e->ignore();
                return;
            }
        }
        if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
            (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)) {
            e->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusInEvent(e);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        viewport()->update();
    }
    void paintEvent(QPaintEvent *e) override
    {
        QPlainTextEdit::paintEvent(e);
        if (!hasFocus()) return;
        QPainter p(viewport());
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
};

// A scroll bar that the wheel drives through the program, a line a notch.
class ScrollWidget : public QScrollBar {
public:
    ScrollWidget(Qt::Orientation o, QWidget *parent) : QScrollBar(o, parent) {}
    HWND hwnd = NULLHANDLE;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        cDelta += e->angleDelta().y();
        HWND h = hwnd;
        while (cDelta >= 120 || cDelta <= -120) {
            USHORT cmd = cDelta > 0 ? SB_LINEUP : SB_LINEDOWN;
            cDelta += cDelta > 0 ? -120 : 120;
            Act([h, cmd] { PmActScroll(h, cmd); }, h);
        }
        e->accept();
    }

private:
    int cDelta = 0;
};

class CheckWidget : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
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
        static PointerWatch *pWatch = nullptr;
        if (pWatch == nullptr) U().pApp->installEventFilter(pWatch = new PointerWatch);
        auto *f = new FrameWidget(hwnd, parent);
        return f;
    }
    if (cls == "#3") {
        switch (flStyle & 0xF) {
        case BS_AUTORADIOBUTTON:
        case BS_RADIOBUTTON: {
            auto *r = new RadioWidget(parent);
            r->hwnd = hwnd;
            // Exclusive, so that assistive technology sees radio buttons; the
            // model still decides which one is checked.
            r->setAutoExclusive(true);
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
            if (flStyle & DT_WORDBREAK) return new TextViewWidget(parent);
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
        auto *s = new ScrollWidget((flStyle & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        s->hwnd = hwnd;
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
    // The average of the letters the program writes (Latin and Cyrillic), not
    // the font's own figure, which counts narrow signs and comes out too small
    // for the templates' texts; a line with the font's leading.
    QFontMetrics fm(FontFor(pszFont));
    static const QString sLetters = QString::fromUtf8(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "абвгдежзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    *plAveCharWidth = (fm.horizontalAdvance(sLetters) + sLetters.size() - 1) / sLetters.size();
    *plCharHeight = fm.lineSpacing() + 3;
}

}  // namespace qtd

