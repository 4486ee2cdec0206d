// The notebook: pages with ids, tab and status texts and page windows. The page
// area is the notebook's whole window less the major tabs' height when the tabs
// are on top and less the status line at the bottom when the page has one, so
// that nothing is drawn over a page; the page on top is shown there, the
// others are hidden.
#include <algorithm>
#include <cstring>

#include "os2/pm/pmint.h"

namespace pm {

namespace {
// Keeps a notebook's pages and decides which page window is visible and where. NotebookProc turns
// each BKM message into a change or lookup in nb->pages, where pages are known by id and ordered
// by position. Turn and NotebookSized place windows through PlacePage, which takes the rectangle
// from PageArea, and Changed tells the driver. Moving a window may run other code, so after SetPos
// the notebook is looked up again before further use.
NbPage *Page(Window *nb, ULONG id) {
  for (NbPage &p : nb->pages)
    if (p.id == id) return &p;
  return nullptr;
}

// Gives the position, or -1 for an unknown id.
long IndexOf(Window *nb, ULONG id) {
  for (size_t i = 0; i < nb->pages.size(); ++i)
    if (nb->pages[i].id == id) return static_cast<long>(i);
  return -1;
}

// One line of the notebook's font and a margin above and below it.
LONG StatusLineHeight(Window *nb) {
  LONG cxChar = 0, cyChar = 0;
  Drv()->queryFontMetrics(nb->font.c_str(), &cxChar, &cyChar);
  return cyChar + 4;
}

// Works out the page's bottom edge and size, with y counted upwards. With a height of 300, top
// tabs of 30 and a status line of 20, y is 20 and the page is 250 high. With a height of 40 the
// page height is clamped to 0 and y to 10.
void PageArea(Window *nb, const NbPage &p, LONG *py, LONG *pcx, LONG *pcy) {
  LONG tab = 0;
  if (nb->style & BKS_MAJORTABTOP) {
    auto it = nb->nbDims.find(BKA_MAJORTAB);
    // The tab height is in the upper 16 bits of the stored dimension; if none was set it counts as
    // 0.
    tab = it == nb->nbDims.end() ? 0 : static_cast<LONG>(it->second >> 16);
  }
  LONG status = (p.style & BKA_STATUSTEXTON) ? StatusLineHeight(nb) : 0;
  *py = std::min(status, std::max<LONG>(0, nb->cy - tab));
  *pcx = nb->cx;
  *pcy = std::max<LONG>(0, nb->cy - tab - status);
}

void PlacePage(Window *nb, NbPage &p, bool top) {
  Window *pw = Find(p.hwnd);
  if (pw == nullptr) return;
  if (!top) {
    // A window already hidden is left alone, which spares a needless SetPos.
    if (pw->style & WS_VISIBLE) SetPos(pw, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
    return;
  }
  LONG y, cx, cy;
  PageArea(nb, p, &y, &cx, &cy);
  // Without BKA_AUTOPAGESIZE the window is shown where the program put it.
  if (p.style & BKA_AUTOPAGESIZE)
    SetPos(pw, HWND_TOP, 0, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW);
  else
    SetPos(pw, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
}

void Changed(Window *nb) {
  Drv()->windowChanged(nb->hwnd, PMSTATE_NOTEBOOK);
}

bool Turn(Window *nb, ULONG id) {
  NbPage *target = Page(nb, id);
  if (target == nullptr) return false;
  ULONG old = nb->topPage;
  // Turning to the page already on top succeeds without notifying the owner.
  if (old == id) return true;
  HWND hwnd = nb->hwnd;
  // The old page is hidden before topPage changes and the new one is shown.
  if (NbPage *p = Page(nb, old)) PlacePage(nb, *p, false);
  if ((nb = Find(hwnd)) == nullptr) return false;
  nb->topPage = id;
  if (NbPage *p = Page(nb, id)) PlacePage(nb, *p, true);
  if ((nb = Find(hwnd)) == nullptr) return false;
  Changed(nb);
  // On this stack, which is enough because Send returns after the owner has handled it; the owner
  // must copy what it wants to keep.
  PAGESELECTNOTIFY psn{hwnd, old, id};
  if (Window *o = Find(nb->owner))
    Send(o, WM_CONTROL, MPFROM2SHORT(nb->id, BKN_PAGESELECTED), MPFROMP(&psn));
  return true;
}

// Without a usable buffer it returns the full length, so a caller can ask for the size first.
// Otherwise it cuts to fit and returns the number copied: "General" with textLen 5 gives "Gene"
// and 4.
LONG QueryText(const std::string &text, MPARAM mp2) {
  auto *bt = static_cast<PBOOKTEXT>(PVOIDFROMMP(mp2));
  if (bt == nullptr || bt->pString == nullptr || bt->textLen == 0) return static_cast<LONG>(text.size());
  size_t n = std::min<size_t>(text.size(), bt->textLen - 1);
  memcpy(bt->pString, text.data(), n);
  bt->pString[n] = '\0';
  return static_cast<LONG>(n);
}
}  // namespace

void NotebookSized(Window *nb) {
  if (NbPage *p = Page(nb, nb->topPage)) PlacePage(nb, *p, true);
}

bool NotebookTurn(Window *nb, ULONG id) { return Turn(nb, id); }

MRESULT EXPENTRY NotebookProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window *nb = Find(hwnd);
  if (nb == nullptr) return nullptr;
  // A page id for most messages, but the colour in BKM_SETNOTEBOOKCOLORS and the packed size in
  // BKM_SETDIMENSIONS.
  ULONG id = LONGFROMMP(mp1);
  switch (msg) {
    case BKM_INSERTPAGE: {
      USHORT style = SHORT1FROMMP(mp2), order = SHORT2FROMMP(mp2);
      long at;
      switch (order) {
        case BKA_FIRST: at = 0; break;
        case BKA_LAST: at = static_cast<long>(nb->pages.size()); break;
        case BKA_NEXT: case BKA_PREV:
          at = IndexOf(nb, id);
          if (at < 0) return nullptr;
          // Inserting at an index pushes that page back, so BKA_PREV uses it unchanged. With pages
          // 1, 2, 3 and id 2, BKA_NEXT inserts at 2 and BKA_PREV at 1.
          if (order == BKA_NEXT) ++at;
          break;
        default: return nullptr;
      }
      NbPage page{nb->nextPageId++, style, "", "", 0};
      nb->pages.insert(nb->pages.begin() + at, page);
      // The first page inserted becomes the top page; 0 means there is none.
      if (nb->topPage == 0) nb->topPage = page.id;
      Changed(nb);
      return MRFROMLONG(page.id);
    }
    case BKM_DELETEPAGE: {
      long at = IndexOf(nb, id);
      if (at < 0) return MRFROMLONG(FALSE);
      // Taken before the erase, which destroys the entry. The page's window is not destroyed, just
      // hidden if it was on top.
      HWND page = nb->pages[static_cast<size_t>(at)].hwnd;
      nb->pages.erase(nb->pages.begin() + at);
      if (nb->topPage == id) {
        // The first remaining page takes over, without a BKN_PAGESELECTED to the owner.
        nb->topPage = nb->pages.empty() ? 0 : nb->pages.front().id;
        if (Window *pw = Find(page)) SetPos(pw, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
        if ((nb = Find(hwnd)) != nullptr) NotebookSized(nb);
      }
      if ((nb = Find(hwnd)) != nullptr) Changed(nb);
      return MRFROMLONG(TRUE);
    }
    case BKM_QUERYPAGECOUNT:
      return MRFROMLONG(nb->pages.size());
    case BKM_QUERYPAGEID: {
      if (nb->pages.empty()) return nullptr;
      switch (SHORT1FROMMP(mp2)) {
        case BKA_TOP: return MRFROMLONG(nb->topPage);
        case BKA_FIRST: return MRFROMLONG(nb->pages.front().id);
        case BKA_LAST: return MRFROMLONG(nb->pages.back().id);
        case BKA_NEXT: {
          long at = IndexOf(nb, id);
          // The search doesn't wrap: the last page has no next, and the first no previous.
          if (at < 0 || at + 1 >= static_cast<long>(nb->pages.size())) return nullptr;
          return MRFROMLONG(nb->pages[static_cast<size_t>(at + 1)].id);
        }
        case BKA_PREV: {
          long at = IndexOf(nb, id);
          if (at <= 0) return nullptr;
          return MRFROMLONG(nb->pages[static_cast<size_t>(at - 1)].id);
        }
        default: return nullptr;
      }
    }
    case BKM_QUERYPAGEWINDOWHWND: {
      NbPage *p = Page(nb, id);
      return p ? MRFROMLONG(p->hwnd) : nullptr;
    }
    case BKM_SETPAGEWINDOWHWND: {
      NbPage *p = Page(nb, id);
      HWND hwndPage = HWNDFROMMP(mp2);
      Window *pw = Find(hwndPage);
      // A null handle is accepted and detaches the window; an unknown handle or the notebook
      // itself is refused.
      if (p == nullptr || (hwndPage != NULLHANDLE && (pw == nullptr || pw == nb))) return MRFROMLONG(FALSE);
      p->hwnd = hwndPage;
      if (pw != nullptr && pw->parent != hwnd) {
        if (Window *old = Find(pw->parent)) {
          // Taken out of the old parent's list first, so the window is not a child of two parents.
          auto &sib = old->children;
          sib.erase(std::remove(sib.begin(), sib.end(), hwndPage), sib.end());
        }
        pw->parent = hwnd;
        nb->children.push_back(hwndPage);
      }
      // A page that isn't on top gets its window hidden at once.
      if (pw != nullptr) PlacePage(nb, *p, nb->topPage == id);
      if ((nb = Find(hwnd)) != nullptr) Changed(nb);
      return MRFROMLONG(TRUE);
    }
    case BKM_SETSTATUSLINETEXT:
    case BKM_SETTABTEXT: {
      NbPage *p = Page(nb, id);
      if (p == nullptr) return MRFROMLONG(FALSE);
      const char *psz = static_cast<const char *>(PVOIDFROMMP(mp2));
      (msg == BKM_SETTABTEXT ? p->tab : p->status) = psz ? psz : "";
      Changed(nb);
      return MRFROMLONG(TRUE);
    }
    case BKM_QUERYSTATUSLINETEXT:
    case BKM_QUERYTABTEXT: {
      NbPage *p = Page(nb, id);
      if (p == nullptr) return nullptr;
      return MRFROMLONG(QueryText(msg == BKM_QUERYTABTEXT ? p->tab : p->status, mp2));
    }
    case BKM_SETNOTEBOOKCOLORS: {
      ULONG region = LONGFROMMP(mp2);
      if (region < BKA_BACKGROUNDPAGECOLORINDEX || region > BKA_FOREGROUNDMINORCOLOR)
        return MRFROMLONG(FALSE);
      nb->nbColors[region] = static_cast<LONG>(id);
      Changed(nb);
      return MRFROMLONG(TRUE);
    }
    case BKM_SETDIMENSIONS: {
      ULONG which = LONGFROMMP(mp2);
      if (which < BKA_MAJORTAB || which > BKA_PAGEBUTTON) return MRFROMLONG(FALSE);
      nb->nbDims[which] = id;
      // Only the major tab size enters into PageArea, so other dimensions don't move the page.
      if (which == BKA_MAJORTAB) NotebookSized(nb);
      if ((nb = Find(hwnd)) != nullptr) Changed(nb);
      return MRFROMLONG(TRUE);
    }
    case BKM_TURNTOPAGE:
      return MRFROMLONG(Turn(nb, id));
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm
