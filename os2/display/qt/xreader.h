// The desktop's CLIPBOARD read on an X connection and a thread of the
// driver's own, so that an owner that is slow, silent or huge never stops the
// user-interface thread.
#ifndef OS2_DISPLAY_QT_XREADER_H
#define OS2_DISPLAY_QT_XREADER_H

#include <cstdint>
#include <functional>
#include <string>

namespace qtd {

struct XRead {
    enum Kind { Text, NoText, NoAnswer } kind = NoText;
    std::string sBytes;  // as the owner sent them (UTF8_STRING), or STRING made UTF-8
};

// Called on the reader's thread with the generation read and what came of it.
using XReadDone = std::function<void(uint64_t gen, XRead &&)>;

// Connects to $DISPLAY; false when it cannot (the caller reads otherwise).
bool XReaderStart(XReadDone done);
// Asks for generation gen to be read; an older read still under way is
// given up (any thread).
void XReaderWant(uint64_t gen);
// Generation gen needs no read (the program wrote it); a read under way is given up.
void XReaderHave(uint64_t gen);
// Ends the thread at once, whatever an owner is doing.
void XReaderStop();

// Reads a selection ("CLIPBOARD", "PRIMARY") once, on this thread, on a
// connection of its own, each request as bounded as the reader's. With
// fTextOnly an owner that offers files (a file manager's copy, whose names
// come as text too) holds no text. *pfConnected false: no X display opens.
XRead XReadSelection(const char *pszSelection, bool fTextOnly, bool *pfConnected);

// An old program's STRING (Latin-1) as UTF-8.
std::string Latin1ToUtf8(const std::string &s);

// How long one request may wait for the owner.
constexpr int kOwnerWaitMs = 4000;

}  // namespace qtd

#endif
