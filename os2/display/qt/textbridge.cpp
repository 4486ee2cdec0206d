#include "os2/display/qt/textbridge.h"

#include <algorithm>

#include "core/bridge.h"

std::string TextBridge::ToCp866(const std::string &sDesktop)
{
    std::string sOut(sDesktop.size(), '\0');
    Utf8Import r = Utf8ToCp866(sDesktop.data(), sDesktop.size(), sOut.data());
    size_t cch = r.cchOut;
    if (!r.fValid) {
        // Never U+FFFD: the bytes themselves.
        sOut = sDesktop;
        cch = sOut.size();
    }
    // The program's text ends at the first NUL, as the clipboard format does.
    // Lines end in CR LF inside, in LF on the desktop.
    const size_t cchText = std::find(sOut.begin(), sOut.begin() + cch, '\0') - sOut.begin();
    const size_t cLone = [&] {
        size_t n = 0;
        for (size_t i = 0; i < cchText; ++i) n += sOut[i] == '\n' && (i == 0 || sOut[i - 1] != '\r');
        return n;
    }();
    std::string sCp866;
    sCp866.reserve(cchText + cLone);
    for (size_t i = 0; i < cchText; ++i) {
        if (sOut[i] == '\n' && (i == 0 || sOut[i - 1] != '\r')) sCp866 += '\r';
        sCp866 += sOut[i];
    }
    return sCp866;
}

void TextBridge::Remember(const std::string &sCp866, std::string sDesktop)
{
    for (auto it = aSeen.begin(); it != aSeen.end(); ++it)
        if (it->first == sCp866) {
            aSeen.erase(it);
            break;
        }
    aSeen.emplace_front(sCp866, std::move(sDesktop));
    if (aSeen.size() > kRemembered) aSeen.pop_back();
}

std::string TextBridge::Import(const std::string &sDesktop)
{
    std::string sCp866 = ToCp866(sDesktop);
    Remember(sCp866, sDesktop);
    return sCp866;
}

std::string TextBridge::Export(const std::string &sCp866) const
{
    for (const auto &seen : aSeen)
        if (seen.first == sCp866) return seen.second;
    std::string sLf;
    for (size_t i = 0; i < sCp866.size(); ++i)
        if (!(sCp866[i] == '\r' && i + 1 < sCp866.size() && sCp866[i + 1] == '\n')) sLf += sCp866[i];
    std::string out(3 * sLf.size(), '\0');
    out.resize(Cp866ToUtf8(sLf.data(), sLf.size(), out.data()));
    return out;
}
