// The desktop's own text and the program's view of it. A desktop text
// becomes the program's 8-bit text one way only, whether the display reads it
// or a job of the program made it (a repaired text, a decoded one).
#pragma once
#include <cstddef>

// True when the cb bytes are valid UTF-8.
bool IsValidUtf8(const char *pText, size_t cb);

// Room WriteDesktopView needs for cb bytes of desktop text: a byte for each,
// and one more for each line feed.
size_t DesktopViewRoom(const char *pText, size_t cb);

// Writes the program's text of cb bytes of desktop text at pOut (cbRoom
// bytes, at least cb): their UTF-8 through the bridge where they are valid
// UTF-8, else the bytes as they are (8-bit text); the text ends at its first
// NUL, and its lines end in CR LF. Returns its length; writes no NUL.
size_t WriteDesktopView(const char *pText, size_t cb, char *pOut, size_t cbRoom);
