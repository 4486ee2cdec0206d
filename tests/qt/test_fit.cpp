// Every text of the program's dialog templates fits the control it is drawn in,
// at the dialog's size: dialog units from the font used, at this screen's DPI.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractButton>

#include <stdlib.h>

#include "os2/display/qt/qtdriver.h"
#include "os2/os2.h"
#include "os2/pm/pmaction.h"
#include "resources/register.h"
#include "resources/resource.h"


namespace {

// What does not fit in a widget, or an empty text.
QString Overflow(QWidget *w)
{
    QFontMetrics fm(w->font());
    auto tooSmall = [&](const QString &text, int cxNeeded, int cyNeeded) {
        if (cxNeeded <= w->width() && cyNeeded <= w->height()) return QString();
        return QString("\"%1\" needs %2x%3, has %4x%5").arg(text).arg(cxNeeded).arg(cyNeeded).arg(w->width()).arg(w->height());
    };
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text().isEmpty() ? QString() : tooSmall(b->text(), b->sizeHint().width(), fm.height());
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title().isEmpty() ? QString() : tooSmall(g->title(), fm.horizontalAdvance(g->title()) + 16, fm.height());
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return QString();
        return tooSmall(l->text(), fm.horizontalAdvance(l->text()), fm.height());
    }
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        QString s = t->toPlainText();
        if (s.isEmpty() || t->focusPolicy() != Qt::NoFocus) return QString();  // the preview scrolls
        QRect r = fm.boundingRect(QRect(0, 0, w->width(), 100000), Qt::TextWordWrap, s);
        return tooSmall(s.left(24) + "...", r.width(), r.height());
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) return tooSmall("entry field", 0, fm.height() + 2);
    return QString();
}

TEST(TemplateTexts, FitTheirControls)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    PmUseDriver(QtDriver());
    HAB hab = WinInitialize(0);
    ASSERT_NE(hab, NULLHANDLE);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ASSERT_TRUE(RegisterStringTable());
    ASSERT_TRUE(RegisterDialogTemplates());
    const ULONG aDialogs[] = {IDD_MAIN, IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL, IDD_ABOUT};
    for (ULONG id : aDialogs) {
        HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, id, nullptr);
        ASSERT_NE(hwnd, NULLHANDLE) << id;
        WinShowWindow(hwnd, TRUE);
        QApplication::processEvents();
        QWidget *dlg = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) dlg = w;
        ASSERT_NE(dlg, nullptr) << id;
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            QString s = Overflow(w);
            EXPECT_TRUE(s.isEmpty()) << "dialog " << id << ": " << s.toStdString();
        }
        WinDestroyWindow(hwnd);
    }
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

}  // namespace
