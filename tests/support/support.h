// What the tests of every layer share: Russian written readably in the
// program's code page, bytes as hex for failure messages, and a scratch
// directory to run in.
#pragma once
#include <string>

// CP866 bytes of UTF-8 source text, through the bridge as the desktop's
// text comes in, so tests can be written in Russian.
std::string Cp866Of(const std::string &sUtf8);
// The same as the window takes the desktop's text, with its guesses
// (Windows-1252 letters as those bytes, mojibake as the bytes it came from).
std::string DesktopCp866Of(const std::string &sUtf8);
// UTF-8 to characters (invalid UTF-8 throws) and back.
std::u32string DecodeUtf8(const std::string &s);
std::string EncodeUtf8(const std::u32string &s);
// The program's text of a desktop text (its view: lines in CR LF), as the
// display's bridge makes it.
std::string ViewOf(const std::string &sDesktop);
// Bytes as hex pairs ("D0 9F"), for failure messages.
std::string Hex(const std::string &s);

// A fresh directory, made the working directory for the test's lifetime
// (USER.COD, VELMARO.CFG and the like are read from there).
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    void WriteFile(const char *pszName, const std::string &sContent) const;
    const std::string &Path() const { return sDir_; }

private:
    std::string sOldDir_;
    std::string sDir_;
};
