// The keyboard-layout repair. A line is cut into words at blanks; a run of
// words of one script (or the whole line) is switched to the other layout
// when the switched text reads as the other language by a wide margin per
// letter, and the text as it is does not read as its own. One pass scores
// every word as it is; only a line where some run could qualify is looked
// at again, so correct text costs a table look-up per letter.
#include "ztdll/repair/layout.h"

#include <array>
#include <vector>

#include "core/utf8.h"
#include "ztdll/model/model.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/layers.h"
#include "ztdll/repair/layout_keys.h"
#include "ztdll/repair/score.h"

namespace {

// Per letter, in 1/16 bit. Tuned on the training parts of both corpora: no
// correct Russian or English snippet, transliterated Russian line or line
// of a manual page's examples passes, and a snippet of 16 characters typed
// in the wrong layout passes 98 times in 100.
constexpr int32_t iLayoutGoodPerLetter = 0;      // the switched text reads as its language
constexpr int32_t iLayoutMarginPerLetter = 30;   // and that much better than the text as it is
constexpr int32_t iLayoutOwnAtMostPerLetter = 10;  // which must not read as its own
constexpr uint32_t cLayoutMinLetters = 5;
constexpr uint32_t cLayoutMinLettersOneWord = 6;  // a single word inside a line of the other script
constexpr uint32_t cLayoutLongWord = 3;           // a switched run holds a word of this many letters
// An all-capital Latin word inside Russian text is an abbreviation ("RFC",
// "ELF"), unless it switches into this many letters.
constexpr uint32_t cLayoutCapitalWordLetters = 4;

enum : uint8_t { SCRIPT_NONE, SCRIPT_LATIN, SCRIPT_CYRILLIC, SCRIPT_OTHER };

constexpr std::array<char32_t, 128> acUsToRu = [] {
    std::array<char32_t, 128> a{};
    for (char32_t c = 0; c < 128; ++c)
        a[c] = c;
    for (const LayoutKey &key : aLayoutKeys) {
        a[static_cast<unsigned char>(key.cUs)] = key.cRu;
        a[static_cast<unsigned char>(key.cUsShift)] = key.cRuShift;
    }
    return a;
}();

// The Russian layout's characters from U+0400 on, and its ASCII ones.
constexpr char32_t cCyrillicBase = 0x400;
constexpr std::array<char, 0x60> acCyrillicToUs = [] {
    std::array<char, 0x60> a{};
    for (const LayoutKey &key : aLayoutKeys) {
        if (key.cRu >= cCyrillicBase && key.cRu < cCyrillicBase + 0x60)
            a[key.cRu - cCyrillicBase] = key.cUs;
        if (key.cRuShift >= cCyrillicBase && key.cRuShift < cCyrillicBase + 0x60)
            a[key.cRuShift - cCyrillicBase] = key.cUsShift;
    }
    return a;
}();
constexpr std::array<char, 128> acRuAsciiToUs = [] {
    std::array<char, 128> a{};
    for (unsigned c = 0; c < 128; ++c)
        a[c] = static_cast<char>(c);
    for (const LayoutKey &key : aLayoutKeys) {
        // The letter keys' US characters are the Russian layout's nowhere.
        if (key.cRu < 128)
            a[key.cRu] = key.cUs;
        if (key.cRuShift < 128)
            a[key.cRuShift] = key.cUsShift;
    }
    return a;
}();

bool IsLatinLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLowerLatin(char32_t c) { return c >= 'a' && c <= 'z'; }
bool IsUpperLatin(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

unsigned EnglishClass(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return iEnglishBoundaryClass;
}

unsigned RussianClass(char32_t c)
{
    const unsigned iClass = RepairCell(c) & bRepairClassMask;
    return iClass < iBoundaryClass ? iClass : iBoundaryClass;
}

// A letter-pair score of characters, the text's edges counting as
// boundaries as the corpus's blanks did.
struct PairTally {
    int32_t iScore = 0;
    uint32_t cLetters = 0;
};

template <bool fEnglish> void ScoreChars(const char32_t *p, size_t n, PairTally *pTally)
{
    unsigned iPrev = fEnglish ? iEnglishBoundaryClass : iBoundaryClass;
    const unsigned iBoundary = iPrev;
    for (size_t i = 0; i <= n; ++i) {
        const unsigned iClass = i == n ? iBoundary : fEnglish ? EnglishClass(p[i]) : RussianClass(p[i]);
        if (iClass == iBoundary) {
            if (iPrev != iBoundary)
                pTally->iScore += fEnglish ? aiEnglishPairScore[iPrev][iBoundary] : aiPairScore[iPrev][iBoundary];
        } else {
            pTally->iScore += fEnglish ? aiEnglishPairScore[iPrev][iClass] : aiPairScore[iPrev][iClass];
            ++pTally->cLetters;
        }
        iPrev = iClass;
    }
}

struct Word {
    size_t iStart, iEnd;  // characters of the line
    uint8_t bScript;
    bool fCode;      // never switched
    bool fCapitals;  // a Latin abbreviation, left alone inside a line
    PairTally own;
};

bool Contains(const char32_t *p, size_t n, const char *psz)
{
    for (size_t i = 0; i < n; ++i) {
        size_t k = 0;
        while (psz[k] && i + k < n && p[i + k] == static_cast<unsigned char>(psz[k]))
            ++k;
        if (!psz[k])
            return true;
    }
    return false;
}

// Whether a Latin word is code rather than words: what no one types for a
// Russian word on the wrong layout.
bool IsCode(const char32_t *p, size_t n)
{
    static const char *const apszCode[] = {"://", "==", "!=", "->", "::", "()", "&&", "||", "+=", "<<", ">>"};
    for (const char *psz : apszCode)
        if (Contains(p, n, psz))
            return true;
    if (n >= 4 && (p[0] == 'w' || p[0] == 'W') && (p[1] == 'w' || p[1] == 'W') && (p[2] == 'w' || p[2] == 'W') &&
        p[3] == '.')
        return true;
    if (p[0] == '-' && n > 1 && (IsLatinLetter(p[1]) || p[1] == '-'))
        return true;  // an option
    if (p[0] == '$' && n > 1 && (IsLatinLetter(p[1]) || p[1] == '{' || p[1] == '('))
        return true;  // a variable
    if (p[0] == '<' && p[n - 1] == '>' && n > 2)
        return true;
    bool fAt = false, fSlashPath = false;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c == '_' || c == '\\')
            return true;
        if (c == '@' && i > 0 && (IsLatinLetter(p[i - 1]) || IsDigit(p[i - 1])))
            fAt = true;
        if (fAt && c == '.' && i + 1 < n && IsLatinLetter(p[i + 1]))
            return true;  // an e-mail address
        if (i + 1 < n) {
            const char32_t d = p[i + 1];
            if ((IsLowerLatin(c) && IsUpperLatin(d)) || (IsLatinLetter(c) && IsDigit(d)) ||
                (IsDigit(c) && IsLatinLetter(d)))
                return true;  // camelCase, utf8, 2nd
            if (IsLatinLetter(c) && d == '(' && i + 2 < n && IsDigit(p[i + 2]))
                return true;  // fcntl(2)
            fSlashPath |= c == '/';
        }
    }
    // A path, but not an abbreviation typed with the Russian layout's dots
    // ("n/t/" for "т.е.").
    if (fSlashPath) {
        bool fAbbreviation = n % 2 == 0;
        for (size_t i = 0; i < n && fAbbreviation; ++i)
            fAbbreviation = (i % 2 == 1) == (p[i] == '/');
        return !fAbbreviation;
    }
    return false;
}

bool IsCapitalAbbreviation(const char32_t *p, size_t n)
{
    uint32_t cUpper = 0, cLetters = 0;
    for (size_t i = 0; i < n; ++i) {
        if (IsLowerLatin(p[i]))
            return false;
        cUpper += IsUpperLatin(p[i]);
        cLetters += RussianClass(UsKeyToRussian(p[i])) != iBoundaryClass;
    }
    return cUpper >= 2 && cLetters < cLayoutCapitalWordLetters;
}

// A character the Russian layout types (its letters, and the signs of its
// keys), which English typed on it may hold.
bool OnRussianKeys(char32_t c)
{
    if (c < 128)
        return c >= 0x20;
    return (c >= cCyrillicBase && c < cCyrillicBase + 0x60 && acCyrillicToUs[c - cCyrillicBase]) || c == U'№';
}

Word MakeWord(const char32_t *pLine, size_t iStart, size_t iEnd)
{
    Word word{iStart, iEnd, SCRIPT_NONE, false, false, {}};
    bool fLatin = false, fCyrillic = false, fOther = false;
    for (size_t i = iStart; i < iEnd; ++i) {
        const char32_t c = pLine[i];
        if (IsLatinLetter(c))
            fLatin = true;
        else if (RussianClass(c) != iBoundaryClass)
            fCyrillic = true;
        else if (c >= 128 && !OnRussianKeys(c))
            fOther = true;
    }
    const char32_t *p = pLine + iStart;
    const size_t n = iEnd - iStart;
    if (fOther || (fLatin && fCyrillic)) {
        word.bScript = SCRIPT_OTHER;
    } else if (fLatin) {
        for (size_t i = 0; i < n; ++i)
            fOther |= p[i] >= 128;
        word.bScript = fOther ? SCRIPT_OTHER : SCRIPT_LATIN;
        word.fCode = IsCode(p, n);
        word.fCapitals = IsCapitalAbbreviation(p, n);
        ScoreChars<true>(p, n, &word.own);
    } else if (fCyrillic) {
        word.bScript = SCRIPT_CYRILLIC;
        ScoreChars<false>(p, n, &word.own);
    }
    return word;
}

char32_t Switched(char32_t c, uint8_t bScript)
{
    return bScript == SCRIPT_LATIN ? UsKeyToRussian(c) : RussianKeyToUs(c);
}

// Whether the characters from iStart to iEnd, of words of bScript, read as
// the other language once switched.
bool ReadsSwitched(const char32_t *pLine, size_t iStart, size_t iEnd, uint8_t bScript, const PairTally &own,
                   uint32_t cMinLetters)
{
    if (own.cLetters == 0 || own.iScore > iLayoutOwnAtMostPerLetter * static_cast<int32_t>(own.cLetters))
        return false;
    std::u32string sSwitched;
    sSwitched.reserve(iEnd - iStart);
    for (size_t i = iStart; i < iEnd; ++i)
        sSwitched += Switched(pLine[i], bScript);
    PairTally tally;
    if (bScript == SCRIPT_LATIN)
        ScoreChars<false>(sSwitched.data(), sSwitched.size(), &tally);
    else
        ScoreChars<true>(sSwitched.data(), sSwitched.size(), &tally);
    if (tally.cLetters < cMinLetters)
        return false;
    // A run of single letters ("b7 b6 b5", "v  v  v") is no text.
    uint32_t cRun = 0, cLongest = 0;
    for (char32_t c : sSwitched) {
        const bool fLetter = bScript == SCRIPT_LATIN ? RussianClass(c) != iBoundaryClass
                                                     : EnglishClass(c) != iEnglishBoundaryClass;
        cRun = fLetter ? cRun + 1 : 0;
        cLongest = cRun > cLongest ? cRun : cLongest;
    }
    if (cLongest < cLayoutLongWord)
        return false;
    const int64_t iSwitched = static_cast<int64_t>(tally.iScore) * own.cLetters;
    const int64_t iOwn = static_cast<int64_t>(own.iScore) * tally.cLetters;
    const int64_t cProduct = static_cast<int64_t>(own.cLetters) * tally.cLetters;
    return tally.iScore >= iLayoutGoodPerLetter * static_cast<int32_t>(tally.cLetters) &&
           iSwitched - iOwn >= iLayoutMarginPerLetter * cProduct;
}

// Signs that a word without letters beside a run takes with it: what the
// Russian layout's punctuation types on the US one ("0?" for "0,").
bool HoldsShiftedPunctuation(const char32_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] == '?' || p[i] == '/' || p[i] == '&' || p[i] == '^' || p[i] == '$' || p[i] == '@')
            return true;
    return false;
}

struct Span {
    size_t iStart, iEnd;
    uint8_t bScript;
};

// The runs to switch, in order.
std::vector<Span> FindRuns(const char32_t *pLine, const std::vector<Word> &words)
{
    std::vector<Span> runs;
    uint8_t bLineScript = SCRIPT_NONE;
    bool fOneScript = true;
    for (const Word &word : words) {
        if (word.bScript == SCRIPT_NONE)
            continue;
        if (word.bScript == SCRIPT_OTHER || word.fCode || (bLineScript && word.bScript != bLineScript))
            fOneScript = false;
        bLineScript = word.bScript;
    }
    if (fOneScript && bLineScript != SCRIPT_NONE) {
        PairTally own;
        for (const Word &word : words)
            own.iScore += word.own.iScore, own.cLetters += word.own.cLetters;
        const size_t iEnd = words.back().iEnd;
        if (ReadsSwitched(pLine, 0, iEnd, bLineScript, own, cLayoutMinLetters))
            runs.push_back({0, iEnd, bLineScript});
        return runs;
    }
    const size_t cWords = words.size();
    for (size_t i = 0; i < cWords;) {
        const Word &first = words[i];
        const uint8_t bScript = first.bScript;
        auto Joins = [&](const Word &w) { return w.bScript == bScript && !w.fCode && !w.fCapitals; };
        if ((bScript != SCRIPT_LATIN && bScript != SCRIPT_CYRILLIC) || !Joins(first)) {
            ++i;
            continue;
        }
        size_t j = i;
        PairTally own = first.own;
        uint32_t cRunWords = 1;
        for (;;) {
            if (j + 1 < cWords && Joins(words[j + 1])) {
                ++j;
            } else if (j + 2 < cWords && words[j + 1].bScript == SCRIPT_NONE && Joins(words[j + 2])) {
                j += 2;
            } else {
                break;
            }
            own.iScore += words[j].own.iScore, own.cLetters += words[j].own.cLetters;
            ++cRunWords;
        }
        size_t iFirst = i, iLast = j;
        auto Takes = [&](const Word &w) {
            return bScript == SCRIPT_LATIN && w.bScript == SCRIPT_NONE &&
                   HoldsShiftedPunctuation(pLine + w.iStart, w.iEnd - w.iStart);
        };
        if (iFirst > 0 && Takes(words[iFirst - 1]))
            --iFirst;
        if (iLast + 1 < cWords && Takes(words[iLast + 1]))
            ++iLast;
        const uint32_t cMin = cRunWords > 1 ? cLayoutMinLetters : cLayoutMinLettersOneWord;
        if (ReadsSwitched(pLine, words[iFirst].iStart, words[iLast].iEnd, bScript, own, cMin))
            runs.push_back({words[iFirst].iStart, words[iLast].iEnd, bScript});
        i = j + 1;
    }
    return runs;
}

// The first pass: whether some run of the line could read switched at all,
// which needs a word of Latin or Russian letters that does not read as its
// own language (and, in a line of one script, the whole line not reading as
// its own).
bool MaySwitch(const unsigned char *pb, size_t cb)
{
    int32_t iLine = 0;
    uint32_t cLineLetters = 0;
    bool fSuspect = false, fLatin = false, fCyrillic = false;
    int32_t iWord = 0;
    uint32_t cWordLetters = 0;
    bool fWordLatin = false, fWordCyrillic = false;
    unsigned iPrevEn = iEnglishBoundaryClass, iPrevRu = iBoundaryClass;
    auto EndWord = [&]() {
        if (iPrevEn != iEnglishBoundaryClass)
            iWord += aiEnglishPairScore[iPrevEn][iEnglishBoundaryClass];
        if (iPrevRu != iBoundaryClass)
            iWord += aiPairScore[iPrevRu][iBoundaryClass];
        iPrevEn = iEnglishBoundaryClass, iPrevRu = iBoundaryClass;
        if (cWordLetters && fWordLatin != fWordCyrillic) {
            fSuspect |= iWord <= iLayoutOwnAtMostPerLetter * static_cast<int32_t>(cWordLetters);
            iLine += iWord, cLineLetters += cWordLetters;
            fLatin |= fWordLatin, fCyrillic |= fWordCyrillic;
        }
        iWord = 0, cWordLetters = 0, fWordLatin = fWordCyrillic = false;
    };
    for (size_t i = 0; i < cb;) {
        const unsigned char b = pb[i];
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
            ++i;
        } else {
            const size_t cbChar = DecodeUtf8(pb + i, pb + cb, &c);
            i += cbChar ? cbChar : 1;
        }
        if (IsBlank(c)) {
            EndWord();
            continue;
        }
        const unsigned iEn = EnglishClass(c);
        if (iEn != iEnglishBoundaryClass) {
            iWord += aiEnglishPairScore[iPrevEn][iEn];
            iPrevEn = iEn;
            ++cWordLetters;
            fWordLatin = true;
            continue;
        }
        if (iPrevEn != iEnglishBoundaryClass) {
            iWord += aiEnglishPairScore[iPrevEn][iEnglishBoundaryClass];
            iPrevEn = iEnglishBoundaryClass;
        }
        const unsigned iRu = c < 128 ? iBoundaryClass : RussianClass(c);
        if (iRu != iBoundaryClass) {
            iWord += aiPairScore[iPrevRu][iRu];
            iPrevRu = iRu;
            ++cWordLetters;
            fWordCyrillic = true;
            continue;
        }
        if (iPrevRu != iBoundaryClass) {
            iWord += aiPairScore[iPrevRu][iBoundaryClass];
            iPrevRu = iBoundaryClass;
        }
    }
    EndWord();
    if (!fSuspect)
        return false;
    // One script: only the whole line can switch.
    return (fLatin && fCyrillic) || iLine <= iLayoutOwnAtMostPerLetter * static_cast<int32_t>(cLineLetters);
}

}  // namespace

char32_t UsKeyToRussian(char32_t c) { return c < 128 ? acUsToRu[c] : c; }

char32_t RussianKeyToUs(char32_t c)
{
    if (c < 128)
        return static_cast<unsigned char>(acRuAsciiToUs[c]);
    if (c >= cCyrillicBase && c < cCyrillicBase + 0x60 && acCyrillicToUs[c - cCyrillicBase])
        return static_cast<unsigned char>(acCyrillicToUs[c - cCyrillicBase]);
    return c == U'№' ? U'#' : c;
}

uint8_t RepairLayoutLine(const unsigned char *pLine, size_t cb, std::string *psOut)
{
    if (!MaySwitch(pLine, cb))
        return 0;
    std::u32string sLine;
    sLine.reserve(cb);
    for (const unsigned char *p = pLine, *pEnd = pLine + cb; p < pEnd;) {
        char32_t c;
        const size_t cbChar = DecodeUtf8(p, pEnd, &c);
        if (cbChar == 0)
            return 0;
        sLine += c;
        p += cbChar;
    }
    std::vector<Word> words;
    for (size_t i = 0; i < sLine.size();) {
        while (i < sLine.size() && IsBlank(sLine[i]))
            ++i;
        size_t iEnd = i;
        while (iEnd < sLine.size() && !IsBlank(sLine[iEnd]))
            ++iEnd;
        if (iEnd > i)
            words.push_back(MakeWord(sLine.data(), i, iEnd));
        i = iEnd;
    }
    if (words.empty())
        return 0;
    const std::vector<Span> runs = FindRuns(sLine.data(), words);
    if (runs.empty())
        return 0;
    if (psOut) {
        for (const Span &run : runs)
            for (size_t i = run.iStart; i < run.iEnd; ++i)
                sLine[i] = Switched(sLine[i], run.bScript);
        unsigned char ab[4];
        for (char32_t c : sLine)
            psOut->append(reinterpret_cast<const char *>(ab), static_cast<size_t>(repair::PutUtf8(ab, c) - ab));
    }
    return runs[0].bScript == SCRIPT_LATIN ? bBeyondTypedInEnglish : bBeyondTypedInRussian;
}
