// The test map: what a test outside the process needs to find on the screen.
#include <stdlib.h>

#include <QTimer>
#include <cstdio>

#include "os2/display/qt/qtint.h"

namespace qtd {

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
        std::string text = ShownText(kv.first);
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
    if (U().fOverrideCursor) fprintf(f, "pointer %s\n", U().sPointerFile.c_str());
    for (auto &kv : U().boxes)
        if (kv.second->isVisible()) fprintf(f, "box %u %s\n", kv.first, kv.second->text().toStdString().c_str());
    fclose(f);
    rename(tmp.c_str(), pszFile);
}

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

}  // namespace qtd
