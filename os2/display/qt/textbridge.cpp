#include "os2/display/qt/textbridge.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/bridge.h"

std::string TextBridge::Import(const std::string &sDesktop)
{
    // Room for the CRs to come at once (CR, LF and NUL pass the conversion
    // unchanged), so that a big text is never held twice while it grows.
    const size_t cbIn = std::find(sDesktop.begin(), sDesktop.end(), '\0') - sDesktop.begin();
    size_t cRoom = 0;
    for (size_t i = 0; i < cbIn; ++i) cRoom += sDesktop[i] == '\n' && (i == 0 || sDesktop[i - 1] != '\r');
    std::string s;
    s.reserve(sDesktop.size() + cRoom);
    s.resize(sDesktop.size());
    Utf8Import r = Utf8ToCp866(sDesktop.data(), sDesktop.size(), s.data());
    size_t cch = r.cchOut;
    if (!r.fValid) {
        // Never U+FFFD: the bytes themselves.
        memcpy(s.data(), sDesktop.data(), sDesktop.size());
        cch = sDesktop.size();
    }
    // The program's text ends at the first NUL, as the clipboard format does.
    cch = std::find(s.begin(), s.begin() + cch, '\0') - s.begin();
    // Lines end in CR LF inside, in LF on the desktop: the CRs go in from the
    // end backwards, in the one buffer.
    size_t cLone = 0;
    for (size_t i = 0; i < cch; ++i) cLone += s[i] == '\n' && (i == 0 || s[i - 1] != '\r');
    s.resize(cch + cLone);
    for (size_t i = cch, j = cch + cLone; i > 0;) {
        --i;
        s[--j] = s[i];
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) s[--j] = '\r';
    }
    if (s.capacity() - s.size() > s.size() / 8) s.shrink_to_fit();  // UTF-8 that shrank a good deal
    return s;
}

TextBridge::Text TextBridge::ExportText(const char *pch, size_t cch)
{
    // Sized exactly first: a big text is not held twice over.
    struct Utf8Of {
        char ach[3];
        unsigned char cb;
    };
    static const auto aUtf8 = [] {
        std::array<Utf8Of, 256> a{};
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b), out[4];
            a[b].cb = static_cast<unsigned char>(Cp866ToUtf8(&in, 1, out));
            memcpy(a[b].ach, out, a[b].cb);
        }
        return a;
    }();
    auto crlf = [&](size_t i) { return pch[i] == '\r' && i + 1 < cch && pch[i + 1] == '\n'; };
    size_t cb = 0;
    for (size_t i = 0; i < cch; ++i)
        if (!crlf(i)) cb += aUtf8[static_cast<unsigned char>(pch[i])].cb;
    std::string out(cb, '\0');
    char *p = out.data();
    for (size_t i = 0; i < cch; ++i) {
        if (crlf(i)) continue;
        const Utf8Of &u = aUtf8[static_cast<unsigned char>(pch[i])];
        p[0] = u.ach[0];
        if (u.cb > 1) p[1] = u.ach[1];
        if (u.cb > 2) p[2] = u.ach[2];
        p += u.cb;
    }
    return std::make_shared<const std::string>(std::move(out));
}
