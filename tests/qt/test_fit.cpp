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
    // Gives an empty string when the text fits, otherwise a message with the needed and the actual
    // size. A text exactly as large as its widget fits.
    auto tooSmall = [&](const QString &text, int cxNeeded, int cyNeeded) {
        if (cxNeeded <= w->width() && cyNeeded <= w->height()) return QString();
        return QString("\"%1\" needs %2x%3, has %4x%5").arg(text).arg(cxNeeded).arg(cyNeeded).arg(w->width()).arg(w->height());
    };
    // The size hint's width has room for the button's frame or radio mark besides the text. For
    // the height only one line of text is asked, not the style's preferred height.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text().isEmpty() ? QString() : tooSmall(b->text(), b->sizeHint().width(), fm.height());
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title().isEmpty() ? QString() : tooSmall(g->title(), fm.horizontalAdvance(g->title()) + 16, fm.height());
    if (auto *l = qobject_cast<QLabel *>(w)) {
        // A label with a picture has no text to measure. The others are measured as a single line,
        // without wrapping.
        if (l->text().isEmpty() || !l->pixmap().isNull()) return QString();
        return tooSmall(l->text(), fm.horizontalAdvance(l->text()), fm.height());
    }
    if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
        QString s = t->toPlainText();
        if (s.isEmpty() || t->focusPolicy() != Qt::NoFocus) return QString();  // the preview scrolls
        // The text is wrapped at the widget's width with practically unlimited height, so the
        // resulting height shows whether all lines fit. A single word wider than the widget makes
        // the rectangle wider too and is reported as well.
        QRect r = fm.boundingRect(QRect(0, 0, w->width(), 100000), Qt::TextWordWrap, s);
        return tooSmall(s.left(24) + "...", r.width(), r.height());
    }
    // An entry field scrolls sideways, so no width is asked of it, only the height of a line and
    // two pixels.
    if (qobject_cast<QLineEdit *>(w)) return tooSmall("entry field", 0, fm.height() + 2);
    return QString();
}

class Templates : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt reads this variable when the application object is created, so it is set before the
        // driver is started.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        PmUseDriver(QtDriver());
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(RegisterStringTable());
        ASSERT_TRUE(RegisterDialogTemplates());
    }
    void TearDown() override
    {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
};

TEST_F(Templates, TextsFitTheirControls)
{
    const ULONG aDialogs[] = {IDD_MAIN, IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL, IDD_ABOUT};
    for (ULONG id : aDialogs) {
        // The default dialog procedure keeps the program's own code out, so what is measured is
        // the text from the template.
        HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, id, nullptr);
        ASSERT_NE(hwnd, NULLHANDLE) << id;
        // The pages load hidden, and the search below only takes a visible window. Processing
        // events lets Qt finish the layout before anything is measured.
        WinShowWindow(hwnd, TRUE);
        QApplication::processEvents();
        QWidget *dlg = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) dlg = w;
        ASSERT_NE(dlg, nullptr) << id;
        // The search goes through all levels of children. Widgets that draw no text come back from
        // Overflow as fitting.
        for (QWidget *w : dlg->findChildren<QWidget *>()) {
            QString s = Overflow(w);
            EXPECT_TRUE(s.isEmpty()) << "dialog " << id << ": " << s.toStdString();
        }
        // Destroyed before the next round, or the search for a visible top-level window could find
        // this dialog again.
        WinDestroyWindow(hwnd);
    }
}

// A dark desktop theme gives near-white text: wherever the program chose a
// background, the text colour that reads on it goes with it.
TEST_F(Templates, TextOnTheProgramsBackgroundsReadsUnderADarkTheme)
{
    QPalette dark;
    for (auto r : {QPalette::Window, QPalette::Base, QPalette::Button}) dark.setColor(r, QColor(0x20, 0x20, 0x20));
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) dark.setColor(r, QColor(0xF0, 0xF0, 0xF0));
    // The palette belongs to the whole application, so the old one is kept and put back at the end
    // for the tests that follow. The dark one is set before the dialog loads, so that its widgets
    // are created under it.
    const QPalette old = QApplication::palette();
    QApplication::setPalette(dark);
    HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, IDD_AUTO, nullptr);
    ASSERT_NE(hwnd, NULLHANDLE);
    HWND nb = WinCreateWindow(hwnd, WC_NOTEBOOK, "", WS_VISIBLE | BKS_MAJORTABTOP, 0, 0, 200, 100, hwnd, HWND_TOP, 1,
                              nullptr, nullptr);
    ASSERT_NE(nb, NULLHANDLE);
    for (ULONG where : {BKA_BACKGROUNDPAGECOLOR, BKA_BACKGROUNDMAJORCOLOR})
        ASSERT_TRUE(WinSendMsg(nb, BKM_SETNOTEBOOKCOLORS, MPFROMLONG(0xCCCCCC), MPFROMLONG(where)));
    // The message returns the id of the new page, which the status line and tab texts below need.
    // Without BKA_STATUSTEXTON the page would have no status line to check.
    ULONG id = LONGFROMMR(WinSendMsg(nb, BKM_INSERTPAGE, nullptr, MPFROM2SHORT(BKA_STATUSTEXTON | BKA_MAJOR, BKA_LAST)));
    WinSendMsg(nb, BKM_SETSTATUSLINETEXT, MPFROMLONG(id), MPFROMP("page 1"));
    WinSendMsg(nb, BKM_SETTABTEXT, MPFROMLONG(id), MPFROMP("tab"));
    WinShowWindow(hwnd, TRUE);
    QApplication::processEvents();
    // Counts the widgets really examined: the text field, the status line and the tabs. Without
    // the final comparison with 3 the test would pass if the loop found none of them.
    int cChecked = 0;
    auto expectDarkOn = [&](QWidget *w, QPalette::ColorRole back, QPalette::ColorRole text, const char *what) {
        EXPECT_EQ(w->palette().color(back), QColor(0xCC, 0xCC, 0xCC)) << what;
        EXPECT_EQ(w->palette().color(text), QColor(Qt::black)) << what;
        ++cChecked;
    };
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *t = qobject_cast<QPlainTextEdit *>(w)) {
            // 255, 255, 220 is the background 0xFFFFDC of the text control in the IDD_AUTO
            // template.
            EXPECT_EQ(t->palette().color(QPalette::Base), QColor(255, 255, 220));
            EXPECT_EQ(t->palette().color(QPalette::Text), QColor(Qt::black));
            ++cChecked;
        } else if (auto *l = qobject_cast<QLabel *>(w); l && l->text() == "page 1") {
            expectDarkOn(l, QPalette::Window, QPalette::WindowText, "the status line");
        } else if (w->inherits("QTabBar")) {
            // Matching by class name also takes in classes derived from QTabBar.
            expectDarkOn(w, QPalette::Button, QPalette::ButtonText, "the tabs");
        }
    }
    EXPECT_EQ(cChecked, 3);
    WinDestroyWindow(hwnd);
    QApplication::setPalette(old);
}

}  // namespace
