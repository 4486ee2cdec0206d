#include "mojibake.h"

#include <stdexcept>

#include "core/codepages.h"

std::u32string DecodeUtf8(const std::string &s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char b0 = static_cast<unsigned char>(s[i]);
        const size_t cb = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        char32_t c = cb == 1 ? b0 : cb == 2 ? b0 & 0x1F : cb == 3 ? b0 & 0x0F : b0 & 0x07;
        for (size_t k = 1; k < cb; ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += c;
        i += cb;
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
