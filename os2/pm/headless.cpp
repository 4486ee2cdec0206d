// The headless driver: no pixels. The desktop clipboard lives in memory, beeps
// are recorded; the rest is the platform's null entries (a screen of 1024 by
// 768, 8 by 16 pixel characters, a loop that sleeps until woken).
#include <algorithm>
#include <cstring>

#include "os2/pm/pmaction.h"
#include "os2/pm/pmint.h"

namespace {

struct Headless {
  std::mutex lock;
  bool haveText = false;
  bool pending = false;  // another program's text is on its way
  HWND hwndActiveThen = 0;  // the active window when that change was made
  std::string text;
  std::vector<std::pair<ULONG, ULONG>> beeps;
};

Headless &H() {
  static auto *h = new Headless;
  return *h;
}

BOOL Open() {
  std::lock_guard<std::mutex> hold(H().lock);
  H().haveText = false;
  H().pending = false;
  H().text.clear();
  H().beeps.clear();
  return TRUE;
}

LONG QueryClipboard(PCH pchBuf, ULONG cb) {
  std::lock_guard<std::mutex> hold(H().lock);
  if (H().pending) return PMDRIVER_CLIPBOARD_PENDING;
  if (!H().haveText) return -1;
  if (pchBuf != nullptr && cb > 0) {
    size_t n = std::min<size_t>(H().text.size(), cb - 1);
    memcpy(pchBuf, H().text.data(), n);
    pchBuf[n] = '\0';
  }
  return static_cast<LONG>(H().text.size());
}

BOOL WriteClipboard(PCSZ psz) {
  std::lock_guard<std::mutex> hold(H().lock);
  H().haveText = psz != nullptr;
  H().pending = false;  // what is written now supersedes a text on its way
  H().text = psz ? psz : "";
  return TRUE;
}

void Beep(ULONG frequency, ULONG duration) {
  std::lock_guard<std::mutex> hold(H().lock);
  H().beeps.emplace_back(frequency, duration);
}

const PMDRIVER kHeadless = {
    .cbSize = sizeof(PMDRIVER),
    .ulVersion = PMDRIVER_VERSION,
    .pszName = "headless",
    .open = Open,
    .queryClipboardText = QueryClipboard,
    .writeClipboardText = WriteClipboard,
    .beep = Beep,
};

}  // namespace

void PmUseHeadlessDriver(void) { PmUseDriver(&kHeadless); }

namespace pm {
// The platform holds a completed copy of the table: known by its entry.
static bool IsHeadless() { return Drv() != nullptr && Drv()->queryClipboardText == QueryClipboard; }

bool HeadlessBeginRead(HWND hwndActive) {
  if (!IsHeadless()) return false;
  std::lock_guard<std::mutex> hold(H().lock);
  H().pending = true;
  H().hwndActiveThen = hwndActive;
  H().haveText = false;
  H().text.clear();
  return true;
}

bool HeadlessChangeOnItsWay(HWND *phwndActive) {
  if (!IsHeadless()) return false;
  std::lock_guard<std::mutex> hold(H().lock);
  if (H().pending) *phwndActive = H().hwndActiveThen;
  return H().pending;
}
}  // namespace pm

ULONG PmQueryBeepCount(void) {
  std::lock_guard<std::mutex> hold(H().lock);
  return static_cast<ULONG>(H().beeps.size());
}

BOOL PmQueryBeep(ULONG iBeep, PULONG pulFrequency, PULONG pulDuration) {
  std::lock_guard<std::mutex> hold(H().lock);
  if (iBeep >= H().beeps.size()) return FALSE;
  if (pulFrequency) *pulFrequency = H().beeps[iBeep].first;
  if (pulDuration) *pulDuration = H().beeps[iBeep].second;
  return TRUE;
}

void PmClearRecordedBoxes();

void PmClearRecords(void) {
  {
    std::lock_guard<std::mutex> hold(H().lock);
    H().beeps.clear();
  }
  struct Local {
    static void Run(void *) { PmClearRecordedBoxes(); }
  };
  PmRunOnUiThread(Local::Run, nullptr);
}
