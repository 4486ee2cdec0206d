#include "mojibake.h"

#include <stdexcept>

#include "core/codepages.h"
#include "core/utf8.h"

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

std::string ReadWrongly(const std::string &utf8Text, int iWritten, unsigned iRead)
{
    std::string bytes;
    if (iWritten == iUtf8) {
        bytes = utf8Text;
    } else {
        for (char32_t c : DecodeUtf8(utf8Text)) {
            const int b = UnicodeToFullPage(static_cast<unsigned>(iWritten), c);
            if (b < 0)
                throw std::invalid_argument("a character the written page lacks");
            bytes += static_cast<char>(b);
        }
    }
    std::u32string read;
    for (unsigned char b : bytes)
        read += FullPageToUnicode(iRead, b);
    return EncodeUtf8(read);
}
