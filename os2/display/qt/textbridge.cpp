#include "os2/display/qt/textbridge.h"

#include <vector>

#include "core/bridge.h"

std::string TextBridge::Import(const std::string &sUtf8) const
{
    // Qt hands over valid UTF-8 (from a QString), so r.fValid always holds.
    std::vector<char> aOut(sUtf8.size() + 1);
    Utf8Import r = Utf8ToCp866(sUtf8.data(), sUtf8.size(), aOut.data());
    // The program's text ends at the first NUL, as the clipboard format does.
    // Lines end in CR LF inside, in LF on the desktop.
    std::string sCp866;
    for (size_t i = 0; i < r.cchOut && aOut[i] != '\0'; ++i) {
        if (aOut[i] == '\n' && (i == 0 || aOut[i - 1] != '\r')) sCp866 += '\r';
        sCp866 += aOut[i];
    }
    return sCp866;
}

std::string TextBridge::Export(const std::string &sCp866) const
{
    std::string sLf;
    for (size_t i = 0; i < sCp866.size(); ++i)
        if (!(sCp866[i] == '\r' && i + 1 < sCp866.size() && sCp866[i + 1] == '\n')) sLf += sCp866[i];
    std::string out(3 * sLf.size(), '\0');
    out.resize(Cp866ToUtf8(sLf.data(), sLf.size(), out.data()));
    return out;
}
