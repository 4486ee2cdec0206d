// Starts the real program (its main flow) on the headless window system, on
// a user-interface thread of its own, in a scratch working directory, and
// acts on it through the action API as a user would.
#ifndef TESTS_PROGRAM_HARNESS_H
#define TESTS_PROGRAM_HARNESS_H

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "os2/os2.h"
#include "os2/pm/pmaction.h"
#include "tests/support/support.h"

// Runs f on the program's user-interface thread and waits: the program's
// globals belong to that thread.
template <typename F>
void OnUi(F f)
{
    PmRunOnUiThread([](void *pv) { (*static_cast<F *>(pv))(); }, &f);
}

// A global of the program, read on its user-interface thread.
template <typename T>
T ReadOnUi(const T &global)
{
    T value{};
    OnUi([&] { value = global; });
    return value;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts ProgramMain without arguments and waits for the main dialog.
    void StartProgram();
    // Closes the main dialog as the user would and waits for the program's end.
    int StopProgram();

    // The main dialog, a control of it, a page window (notebook position
    // 0..5) and a control of a page.
    HWND Dialog() const;
    HWND DialogControl(ULONG id) const;
    HWND Page(ULONG iPage) const;
    HWND PageControl(ULONG iPage, ULONG id) const;
    void TurnTo(ULONG iPage);

    // Clicks a control and waits until everything it started has settled:
    // the job (if any) ended and the dialog is idle again.
    void Click(HWND hwnd);
    void Run() { Click(DialogControl(102)); }
    void WaitUntilSettled();

    // The desktop clipboard as another program sees it: texts are written in
    // UTF-8 here and held as CP866 bytes.
    void CopyElsewhere(const std::string &sUtf8);
    void CopyBytesElsewhere(const std::string &sCp866);
    // Another program's text as the desktop has it (UTF-8, or 8-bit bytes),
    // which the program reads through the display's bridge.
    void CopyDesktopTextElsewhere(const std::string &sDesktop);
    // The same while the dialog is not the active window, as a user copies
    // in another program: the text is the undo snapshot then.
    void CopyDesktopTextInAnotherProgram(const std::string &sDesktop);
    // What another program pasting gets: the desktop's own bytes where the
    // desktop holds them, else the program's text as UTF-8 (lines in LF).
    std::string DesktopText() const;
    bool ClipboardHasText() const;
    std::string ClipboardBytes() const;
    std::string ClipboardUtf8() const;

    std::string Text(HWND hwnd) const;
    PMWINDOWINFO Info(HWND hwnd) const;
    void WriteFile(const char *pszName, const std::string &sContent) const;
    std::string ReadFile(const char *pszName) const;
    // Message boxes shown since the last call, as their texts (UTF-8).
    std::vector<std::string> TakeMessageBoxes();

    std::string sDir_;

private:
    std::string sOldDir_;
    std::thread thread_;
    int iExit_ = -1;
    bool fRunning_ = false;
};

// The desktop clipboard's text as bytes ("" when it holds none), the
// desktop's own bytes behind it ("" when none), and a window's text and the
// desktop's own text it stands for ("" when none), as the action API reports
// them.
std::string DesktopClipboardBytes();
std::string DesktopClipboardOriginal();
std::string WindowText(HWND hwnd);
std::string WindowDesktopText(HWND hwnd);

// UTF-8 of a CP866 text; KOI8-R of a UTF-8 text (Cp866Of: tests/support).
std::string Utf8Of(const std::string &sCp866);
std::string Koi8Of(const std::string &sUtf8);

// What another thread does is waited for with a bound, never a fixed sleep:
// TRUE once fDone() holds, FALSE after cMs milliseconds.
template <typename Condition>
bool Within(int cMs, Condition fDone)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(cMs);
    while (!fDone()) {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

#endif
