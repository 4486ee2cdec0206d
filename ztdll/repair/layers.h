// The wrong readings the repair undoes, and the undoing of them: streamed
// one character at a time for scoring a sample and for the worker's buffer,
// and a pass per layer over a whole text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/codepages.h"
#include "core/utf8.h"
#include "ztdll/repair/repair.h"

namespace repair {

// Every single wrong reading: UTF-8 read in each page that people meet, and
// each Cyrillic page read as another.
extern const unsigned cLayerKinds;
constexpr unsigned cMaxLayerKinds = 33;  // cLayerKinds, checked where the readings are listed
RepairLayer LayerKind(unsigned i);

// The page's byte for a character, or -1: UnicodeToFullPage, faster.
int PageByte(unsigned iPage, char32_t c);
unsigned char *PutUtf8(unsigned char *p, char32_t c);
// The same appended to a string, and valid UTF-8 read into characters
// (false, and *ps as far as it got, at an invalid sequence).
void AppendUtf8(std::string *ps, char32_t c);
bool ReadUtf32(const unsigned char *pb, size_t cb, std::u32string *ps);

// One layer being undone: for a UTF-8 layer, the sequence so far.
struct LayerState {
    char32_t c = 0, cMin = 0;
    uint8_t cNeed = 0;
    bool fChanged = false;  // the layer did something: a multibyte sequence, a byte that reads otherwise
};

struct Pipeline {
    const RepairLayer *pLayers;
    unsigned cLayers;
    LayerState aState[2];
};

// Feeds one character into layer i and what it yields on to the sink.
template <class Sink> bool Feed(Pipeline &pipe, unsigned i, char32_t c, Sink &sink)
{
    if (i == pipe.cLayers) {
        sink(c);
        return true;
    }
    const RepairLayer &layer = pipe.pLayers[i];
    LayerState &state = pipe.aState[i];
    const int b = PageByte(layer.iRead, c);
    if (b < 0)
        return false;
    if (!layer.fUtf8) {
        const char32_t cTrue = FullPageToUnicode(layer.iTrue, static_cast<uint8_t>(b));
        state.fChanged |= cTrue != c;
        return Feed(pipe, i + 1, cTrue, sink);
    }
    if (state.cNeed == 0) {
        if (b < 0x80)
            return Feed(pipe, i + 1, static_cast<char32_t>(b), sink);
        if (b >= 0xC2 && b <= 0xDF)
            state.c = b & 0x1F, state.cNeed = 1, state.cMin = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            state.c = b & 0x0F, state.cNeed = 2, state.cMin = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            state.c = b & 0x07, state.cNeed = 3, state.cMin = 0x10000;
        else
            return false;
        return true;
    }
    if ((b & 0xC0) != 0x80)
        return false;
    state.c = state.c << 6 | (b & 0x3F);
    if (--state.cNeed)
        return true;
    if (state.c < state.cMin || state.c > 0x10FFFF || (state.c >= 0xD800 && state.c <= 0xDFFF))
        return false;
    state.fChanged = true;
    return Feed(pipe, i + 1, state.c, sink);
}

// Streams the text through the chain's layers into the sink: UTF-8, or with
// iSourcePage the bytes of that page. With fCut the text is a sample and may
// end inside a sequence of a layer.
template <class Sink>
bool RunChain(const RepairLayer *pLayers, unsigned cLayers, const unsigned char *pb, size_t cb, bool fCut, Sink &sink,
              int iSourcePage = -1)
{
    Pipeline pipe{pLayers, cLayers, {}};
    const unsigned char *pEnd = pb + cb;
    for (const unsigned char *p = pb; p < pEnd;) {
        char32_t c;
        if (iSourcePage >= 0) {
            c = FullPageToUnicode(static_cast<unsigned>(iSourcePage), *p++);
        } else {
            const size_t cbChar = DecodeUtf8(p, pEnd, &c);
            if (cbChar == 0)
                return fCut;
            p += cbChar;
        }
        if (!Feed(pipe, 0, c, sink))
            return false;
    }
    for (unsigned i = 0; i < cLayers; ++i)
        if ((pipe.aState[i].cNeed && !fCut) || !pipe.aState[i].fChanged)
            return false;
    return true;
}

// Reads one character at p, the Russian case of two bytes first; valid
// UTF-8 only.
inline char32_t NextChar(const unsigned char *&p, const unsigned char *pEnd)
{
    if (p[0] < 0x80)
        return *p++;
    if (p[0] < 0xE0 && p + 1 < pEnd) {
        const char32_t c = static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        p += 2;
        return c;
    }
    char32_t c = 0;
    p += DecodeUtf8(p, pEnd, &c);
    return c;
}

// One layer undone over UTF-8 text: what RunChain gives the sink, written as
// UTF-8, and whether the layer fits (false for text that is no valid UTF-8).
// pOut has room for cb + cb / 2 + 4 bytes; *pcbOut is set to those written,
// *pfJunk to whether they hold junk (HasJunk).
bool UndoLayer(const RepairLayer &layer, const unsigned char *pb, size_t cb, unsigned char *pOut, size_t *pcbOut,
               bool *pfJunk);

// One pass over the text: where it stops being valid UTF-8 (cb when it does
// not), and whether some character is one that Russian text seldom holds.
size_t ScanUtf8(const unsigned char *pb, size_t cb, bool *pfJunk);
bool HasJunk(const unsigned char *pb, size_t cb);
// Whether the text is valid UTF-8 (ScanUtf8 gives cb): faster on text that
// is mostly not Russian letters, as mojibake is.
bool IsValidUtf8(const unsigned char *pb, size_t cb);

}  // namespace repair
