// Choosing, loading and checking the display driver, and the one table the
// model calls: the chosen driver's entries with every empty slot filled by a
// null entry here.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clipdialogue.h"
#include "os2/pm/pmint.h"

namespace pm {
namespace {

BOOL NullOpen() { return TRUE; }
void NullClose() {}
void NullCreateWindow(HWND, HWND, PCSZ, ULONG) {}
void NullDestroyWindow(HWND) {}
void NullWindowChanged(HWND, ULONG) {}
void NullScreenSize(PLONG pcx, PLONG pcy) {
  *pcx = 1024;
  *pcy = 768;
}
void NullFontMetrics(PCSZ, PLONG pcxChar, PLONG pcyChar) {
  *pcxChar = 8;
  *pcyChar = 16;
}
void NullFillRect(HWND, const RECTL *, LONG) {}
void NullSetPointer(HPOINTER, PCSZ) {}
void NullShowMessageBox(ULONG, HWND, PCSZ, PCSZ, ULONG) {}
void NullCloseMessageBox(ULONG, ULONG) {}
LONG NullQueryClipboard(PCH, ULONG) { return -1; }
BOOL NullWriteClipboard(PCSZ) { return FALSE; }
LONG NullQueryOriginal(PCH, ULONG) { return -1; }
BOOL NullWriteOriginal(PCSZ, PCSZ) { return FALSE; }
void NullBeep(ULONG, ULONG) {}
void NullPump() {}
void NullWakeUp() {}
int NullServeClipboard() { return 1; }
BOOL NullHandOver() { return FALSE; }
void NullKeep(BOOL) {}
int NullClipboardHelper(PCSZ);

const PMDRIVER kNull = {
    .cbSize = sizeof(PMDRIVER),
    .ulVersion = PMDRIVER_VERSION,
    .pszName = "null",
    .open = NullOpen,
    .close = NullClose,
    .createWindow = NullCreateWindow,
    .destroyWindow = NullDestroyWindow,
    .windowChanged = NullWindowChanged,
    .queryScreenSize = NullScreenSize,
    .queryFontMetrics = NullFontMetrics,
    .fillRect = NullFillRect,
    .setPointer = NullSetPointer,
    .showMessageBox = NullShowMessageBox,
    .closeMessageBox = NullCloseMessageBox,
    .queryClipboardText = NullQueryClipboard,
    .writeClipboardText = NullWriteClipboard,
    .queryClipboardOriginal = NullQueryOriginal,
    .writeClipboardOriginal = NullWriteOriginal,
    .beep = NullBeep,
    .pumpEvents = NullPump,
    .wakeUp = NullWakeUp,
    .serveClipboard = NullServeClipboard,
    .handOverToRunning = NullHandOver,
    .keepClipboardAfterExit = NullKeep,
    .clipboardHelper = NullClipboardHelper,
};

PMDRIVER g_table;

int NullClipboardHelper(PCSZ)
{
  std::printf(CLIPDIALOGUE_FAIL " the %s display driver reaches no desktop clipboard (QUENRICK_DRIVER)\n",
              g_table.pszName);
  return 1;
}

template <class T>
void Fill(T &slot, T null) {
  if (slot == nullptr) slot = null;
}

// The chosen driver's table, completed; nullptr when it is not one we know.
const PMDRIVER *Complete(const PMDRIVER *pDriver) {
  if (pDriver->ulVersion != PMDRIVER_VERSION || pDriver->cbSize != sizeof(PMDRIVER)) {
    // The name only where the table is long enough to hold it.
    const bool fNamed = pDriver->cbSize >= offsetof(PMDRIVER, pszName) + sizeof pDriver->pszName && pDriver->pszName;
    std::fprintf(stderr,
                 "quenrick: display driver \"%s\" has interface version %u (table of %u bytes); "
                 "this program needs version %u (%u bytes)\n",
                 fNamed ? pDriver->pszName : "?", static_cast<unsigned>(pDriver->ulVersion),
                 static_cast<unsigned>(pDriver->cbSize), static_cast<unsigned>(PMDRIVER_VERSION),
                 static_cast<unsigned>(sizeof(PMDRIVER)));
    return nullptr;
  }
  PMDRIVER &t = g_table;
  t = *pDriver;
  if (t.pszName == nullptr) t.pszName = "unnamed";
  Fill(t.open, kNull.open);
  Fill(t.close, kNull.close);
  Fill(t.createWindow, kNull.createWindow);
  Fill(t.destroyWindow, kNull.destroyWindow);
  Fill(t.windowChanged, kNull.windowChanged);
  Fill(t.queryScreenSize, kNull.queryScreenSize);
  Fill(t.queryFontMetrics, kNull.queryFontMetrics);
  Fill(t.fillRect, kNull.fillRect);
  Fill(t.setPointer, kNull.setPointer);
  Fill(t.showMessageBox, kNull.showMessageBox);
  Fill(t.closeMessageBox, kNull.closeMessageBox);
  Fill(t.queryClipboardText, kNull.queryClipboardText);
  Fill(t.writeClipboardText, kNull.writeClipboardText);
  Fill(t.queryClipboardOriginal, kNull.queryClipboardOriginal);
  Fill(t.writeClipboardOriginal, kNull.writeClipboardOriginal);
  Fill(t.beep, kNull.beep);
  S().fDriverPumps = t.pumpEvents != nullptr;
  Fill(t.pumpEvents, kNull.pumpEvents);
  Fill(t.wakeUp, kNull.wakeUp);
  Fill(t.serveClipboard, kNull.serveClipboard);
  Fill(t.handOverToRunning, kNull.handOverToRunning);
  Fill(t.keepClipboardAfterExit, kNull.keepClipboardAfterExit);
  Fill(t.clipboardHelper, kNull.clipboardHelper);
  return &t;
}

const PMDRIVER *LoadModule(PCSZ pszModule) {
  HMODULE hmod;
  PFN pfn;
  char szReason[256] = "";
  if (DosLoadModule(szReason, sizeof szReason, pszModule, &hmod) != NO_ERROR) {
    OS2_TRACE("display module %s: %s", pszModule, szReason);
    return nullptr;
  }
  if (DosQueryProcAddr(hmod, 0, PMDRIVER_ENTRY, &pfn) != NO_ERROR) {
    std::fprintf(stderr, "quenrick: %s has no entry %s\n", pszModule, PMDRIVER_ENTRY);
    return nullptr;
  }
  return reinterpret_cast<PFNPMDRIVER>(pfn)();
}

// QUENRICK_DRIVER names the driver: "qt" (the default) or "headless".
void Choose() {
  State &s = S();
  if (s.fDriverChosen) return;
  const char *pszName = std::getenv("QUENRICK_DRIVER");
  if (pszName == nullptr || *pszName == '\0') pszName = "qt";
  if (std::strcmp(pszName, "headless") == 0) {
    PmUseHeadlessDriver();
  } else if (std::strcmp(pszName, "qt") == 0) {
    PmUseDriver(LoadModule(PMDRIVER_QT_MODULE));
  } else {
    std::fprintf(stderr, "quenrick: unknown display driver \"%s\" in QUENRICK_DRIVER (qt or headless)\n", pszName);
    PmUseDriver(nullptr);
  }
}

}  // namespace

const PMDRIVER *Drv() { return S().driver; }

const PMDRIVER *ChosenDriver() {
  Choose();
  return S().driver;
}

}  // namespace pm

using namespace pm;

void PmUseDriver(const PMDRIVER *pDriver) {
  State &s = S();
  if (s.cInit != 0) return;
  s.fDriverChosen = true;
  s.fDriverPumps = false;
  s.driver = pDriver ? Complete(pDriver) : nullptr;
}

BOOL PmStartDisplay(int argc, char *argv[], int *piExit) {
  const bool fKeeper = argc == 2 && std::strcmp(argv[1], PMDRIVER_SERVE_CLIPBOARD_ARG) == 0;
  const bool fHelper = argc == 3 && std::strcmp(argv[1], CLIPDIALOGUE_ARG) == 0;
  if (argc > 1 && !fKeeper && !fHelper) return FALSE;  // the command line needs no display
  const PMDRIVER *d = ChosenDriver();
  if (d == nullptr && fHelper) {
    std::printf(CLIPDIALOGUE_FAIL " no display driver could be loaded (" PMDRIVER_QT_MODULE
                "): the clipboard cannot be reached\n");
    *piExit = 1;
    return TRUE;
  }
  if (d == nullptr) return FALSE;
  if (fHelper) {
    *piExit = d->clipboardHelper(argv[2]);
    return TRUE;
  }
  if (fKeeper) {
    *piExit = d->serveClipboard();
    return TRUE;
  }
  if (d->handOverToRunning()) {
    *piExit = 0;
    return TRUE;
  }
  d->keepClipboardAfterExit(TRUE);
  return FALSE;
}
