// The detection library's one entry, bound by name at load time.
//
// ZTmain(4, {NULL, "?D", text, &n}) recodes the NUL-terminated text of n
// bytes in place into CP866 (never past n + 14 bytes, no heap, small stack).
// ZTmain(5, {NULL, "?U", text, &n, out}) decides on the desktop's own text
// of n bytes (UTF-8, or 8-bit bytes where it is not valid UTF-8): 0 when the
// text is to change, the new text (UTF-8, NUL-terminated) then at out, which
// has room for 3 * n + 4 bytes, and its length in n; 1 when the text is to
// be left exactly as it is.
// Any other call is the command line: argv as main receives it; the result
// is the exit code.
#pragma once

#if defined(__GNUC__)
#define ZTDLL_EXPORT __attribute__((visibility("default")))
#else
#define ZTDLL_EXPORT
#endif

extern "C" ZTDLL_EXPORT int ZTmain(int argc, char **argv);
