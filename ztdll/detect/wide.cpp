// UTF-16 and UTF-32: by their byte order mark, or without one by where
// their NUL bytes stand, when that leaves no doubt.
#include "core/forms.h"
#include "core/wide.h"
#include "ztdll/detect/detect.h"

namespace {

constexpr size_t cbWideSample = 4096;
constexpr size_t cbWideMin = 16;

// A character of text: what a decoding of bytes that are no UTF-16 seldom
// gives all the way.
bool IsTextCharacter(uint32_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r' || (c >= 0xA0 && c <= 0x24F) ||
           (c >= 0x370 && c <= 0x52F) || (c >= 0x2000 && c <= 0x206F) || c == 0x2116 || c == 0x20AC ||
           (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF);
}

// Whether the sample decodes in that kind into text throughout; with
// fPrefix, as far as it decodes at all (a mark said what it is, and a broken
// unit later is an error of that form).
bool DecodesAsText(unsigned kind, const unsigned char *pb, size_t cb, bool fPrefix = false)
{
    char abOut[WideUtf8Room(cbWideSample)];
    const WideDecoded decoded = DecodeWide(kind, pb, cb, false, abOut);
    if (!fPrefix && (!decoded.fValid || decoded.cbIn + 4 < cb))
        return false;
    size_t cChars = 0, cText = 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(abOut), *pEnd = p + decoded.cbOut;
    while (p < pEnd) {
        uint32_t c = *p;
        size_t n = 1;
        if (c >= 0xF0)
            c = (c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F), n = 4;
        else if (c >= 0xE0)
            c = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F), n = 3;
        else if (c >= 0xC0)
            c = (c & 0x1F) << 6 | (p[1] & 0x3F), n = 2;
        p += n;
        ++cChars;
        cText += IsTextCharacter(c);
    }
    return cChars > 0 && cText * 20 >= cChars * 19;
}

unsigned WideKindOfPattern(const unsigned char *pb, size_t cb)
{
    if (cb < cbWideMin)
        return WIDE_NONE;
    if (cb > cbWideSample)
        cb = cbWideSample;
    size_t acNul[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < cb; ++i)
        acNul[i % 4] += pb[i] == 0;
    const size_t cUnits16 = cb / 2, cUnits32 = cb / 4;
    // UTF-32 of the first planes: the two high bytes of every unit are NUL.
    if (acNul[2] + 2 >= cUnits32 && acNul[3] + 1 >= cUnits32 && acNul[0] * 8 < cUnits32 &&
        DecodesAsText(WIDE_UTF32LE, pb, cb))
        return WIDE_UTF32LE;
    if (acNul[0] + 1 >= cUnits32 && acNul[1] + 2 >= cUnits32 && acNul[3] * 8 < cUnits32 &&
        DecodesAsText(WIDE_UTF32BE, pb, cb))
        return WIDE_UTF32BE;
    // UTF-16 of Latin or Cyrillic text with blanks: the high byte of a good
    // share of the units is NUL, the low byte almost never.
    const size_t cEven = acNul[0] + acNul[2], cOdd = acNul[1] + acNul[3];
    if (cOdd * 4 >= cUnits16 && cEven * 16 <= cOdd && DecodesAsText(WIDE_UTF16LE, pb, cb))
        return WIDE_UTF16LE;
    if (cEven * 4 >= cUnits16 && cOdd * 16 <= cEven && DecodesAsText(WIDE_UTF16BE, pb, cb))
        return WIDE_UTF16BE;
    return WIDE_NONE;
}

}  // namespace

unsigned DetectWideForm(const char *pText, size_t cch)
{
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    size_t cbMark;
    unsigned kind = WideKindOfMark(pb, cch, &cbMark);
    // A mark must be followed by text in that form: FF FE are also "яю".
    if (kind != WIDE_NONE && cch > cbMark &&
        !DecodesAsText(kind, pb + cbMark, cch - cbMark < cbWideSample ? cch - cbMark : cbWideSample, true))
        kind = WIDE_NONE;
    if (kind == WIDE_NONE)
        kind = WideKindOfPattern(pb, cch);
    return kind == WIDE_NONE ? 0u : FORM_UTF16LE + (kind - WIDE_UTF16LE);
}
