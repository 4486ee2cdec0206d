// Resources registered by the program: string table, dialog templates,
// pointers, bitmaps and accelerator tables; and the calls that load them.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "os2/pm/pmint.h"

namespace pm {

namespace {
// Each kind of handle is a base plus an id, so a handle is computed, not allocated: pointer id 5
// becomes 0x20005 and accelerator table 5 becomes 0x30005. The ranges stay apart as long as ids
// are below 0x10000.
const HPOINTER kSysPointerBase = 0x10000;
const HPOINTER kPointerBase = 0x20000;
const HACCEL kAccelBase = 0x30000;

// The one lock covers all five maps. Registration copies the program's strings and arrays into
// them, so the caller's memory can go once a PmRegister call returns.
struct Resources {
  std::mutex lock;
  std::map<ULONG, std::string> strings;
  std::map<ULONG, DialogTemplate> dialogs;
  std::map<ULONG, std::string> pointers;
  std::map<ULONG, std::string> bitmaps;
  std::map<ULONG, std::vector<ACCEL>> accels;
};

// Built on first use, whichever call comes first, and not deleted, so it still exists while static
// objects are torn down at exit.
Resources &R() {
  static auto *r = new Resources;
  return *r;
}

// std::string must not be built from a null pointer, so an absent text is stored as an empty one.
std::string Str(PCSZ psz) { return psz ? psz : ""; }
}  // namespace

// The pointer leads into the map and outlives the lock. Adding other dialogs does not move it, but
// registering the same id again overwrites what it points to, and PmClearResources destroys it.
const DialogTemplate *FindDialog(ULONG id) {
  std::lock_guard<std::mutex> hold(R().lock);
  auto it = R().dialogs.find(id);
  return it == R().dialogs.end() ? nullptr : &it->second;
}

bool AccelExists(ULONG idTable) {
  std::lock_guard<std::mutex> hold(R().lock);
  return R().accels.count(idTable) != 0;
}

// The kind bits and the modifier bits must each match exactly, other flags are ignored, and the
// first matching entry wins. *pcmd is left alone when nothing matches.
bool FindAccel(ULONG idTable, USHORT fs, USHORT key, USHORT *pcmd) {
  const USHORT kinds = AF_CHAR | AF_VIRTUALKEY | AF_SCANCODE;
  const USHORT mods = AF_SHIFT | AF_CONTROL | AF_ALT;
  std::lock_guard<std::mutex> hold(R().lock);
  auto it = R().accels.find(idTable);
  if (it == R().accels.end()) return false;
  for (const ACCEL &a : it->second) {
    // Characters compare without regard to case: 'a' (97) and 'A' (65) both become 65. The limit
    // of 128 keeps other key values away from toupper, which is defined for unsigned char values
    // and EOF only.
    bool sameKey = (a.fs & AF_CHAR) && (fs & AF_CHAR) && a.key < 128 && key < 128
                       ? toupper(a.key) == toupper(key)
                       : a.key == key;
    if ((a.fs & kinds) == (fs & kinds) && (a.fs & mods) == (fs & mods) && sameKey) {
      *pcmd = a.cmd;
      return true;
    }
  }
  return false;
}

ULONG BitmapExists(ULONG id) {
  std::lock_guard<std::mutex> hold(R().lock);
  return R().bitmaps.count(id) != 0;
}

std::string BitmapFile(ULONG id) {
  std::lock_guard<std::mutex> hold(R().lock);
  auto it = R().bitmaps.find(id);
  return it == R().bitmaps.end() ? "" : it->second;
}

// Empty for NULLHANDLE, a system pointer or an id that is not registered; WinSetPointer relies on
// this to refuse unknown program pointers.
std::string PointerFile(HPOINTER hptr) {
  if (hptr < kPointerBase) return "";
  std::lock_guard<std::mutex> hold(R().lock);
  auto it = R().pointers.find(hptr - kPointerBase);
  return it == R().pointers.end() ? "" : it->second;
}

// A horizontal unit is a quarter of the average character width, a vertical one an eighth of the
// character height: with 8 by 16, (10, 10) becomes (20, 20). Multiplying before dividing keeps the
// precision; 3 units at width 7 give 21 / 4 = 5. Either pointer may be null.
void DialogUnitsToPixels(PCSZ pszFont, LONG *px, LONG *py) {
  LONG cxChar = 8, cyChar = 16;
  if (Drv()) Drv()->queryFontMetrics(pszFont, &cxChar, &cyChar);
  if (px) *px = *px * cxChar / 4;
  if (py) *py = *py * cyChar / 8;
}

}  // namespace pm

using namespace pm;

// Adds to the table: an id already there gets the new text, and the others stay.
BOOL PmRegisterStrings(const PMSTRING *aStrings, ULONG cStrings) {
  if (aStrings == nullptr && cStrings != 0) return FALSE;
  std::lock_guard<std::mutex> hold(R().lock);
  for (ULONG i = 0; i < cStrings; ++i) R().strings[aStrings[i].id] = Str(aStrings[i].psz);
  return TRUE;
}

BOOL PmRegisterDialog(const PMDLGTEMPLATE *p) {
  if (p == nullptr || (p->aItems == nullptr && p->cItems != 0)) return FALSE;
  DialogTemplate t{p->id, Str(p->pszTitle), Str(p->pszFont), p->x, p->y, p->cx, p->cy,
                   p->flStyle, p->flFrame, p->lForeColor, p->lBackColor, {}};
  for (ULONG i = 0; i < p->cItems; ++i) {
    const PMDLGITEM &it = p->aItems[i];
    // The template is still a local copy here, so a bad item leaves an earlier dialog of this id
    // as it was.
    if (it.pszClass == nullptr) return FALSE;
    t.items.push_back(DialogItem{it.pszClass, Str(it.pszText), Str(it.pszFont), it.id, it.x, it.y,
                                 it.cx, it.cy, it.flStyle, it.lForeColor, it.lBackColor});
  }
  std::lock_guard<std::mutex> hold(R().lock);
  R().dialogs[p->id] = t;
  return TRUE;
}

BOOL PmRegisterPointer(ULONG id, PCSZ pszImageFile) {
  if (pszImageFile == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(R().lock);
  R().pointers[id] = pszImageFile;
  return TRUE;
}

BOOL PmRegisterBitmap(ULONG id, PCSZ pszImageFile) {
  if (pszImageFile == nullptr) return FALSE;
  std::lock_guard<std::mutex> hold(R().lock);
  R().bitmaps[id] = pszImageFile;
  return TRUE;
}

// Replaces the whole table of this id. An empty one still counts as registered, so
// WinLoadAccelTable gives a handle for it.
BOOL PmRegisterAccelTable(ULONG id, const ACCEL *aAccel, ULONG cAccel) {
  if (aAccel == nullptr && cAccel != 0) return FALSE;
  std::lock_guard<std::mutex> hold(R().lock);
  R().accels[id].assign(aAccel, aAccel + cAccel);
  return TRUE;
}

// Handles already given out keep their values but no longer lead to anything: WinSetPointer then
// refuses a program pointer, and FindAccel finds no table.
void PmClearResources(void) {
  std::lock_guard<std::mutex> hold(R().lock);
  R().strings.clear();
  R().dialogs.clear();
  R().pointers.clear();
  R().bitmaps.clear();
  R().accels.clear();
}

LONG WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer) {
  OS2_TRACE("WinLoadString(%u)", id);
  (void)hab;
  // Refused arguments leave the buffer untouched, while an unknown id further down leaves an empty
  // string in it.
  if (pchBuffer == nullptr || cchMax <= 0 || hmod != NULLHANDLE) return 0;
  std::lock_guard<std::mutex> hold(R().lock);
  auto it = R().strings.find(id);
  pchBuffer[0] = '\0';
  if (it == R().strings.end()) return 0;
  // cchMax counts the NUL: "Hello" with cchMax 4 gives "Hel" and returns 3.
  size_t n = std::min(it->second.size(), static_cast<size_t>(cchMax - 1));
  memcpy(pchBuffer, it->second.data(), n);
  pchBuffer[n] = '\0';
  return static_cast<LONG>(n);
}

HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres) {
  OS2_TRACE("WinLoadPointer(%u)", idres);
  (void)hwndDesktop;
  if (hmod != NULLHANDLE) return NULLHANDLE;
  std::lock_guard<std::mutex> hold(R().lock);
  return R().pointers.count(idres) ? kPointerBase + idres : NULLHANDLE;
}

// Handles own nothing, so there is nothing to free: this is a range test, which WinSetPointer also
// uses to validate a handle.
BOOL WinDestroyPointer(HPOINTER hptr) { return hptr >= kSysPointerBase && hptr < kAccelBase; }

HPOINTER WinQuerySysPointer(HWND hwndDesktop, LONG iptr, BOOL fLoad) {
  OS2_TRACE("WinQuerySysPointer(0x%X)", static_cast<unsigned>(hwndDesktop));
  (void)hwndDesktop, (void)fLoad;
  // The limit keeps system pointers between 0x10001 and 0x100FF, well below the program's own.
  if (iptr <= 0 || iptr > 0xFF) return NULLHANDLE;
  return kSysPointerBase + static_cast<HPOINTER>(iptr);
}

HPOINTER WinQueryPointer(HWND hwndDesktop) {
  OS2_TRACE("WinQueryPointer(0x%X)", static_cast<unsigned>(hwndDesktop));
  (void)hwndDesktop;
  return S().pointer;
}

BOOL WinSetPointer(HWND hwndDesktop, HPOINTER hptrNew) {
  OS2_TRACE("WinSetPointer(0x%X)", static_cast<unsigned>(hwndDesktop));
  (void)hwndDesktop;
  if (hptrNew != NULLHANDLE && !WinDestroyPointer(hptrNew)) return FALSE;
  if (hptrNew >= kPointerBase && PointerFile(hptrNew).empty()) return FALSE;
  // WinDefWindowProc sets the arrow on each WM_MOUSEMOVE; this check spares the driver the
  // repeats.
  if (S().pointer == hptrNew) return TRUE;
  S().pointer = hptrNew;
  std::string file = PointerFile(hptrNew);
  if (Drv()) Drv()->setPointer(hptrNew, file.empty() ? nullptr : file.c_str());
  return TRUE;
}

HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable) {
  OS2_TRACE("WinLoadAccelTable(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  if (hmod != NULLHANDLE || !AccelExists(idAccelTable)) return NULLHANDLE;
  return kAccelBase + idAccelTable;
}

BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame) {
  OS2_TRACE("WinSetAccelTable(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  Window *w = Find(hwndFrame);
  if (w == nullptr || (haccel != NULLHANDLE && (haccel < kAccelBase || !AccelExists(haccel - kAccelBase))))
    return FALSE;
  // The window keeps the table's id, not the handle, and 0 stands for no table; passing NULLHANDLE
  // therefore detaches the current one.
  w->accelId = haccel ? haccel - kAccelBase : 0;
  return TRUE;
}

HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame) {
  OS2_TRACE("WinQueryAccelTable(0x%X)", static_cast<unsigned>(hab));
  (void)hab;
  Window *w = Find(hwndFrame);
  return w && w->accelId ? kAccelBase + w->accelId : NULLHANDLE;
}
