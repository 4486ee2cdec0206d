#include "mojibake.h"

#include <stdexcept>

#include "core/codepages.h"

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
