// The driver on Qt's offscreen platform: widgets mirror the model, the origin
// flips, texts cross from CP866, a click comes back as the model's message,
// and the clipboard keeps exact restore.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <stdlib.h>

#include "os2/display/qt/qtdriver.h"
#include "os2/os2.h"
#include "os2/pm/pmaction.h"

// fontconfig keeps its caches until exit.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

ULONG g_cmd = 0;

MRESULT EXPENTRY ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND) g_cmd = SHORT1FROMMP(mp1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

template <class T>
T *WidgetWithText(const QString &text)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w))
            if (t->text() == text) return t;
    return nullptr;
}

class QtDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no X server needed
        PmUseDriver(QtDriver());
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_TRUE(WinRegisterClass(hab, "QtTestClient", ClientProc, 0, 0));
        ULONG fl = FCF_TITLEBAR | FCF_SYSMENU;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "QtTestClient", "T", 0, NULLHANDLE, 0, &client);
        ASSERT_NE(frame, NULLHANDLE);
        WinSetWindowPos(frame, HWND_TOP, 10, 10, 300, 200, SWP_MOVE | SWP_SIZE | SWP_SHOW);
        WinSetWindowPos(client, HWND_TOP, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE);
    }
    void TearDown() override
    {
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE, client = NULLHANDLE;
};

TEST_F(QtDriverTest, ControlsSitWhereTheModelPutsThemWithTheOriginFlipped)
{
    // "При" in CP866
    HWND hwnd = WinCreateWindow(client, WC_STATIC, "\x8F\xE0\xA8", WS_VISIBLE | SS_TEXT, 10, 20, 30, 40, client,
                                HWND_TOP, 1, nullptr, nullptr);
    QLabel *l = WidgetWithText<QLabel>("При");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->geometry(), QRect(10, 200 - 20 - 40, 30, 40));
    // The parent grows: the child keeps its distance from the bottom.
    WinSetWindowPos(client, HWND_TOP, 0, 0, 300, 260, SWP_SIZE);
    EXPECT_EQ(l->geometry(), QRect(10, 260 - 20 - 40, 30, 40));
    WinShowWindow(hwnd, FALSE);
    EXPECT_FALSE(l->isVisibleTo(l->parentWidget()));
}

// A text given with the desktop's own text shows that text; a text set alone
// shows itself again.
TEST_F(QtDriverTest, ATextShowsTheDesktopsOwnTextItStandsFor)
{
    HWND hwnd = WinCreateWindow(client, WC_STATIC, "", WS_VISIBLE | SS_TEXT | DT_WORDBREAK, 0, 0, 200, 100, client,
                                HWND_TOP, 1, nullptr, nullptr);
    ASSERT_TRUE(PmSetWindowDesktopText(hwnd, "\"\x8F\" -\r\n\xAC", "«П» —\nм"));
    QPlainTextEdit *t = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if ((t = qobject_cast<QPlainTextEdit *>(w)) != nullptr) break;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->toPlainText(), QString("«П» —\nм"));
    WinSetWindowText(hwnd, "\"\x8F\" -\r\n\xAC");
    EXPECT_EQ(t->toPlainText(), QString("\"П\" -\nм"));
}

TEST_F(QtDriverTest, RestoringAWindowThatIsNeitherMinimizedNorMaximizedKeepsItsPlace)
{
    // A window manager reports a restore of a normal window after a move.
    ASSERT_TRUE(PmActRestore(frame));
    PMWINDOWINFO i;
    ASSERT_TRUE(PmQueryWindow(frame, &i));
    EXPECT_EQ(i.x, 10);
    EXPECT_EQ(i.y, 10);
    EXPECT_EQ(i.cx, 300);
    EXPECT_EQ(i.cy, 200);
}

TEST_F(QtDriverTest, DialogUnitsComeFromTheNamedFont)
{
    LONG cxMono, cyMono, cxSans, cySans;
    QtDriver()->queryFontMetrics("8.Courier", &cxMono, &cyMono);
    QtDriver()->queryFontMetrics("8.Helv", &cxSans, &cySans);
    QFont mono("DejaVu Sans Mono");
    mono.setPointSize(8);
    QFontMetrics fm(mono);
    // Every letter of a monospaced font is as wide as the average; a line and its leading.
    EXPECT_EQ(cxMono, fm.horizontalAdvance('M'));
    EXPECT_EQ(cyMono, fm.lineSpacing() + 3);
    QFont sans("DejaVu Sans");
    sans.setPointSize(8);
    QFontMetrics fmSans(sans);
    // Wide enough for the letters the program writes, wider than the font's own average.
    EXPECT_GE(cxSans * 4, fmSans.horizontalAdvance(QString::fromUtf8("Сохранить")) * 4 / 9);
    EXPECT_GT(cxSans, fmSans.averageCharWidth());
    EXPECT_EQ(cySans, fmSans.lineSpacing() + 3);
}

TEST_F(QtDriverTest, AClickComesBackAsTheOwnersCommand)
{
    WinCreateWindow(client, WC_BUTTON, "Go", WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 60, 20, client, HWND_TOP, 42, nullptr,
                    nullptr);
    QPushButton *b = WidgetWithText<QPushButton>("Go");
    ASSERT_NE(b, nullptr);
    g_cmd = 0;
    b->click();
    QMSG qmsg;
    while (g_cmd == 0 && WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);
    EXPECT_EQ(g_cmd, 42u);
}

TEST_F(QtDriverTest, ScrollBarMirrorsRangeAndPosition)
{
    HWND hwnd = WinCreateWindow(client, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 16, 100, client, HWND_TOP, 7,
                                nullptr, nullptr);
    WinSendMsg(hwnd, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 20));
    QScrollBar *s = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if ((s = qobject_cast<QScrollBar *>(w)) != nullptr) break;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->minimum(), 0);
    EXPECT_EQ(s->maximum(), 20);
    EXPECT_EQ(s->value(), 5);
}

TEST_F(QtDriverTest, ClipboardCrossesTheBridgeOneWayAndRestoresTheDesktopsOwnText)
{
    const PMDRIVER *d = QtDriver();
    ASSERT_TRUE(d->writeClipboardText("\x8F\xE0\xA8\xA2\xA5\xE2"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("Привет"));

    const QString original = QString::fromUtf8("\xE2\x80\x9C\xD0\x94\xE2\x80\x9D");  // “Д”
    QGuiApplication::clipboard()->setText(original);
    EXPECT_EQ(d->queryClipboardOriginal(nullptr, 0), -1) << "only beside a text the model took whole";
    char buf[32];
    ASSERT_EQ(d->queryClipboardText(buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "\"\x84\"");
    char org[32];
    ASSERT_EQ(d->queryClipboardOriginal(org, sizeof org), 8);
    EXPECT_EQ(QString::fromUtf8(org), original);
    // The same bytes as a result: the one rule, whatever was read before.
    d->writeClipboardText(buf);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("\"Д\""));
    // Put back as the desktop's own text (an undo): exactly.
    ASSERT_TRUE(d->writeClipboardOriginal(org, buf));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), original);

    d->writeClipboardText(nullptr);
    EXPECT_EQ(d->queryClipboardText(nullptr, 0), -1);
    EXPECT_EQ(d->queryClipboardOriginal(nullptr, 0), -1);
}

}  // namespace
