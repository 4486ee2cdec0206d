#include "tests/support/support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "core/bridge.h"
#include "core/utf8.h"
#include "core/desktoptext.h"

std::string Cp866Of(const std::string &sUtf8)
{
    std::string s(sUtf8.size(), '\0');
    s.resize(Utf8ToCp866(sUtf8.data(), sUtf8.size(), s.data()).cchOut);
    return s;
}

std::string DesktopCp866Of(const std::string &sUtf8)
{
    std::string s(sUtf8.size(), '\0');
    s.resize(DesktopUtf8ToCp866(sUtf8.data(), sUtf8.size(), s.data()).cchOut);
    return s;
}

std::string ViewOf(const std::string &sDesktop)
{
    const size_t cbRoom = DesktopViewRoom(sDesktop.data(), sDesktop.size());
    std::string s(cbRoom, '\0');
    s.resize(WriteDesktopView(sDesktop.data(), sDesktop.size(), s.data(), cbRoom));
    return s;
}

std::string Hex(const std::string &s)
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

ScratchDirectory::ScratchDirectory()
{
    char szBuf[4096];
    sOldDir_ = getcwd(szBuf, sizeof szBuf) ? szBuf : ".";
    std::string sTemplate = (std::filesystem::temp_directory_path() / "quenrick-test-XXXXXX").string();
    if (!mkdtemp(sTemplate.data()) || chdir(sTemplate.c_str()) != 0)
        std::abort();
    sDir_ = sTemplate;
}

ScratchDirectory::~ScratchDirectory()
{
    if (chdir(sOldDir_.c_str()) != 0)
        std::abort();
    std::filesystem::remove_all(sDir_);
}

void ScratchDirectory::WriteFile(const char *pszName, const std::string &sContent) const
{
    std::FILE *pFile = std::fopen(pszName, "wb");
    if (!pFile)
        std::abort();
    std::fwrite(sContent.data(), 1, sContent.size(), pFile);
    std::fclose(pFile);
}

std::u32string DecodeUtf8(const std::string &s)
{
    std::u32string out;
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    for (const unsigned char *pEnd = p + s.size(); p < pEnd;) {
        char32_t c;
        const size_t cb = DecodeUtf8(p, pEnd, &c);
        if (cb == 0)
            throw std::invalid_argument("not UTF-8");
        out += c;
        p += cb;
    }
    return out;
}

std::string EncodeUtf8(const std::u32string &s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
