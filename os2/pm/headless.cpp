// The headless driver: no pixels. The desktop clipboard lives in memory, beeps
// are recorded, and the message loop waits on a condition per queue.
#include <algorithm>
#include <cstring>

#include "os2/pm/pmaction.h"
#include "os2/pm/pmint.h"

namespace {

struct Token {
  std::mutex m;
  std::condition_variable cv;
  bool pending = false;
};

struct Headless {
  std::mutex lock;
  bool haveText = false;
  std::string text;
  std::vector<std::pair<ULONG, ULONG>> beeps;
  std::map<HMQ, Token *> tokens;  // never freed: a waker may hold one
};

Headless &H() {
  static auto *h = new Headless;
  return *h;
}

Token *TokenFor(HMQ hmq) {
  std::lock_guard<std::mutex> hold(H().lock);
  Token *&t = H().tokens[hmq];
  if (t == nullptr) t = new Token;
  return t;
}

BOOL Open() {
  std::lock_guard<std::mutex> hold(H().lock);
  H().haveText = false;
  H().text.clear();
  H().beeps.clear();
  return TRUE;
}

void ScreenSize(PLONG pcx, PLONG pcy) {
  *pcx = 1024;
  *pcy = 768;
}

void FontMetrics(PCSZ, PLONG pcxChar, PLONG pcyChar) {
  *pcxChar = 8;
  *pcyChar = 16;
}

LONG QueryClipboard(PCH pchBuf, ULONG cb) {
  std::lock_guard<std::mutex> hold(H().lock);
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
  H().text = psz ? psz : "";
  return TRUE;
}

void Beep(ULONG frequency, ULONG duration) {
  std::lock_guard<std::mutex> hold(H().lock);
  H().beeps.emplace_back(frequency, duration);
}

void Wait(HMQ hmq) {
  Token *t = TokenFor(hmq);
  std::unique_lock<std::mutex> hold(t->m);
  t->cv.wait(hold, [t] { return t->pending; });
  t->pending = false;
}

void Wake(HMQ hmq) {
  Token *t = TokenFor(hmq);
  std::lock_guard<std::mutex> hold(t->m);
  t->pending = true;
  t->cv.notify_all();
}

const PMDRIVER kHeadless = {
    "headless", Open, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ScreenSize, FontMetrics,
    nullptr, nullptr,
    nullptr,
    nullptr, nullptr,
    QueryClipboard, WriteClipboard,
    Beep,
    Wait, Wake,
};

}  // namespace

void PmUseHeadlessDriver(void) { PmUseDriver(&kHeadless); }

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
