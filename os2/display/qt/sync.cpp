// Window sync: the model owns the state, and every entry that tells of a
// change brings the window's widget back in line with it.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

#include "os2/display/qt/qtint.h"
#include "os2/pm/pmdriver.h"

namespace qtd {

// The text colour that reads on a background the program chose, whatever the
// desktop's theme makes of text elsewhere.
QColor TextOn(QColor back) { return back.lightnessF() >= 0.5 ? QColor(Qt::black) : QColor(Qt::white); }

void SetBackground(QPalette &p, QColor back, std::initializer_list<QPalette::ColorRole> aBack,
                   std::initializer_list<QPalette::ColorRole> aText)
{
    for (auto r : aBack) p.setColor(r, back);
    for (auto r : aText) p.setColor(r, TextOn(back));
}

void ApplyPresentation(QWidget *w, const PMWINDOWINFO &i)
{
    if (i.szFont[0]) w->setFont(FontFor(i.szFont));
    QPalette p = w->palette();
    if (i.lBackColor != PMCLR_NONE) {
        SetBackground(p, Rgb(i.lBackColor), {QPalette::Window, QPalette::Base},
                      {QPalette::WindowText, QPalette::Text});
        w->setAutoFillBackground(true);
    }
    if (i.lForeColor != PMCLR_NONE) {
        p.setColor(QPalette::WindowText, Rgb(i.lForeColor));
        p.setColor(QPalette::Text, Rgb(i.lForeColor));
    }
    w->setPalette(p);
}

// A radio button goes inside the group box that frames it, so that the box's
// title labels it for assistive technology and the buttons form one group.
void MoveIntoGroup(QWidget *w, Mirror *m, const QRect &r)
{
    if (m->pInside != nullptr || w->parentWidget() == nullptr) return;
    for (QObject *o : w->parentWidget()->children()) {
        auto *g = qobject_cast<QGroupBox *>(o);
        if (g == nullptr || !g->geometry().contains(r.center())) continue;
        bool fVisible = w->isVisibleTo(w->parentWidget());
        w->setParent(g);
        w->setVisible(fVisible);
        m->pInside = g;
        QObject::connect(g, &QObject::destroyed, w, [m] { m->pInside = nullptr; });
        return;
    }
}

// The text above a control on its window: what names an entry field.
QString TextAbove(QWidget *w)
{
    QWidget *best = nullptr;
    if (w->parentWidget() == nullptr) return QString();
    for (QObject *o : w->parentWidget()->children()) {
        auto *c = qobject_cast<QWidget *>(o);
        if (c == nullptr || c == w || !(qobject_cast<QLabel *>(c) || qobject_cast<QPlainTextEdit *>(c))) continue;
        if (c->geometry().bottom() > w->geometry().top() || c->geometry().right() < w->geometry().left() ||
            c->geometry().left() > w->geometry().right())
            continue;
        if (best == nullptr || c->geometry().bottom() > best->geometry().bottom()) best = c;
    }
    if (auto *l = qobject_cast<QLabel *>(best)) return l->text();
    if (auto *t = qobject_cast<QPlainTextEdit *>(best)) return t->toPlainText();
    return QString();
}

// The tab text of the notebook page a widget is on.
QString PageName(QWidget *w)
{
    for (QWidget *p = w; p != nullptr; p = p->parentWidget()) {
        auto *nb = dynamic_cast<NotebookWidget *>(p->parentWidget());
        Mirror *mNb = nb ? MirrorOf(nb) : nullptr;
        Mirror *mPage = MirrorOf(p);
        if (mNb == nullptr || mPage == nullptr) continue;
        for (ULONG k = 0; k < nb->ids.size(); ++k) {
            PMPAGEINFO pi;
            if (PmQueryNotebookPage(mNb->hwnd, k, &pi) && pi.hwndPage == mPage->hwnd) return Text(pi.szTab);
        }
    }
    return QString();
}

// Where focus was when its widget was disabled (a run button during its job),
// so that it comes back there and not to the next button (Exit).
QPointer<QWidget> &FocusBeforeDisable()
{
    static auto *p = new QPointer<QWidget>;
    return *p;
}

void SetEnabled(QWidget *w, bool fEnabled)
{
    if (!fEnabled && w->hasFocus()) FocusBeforeDisable() = w;
    w->setEnabled(fEnabled);
    if (fEnabled && FocusBeforeDisable() == w) {
        FocusBeforeDisable() = nullptr;
        if (w->window()->isActiveWindow() && w->isVisible()) w->setFocus(Qt::OtherFocusReason);
    }
}

void SetChecked(QAbstractButton *b, bool fChecked)
{
    if (b->isChecked() == fChecked) return;
    // An exclusive button would refuse to be the group's last one unchecked.
    bool fExclusive = b->autoExclusive();
    if (!fChecked) b->setAutoExclusive(false);
    b->setChecked(fChecked);
    b->setAutoExclusive(fExclusive);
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
        // The pages' texts and fields take the colours that go with it too.
        SetBackground(p, Rgb(l), {QPalette::Window}, {QPalette::WindowText, QPalette::Text});
        p.setColor(QPalette::Base, TextOn(Rgb(l)) == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black));
        nb->setPalette(p);
        nb->setAutoFillBackground(true);
    }
    if (PmQueryNotebookColor(hwnd, BKA_BACKGROUNDMAJORCOLOR, &l)) {
        QPalette p = nb->tabs.palette();
        SetBackground(p, Rgb(l), {QPalette::Button, QPalette::Window}, {QPalette::ButtonText, QPalette::WindowText});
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
    // The status line below the pages (the model leaves a line of the
    // notebook's font and margins there).
    LONG cxChar = 0, cyChar = 0;
    QueryFontMetrics(i.szFont, &cxChar, &cyChar);
    int cyStatus = static_cast<int>(cyChar) + 4;
    nb->status.setGeometry(4, nb->height() - cyStatus, nb->width() - 8, cyStatus);
    nb->status.setVisible(!nb->status.text().isEmpty());
}

// A window on the desktop that the model sized while it shows (a size it
// refused to go below, say) keeps the top-left corner the user left it at,
// where the model would keep the lower left; the model hears of the move. A
// size it refused becomes the window manager's minimum.
QRect KeepTopLeft(HWND, QWidget *w, Mirror *m, const PMWINDOWINFO &i, QRect r)
{
    if (!w->isVisible() || w->isMinimized() || w->isMaximized() || (i.cx == w->width() && i.cy == w->height()))
        return r;
    bool fProposed = m->cx == w->width() && m->cy == w->height();  // the user's size, as reported
    if (fProposed && (i.cx > m->cx || i.cy > m->cy)) {
        QSize min = w->minimumSize();
        if (i.cx > m->cx) min.setWidth(std::max(min.width(), static_cast<int>(i.cx)));
        if (i.cy > m->cy) min.setHeight(std::max(min.height(), static_cast<int>(i.cy)));
        w->setMinimumSize(min);
    }
    r.moveTopLeft(w->geometry().topLeft());
    return r;
}

// Tells the model where a window on the desktop went when the driver placed it.
void ReportPlace(HWND hwnd, Mirror *m, const PMWINDOWINFO &i, const QRect &r)
{
    LONG x = r.x(), y = U().cyScreen - r.y() - r.height();
    m->x = x, m->y = y;
    if (x != i.x || y != i.y) Act([hwnd, x, y] { PmActMove(hwnd, x, y); }, hwnd);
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

void Sync(HWND hwnd)
{
    MapChanged();
    QWidget *w = Widget(hwnd);
    Mirror *m = w ? MirrorOf(w) : nullptr;
    PMWINDOWINFO i;
    if (m == nullptr || !PmQueryWindow(hwnd, &i) || !i.fExists) return;
    m->fSyncing = true;
    std::string cls = i.szClass;
    QString text = QString::fromStdString(ShownText(hwnd));
    ApplyPresentation(w, i);
    bool fTop = w->parentWidget() == nullptr;
    // Geometry: the model's origin is at the lower left of the parent.
    if (i.x != m->x || i.y != m->y || i.cx != m->cx || i.cy != m->cy) {
        QWidget *host = m->pInside ? m->pInside->parentWidget() : w->parentWidget();
        LONG cyParent = fTop ? U().cyScreen : host->height();
        QRect r(i.x, cyParent - i.y - i.cy, i.cx, i.cy);
        QRect rKept = fTop ? KeepTopLeft(hwnd, w, m, i, r) : r;
        m->x = i.x, m->y = i.y, m->cx = i.cx, m->cy = i.cy;
        if (rKept != r) ReportPlace(hwnd, m, i, r = rKept);
        if (dynamic_cast<QRadioButton *>(w)) MoveIntoGroup(w, m, r);
        if (m->pInside) r.translate(-m->pInside->pos());
        // An entry field with a margin has its frame around the given place.
        if (cls == "#6" && (i.flStyle & ES_MARGIN)) r.adjust(-2, -2, 2, 2);
        if (!fTop || !(i.fMinimized || i.fMaximized)) w->setGeometry(r);
        // Buttons inside a group box keep their place in the window when it moves.
        if (qobject_cast<QGroupBox *>(w))
            for (auto &kv : U().widgets)
                if (kv.second->parentWidget() == w)
                    if (Mirror *mc = MirrorOf(kv.second)) mc->y = -1, Sync(kv.first);
        // Without a size border the window manager may not size it.
        if (fTop && !(i.flStyle & FS_SIZEBORDER) && !(i.flFrame & FCF_SIZEBORDER) && i.cx > 0 && i.cy > 0)
            w->setFixedSize(i.cx, i.cy);
    }
    if (i.fEnabled != w->isEnabled()) SetEnabled(w, i.fEnabled);
    QString speech = SpeechText(text);
    if (cls != "#1" && !dynamic_cast<QPlainTextEdit *>(w) && !dynamic_cast<QLineEdit *>(w))
        w->setAccessibleName(speech == text ? QString() : speech);
    if (cls == "#1") {
        if (fTop) {
            w->setWindowTitle(text);
            SetIcon(w, i.hptrIcon);
            SyncTray(hwnd, i);
        }
    } else if (auto *b = dynamic_cast<QAbstractButton *>(w)) {
        b->setText(text);
        SetChecked(b, i.ulChecked != 0);
        // A group of radio buttons is one Tab stop, its checked button; arrows move inside.
        bool fRadio = dynamic_cast<QRadioButton *>(b) != nullptr;
        b->setFocusPolicy(!fRadio || i.ulChecked ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (auto *g = dynamic_cast<QGroupBox *>(w)) {
        g->setTitle(text);
    } else if (auto *t = dynamic_cast<QPlainTextEdit *>(w)) {
        // Only the first lines fit; the program keeps the text short.
        if (t->toPlainText() != text) {
            t->setPlainText(text);
            t->verticalScrollBar()->setValue(0);
        }
        bool fView = i.lBackColor != PMCLR_NONE;
        t->setFocusPolicy(fView ? Qt::StrongFocus : Qt::NoFocus);
        if (fView) t->setAccessibleName(SpeechText(PageName(t)));
    } else if (auto *l = dynamic_cast<QLabel *>(w)) {
        if ((i.flStyle & 0x7F) == SS_BITMAP) {
            std::string file = FileOfBitmap(i.idBitmap);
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
        e->setAccessibleName(SpeechText(TextAbove(e)));
    } else if (auto *s = dynamic_cast<QScrollBar *>(w)) {
        s->setRange(std::min(i.sScrollFirst, i.sScrollLast), std::max(i.sScrollFirst, i.sScrollLast));
        s->setPageStep(std::max(1, (s->maximum() - s->minimum()) / 8));
        if (!s->isSliderDown()) s->setValue(i.sScrollPos);
        // Beside a text view the view is the Tab stop, and the bar only the mouse's.
        bool fBesideView = false;
        if (s->parentWidget())
            for (QObject *o : s->parentWidget()->children())
                if (auto *t = qobject_cast<QPlainTextEdit *>(o)) fBesideView |= (t->focusPolicy() & Qt::TabFocus) != 0;
        s->setFocusPolicy(fBesideView ? Qt::NoFocus : (i.flStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (auto *nb = dynamic_cast<NotebookWidget *>(w)) {
        SyncNotebook(hwnd, nb, i);
    }
    // Visibility; a frame of no size (the invisible main frame) never shows.
    bool fShow = (i.flStyle & WS_VISIBLE) != 0 && (!fTop || (i.cx > 0 && i.cy > 0));
    if (fTop && fShow && !m->fDecorated) {
        // The decorations the frame's creation flags ask for (known once it shows).
        m->fDecorated = true;
        // First shown at the model's origin: the middle of the screen instead.
        if (i.x == 0 && i.y == 0 && !(i.fMinimized || i.fMaximized)) {
            QRect r = w->geometry();
            r.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
            w->setGeometry(r);
            ReportPlace(hwnd, m, i, r);
        }
        ULONG fcf = i.flFrame;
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

void WindowChanged(HWND hwnd, ULONG flWhat)
{
    Sync(hwnd);
    if (!(flWhat & PMSTATE_POS)) return;
    // Children placed from the lower left move when their parent's height changes.
    if (QWidget *w = Widget(hwnd))
        for (auto &kv : U().widgets)
            if (kv.second->parentWidget() == w) {
                if (Mirror *m = MirrorOf(kv.second)) m->y = -1;
                Sync(kv.first);
            }
}

}  // namespace qtd
