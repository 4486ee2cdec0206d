// Small helpers for the core's tests: readable CP866 literals and hex diffs.
#pragma once
#include <string>

#include "core/bridge.h"

// CP866 bytes of a UTF-8 literal, so tests can be written in Russian.
inline std::string Cp866(const std::string &sUtf8)
{
    std::string s(sUtf8.size(), '\0');
    const Utf8Import import = Utf8ToCp866(sUtf8.data(), sUtf8.size(), s.data());
    s.resize(import.cchOut);
    return s;
}

inline std::string Hex(const std::string &s)
{
    static const char szDigits[] = "0123456789ABCDEF";
    std::string sHex;
    for (unsigned char b : s) {
        if (!sHex.empty())
            sHex += ' ';
        sHex += szDigits[b >> 4];
        sHex += szDigits[b & 15];
    }
    return sHex;
}

// Runs a USER.COD-dependent test in a directory of its own.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    void WriteFile(const char *pszName, const std::string &sContent) const;

private:
    std::string sOldDir_;
    std::string sDir_;
};
