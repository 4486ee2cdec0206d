// The dialogue between the command line's --clipboard and the display
// driver's own start that reaches the desktop clipboard for it: the command
// line converts, the driver reads, serves and keeps. Lines of text on two
// pipes; a count of bytes says how many follow a line.
//
// The start: quenrick CLIPDIALOGUE_ARG MODE, MODE one of the three below,
// its standard input and output the two pipes.
// Driver to command line, first: CLIPDIALOGUE_TEXT " N\n" and the N bytes
// read (UTF-8 as the owner sent them), or for the undo CLIPDIALOGUE_SERVED
// "\n"; or CLIPDIALOGUE_FAIL " MESSAGE\n" (one line, the exit is 1).
// Command line to driver, then, and its end: CLIPDIALOGUE_NOTIFY " LINE\n"
// to show LINE as a desktop notification, CLIPDIALOGUE_KEEP " N\n" and the N
// bytes to put on the clipboard (the text read kept for an undo).
// Driver to command line, last: CLIPDIALOGUE_SERVED "\n" once the clipboard
// is its, CLIPDIALOGUE_FAIL " MESSAGE\n" for what could not be done; then
// the end, while a driver that serves goes on alone.
#pragma once

#define CLIPDIALOGUE_ARG "--clipboard-helper"
#define CLIPDIALOGUE_MODE_CLIPBOARD "clipboard"
#define CLIPDIALOGUE_MODE_SELECTION "selection"
#define CLIPDIALOGUE_MODE_UNDO "undo"

#define CLIPDIALOGUE_TEXT "text"
#define CLIPDIALOGUE_SERVED "served"
#define CLIPDIALOGUE_FAIL "fail"
#define CLIPDIALOGUE_NOTIFY "notify"
#define CLIPDIALOGUE_KEEP "keep"
