// The keyboard-layout repair. A line is cut into words at blanks; a run of
// words of one script (or the whole line) is switched to the other layout
// when the switched text reads as the other language by a wide margin per
// letter, and the text as it is does not read as its own. One pass scores
// every word as it is; only a line where some run could qualify is looked
// at again, so correct text costs a table look-up per letter.
#include "ztdll/repair/layout.h"

#include <array>
#include <emmintrin.h>
#include <vector>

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
constexpr int32_t iLayoutMarginPerLetter = 28;   // and that much better than the text as it is
constexpr int32_t iLayoutOwnAtMostPerLetter = 10;  // which must not read as its own
constexpr int32_t iLayoutGoodOneWordPerLetter = 24;  // a single word, unless a Russian word of the corpus
constexpr uint32_t cLayoutShortLetters = 12;  // fewer, and a Russian word of the corpus or this is needed:
constexpr int32_t iLayoutGoodShortPerLetter = 20;
constexpr uint32_t cLayoutMinLetters = 5;
constexpr uint32_t cLayoutMinLettersOneWord = 6;  // a single word inside a line of the other script
constexpr uint32_t cLayoutLongWord = 3;           // a switched run holds a word of this many letters
// An all-capital Latin word inside Russian text is an abbreviation ("RFC",
// "ELF") unless it switches into this many letters at least.
constexpr uint32_t cLayoutCapitalWordLetters = 4;
constexpr uint32_t cLayoutCapitalCorpusWord = 5;
// A line of one script is judged by its first letters: one that starts
// reading as its own language is taken as written in it.
constexpr uint32_t cLayoutJudgedLetters = 16;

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

constexpr bool IsLatinLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsLowerLatin(char32_t c) { return c >= 'a' && c <= 'z'; }
bool IsUpperLatin(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsBlank(char32_t c) { return c == ' ' || c == '\t'; }

constexpr unsigned EnglishClass(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return iEnglishBoundaryClass;
}

// The classes of U+0400..U+045F, where the Russian letters are.
const std::array<uint8_t, 0x60> abRussianClasses = [] {
    std::array<uint8_t, 0x60> a{};
    for (char32_t c = 0; c < 0x60; ++c) {
        const unsigned iClass = RepairCell(0x400 + c) & bRepairClassMask;
        a[c] = static_cast<uint8_t>(iClass < iBoundaryClass ? iClass : iBoundaryClass);
    }
    return a;
}();

unsigned RussianClass(char32_t c) { return c - 0x400 < 0x60 ? abRussianClasses[c - 0x400] : iBoundaryClass; }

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
    bool fUnit = false;  // Cyrillic with a capital after a small letter, short ("кВт")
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
            fSlashPath |= c == '/' && (IsLatinLetter(d) || IsDigit(d) || d == '.' || d == '~' || d == '-');
        }
    }
    // A path, but not an abbreviation typed with the Russian layout's dots
    // ("n/t/" for "т.е.").
    if (fSlashPath) {
        size_t iFirst = 0, iEnd = n;
        while (iFirst < n && !IsLatinLetter(p[iFirst]))
            ++iFirst;
        while (iEnd > iFirst && p[iEnd - 1] != '/' && !IsLatinLetter(p[iEnd - 1]))
            --iEnd;
        bool fAbbreviation = (iEnd - iFirst) % 2 == 0;
        for (size_t i = iFirst; i < iEnd && fAbbreviation; ++i)
            fAbbreviation = ((i - iFirst) % 2 == 1) == (p[i] == '/');
        return !fAbbreviation;
    }
    return false;
}

// The runs of letters of switched text ("каких-либо" is two) that are
// Russian words of the corpus, of cMinLetters or more, and all the runs.
void CountCorpusWords(const std::u32string &sText, uint32_t cMinLetters, uint32_t *pcFound, uint32_t *pcWords)
{
    std::string sSmall;
    uint32_t cLetters = 0;
    *pcFound = *pcWords = 0;
    for (size_t i = 0; i <= sText.size(); ++i) {
        if (i < sText.size() && RussianClass(sText[i]) != iBoundaryClass) {
            repair::AppendUtf8(&sSmall, SmallRussianLetter(sText[i]));
            ++cLetters;
            continue;
        }
        if (sSmall.empty())
            continue;
        ++*pcWords;
        *pcFound += cLetters >= cMinLetters && FindRussianWord(sSmall.c_str());
        sSmall.clear();
        cLetters = 0;
    }
}

// Whether each run of letters of a switched word is a Russian word of the
// corpus.
bool IsRussianWordOfCorpus(const std::u32string &sWord)
{
    uint32_t cFound, cWords;
    CountCorpusWords(sWord, 1, &cFound, &cWords);
    return cWords && cFound == cWords;
}

// An all-capital Latin word inside a line ("RFC", "DECSCNM") is an
// abbreviation, unless it switches into Russian words of the corpus
// ("RFRB{-KB<J" for "КАКИХ-ЛИБО").
bool IsCapitalAbbreviation(const char32_t *p, size_t n)
{
    uint32_t cUpper = 0, cLetters = 0;
    std::u32string sSwitched;
    for (size_t i = 0; i < n; ++i) {
        if (IsLowerLatin(p[i]))
            return false;
        cUpper += IsUpperLatin(p[i]);
        sSwitched += UsKeyToRussian(p[i]);
        cLetters += RussianClass(sSwitched.back()) != iBoundaryClass;
    }
    return cUpper >= 2 && (cLetters < cLayoutCapitalWordLetters || !IsRussianWordOfCorpus(sSwitched));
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
    if (!fLatin && !fCyrillic) {
        // Digits and signs: switched with the run they stand in, unless
        // they are code ("():", "==").
        word.fCode = IsCode(pLine + iStart, iEnd - iStart);
        return word;
    } else if (fOther || (fLatin && fCyrillic)) {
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
        // A capital after a small letter in a short word is how Russian
        // writes units ("кВт", "МэВ", "дБ"); English typed on the Russian
        // layout has it in names too ("NaN", "kB"), but among longer words
        // (and "хВ" is "[D", no letter's key).
        uint32_t cLetters = 0;
        bool fFlip = false;
        for (size_t i = 0; i < n; ++i) {
            cLetters += RussianClass(p[i]) != iBoundaryClass;
            fFlip |= i + 1 < n && p[i] >= 0x430 && p[i] < 0x460 && p[i + 1] >= 0x400 && p[i + 1] < 0x430 &&
                     IsLatinLetter(::RussianKeyToUs(p[i])) && IsLatinLetter(::RussianKeyToUs(p[i + 1]));
        }
        word.fUnit = fFlip && cLetters <= 4;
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
                   uint32_t cMinLetters, bool fOneWord)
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
    // Russian typed on the US layout has no capital after a small letter
    // ("бС" is ",C"): the Latin would be camelCase, which is code.
    if (bScript == SCRIPT_LATIN)
        for (size_t i = 1; i < sSwitched.size(); ++i)
            if (sSwitched[i - 1] >= 0x430 && sSwitched[i - 1] < 0x460 && sSwitched[i] >= 0x400 && sSwitched[i] < 0x430)
                return false;
    // English puts no opening angle bracket, brace or tilde right after a
    // letter ("l<" is "дБ"; "<unistd.h>" opens after a blank).
    if (bScript != SCRIPT_LATIN)
        for (size_t i = 1; i < sSwitched.size(); ++i)
            if (IsLatinLetter(sSwitched[i - 1]) && (sSwitched[i] == '<' || sSwitched[i] == '{' || sSwitched[i] == '~'))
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
    if (tally.iScore < iLayoutGoodPerLetter * static_cast<int32_t>(tally.cLetters) ||
        iSwitched - iOwn < iLayoutMarginPerLetter * cProduct)
        return false;
    // A few Latin words that are names or another language's ("http
    // https", "b lub ^B") may switch into letters Russian could have: a
    // short text typed on the wrong layout holds a Russian word of the
    // corpus of three letters or more, or reads well with a word of four
    // ("привет, мир"). One word alone ("djbdns", "pdftk") must be a word of
    // the corpus, or read very well.
    if (bScript == SCRIPT_LATIN) {
        // Latin in capitals alone is an abbreviation or an identifier
        // ("CBBCCCD J") unless it makes a word of the corpus, however long.
        // So is Latin mostly in capitals ("DJAJ%d"), short or long.
        uint32_t cSmall = 0, cCapitals = 0;
        for (size_t i = iStart; i < iEnd; ++i) {
            cSmall += IsLowerLatin(pLine[i]);
            cCapitals += pLine[i] >= 'A' && pLine[i] <= 'Z';
        }
        const bool fSmall = cSmall > cCapitals;
        if (!fSmall || tally.cLetters < cLayoutShortLetters) {
            uint32_t cFound, cWords;
            CountCorpusWords(sSwitched, cLayoutLongWord, &cFound, &cWords);
            // Capitals make a short word of the corpus by chance ("JCB" is
            // "ОСИ"): two of them, or a long one.
            if (!fSmall && cFound == 1) {
                uint32_t cLong, cLongWords;
                CountCorpusWords(sSwitched, cLayoutCapitalCorpusWord, &cLong, &cLongWords);
                cFound = cLong;
            }
            const bool fReadsWell = fSmall && cLongest > cLayoutLongWord &&
                                    tally.iScore >= iLayoutGoodShortPerLetter * static_cast<int32_t>(tally.cLetters);
            if (cFound == 0 && !fReadsWell)
                return false;
        }
    }
    return !fOneWord || tally.iScore >= iLayoutGoodOneWordPerLetter * static_cast<int32_t>(tally.cLetters) ||
           (bScript == SCRIPT_LATIN && IsRussianWordOfCorpus(sSwitched));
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
    bool fCodeSigns = false;  // what Latin text only is code by
    for (const Word &word : words) {
        if (word.bScript == SCRIPT_NONE) {
            fCodeSigns |= word.fCode;
            continue;
        }
        if (word.bScript == SCRIPT_OTHER || word.fCode || (bLineScript && word.bScript != bLineScript))
            fOneScript = false;
        bLineScript = word.bScript;
    }
    if (bLineScript == SCRIPT_LATIN && fCodeSigns)
        fOneScript = false;
    if (fOneScript && bLineScript != SCRIPT_NONE) {
        PairTally own;
        uint32_t cLetterWords = 0;
        bool fUnits = false, fLonger = false;
        for (const Word &word : words) {
            own.iScore += word.own.iScore, own.cLetters += word.own.cLetters;
            cLetterWords += word.own.cLetters != 0;
            fUnits |= word.fUnit;
            fLonger |= !word.fUnit && word.own.cLetters >= 4;
        }
        // Numbers and their units ("5 кВт, 3 МэВ") are what they say.
        if (fUnits && !fLonger)
            return runs;
        const size_t iEnd = words.back().iEnd;
        if (ReadsSwitched(pLine, 0, iEnd, bLineScript, own, cLayoutMinLetters, cLetterWords == 1))
            runs.push_back({0, iEnd, bLineScript});
        return runs;
    }
    // Inside a line, runs of Latin words are switched, and of Russian ones
    // where the Latin letters are as many or more (so that Russian text with
    // Latin words keeps its Russian words).
    size_t cLatin = 0, cRussian = 0;
    for (size_t i = 0; i < words.back().iEnd; ++i) {
        cLatin += IsLatinLetter(pLine[i]);
        cRussian += pLine[i] >= cCyrillicBase && pLine[i] < cCyrillicBase + 0x80;
    }
    if (cLatin == 0 || cRussian == 0)
        return runs;
    const bool fBothRuns = cLatin >= cRussian;  // else Latin runs only
    const size_t cWords = words.size();
    for (size_t i = 0; i < cWords;) {
        const Word &first = words[i];
        const uint8_t bScript = first.bScript;
        auto Joins = [&](const Word &w) { return w.bScript == bScript && !w.fCode && !w.fCapitals; };
        if ((bScript != SCRIPT_LATIN && !(fBothRuns && bScript == SCRIPT_CYRILLIC)) || !Joins(first)) {
            ++i;
            continue;
        }
        size_t j = i;
        PairTally own = first.own;
        uint32_t cRunWords = 1;
        for (;;) {
            if (j + 1 < cWords && Joins(words[j + 1])) {
                ++j;
            } else if (j + 2 < cWords && words[j + 1].bScript == SCRIPT_NONE && !words[j + 1].fCode &&
                       Joins(words[j + 2])) {
                j += 2;
            } else {
                break;
            }
            own.iScore += words[j].own.iScore, own.cLetters += words[j].own.cLetters;
            ++cRunWords;
        }
        size_t iFirst = i, iLast = j;
        auto Takes = [&](const Word &w) {
            return bScript == SCRIPT_LATIN && w.bScript == SCRIPT_NONE && !w.fCode &&
                   HoldsShiftedPunctuation(pLine + w.iStart, w.iEnd - w.iStart);
        };
        if (iFirst > 0 && Takes(words[iFirst - 1]))
            --iFirst;
        if (iLast + 1 < cWords && Takes(words[iLast + 1]))
            ++iLast;
        const uint32_t cMin = cRunWords > 1 ? cLayoutMinLetters : cLayoutMinLettersOneWord;
        if (ReadsSwitched(pLine, words[iFirst].iStart, words[iLast].iEnd, bScript, own, cMin, cRunWords == 1))
            runs.push_back({words[iFirst].iStart, words[iLast].iEnd, bScript});
        i = j + 1;
    }
    return runs;
}

constexpr std::array<uint8_t, 256> abLatinByte = [] {
    std::array<uint8_t, 256> a{};
    for (unsigned c = 0; c < 128; ++c)
        a[c] = IsLatinLetter(c);
    return a;
}();

// The score of the characters of UTF-8 from pb on as they are and, for a
// word, switched, up to cMaxLetters letters of the script (Russian letters
// are two bytes, led by 0xD0 or 0xD1); any other character is a boundary.
struct ByteScorer {
    bool fEnglish;  // the text's script: Latin, else Russian
    unsigned iPrev, iPrevSwitched;
    PairTally own, switched;

    explicit ByteScorer(bool fLatin)
        : fEnglish(fLatin), iPrev(fLatin ? iEnglishBoundaryClass : iBoundaryClass),
          iPrevSwitched(fLatin ? iBoundaryClass : iEnglishBoundaryClass)
    {
    }

    static void Step(bool fEnglish, unsigned iClass, unsigned *piPrev, PairTally *pTally)
    {
        const unsigned iBoundary = fEnglish ? iEnglishBoundaryClass : iBoundaryClass;
        if (iClass != iBoundary || *piPrev != iBoundary)
            pTally->iScore += fEnglish ? aiEnglishPairScore[*piPrev][iClass] : aiPairScore[*piPrev][iClass];
        pTally->cLetters += iClass != iBoundary;
        *piPrev = iClass;
    }

    void Score(const unsigned char *pb, size_t cb, uint32_t cMaxLetters, bool fSwitched)
    {
        for (size_t i = 0; i <= cb && own.cLetters < cMaxLetters;) {
            char32_t c = ' ';
            if (i < cb && pb[i] < 0x80) {
                c = pb[i++];
            } else if (i < cb) {
                if ((pb[i] & 0xFE) == 0xD0 && i + 1 < cb)
                    c = static_cast<char32_t>((pb[i] & 0x1F) << 6 | (pb[i + 1] & 0x3F));
                else
                    c = 0xFFFD;  // a boundary in both
                i += pb[i] >= 0xF0 ? 4 : pb[i] >= 0xE0 ? 3 : 2;
            } else {
                ++i;
            }
            Step(fEnglish, fEnglish ? EnglishClass(c) : RussianClass(c), &iPrev, &own);
            if (fSwitched)
                Step(!fEnglish, fEnglish ? RussianClass(UsKeyToRussian(c)) : EnglishClass(RussianKeyToUs(c)),
                     &iPrevSwitched, &switched);
        }
    }
};

// The same as they are only, in a loop of its own for speed: correct text
// passes here.
const std::array<uint8_t, 128> abCyrillicClass = [] {
    std::array<uint8_t, 128> a{};
    for (unsigned i = 0; i < 128; ++i)
        a[i] = static_cast<uint8_t>(RussianClass(static_cast<char32_t>(0x400 + i)));
    return a;
}();
constexpr std::array<uint8_t, 128> abEnglishClass = [] {
    std::array<uint8_t, 128> a{};
    for (unsigned c = 0; c < 128; ++c)
        a[c] = static_cast<uint8_t>(EnglishClass(c));
    return a;
}();

PairTally ScoreOwnBytes(const unsigned char *pb, size_t cb, bool fEnglish, uint32_t cMaxLetters)
{
    PairTally tally;
    const unsigned iBoundary = fEnglish ? iEnglishBoundaryClass : iBoundaryClass;
    unsigned iPrev = iBoundary;
    for (size_t i = 0; i < cb && tally.cLetters < cMaxLetters;) {
        const unsigned b = pb[i];
        unsigned iClass = iBoundary;
        if (b < 0x80) {
            if (fEnglish)
                iClass = abEnglishClass[b];
            ++i;
        } else if ((b & 0xFE) == 0xD0 && i + 1 < cb) {
            if (!fEnglish)
                iClass = abCyrillicClass[(b & 1u) << 6 | (pb[i + 1] & 0x3Fu)];
            i += 2;
        } else {
            i += b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        }
        // A step between two boundaries scores 0 in both tables.
        tally.iScore += fEnglish ? aiEnglishPairScore[iPrev][iClass] : aiPairScore[iPrev][iClass];
        tally.cLetters += iClass != iBoundary;
        iPrev = iClass;
    }
    tally.iScore += fEnglish ? aiEnglishPairScore[iPrev][iBoundary] : aiPairScore[iPrev][iBoundary];
    return tally;
}

bool ReadsOwn(const PairTally &tally)
{
    return tally.iScore > iLayoutOwnAtMostPerLetter * static_cast<int32_t>(tally.cLetters);
}

__m128i LatinBytes(__m128i v)
{
    // (b | 0x20) - 'a' below 26, as signed bytes biased by 0x80.
    const __m128i folded = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a' - 0x80));
    return _mm_cmplt_epi8(folded, _mm_set1_epi8(static_cast<char>(0x80 + 26)));
}

__m128i RussianLeadBytes(__m128i v)
{
    return _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))),
                          _mm_set1_epi8(static_cast<char>(0xD0)));
}

// The offset of the next Latin letter (or lead byte of a Russian one) from
// i on, or cb.
size_t FindScript(const unsigned char *pb, size_t i, size_t cb, bool fLatin)
{
    for (; i + 16 <= cb; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(fLatin ? LatinBytes(v) : RussianLeadBytes(v)));
        if (m)
            return i + static_cast<size_t>(__builtin_ctz(m));
    }
    while (i < cb && !(fLatin ? abLatinByte[pb[i]] != 0 : (pb[i] & 0xFE) == 0xD0))
        ++i;
    return i;
}

// IsCapitalAbbreviation of an ASCII word.
bool IsCapitalAbbreviationBytes(const unsigned char *pb, size_t cb)
{
    uint32_t cUpper = 0, cLetters = 0;
    for (size_t i = 0; i < cb; ++i) {
        if (pb[i] >= 0x80 || IsLowerLatin(pb[i]))
            return false;
        cUpper += IsUpperLatin(pb[i]);
        cLetters += RussianClass(UsKeyToRussian(pb[i])) != iBoundaryClass;
    }
    return cUpper >= 2 && cLetters < cLayoutCapitalWordLetters;
}

bool IsControlByte(unsigned b) { return b < 0x20 && b != '\t' && b != '\r' && b != '\n'; }

// The Latin letters of a line and the lead bytes of its Russian letters,
// sixteen bytes at a time; false when the line holds a control character
// other than a tab or a line end (what is typed holds none).
bool CountScripts(const unsigned char *pb, size_t cb, uint32_t *pcLatin, uint32_t *pcRussian)
{
    size_t i = 0;
    uint32_t cLatin = 0, cRussian = 0;
    const __m128i top = _mm_set1_epi8(0x1F);
    __m128i control = _mm_setzero_si128();
    while (i + 16 <= cb) {
        // Byte counters, summed before any can pass 255.
        __m128i latinCounts = _mm_setzero_si128(), leadCounts = _mm_setzero_si128();
        for (unsigned k = 0; k < 255 && i + 16 <= cb; ++k, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + i));
            latinCounts = _mm_sub_epi8(latinCounts, LatinBytes(v));
            leadCounts = _mm_sub_epi8(leadCounts, RussianLeadBytes(v));
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, top), v);
            const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
            control = _mm_or_si128(control, _mm_andnot_si128(allowed, low));
        }
        const __m128i latinSums = _mm_sad_epu8(latinCounts, _mm_setzero_si128());
        const __m128i leadSums = _mm_sad_epu8(leadCounts, _mm_setzero_si128());
        cLatin += static_cast<uint32_t>(_mm_cvtsi128_si32(latinSums) + _mm_extract_epi16(latinSums, 4));
        cRussian += static_cast<uint32_t>(_mm_cvtsi128_si32(leadSums) + _mm_extract_epi16(leadSums, 4));
    }
    bool fControl = _mm_movemask_epi8(control) != 0;
    for (; i < cb; ++i) {
        cLatin += abLatinByte[pb[i]];
        cRussian += (pb[i] & 0xFE) == 0xD0;
        fControl |= IsControlByte(pb[i]);
    }
    *pcLatin = cLatin, *pcRussian = cRussian;
    return !fControl;
}

// Whether a word of the script, in a line of both, may start a run that
// reads switched.
bool MayRunSwitch(const unsigned char *pb, size_t cb, bool fLatinRuns, bool fEnglishLine)
{
    for (size_t i = 0; i < cb;) {
        // The next letter of the runs' script, and its word.
        i = FindScript(pb, i, cb, fLatinRuns);
        if (i == cb)
            break;
        size_t iStart = i, iEnd = i;
        while (iStart > 0 && pb[iStart - 1] != ' ' && pb[iStart - 1] != '\t')
            --iStart;
        PairTally own;
        if (fLatinRuns) {
            // Scored on the way to its end; a word with more than ASCII is
            // in no run.
            unsigned iPrev = iEnglishBoundaryClass;
            bool fAscii = true;
            for (iEnd = iStart; iEnd < cb && pb[iEnd] != ' ' && pb[iEnd] != '\t'; ++iEnd) {
                const unsigned b = pb[iEnd];
                fAscii &= b < 0x80;
                const unsigned iClass = fAscii ? abEnglishClass[b] : iEnglishBoundaryClass;
                own.iScore += aiEnglishPairScore[iPrev][iClass];
                own.cLetters += iClass != iEnglishBoundaryClass;
                iPrev = iClass;
            }
            own.iScore += aiEnglishPairScore[iPrev][iEnglishBoundaryClass];
            if (!fAscii) {
                i = iEnd;
                continue;
            }
        } else {
            while (iEnd < cb && pb[iEnd] != ' ' && pb[iEnd] != '\t')
                ++iEnd;
            own = ScoreOwnBytes(pb + iStart, iEnd - iStart, false, UINT32_MAX);
        }
        // English typed on the Russian layout comes in short words ("ща фт"
        // for "of an"): two letters are enough there, and in a line that is
        // mostly English a Russian word that does not read as Russian is
        // rare enough to look at more closely at once.
        const uint32_t cLetters = fLatinRuns ? cLayoutLongWord : 2;
        if (fEnglishLine && !fLatinRuns && own.cLetters >= cLetters && !ReadsOwn(own))
            return true;
        if (own.cLetters >= cLetters && !ReadsOwn(own) &&
            !(fLatinRuns && IsCapitalAbbreviationBytes(pb + iStart, iEnd - iStart))) {
            ByteScorer switched(fLatinRuns);
            switched.Score(pb + iStart, iEnd - iStart, UINT32_MAX, true);
            if (switched.switched.cLetters >= cLetters &&
                switched.switched.iScore >= iLayoutGoodPerLetter * static_cast<int32_t>(switched.switched.cLetters))
                return true;
        }
        i = iEnd;
    }
    return false;
}

// The first pass: whether some run of the line may read switched, as
// cheaply as correct text allows. A line of one script switches only whole,
// and only when neither its first letters nor the whole of it read as its
// own language; a line of both, only in runs of Latin words (and of Russian
// ones where the Latin letters are as many or more), and only where a word
// of the run's script (three letters or more of a Latin one, two of a
// Russian one) does not read as its own and reads as the other switched.
bool MaySwitch(const unsigned char *pb, size_t cb)
{
    uint32_t cLatin = 0, cRussianLeads = 0;
    if (!CountScripts(pb, cb, &cLatin, &cRussianLeads))
        return false;
    if (cLatin == 0 || cRussianLeads == 0) {
        const PairTally start = ScoreOwnBytes(pb, cb, cLatin != 0, cLayoutJudgedLetters);
        if (start.cLetters < cLayoutMinLetters || ReadsOwn(start))
            return false;
        // The whole line, as it is and switched.
        ByteScorer whole(cLatin != 0);
        whole.Score(pb, cb, UINT32_MAX, true);
        return !ReadsOwn(whole.own) &&
               whole.switched.iScore >= iLayoutGoodPerLetter * static_cast<int32_t>(whole.switched.cLetters);
    }
    // Russian text holds Latin words often, so a line with fewer Latin
    // letters looks at its Latin words alone; one with more at both.
    if (MayRunSwitch(pb, cb, true, false))
        return true;
    return cLatin >= cRussianLeads && MayRunSwitch(pb, cb, false, cLatin >= 2 * cRussianLeads);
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
    if (!repair::ReadUtf32(pLine, cb, &sLine))
        return 0;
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
        for (char32_t c : sLine)
            repair::AppendUtf8(psOut, c);
    }
    return runs[0].bScript == SCRIPT_LATIN ? bBeyondTypedInEnglish : bBeyondTypedInRussian;
}
