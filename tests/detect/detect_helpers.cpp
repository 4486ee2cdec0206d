#include "detect_helpers.h"

#include <cstdio>
#include <vector>

#include "core/bridge.h"
#include "core/forms.h"
#include "recode/recode.h"

std::string Cp866Of(const char *pszUtf8)
{
    std::string text(pszUtf8);
    const Utf8Import import = Utf8ToCp866(text.data(), text.size(), text.data());
    text.resize(import.cchOut);
    return text;
}

std::string Encode(const std::string &cp866, unsigned bForm)
{
    if (bForm == FORM_UTF8) {
        std::vector<char> out(3 * cp866.size() + 1);
        return std::string(out.data(), Cp866ToUtf8(cp866.data(), cp866.size(), out.data()));
    }
    std::string text = cp866;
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

std::string Hex(const std::string &text)
{
    std::string hex;
    char sz[4];
    for (unsigned char c : text) {
        std::snprintf(sz, sizeof sz, "%02X ", c);
        hex += sz;
    }
    return hex;
}
