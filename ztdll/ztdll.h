// The detection library's one entry, bound by name at load time.
//
// ZTmain(4, {NULL, "?D", text, &n}) recodes the NUL-terminated text of n
// bytes in place into CP866 (never past n + 14 bytes, no heap, small stack).
// Any other call is the command line: argv as main receives it; the result
// is the exit code.
#pragma once

#if defined(__GNUC__)
#define ZTDLL_EXPORT __attribute__((visibility("default")))
#else
#define ZTDLL_EXPORT
#endif

extern "C" ZTDLL_EXPORT int ZTmain(int argc, char **argv);
