// Window sync: the model owns the state, and every entry that tells of a
// change brings the window's widget back in line with it.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <algorithm>

#include "os2/display/qt/qtint.h"
#include "os2/pm/pmdriver.h"

namespace qtd {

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
        if (fTop && !(i.flStyle & FS_SIZEBORDER) && !(i.flFrame & FCF_SIZEBORDER) && i.cx > 0 && i.cy > 0)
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
