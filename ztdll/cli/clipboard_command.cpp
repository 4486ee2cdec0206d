// --clipboard: the library reaches no desktop itself. A start of this very
// executable that the display driver takes (core/clipdialogue.h) reads the
// text and hands it over on a pipe; the conversion runs here, from memory
// into memory, exactly as over a file; the driver's start is handed the
// result, puts it on the clipboard and stays behind to serve it, keeping
// the text it replaced for --undo.
#include "ztdll/cli/clipboard_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridge.h"
#include "core/clipdialogue.h"
#include "core/desktoptext.h"
#include "core/forms.h"
#include "ztdll/cli/io.h"
#include "ztdll/cli/stream.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The driver's own waits are bounded (the owner's answer within 4 s a
// request); past this one the driver itself is taken to be stuck.
constexpr auto tHelperBound = std::chrono::seconds(20);

struct Helper {
    int fdFrom = -1;  // its answers
    int fdTo = -1;    // what it is to do
    std::string sHeld;
    size_t offHeld = 0;
    Clock::time_point tDeadline;
};

bool StartHelper(const char *pszMode, Helper *pHelper)
{
    char szExe[4096];
    const ssize_t cch = readlink("/proc/self/exe", szExe, sizeof szExe - 1);
    if (cch <= 0) {
        CliError("cannot find this program's own file to reach the clipboard with: %s", std::strerror(errno));
        return false;
    }
    szExe[cch] = '\0';
    int aFrom[2], aTo[2];
    if (pipe2(aFrom, O_CLOEXEC) != 0) {
        CliError("cannot make a pipe: %s", std::strerror(errno));
        return false;
    }
    if (pipe2(aTo, O_CLOEXEC) != 0) {
        CliError("cannot make a pipe: %s", std::strerror(errno));
        close(aFrom[0]), close(aFrom[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, aTo[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, aFrom[1], STDOUT_FILENO);
    // What serves the clipboard outlives us: it holds none of our streams.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    char szArg[] = CLIPDIALOGUE_ARG;
    char *apszArgs[] = {szExe, szArg, const_cast<char *>(pszMode), nullptr};
    pid_t pid;
    const int iSpawn = posix_spawn(&pid, szExe, &actions, &attr, apszArgs, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(aTo[0]), close(aFrom[1]);
    if (iSpawn != 0) {
        close(aTo[1]), close(aFrom[0]);
        CliError("cannot start %s to reach the clipboard: %s", szExe, std::strerror(iSpawn));
        return false;
    }
    pHelper->fdFrom = aFrom[0];
    pHelper->fdTo = aTo[1];
    pHelper->tDeadline = Clock::now() + tHelperBound;
    return true;
}

// More of the helper's answer; false at its end or past the bound.
bool Fill(Helper &h)
{
    for (;;) {
        const auto msLeft = std::chrono::duration_cast<std::chrono::milliseconds>(h.tDeadline - Clock::now()).count();
        if (msLeft <= 0)
            return false;
        pollfd p = {h.fdFrom, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(msLeft));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        const size_t cbHeld = h.sHeld.size();
        h.sHeld.resize(cbHeld + (256u << 10));
        const ssize_t cb = read(h.fdFrom, h.sHeld.data() + cbHeld, 256u << 10);
        h.sHeld.resize(cbHeld + (cb > 0 ? static_cast<size_t>(cb) : 0));
        if (cb < 0 && errno == EINTR)
            continue;
        return cb > 0;
    }
}

bool ReadLine(Helper &h, std::string *psLine)
{
    for (;;) {
        const size_t offEnd = h.sHeld.find('\n', h.offHeld);
        if (offEnd != std::string::npos) {
            psLine->assign(h.sHeld, h.offHeld, offEnd - h.offHeld);
            h.offHeld = offEnd + 1;
            return true;
        }
        if (!Fill(h))
            return false;
    }
}

bool ReadBytes(Helper &h, size_t cb, std::string *ps)
{
    if (h.offHeld > 0) {
        h.sHeld.erase(0, h.offHeld);
        h.offHeld = 0;
    }
    h.sHeld.reserve(cb);
    while (h.sHeld.size() < cb)
        if (!Fill(h))
            return false;
    if (h.sHeld.size() == cb) {
        ps->swap(h.sHeld);
        h.sHeld.clear();
    } else {
        ps->assign(h.sHeld, 0, cb);
        h.offHeld = cb;
    }
    return true;
}

bool WriteAll(int fd, const char *p, size_t cb)
{
    while (cb > 0) {
        const ssize_t n = write(fd, p, cb);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        cb -= static_cast<size_t>(n);
    }
    return true;
}

bool StartsWith(const std::string &s, const char *pszWord)
{
    const size_t cch = std::strlen(pszWord);
    return s.compare(0, cch, pszWord) == 0 && (s.size() == cch || s[cch] == ' ');
}

std::string After(const std::string &s, const char *pszWord)
{
    const size_t cch = std::strlen(pszWord) + 1;
    return s.size() > cch ? s.substr(cch) : std::string();
}

int Convert(const ClipConversion &c, const std::string &sText, const char *pszName, std::string *psOut,
            CliReport *pReport)
{
    CliInput in;
    CliMemoryInput(pszName, sText.data(), sText.size(), &in);
    CliOutput out;
    CliMemoryOutput(pszName, psOut, &out);
    *pReport = CliReport{};
    int iExit;
    if (c.fRepair)
        iExit = RepairStream(&in, &out, false, pReport);
    else if (c.pair.fDetect)
        iExit = StreamDetected(c.pair, &in, &out, c.fStrict, false, pReport);
    else
        iExit = StreamConversion(c.pair, &in, &out, c.fStrict);
    // As for a file: text that reads as Russian in no code page is an error.
    if (iExit == 0 && pReport->bForm == FORM_UNKNOWN)
        iExit = 1;
    return iExit;
}

// The result as the desktop gets it: UTF-8 as it is; an 8-bit form's bytes
// as the window puts its own texts there, each byte its CP866 character, so
// that nothing is lost and the same bytes come back.
std::string DesktopForm(const ClipConversion &c, std::string &&sOut)
{
    if (c.fRepair || c.bTo == FORM_UTF8 || (c.bTo == FORM_TEXT && IsValidUtf8(sOut.data(), sOut.size())))
        return std::move(sOut);
    std::string s(3 * sOut.size(), '\0');
    s.resize(Cp866ToUtf8(sOut.data(), sOut.size(), s.data()));
    return s;
}

std::string Describe(const ClipConversion &c, const CliReport &report, bool fChanged)
{
    if (c.fRepair)
        return fChanged ? report.sRepaired + ": repaired" : "nothing to repair: the clipboard is left as it is";
    std::string s = FormLabel(c.bFrom);
    if (c.bFrom == FORM_AUTO && report.bForm)
        s = s + " (" + FormLabel(report.bForm) + ")";
    s = s + " to " + FormLabel(c.bTo);
    return s + (fChanged ? ": converted" : ": nothing changed, the clipboard is left as it is");
}

// Tells the helper the last of what it is to do and hears it out: true when
// whatever was handed to it is served.
bool Finish(Helper &h, const CliArgs &args, const std::string &sSay, const std::string *psKeep)
{
    std::string sOrders;
    if (args.fNotify)
        sOrders = std::string(CLIPDIALOGUE_NOTIFY " ") + sSay + "\n";
    if (psKeep)
        sOrders += std::string(CLIPDIALOGUE_KEEP " ") + std::to_string(psKeep->size()) + "\n";
    bool fSent = WriteAll(h.fdTo, sOrders.data(), sOrders.size()) &&
                 (!psKeep || WriteAll(h.fdTo, psKeep->data(), psKeep->size()));
    close(h.fdTo);
    h.fdTo = -1;
    if (sOrders.empty()) {
        // Nothing to hear of: the helper goes by itself.
        close(h.fdFrom);
        h.fdFrom = -1;
        return false;
    }
    bool fServed = false, fSaid = false;
    std::string sLine;
    while (fSent && ReadLine(h, &sLine)) {
        if (sLine == CLIPDIALOGUE_SERVED) {
            fServed = true;
        } else if (StartsWith(sLine, CLIPDIALOGUE_FAIL)) {
            CliError("%s", After(sLine, CLIPDIALOGUE_FAIL).c_str());
            fSaid = true;
        }
    }
    close(h.fdFrom);
    h.fdFrom = -1;
    if (psKeep && !fServed && !fSaid)
        CliError("the display driver ended before the text was on the clipboard; the clipboard is left as it is");
    return fServed;
}

}  // namespace

int ClipboardCommand(const CliArgs &args, const ClipConversion &conversion)
{
    const char *pszName = args.fSelection ? "the selection" : "the clipboard";
    Helper h;
    if (!StartHelper(args.fUndo        ? CLIPDIALOGUE_MODE_UNDO
                     : args.fSelection ? CLIPDIALOGUE_MODE_SELECTION
                                       : CLIPDIALOGUE_MODE_CLIPBOARD,
                     &h))
        return 1;
    std::string sLine;
    if (!ReadLine(h, &sLine)) {
        CliError("the display driver gave no answer: %s cannot be reached from here", pszName);
        Finish(h, args, CliLastError(), nullptr);
        return 1;
    }
    if (StartsWith(sLine, CLIPDIALOGUE_FAIL)) {
        CliError("%s", After(sLine, CLIPDIALOGUE_FAIL).c_str());
        Finish(h, args, CliLastError(), nullptr);
        return 1;
    }
    if (args.fUndo) {
        if (sLine != CLIPDIALOGUE_SERVED) {
            CliError("the display driver's answer was not understood: the clipboard is left as it is");
            Finish(h, args, CliLastError(), nullptr);
            return 1;
        }
        const std::string sSay = "the text the last run replaced is back on the clipboard";
        if (args.fVerbose)
            std::fprintf(stderr, "quenrick: %s\n", sSay.c_str());
        Finish(h, args, sSay, nullptr);
        return 0;
    }
    std::string sText;
    if (!StartsWith(sLine, CLIPDIALOGUE_TEXT) ||
        !ReadBytes(h, std::strtoull(After(sLine, CLIPDIALOGUE_TEXT).c_str(), nullptr, 10), &sText)) {
        CliError("the display driver's answer was cut short: %s is left as it is", pszName);
        Finish(h, args, CliLastError(), nullptr);
        return 1;
    }
    if (sText.empty()) {
        CliError("%s is empty: there is nothing to convert", pszName);
        Finish(h, args, CliLastError(), nullptr);
        return 1;
    }

    std::string sOut;
    CliReport report;
    if (const int iExit = Convert(conversion, sText, pszName, &sOut, &report)) {
        Finish(h, args, std::string(CliLastError()) + "; the clipboard is left as it is", nullptr);
        return iExit;
    }
    const std::string sDesktop = DesktopForm(conversion, std::move(sOut));
    const bool fChanged = sDesktop != sText;
    sText = std::string();
    const std::string sSay = Describe(conversion, report, fChanged);
    if (args.fVerbose)
        std::fprintf(stderr, "quenrick: %s\n", sSay.c_str());
    const bool fServed = Finish(h, args, sSay, fChanged ? &sDesktop : nullptr);
    return !fChanged || fServed ? 0 : 1;
}
