// The detector: which reading of the bytes makes the most Russian text, and
// whether any reading makes Russian of them at all.
#include "ztdll/detect/detect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/bridge.h"
#include "core/codepages.h"
#include "core/forms.h"
#include "ztdll/detect/score.h"

namespace {

// A long text is judged by a sample from its first non-ASCII byte on: that
// much Russian leaves no doubt, and the rest is only recoded.
constexpr size_t cbSample = 64 * 1024;
constexpr size_t cbSampleLeadIn = 64;

// The least a reading must make of the text to be taken for Russian: this
// many letters, of more than one byte value, scoring this much per letter
// in 1/16 bit, the signs' costs aside (random bytes score far below; real
// text, even in capitals or cut into menu words, above).
constexpr uint32_t cRussianMinLetters = 2;
constexpr int32_t iRussianMinPerLetter = -24;
// A reading whose letter pairs score less than this per letter is Russian
// only if it holds a word form of the corpus of three letters or more: letters
// of another alphabet in the same bytes (Greek in Windows-1253 read as
// Windows-1251) make pairs that pass, words that do not.
constexpr int32_t iSureRussianPerLetter = 0;

// How far the best reading must lead every reading that makes other letters
// of the text, in 1/16 bit: 3 bits, and a bit more for each letter short of 8.
// A short text that two pages both make Russian of ("ОБ" in Windows-1251 is
// "на" in KOI8-R) is not guessed at.
constexpr int32_t iLeadMin = 3 * 16;
constexpr uint32_t cLeadLetters = 8;
constexpr int32_t iLeadPerMissingLetter = 16;
constexpr uint32_t cFewDiffer = 2;
constexpr int32_t iLeadFewMin = 6 * 16;

// Where the high bytes stand. In 8-bit Russian text they make words of their
// own; in Western text they sit inside Latin words ("Grüße", "café"). The
// typographic signs Western text writes between words (« » “ ” — … a no-break
// space) stand anywhere and say nothing.
struct ScriptEvidence {
    uint32_t cTouchingLatin = 0;  // high bytes in runs next to a Latin letter
    uint32_t cInRuns = 0;         // high bytes in runs of two or more (signs counted in
                                  // the length only) that touch none
    bool fAllWindows1252 = true;  // every high byte is a character of Windows-1252
    bool fOneHighByte = true;     // all high bytes have one value
};

bool IsLatinByte(unsigned char b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; }

bool IsWesternTypography(unsigned char b)
{
    switch (b) {
    case 0x80: case 0x84: case 0x85: case 0x8B: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95:
    case 0x96: case 0x97: case 0x9B: case 0xA0: case 0xAB: case 0xBB:
        return true;
    default:
        return false;
    }
}

ScriptEvidence GatherScriptEvidence(const unsigned char *pb, size_t cb)
{
    ScriptEvidence evidence;
    int iFirstHigh = -1;
    auto Note = [&](unsigned char b) {
        evidence.fAllWindows1252 &= FullPageToUnicode(PAGE_WINDOWS1252, b) > 0x9F;
        if (iFirstHigh < 0)
            iFirstHigh = b;
        evidence.fOneHighByte &= b == iFirstHigh;
    };
    for (size_t i = 0; i < cb;) {
        if (pb[i] < 0x80) {
            ++i;
            continue;
        }
        // A run of high bytes, the signs in it included: in code page 866
        // the signs' bytes are letters, and a Russian word with one in it
        // is not cut into pieces that say nothing.
        const size_t iRun = i;
        uint32_t cLetters = 0;
        for (; i < cb && pb[i] >= 0x80; ++i) {
            Note(pb[i]);
            cLetters += !IsWesternTypography(pb[i]);
        }
        if ((iRun > 0 && IsLatinByte(pb[iRun - 1])) || (i < cb && IsLatinByte(pb[i])))
            evidence.cTouchingLatin += cLetters;
        else if (i - iRun >= 2)
            evidence.cInRuns += cLetters;
    }
    return evidence;
}

bool IsWestern(const ScriptEvidence &evidence)
{
    return evidence.fAllWindows1252 && evidence.cTouchingLatin >= evidence.cInRuns;
}

unsigned PageIndexOf(unsigned bForm)
{
    for (unsigned i = 0; i < cDetectForms; ++i)
        if (abDetectForms[i] == bForm)
            return i;
    return cDetectForms;
}

bool ReadsAsRussian(const DetectResult &result, unsigned i)
{
    return result.aiScore[i] != iNotCandidate && result.acLetters[i] >= cRussianMinLetters &&
           result.aiScore[i] - result.aiSignScore[i] >= iRussianMinPerLetter * static_cast<int32_t>(result.acLetters[i]);
}

// The Cyrillic EBCDIC has no place for ASCII's controls or its space: a text
// with any of them, line ends aside, is not in it. A text in it has words:
// its blank (0x40) at least once.
bool MayBeEbcdic(const unsigned char *pb, size_t cb)
{
    bool fBlank = false;
    for (size_t i = 0; i < cb; ++i) {
        if (pb[i] > 0 && pb[i] < 0x40 && pb[i] != 0x15 && pb[i] != 0x25)
            return false;
        fBlank |= pb[i] == 0x40;
    }
    return fBlank;
}

// A CP866 letter's small form: readings that differ in case alone make the
// same words.
unsigned char SmallCp866(unsigned char b)
{
    if (b >= 0x80 && b <= 0x8F)
        return static_cast<unsigned char>(b + 0x20);
    if (b >= 0x90 && b <= 0x9F)
        return static_cast<unsigned char>(b + 0x50);
    return b == 0xF0 ? 0xF1 : b;
}

// Whether the reading i leads by the lead its length needs every other
// reading that makes other words of the sample.
bool LeadsClearly(const DetectResult &result, unsigned i, const unsigned char *pb, size_t cb)
{
    uint32_t acSeen[256] = {};
    for (size_t k = 0; k < cb; ++k)
        ++acSeen[pb[k]];
    const uint32_t cLetters = result.acLetters[i];
    const int32_t iLead =
        iLeadMin + (cLetters < cLeadLetters ? iLeadPerMissingLetter * static_cast<int32_t>(cLeadLetters - cLetters) : 0);
    for (unsigned j = 0; j < cDetectForms; ++j) {
        if (j == i || result.aiScore[j] == iNotCandidate)
            continue;
        const int32_t iLeadOverJ = result.aiScore[i] - result.aiScore[j];
        if (iLeadOverJ >= std::max(iLead, iLeadFewMin))
            continue;
        // The characters the two readings make differently (UTF-8 against a
        // page: all of them).
        uint32_t cDiffer = UINT32_MAX;
        if (i != iDetectUtf8 && j != iDetectUtf8) {
            const unsigned char *pI = PageTable(i), *pJ = PageTable(j);
            cDiffer = 0;
            for (unsigned b = 0; b < 256; ++b)
                if (acSeen[b] && SmallCp866(pI[b]) != SmallCp866(pJ[b]))
                    cDiffer += acSeen[b];
        }
        // Readings a character or two apart are told by those alone, and
        // need a lead that one character cannot make by chance.
        if (cDiffer && (iLeadOverJ < iLead || cDiffer <= cFewDiffer))
            return false;
    }
    return true;
}

// Whether the reading of the bytes through a page holds a Russian word form of
// the corpus of three letters or more.
bool HoldsCorpusWord(unsigned iPage, const unsigned char *pb, size_t cb)
{
    const unsigned char *pTable = PageTable(iPage);
    char szWord[64];
    size_t cbWord = 0, cLetters = 0;
    for (size_t i = 0; i <= cb; ++i) {
        unsigned b = i < cb ? pTable[pb[i]] : 0;
        const bool fLetter = (b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1);
        if (fLetter) {
            b = b <= 0x8F ? b + 0x20 : b <= 0x9F ? b + 0x50 : b == 0xF0 ? 0xF1 : b;
            const char32_t c = aCp866ToUnicode[b];
            if (cbWord + 2 < sizeof szWord) {
                szWord[cbWord++] = static_cast<char>(0xC0 | c >> 6);
                szWord[cbWord++] = static_cast<char>(0x80 | (c & 0x3F));
            }
            ++cLetters;
            continue;
        }
        if (cLetters >= 3 && cbWord + 2 < sizeof szWord) {
            szWord[cbWord] = '\0';
            if (FindRussianWord(szWord))
                return true;
        }
        cbWord = cLetters = 0;
    }
    return false;
}

// Whether text read as KOI8-R is KOI8-U, Ukrainian's variant of it, which
// writes і ї є ґ where KOI8-R has box drawing: such a byte beside a letter or
// alone between blanks, as no table of box drawing has it.
bool LooksKoi8U(const unsigned char *pb, size_t cb)
{
    auto IsLetter = [](unsigned char b) { return b >= 0xC0 || b == 0xA3 || b == 0xB3; };
    auto IsBlank = [](unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; };
    auto IsUkrainian = [](unsigned char b) {
        return b == 0xA4 || b == 0xA6 || b == 0xA7 || b == 0xAD || b == 0xB4 || b == 0xB6 || b == 0xB7 || b == 0xBD;
    };
    for (size_t i = 0; i < cb; ++i) {
        if (!IsUkrainian(pb[i]))
            continue;
        const unsigned char bBefore = i > 0 ? pb[i - 1] : ' ', bAfter = i + 1 < cb ? pb[i + 1] : ' ';
        if (IsLetter(bBefore) || IsLetter(bAfter) || IsUkrainian(bBefore) || IsUkrainian(bAfter) ||
            (IsBlank(bBefore) && IsBlank(bAfter)))
            return true;
    }
    return false;
}

unsigned BestPage(const DetectResult &result)
{
    unsigned iBest = 0;
    for (unsigned i = 1; i < cDetectForms; ++i)
        if (result.aiScore[i] > result.aiScore[iBest])
            iBest = i;
    return iBest;
}

}  // namespace

void DetectForm(const char *pText, size_t cch, DetectResult *pResult)
{
    DetectResult &result = *pResult;
    std::memset(&result, 0, sizeof result);
    for (int32_t &iScore : result.aiScore)
        iScore = iNotCandidate;
    result.bForm = FORM_ASCII;

    if (const unsigned bWide = DetectWideForm(pText, cch)) {
        result.bForm = static_cast<uint8_t>(bWide);
        return;
    }
    const unsigned char *pb = reinterpret_cast<const unsigned char *>(pText);
    size_t iFirstHigh = 0;
    while (iFirstHigh < cch && pb[iFirstHigh] < 0x80)
        ++iFirstHigh;
    if (iFirstHigh == cch)
        return;
    const size_t iStart = iFirstHigh > cbSampleLeadIn ? iFirstHigh - cbSampleLeadIn : 0;
    const size_t cb = cch - iStart < cbSample ? cch - iStart : cbSample;
    const unsigned char *pSample = pb + iStart;
    const bool fCut = iStart + cb < cch;

    const DetectTables &tables = GetDetectTables();
    const bool fEbcdicPossible = MayBeEbcdic(pSample, cb);
    for (unsigned iPage = 0; iPage < cDetectPages; ++iPage) {
        if (abDetectForms[iPage] == FORM_EBCDIC && !fEbcdicPossible)
            continue;
        Tally tally;
        ScoreBytes(tables.aabPageCells[iPage], pSample, cb, &tally);
        FinishTally(tally);
        result.aiScore[iPage] = tally.iScore;
        result.aiSignScore[iPage] = tally.iSignScore;
        result.aiPairScore[iPage] = tally.iPairScore;
        result.acLetters[iPage] = tally.cLetters;
    }
    Tally utf8;
    uint32_t cMultibyte = 0;
    if (ScoreUtf8(pSample, cb, fCut, tables.abCp866Cells, &utf8, &cMultibyte) && cMultibyte > 0) {
        FinishTally(utf8);
        result.aiScore[iDetectUtf8] = utf8.iScore;
        result.aiSignScore[iDetectUtf8] = utf8.iSignScore;
        result.aiPairScore[iDetectUtf8] = utf8.iPairScore;
        result.acLetters[iDetectUtf8] = utf8.cLetters;
    }

    // Valid UTF-8 with nothing implausible in it is UTF-8 whatever it says.
    if (result.aiScore[iDetectUtf8] != iNotCandidate && utf8.cJunk == 0) {
        result.bForm = FORM_UTF8;
        return;
    }
    const unsigned iBest = BestPage(result);
    const bool fEbcdic = abDetectForms[iBest] == FORM_EBCDIC;
    if (!fEbcdic || !ReadsAsRussian(result, iBest)) {
        const ScriptEvidence evidence = GatherScriptEvidence(pSample, cb);
        if (IsWestern(evidence)) {
            result.bForm = FORM_WIN1252;
            return;
        }
        if ((evidence.cInRuns == 0 || evidence.fOneHighByte) && !fEbcdic) {
            result.bForm = FORM_UNKNOWN;
            return;
        }
    }
    result.bForm = FORM_UNKNOWN;
    const bool fSure = iBest == iDetectUtf8 ||
                       result.aiPairScore[iBest] >= iSureRussianPerLetter * static_cast<int32_t>(result.acLetters[iBest]) ||
                       HoldsCorpusWord(iBest, pSample, cb);
    // KOI8-U read as KOI8-R loses the Ukrainian letters: left as it is, and
    // no wrong reading either.
    if (abDetectForms[iBest] == FORM_KOI8R && LooksKoi8U(pSample, cb)) {
        result.fOtherPage = true;
        return;
    }
    if (ReadsAsRussian(result, iBest)) {
        if (fSure && LeadsClearly(result, iBest, pSample, cb))
            result.bForm = abDetectForms[iBest];
        else
            result.bUnsure = abDetectForms[iBest];
    }
}

int FullPageOfForm(unsigned bForm)
{
    switch (bForm) {
    case FORM_CYR866: return PAGE_CP866;
    case FORM_WIN1251: return PAGE_WINDOWS1251;
    case FORM_KOI8R: return PAGE_KOI8R;
    case FORM_ISO: return PAGE_ISO88595;
    case FORM_MAC: return PAGE_MACCYRILLIC;
    default: return -1;
    }
}

const unsigned char *Cp866TableOfForm(unsigned bForm) { return PageTable(PageIndexOf(bForm)); }
