/*
 * Converts test text between CP866 and the other forms with the program's own recoder, while
 * InFullPage goes from UTF-8 to a page through Unicode, without CP866 in between.
 */
#include "detect_helpers.h"

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "recode/recode.h"

std::string Encode(const std::string &cp866, unsigned bForm)
{
    if (bForm == FORM_UTF8) {
        // A CP866 character takes at most three bytes in UTF-8.
        std::vector<char> out(3 * cp866.size() + 1);
        return std::string(out.data(), Cp866ToUtf8(cp866.data(), cp866.size(), out.data()));
    }
    std::string text = cp866;
    // Lookalikes are replaced while the text is still CP866; the space fix needs the recoded
    // bytes, so it comes after.
    if (bForm == FORM_EBCDIC)
        LatinizeLookalikes(text.data());
    RecodeText(CODE_CYR866, CodeIdOf(bForm), text.data());
    if (bForm == FORM_EBCDIC)
        FixEbcdicSpaces(text.data());
    return text;
}

std::string Decode(const std::string &text, unsigned bForm)
{
    std::string out = text;
    RecodeText(CodeIdOf(bForm), CODE_CYR866, out.data());
    return out;
}


std::string InFullPage(const char *pszUtf8, unsigned iPage)
{
    std::string out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(pszUtf8);
    while (*p) {
        char32_t c = *p;
        int cb = 1;
        if (c >= 0xF0) c &= 0x07, cb = 4;
        else if (c >= 0xE0) c &= 0x0F, cb = 3;
        else if (c >= 0xC0) c &= 0x1F, cb = 2;
        // D0 9F: 0x10 shifted by 6 is 0x400, plus 0x1F gives U+041F. The input must be valid
        // UTF-8.
        for (int i = 1; i < cb; ++i) c = (c << 6) | (p[i] & 0x3F);
        p += cb;
        const int b = UnicodeToFullPage(iPage, c);
        EXPECT_GE(b, 0) << "U+" << std::hex << static_cast<unsigned>(c) << " in " << FullPageCharset(iPage);
        // The check above does not stop the loop, so later missing characters are reported too.
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}
