// The one rule that turns a parameter text into arguments, and its inverse.
#include <string>

#include "os2/os2int.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

__attribute__((noinline)) static APIRET DosSplitArgumentsBody(PCSZ pszText, PSZ *apszArgv, ULONG cArgvMax, PCH pchBuf, ULONG cbBuf,
                         PULONG pcArgs) {
  if (pszText == nullptr || apszArgv == nullptr || pchBuf == nullptr || pcArgs == nullptr)
    return ERROR_INVALID_PARAMETER;
  *pcArgs = 0;
  ULONG cArgs = 0, cb = 0;
  const char *p = pszText;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    if (cArgs + 1 >= cArgvMax) return ERROR_BUFFER_OVERFLOW;  // room for the final NULL too
    char *start = pchBuf + cb;
    bool quoted = false;
    while (*p != '\0' && (quoted || !IsBlank(*p))) {
      if (*p == '\\') {
        ULONG n = 0;
        while (*p == '\\') { ++n; ++p; }
        ULONG keep = *p == '"' ? n / 2 : n;
        if (cb + keep >= cbBuf) return ERROR_BUFFER_OVERFLOW;
        for (ULONG i = 0; i < keep; ++i) pchBuf[cb++] = '\\';
        if (*p == '"' && n % 2 == 1) {
          if (cb + 1 >= cbBuf) return ERROR_BUFFER_OVERFLOW;
          pchBuf[cb++] = '"';
          ++p;
        }
      } else if (*p == '"') {
        quoted = !quoted;
        ++p;
      } else {
        if (cb + 1 >= cbBuf) return ERROR_BUFFER_OVERFLOW;
        pchBuf[cb++] = *p++;
      }
    }
    if (cb >= cbBuf) return ERROR_BUFFER_OVERFLOW;
    pchBuf[cb++] = '\0';
    apszArgv[cArgs++] = start;
  }
  if (cArgvMax == 0) return ERROR_BUFFER_OVERFLOW;
  apszArgv[cArgs] = nullptr;
  *pcArgs = cArgs;
  return NO_ERROR;
}

__attribute__((noinline)) static APIRET DosQuoteArgumentBody(PCSZ pszArg, PCH pchBuf, ULONG cbBuf) {
  if (pszArg == nullptr || pchBuf == nullptr) return ERROR_INVALID_PARAMETER;
  std::string out;
  bool plain = *pszArg != '\0';
  for (const char *p = pszArg; *p; ++p)
    if (IsBlank(*p) || *p == '"') plain = false;
  if (plain) {
    out = pszArg;
  } else {
    out.push_back('"');
    ULONG n = 0;  // backslashes pending
    for (const char *p = pszArg;; ++p) {
      if (*p == '\\') {
        ++n;
        continue;
      }
      if (*p == '"' || *p == '\0') {
        out.append(2 * n, '\\');  // they stand before a quote: doubled
        if (*p == '\0') break;
        out.append("\\\"");
      } else {
        out.append(n, '\\');
        out.push_back(*p);
      }
      n = 0;
    }
    out.push_back('"');
  }
  if (out.size() + 1 > cbBuf) return ERROR_BUFFER_OVERFLOW;
  out.copy(pchBuf, out.size());
  pchBuf[out.size()] = '\0';
  return NO_ERROR;
}

// The entry points hold no objects with destructors and their bodies are not
// inlined into them, so they have no unwind cleanups: a kill landing in one
// before the deferral unwinds through it cleanly.
APIRET DosSplitArguments(PCSZ pszText, PSZ *apszArgv, ULONG cArgvMax, PCH pchBuf, ULONG cbBuf,
                         PULONG pcArgs) {
  int old = os2::DeferKill();
  APIRET rc = DosSplitArgumentsBody(pszText, apszArgv, cArgvMax, pchBuf, cbBuf, pcArgs);
  os2::AllowKill(old);
  return rc;
}

APIRET DosQuoteArgument(PCSZ pszArg, PCH pchBuf, ULONG cbBuf) {
  int old = os2::DeferKill();
  APIRET rc = DosQuoteArgumentBody(pszArg, pchBuf, cbBuf);
  os2::AllowKill(old);
  return rc;
}
