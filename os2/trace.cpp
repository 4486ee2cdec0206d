// Call tracing, switched on by QUENRICK_TRACE=1, and the loud stubs.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os2/os2fault.h"
#include "os2/os2int.h"

namespace os2 {

// Diagnostics written to stderr, plus a countdown for injected faults. TraceLine and NotSupported
// print whether or not TraceOn is true, so a caller that wants optional output has to test TraceOn
// first. TraceOn reads the environment on its first call and keeps the answer, so later changes to
// the variable have no effect.
bool TraceOn() {
  static const bool on = [] {
    const char *v = getenv("QUENRICK_TRACE");
    // Unset, empty and exactly "0" mean off; other text, even "00", means on.
    return v != nullptr && strcmp(v, "0") != 0 && *v != '\0';
  }();
  return on;
}

void TraceLine(const char *fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to 511 characters plus the terminator.
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  fprintf(stderr, "os2: %s\n", line);
}

namespace {
struct MsgName {
  ULONG msg;
  const char *name;
};
// Sorted by value for a binary search.
const MsgName kMessages[] = {
    {0x0000, "WM_NULL"},          {0x0001, "WM_CREATE"},        {0x0002, "WM_DESTROY"},
    {0x0004, "WM_ENABLE"},        {0x0005, "WM_SHOW"},          {0x0006, "WM_MOVE"},
    {0x0007, "WM_SIZE"},          {0x0008, "WM_ADJUSTWINDOWPOS"}, {0x000D, "WM_ACTIVATE"},
    {0x000F, "WM_SETFOCUS"},      {0x0020, "WM_COMMAND"},       {0x0021, "WM_SYSCOMMAND"},
    {0x0022, "WM_HELP"},          {0x0023, "WM_PAINT"},         {0x0024, "WM_TIMER"},
    {0x0029, "WM_CLOSE"},         {0x002A, "WM_QUIT"},          {0x0030, "WM_CONTROL"},
    {0x0031, "WM_VSCROLL"},       {0x0032, "WM_HSCROLL"},       {0x003B, "WM_INITDLG"},
    {0x0040, "WM_QUERYICON"},     {0x0041, "WM_SETICON"},       {0x0046, "WM_MINMAXFRAME"},
    {0x0062, "WM_DRAWCLIPBOARD"}, {0x0070, "WM_MOUSEMOVE"},     {0x0071, "WM_BUTTON1DOWN"},
    {0x0072, "WM_BUTTON1UP"},     {0x0073, "WM_BUTTON1DBLCLK"}, {0x007A, "WM_CHAR"},
    {0x0120, "BM_CLICK"},         {0x0121, "BM_QUERYCHECKINDEX"}, {0x0122, "BM_QUERYHILITE"},
    {0x0123, "BM_SETHILITE"},     {0x0124, "BM_QUERYCHECK"},    {0x0125, "BM_SETCHECK"},
    {0x0126, "BM_SETDEFAULT"},    {0x0140, "EM_QUERYCHANGED"},  {0x0141, "EM_QUERYSEL"},
    {0x0142, "EM_SETSEL"},        {0x0143, "EM_SETTEXTLIMIT"},  {0x014E, "EM_QUERYREADONLY"},
    {0x014F, "EM_SETREADONLY"},   {0x01A0, "SBM_SETSCROLLBAR"}, {0x01A1, "SBM_SETPOS"},
    {0x01A2, "SBM_QUERYPOS"},     {0x01A3, "SBM_QUERYRANGE"},   {0x01A6, "SBM_SETTHUMBSIZE"},
    {0x0354, "BKM_DELETEPAGE"},   {0x0355, "BKM_INSERTPAGE"},   {0x0356, "BKM_QUERYPAGECOUNT"},
    {0x0359, "BKM_QUERYPAGEID"},  {0x035B, "BKM_QUERYPAGEWINDOWHWND"},
    {0x035C, "BKM_QUERYSTATUSLINETEXT"}, {0x035D, "BKM_QUERYTABTEXT"},
    {0x035E, "BKM_SETDIMENSIONS"}, {0x0360, "BKM_SETPAGEWINDOWHWND"},
    {0x0361, "BKM_SETSTATUSLINETEXT"}, {0x0363, "BKM_SETTABTEXT"},
    {0x0364, "BKM_SETNOTEBOOKCOLORS"}, {0x0366, "BKM_TURNTOPAGE"},
};
}  // namespace

// Returns either a table string, leaving buf untouched, or buf itself, so the result must not
// outlive buf.
const char *MessageName(ULONG msg, char *buf, size_t cb) {
  size_t lo = 0, hi = sizeof kMessages / sizeof kMessages[0];
  // The candidates are the half-open range [lo, hi); an entry missing or out of order in the table
  // falls through to the numeric form.
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kMessages[mid].msg == msg) return kMessages[mid].name;
    if (kMessages[mid].msg < msg) lo = mid + 1; else hi = mid;
  }
  // WM_USER + 5 becomes "WM_USER+0x5"; an unlisted 0x0003 becomes "0x0003".
  if (msg >= WM_USER) snprintf(buf, cb, "WM_USER+0x%X", msg - WM_USER);
  else snprintf(buf, cb, "0x%04X", msg);
  return buf;
}

ULONG NotSupported(const char *name) {
  fprintf(stderr, "os2: %s is not supported\n", name);
  return ERROR_NOT_SUPPORTED;
}

// Uses up one count per true result: a counter of 2 gives true, true, then false.
bool TakeFault(std::atomic<ULONG> &counter) {
  ULONG n = counter.load();
  while (n > 0) {
    // A failed exchange reloads n, so the loop tests for zero again and the unsigned counter
    // cannot wrap below it.
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

}  // namespace os2
