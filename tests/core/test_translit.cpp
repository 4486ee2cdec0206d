// The Latin-letter schemes: worked examples, round trips, the converters
// against a plain in-order search of their tables, and every converter run
// in the work-buffer layout its job gives it and in the closest overlap its
// growth allows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/steps.h"
#include "core/workbuf.h"
#include "tests/support/support.h"
#include "translit/translit.h"

namespace {

using Converter = void (*)(const char *, char *);

// Both strings hold the converter's raw bytes, so Cyrillic in a row has to go through Cp866Of; the
// source text itself is UTF-8.
struct Row {
    std::string input;
    std::string expected;
};

// Input and output in allocations of their own, the output exactly as large
// as the converter may write (cbPerByte per input byte and the NUL), so the
// address sanitizer catches a read past the input's NUL or a write past
// that bound.
std::string RunSeparate(Converter convert, const std::string &input, size_t cbPerByte)
{
    std::unique_ptr<char[]> pIn(new char[input.size() + 1]);
    std::memcpy(pIn.get(), input.c_str(), input.size() + 1);
    const size_t cbOut = cbPerByte * input.size() + 1;
    std::unique_ptr<char[]> pOut(new char[cbOut]);
    // The filler is not zero, so an output without its NUL shows as trailing 0x55 bytes. strnlen
    // below then stops at the end of the allocation instead of running past it.
    std::memset(pOut.get(), 0x55, cbOut);
    convert(pIn.get(), pOut.get());
    return std::string(pOut.get(), strnlen(pOut.get(), cbOut));
}

// One buffer of cbBuffer bytes, the input at offSource, the output from the
// start.
std::string RunOverlapping(Converter convert, const std::string &input, size_t cbBuffer, size_t offSource)
{
    // The buffer must hold offSource + input.size() + 1 bytes. The converter writes towards its
    // own unread input, so a byte written too early changes what it reads next.
    std::unique_ptr<char[]> pBuffer(new char[cbBuffer]);
    std::memset(pBuffer.get(), 0x55, cbBuffer);
    std::memcpy(pBuffer.get() + offSource, input.c_str(), input.size() + 1);
    convert(pBuffer.get() + offSource, pBuffer.get());
    return std::string(pBuffer.get(), strnlen(pBuffer.get(), cbBuffer));
}

// A whole job step on a text in place (the Translit steps recode through
// KOI8-R on the way).
std::string RunStep(PFNSTEP pfnStep, uint16_t usSourceId, uint16_t usResultId, const std::string &input)
{
    std::unique_ptr<char[]> pText(new char[input.size() + 1]);
    std::memcpy(pText.get(), input.c_str(), input.size() + 1);
    EXPECT_EQ(pfnStep(usSourceId, usResultId, pText.get(), pText.get()), 0u);
    return pText.get();
}

void ExpectRows(Converter convert, size_t cbPerByte, const std::vector<Row> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Hex(RunSeparate(convert, rows[i].input, cbPerByte)), Hex(rows[i].expected))
            << "row " << i << ": " << rows[i].input;
}

// Texts of every byte value, weighted towards the bytes the schemes react
// to, so that markers, grave accents and letter pairs occur often.
std::vector<std::string> RandomTexts(size_t cchMax, std::mt19937 &rng)
{
    std::string pool;
    for (int b = 1; b < 256; ++b)
        pool += static_cast<char>(b);
    pool += "<<<<rrll>>>````''SSsCCcHHhJjZzQqUuXxWwVvEeOoAa";
    pool += Cp866Of("ЩщСсКкЁёЖжЧчШшЮюЯяЕеЭэЪъЬьВвАаИиЙй");
    // Both bounds are included, hence size() - 1. The standard does not fix how this distribution
    // draws its numbers, so the same seed may give other texts with another library.
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    std::vector<std::string> texts;
    // Four texts for each length from 0 to cchMax: 260 texts for 64, 804 for 200. The pool has no
    // zero byte, so size() is also the C string length.
    for (size_t n = 0; n <= cchMax; ++n) {
        for (int copy = 0; copy < 4; ++copy) {
            std::string s(n, ' ');
            for (auto &c : s)
                c = pool[pick(rng)];
            texts.push_back(s);
        }
    }
    return texts;
}

// usKind selects the work-buffer layout, and cbPerByte is the most output bytes one input byte can
// cause. The layout tests size their buffers by cbPerByte, so a table entry that grows more has to
// raise it.
struct Scheme {
    const char *pszName;
    Converter convert;
    unsigned usKind;
    size_t cbPerByte;
};

// The bounds come from single letters: Щ becomes SCH (3), X becomes КС (2), and Щ as the first
// letter becomes <r>H` (5). VolapyukToCyr turns markers into nothing and one or two Latin bytes
// into one letter, so it never grows.
const Scheme kSchemes[] = {
    {"CyrToLiterary", CyrToLiterary, BUF_TOLATIN, 3},
    {"LiteraryToCyr", LiteraryToCyr, BUF_FROMLATIN, 2},
    {"CyrToVolapyuk", CyrToVolapyuk, BUF_TOLATIN, 5},
    {"VolapyukToCyr", VolapyukToCyr, BUF_FROMLATIN, 1},
};

// The in-order searches as described, byte by byte, for comparison.
bool StartsWith(const char *pszText, const char *pszPrefix)
{
    // The text's NUL differs from any remaining prefix byte, so the loop cannot run past the end:
    // SC against SCH stops at H and is no match. An empty prefix matches everything.
    while (*pszPrefix && *pszText == *pszPrefix) {
        ++pszText;
        ++pszPrefix;
    }
    return *pszPrefix == '\0';
}

std::string LiteraryToLatinSearch(const std::string &text)
{
    std::string out;
    for (char c : text) {
        int i = 0;
        // Only the first byte of a Cyrillic string is compared, though some have two, such as КС
        // for X. К comes out as K because the first entry that begins with К wins, so the table
        // order matters.
        while (i < 80 && apszLiteraryCyr[i][0] != c)
            ++i;
        out += i < 80 ? std::string(apszLiteraryLat[i]) : std::string(1, c);
    }
    return out;
}

std::string LiteraryToCyrSearch(const std::string &text)
{
    std::string out;
    for (const char *p = text.c_str(); *p;) {
        int i = 0;
        // The first match wins, so longer strings must stand before their own beginnings: SCH
        // before S. SHCH is taken as SH, then CH, and gives ШЧ. The table may hold no empty Latin
        // string, since StartsWith would accept it and p would never advance.
        while (i < 80 && !StartsWith(p, apszLiteraryLat[i]))
            ++i;
        if (i < 80) {
            out += apszLiteraryCyr[i];
            p += std::strlen(apszLiteraryLat[i]);
        } else {
            out += *p++;
        }
    }
    return out;
}

bool IsLatinLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// In CP866 the letters lie in two blocks, with the box-drawing characters between them at B0..DF.
// F0 and F1 are Ё and ё. The argument must be unsigned, as a signed char would be negative and
// match no range.
bool IsCyrillicLetter(unsigned char c)
{
    return (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

std::string VolapyukToLatinSearch(const std::string &text)
{
    std::string out;
    // The mode starts as Latin, so a Latin first letter would get no marker from the mode alone;
    // fBeforeFirstLetter adds it, once. Entering Russian mode clears that flag, so one letter
    // never gets two markers. Only letters switch the mode, which keeps digits and punctuation on
    // the near side of a marker: "Hello, мир!" gives "<l>Hello, <r>mir!".
    bool fRussianMode = false, fBeforeFirstLetter = true;
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (fBeforeFirstLetter && IsLatinLetter(b)) {
            out += "<l>";
            fBeforeFirstLetter = false;
        }
        if (fRussianMode) {
            if (IsLatinLetter(b)) {
                out += "<l>";
                fRussianMode = false;
            }
        } else if (IsCyrillicLetter(b)) {
            out += "<r>";
            fRussianMode = true;
            fBeforeFirstLetter = false;
        }
        int i = 0;
        while (i < 66 && std::string(apszVolapyukCyr[i]) != std::string(1, c))
            ++i;
        out += i < 66 ? std::string(apszVolapyukLat[i]) : std::string(1, c);
    }
    return out;
}

std::string VolapyukToCyrSearch(const std::string &text)
{
    std::string out;
    bool fRussianMode = false;
    for (const char *p = text.c_str(); *p;) {
        // Markers are tested before the table and in both modes, so a repeated one simply
        // disappears. Outside Russian mode bytes are copied. In "<r>a<l" the end is no complete
        // marker: < has no entry and is copied, then l becomes л.
        if (StartsWith(p, "<r>")) {
            fRussianMode = true;
            p += 3;
        } else if (StartsWith(p, "<l>")) {
            fRussianMode = false;
            p += 3;
        } else if (fRussianMode) {
            int i = 0;
            // The order of the table decides here too: e` has to be found before e, or э would
            // come back as е and a grave accent.
            while (i < 66 && !StartsWith(p, apszVolapyukLat[i]))
                ++i;
            if (i < 66) {
                out += apszVolapyukCyr[i];
                p += std::strlen(apszVolapyukLat[i]);
            } else {
                out += *p++;
            }
        } else {
            out += *p++;
        }
    }
    return out;
}

// The Russian alphabet in CP866 order: А..Я, а..я, Ё, ё.
const std::string kAlphabet = Cp866Of("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё");

// ---------------------------------------------------------------- Translit

TEST(Translit, EachRussianLetterHasItsSevenBitByte)
{
    // The step goes through KOI8-R and takes 0x80 off the letters: П is F0 there and becomes 70,
    // p, which is why capitals come out as small Latin letters. Ё and ё lie at B3 and A3, below
    // the letter block that starts at C0, and become spaces.
    const std::string translit =
        "abwgdevzijklmnoprstufhc~{}\x7Fyx|`q"
        "ABWGDEVZIJKLMNOPRSTUFHC^[]_YX\\@Q"
        "  ";
    EXPECT_EQ(Hex(RunStep(CyrToTranslitStep, 102, 0, kAlphabet)), Hex(translit));
    // Ё and ё come back as spaces.
    EXPECT_EQ(Hex(RunStep(TranslitToCyrStep, 0, 102, translit)), Hex(kAlphabet.substr(0, 64) + "  "));
}

TEST(Translit, WorkedExamplesBothWays)
{
    const std::vector<Row> toTranslit = {
        {Cp866Of("Привет"), "pRIWET"},
        {Cp866Of("Щука и Чайка"), "}UKA I ~AJKA"},
        {Cp866Of("Ёлка ёж"), " LKA  V"},
        {Cp866Of("╔═╗ ░▒ №"), "        "},
        {"Hello, World 123!", "Hello, World 123!"},
        {"", ""},
    };
    for (const Row &row : toTranslit)
        EXPECT_EQ(Hex(RunStep(CyrToTranslitStep, 102, 0, row.input)), Hex(row.expected)) << row.expected;

    // This scheme has no markers, so Latin text is converted as well: H is 48, becomes C8 and
    // reads as х. Bytes below 40, such as digits, stay. B3 passes unchanged and is Ё in KOI8-R.
    const std::vector<Row> toCyr = {
        {"pRIWET", Cp866Of("Привет")},
        {"}UKA I ~AJKA", Cp866Of("Щука и Чайка")},
        {" LKA  V", Cp866Of(" лка  ж")},
        {"Hello, World 123!", Cp866Of("хЕЛЛО, вОРЛД 123!")},
        {"@[`~\x7F", Cp866Of("юшЮЧЪ")},
        {"\xB3", Cp866Of("Ё")},
        {"", ""},
    };
    for (const Row &row : toCyr)
        EXPECT_EQ(Hex(RunStep(TranslitToCyrStep, 0, 102, row.input)), Hex(row.expected)) << row.input;
}

TEST(Translit, EveryByteInBothDirections)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string text = all;
    Koi8ToTranslit(text.data());
    // The string starts with byte 1, so the result for byte b stands at b - 1.
    for (int b = 1; b < 256; ++b) {
        const int expected = b >= 0xC0 ? b - 0x80 : b >= 0x80 ? 0x20 : b;
        EXPECT_EQ(static_cast<unsigned char>(text[b - 1]), expected) << "byte " << b;
    }
    text = all;
    TranslitToKoi8(text.data());
    for (int b = 1; b < 256; ++b) {
        const int expected = b >= 0x40 && b <= 0x7F ? b + 0x80 : b;
        EXPECT_EQ(static_cast<unsigned char>(text[b - 1]), expected) << "byte " << b;
    }
}

// ---------------------------------------------------------------- Literary

TEST(Literary, ToLatin)
{
    // Some letters share a Latin string, so the output does not tell them apart: Е and Э both give
    // E, and ъ and ь both give an apostrophe.
    ExpectRows(CyrToLiterary, 3, {
        {Cp866Of("Щука"), "SCHuka"},
        {Cp866Of("Ёлка"), "JOlka"},
        {Cp866Of("Жук"), "ZHuk"},
        {Cp866Of("Чайка"), "CHajka"},
        {Cp866Of("Шишкин"), "SHishkin"},
        {Cp866Of("ВВС"), "WWS"},
        {Cp866Of("Экспресс"), "Ekspress"},
        {Cp866Of("съешь"), "s'esh'"},
        {kAlphabet, "ABWGDEZHZIJKLMNOPRSTUFHCCHSHSCH'Y'EJUJA"
                    "abwgdezhzijklmnoprstufhcchshsch'y'ejuja"
                    "JOjo"},
        {Cp866Of("Moskva 12:30, ╬!\r\n"), Cp866Of("Moskva 12:30, ╬!\r\n")},
        {"", ""},
    });
}

TEST(Literary, ToCyrillic)
{
    // Where letters share a string, the first entry decides: an apostrophe becomes capital Ъ and E
    // becomes Е, whatever the original was. Case counts in pairs: QU and Qu give two letters, but
    // qU has no entry, so q is copied and U becomes У.
    ExpectRows(LiteraryToCyr, 2, {
        {"SCHuka", Cp866Of("Щука")},
        {"JOlka", Cp866Of("Ёлка")},
        {"ZHuk", Cp866Of("Жук")},
        {"CHajka", Cp866Of("Чайка")},
        {"SHishkin", Cp866Of("Шишкин")},
        {"WWS", Cp866Of("ВВС")},
        {"Moskva", Cp866Of("Москва")},
        {"Wolga", Cp866Of("Волга")},
        {"Ekspress", Cp866Of("Експресс")},
        {"s'esh'", Cp866Of("сЪешЪ")},
        {"Xerox", Cp866Of("КСерокс")},
        {"Quest", Cp866Of("Квест")},
        {"QUIZ", Cp866Of("КВИЗ")},
        {"quick", Cp866Of("квицк")},
        {"Sch", Cp866Of("Щ")},
        {"SHCH", Cp866Of("ШЧ")},
        {"sCH", Cp866Of("сЧ")},
        {"sH", Cp866Of("сХ")},
        {"qU", Cp866Of("qУ")},
        {"Yes", Cp866Of("Ыес")},
        {"qwerty", Cp866Of("qверты")},
        {"JoJuJaZhChSh jojujazhchsh", Cp866Of("ЁЮЯЖЧШ ёюяжчш")},
        {"12:30, ok!\r\n", Cp866Of("12:30, ок!\r\n")},
        // A string cut short by the end of the input is no match.
        {"SC", Cp866Of("СЦ")},
        {"sc", Cp866Of("сц")},
        {"Q", "Q"},
        {"J", Cp866Of("Й")},
        {"", ""},
    });
}

TEST(Literary, WorkedExamplesComeBack)
{
    // These words avoid Э and the hard and soft signs, which the scheme cannot restore.
    for (const char *pszWord : {"Щука", "Ёлка", "Жук", "Чайка", "Шишкин", "ВВС"}) {
        const std::string word = Cp866Of(pszWord);
        EXPECT_EQ(Hex(RunSeparate(LiteraryToCyr, RunSeparate(CyrToLiterary, word, 3), 2)), Hex(word)) << pszWord;
    }
}

TEST(Literary, SameAsInOrderSearch)
{
    std::mt19937 rng(866);
    for (const std::string &text : RandomTexts(64, rng)) {
        EXPECT_EQ(Hex(RunSeparate(CyrToLiterary, text, 3)), Hex(LiteraryToLatinSearch(text)));
        EXPECT_EQ(Hex(RunSeparate(LiteraryToCyr, text, 2)), Hex(LiteraryToCyrSearch(text)));
    }
}

// ---------------------------------------------------------------- Volapyuk

TEST(Volapyuk, ToLatin)
{
    ExpectRows(CyrToVolapyuk, 5, {
        {Cp866Of("Привет, мир!"), "<r>Privet, mir!"},
        {Cp866Of("Hello, мир!"), "<l>Hello, <r>mir!"},
        {Cp866Of("123 Привет"), "123 <r>Privet"},
        {Cp866Of("Язык OS и Windows"), "<r>A`zyk <l>OS <r>i <l>Windows"},
        {Cp866Of("Привет, zoo"), "<r>Privet, <l>zoo"},
        {Cp866Of("Щука"), "<r>H`uka"},
        {Cp866Of("Ёж"), "<r>Y`j"},
        {"Hi", "<l>Hi"},
        {kAlphabet, "<r>ABVGDEJZII`KLMNOPRSTUFHCC`S`H`X`YXE`U`A`"
                    "abvgdejzii`klmnoprstufhcc`s`h`x`yxe`u`a`"
                    "Y`y`"},
        {"", ""},
    });
}

TEST(Volapyuk, ToCyrillic)
{
    ExpectRows(VolapyukToCyr, 1, {
        {"<r>Privet, mir!", Cp866Of("Привет, мир!")},
        {"<l>Hello, <r>mir!", Cp866Of("Hello, мир!")},
        {"<r>A`zyk <l>OS <r>i <l>Windows", Cp866Of("Язык OS и Windows")},
        {"<r>H`uka", Cp866Of("Щука")},
        {"<r>Y`j", Cp866Of("Ёж")},
        {"Privet", "Privet"},
        {"<r>Privet", Cp866Of("Привет")},
        {"<R>Privet", "<R>Privet"},
        {"<r>qwQW 09", "qwQW 09"},
        {"<r>b`", Cp866Of("б`")},
        {"<r>e`", Cp866Of("э")},
        // Markers count in either mode, a marker cut short is copied.
        {"<r>a<r>b<l>c<l>d", Cp866Of("абcd")},
        {"<r>a<l", Cp866Of("а<л")},
        {"<r>a<", Cp866Of("а<")},
        {"<r>a`", Cp866Of("я")},
        {"<r>a", Cp866Of("а")},
        {"", ""},
    });
}

TEST(Volapyuk, RoundTrips)
{
    // The last text holds markers of its own and still returns. Its r follows Cyrillic, so the
    // converter puts <l> before it and "<r>" becomes "<<l>r>", which no longer reads as a marker
    // on the way back.
    for (const char *pszText :
         {"Привет, мир!", "Hello, мир!", "123 Привет", "Язык OS и Windows", "Привет, zoo", "Щука", "Ёж", "Hi",
          "а<r>б <l>"}) {
        const std::string text = Cp866Of(pszText);
        EXPECT_EQ(Hex(RunSeparate(VolapyukToCyr, RunSeparate(CyrToVolapyuk, text, 5), 1)), Hex(text)) << pszText;
    }
    EXPECT_EQ(Hex(RunSeparate(VolapyukToCyr, RunSeparate(CyrToVolapyuk, kAlphabet, 5), 1)), Hex(kAlphabet));
}

// In "x<r>y" the mode is already Latin when r arrives, so nothing is inserted to break up the
// marker. The text becomes "<l>x<r>y", and y is then read as ы.
TEST(Volapyuk, TextsThatDoNotComeBack)
{
    // A marker inside a Latin stretch is taken as one; е and a grave accent as э.
    const std::vector<Row> rows = {
        {"x<r>y", Cp866Of("xы")},
        {Cp866Of("е`"), Cp866Of("э")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(Hex(RunSeparate(VolapyukToCyr, RunSeparate(CyrToVolapyuk, row.input, 5), 1)), Hex(row.expected));
}

TEST(Volapyuk, SameAsInOrderSearch)
{
    std::mt19937 rng(1251);
    for (const std::string &text : RandomTexts(64, rng)) {
        EXPECT_EQ(Hex(RunSeparate(CyrToVolapyuk, text, 5)), Hex(VolapyukToLatinSearch(text)));
        EXPECT_EQ(Hex(RunSeparate(VolapyukToCyr, text, 1)), Hex(VolapyukToCyrSearch(text)));
    }
}

// ---------------------------------------------------------------- Layouts

// The job's buffer (input at its end, output from its start) and the
// closest overlap the growth allows (output area of exactly its bound, the
// input at its end) give what separate buffers give.
TEST(TranslitLayout, OverlappingBuffersGiveTheSameBytes)
{
    std::mt19937 rng(20);
    const std::vector<std::string> texts = RandomTexts(200, rng);
    for (const Scheme &scheme : kSchemes) {
        for (const std::string &text : texts) {
            const size_t cch = text.size();
            const std::string separate = RunSeparate(scheme.convert, text, scheme.cbPerByte);
            const WorkBufferLayout layout = LayoutWorkBuffer(scheme.usKind, cch);
            ASSERT_EQ(Hex(RunOverlapping(scheme.convert, text, layout.cbBuffer, layout.offSource)), Hex(separate))
                << scheme.pszName << " in the work buffer, length " << cch;
            // The input's NUL lies on the last byte of the buffer. For four bytes at growth 5 the
            // buffer has 21 bytes and the input starts at 16: after k bytes at most 5k are
            // written, which does not pass 16 + k while k is at most 4. At growth 1 the offset is
            // 0 and the conversion is in place.
            ASSERT_EQ(Hex(RunOverlapping(scheme.convert, text, scheme.cbPerByte * cch + 1,
                                         (scheme.cbPerByte - 1) * cch)),
                      Hex(separate))
                << scheme.pszName << " in the closest overlap, length " << cch;
        }
    }
}

// Where a text does not grow, the output may be the input itself.
TEST(TranslitLayout, InPlaceWhereTheTextDoesNotGrow)
{
    // Each alphabet leaves out what would grow. CyrToLiterary gets no Ж, Ч, Ш, Щ, Ю, Я or Ё,
    // LiteraryToCyr no X, and CyrToVolapyuk no letters at all, because even the first one brings a
    // marker.
    const struct {
        Converter convert;
        std::string alphabet;  // bytes whose output is one byte
    } cases[] = {
        {CyrToLiterary, Cp866Of("АБВГДЕЗИЙКЛМНОПРСТУФХЦЪЫЬЭабвгдезийклмнопрстуфхцъыьэ xyzSCH,.!╬\r\n")},
        {CyrToVolapyuk, Cp866Of("0123456789 ,.!?<>`'╬№\r\n")},
        {LiteraryToCyr, "SCHSchJOJoZHzhCHchSHshJUjuJAjaQUQuquABWVabwv' 123,.!\r\n\xE0"},
        {VolapyukToCyr, "<r><l><R>abcxyzABCXYZ````qwQW 123,.!\r\n\xE0"},
    };
    std::mt19937 rng(866);
    for (const auto &c : cases) {
        std::uniform_int_distribution<size_t> pick(0, c.alphabet.size() - 1);
        for (size_t n = 0; n <= 200; ++n) {
            std::string text(n, ' ');
            for (auto &ch : text)
                ch = c.alphabet[pick(rng)];
            const std::string separate = RunSeparate(c.convert, text, 5);
            // With offset 0 the output may catch up with the input but not pass it, so a match has
            // to be read in full before its result is written.
            ASSERT_EQ(Hex(RunOverlapping(c.convert, text, n + 1, 0)), Hex(separate)) << text;
        }
    }
}

TEST(TranslitLayout, OutputAfterTheInput)
{
    // The output area may also follow the input in one block.
    const std::string text = Cp866Of("Щука и Чайка <r>x` SCH");
    for (const Scheme &scheme : kSchemes) {
        const size_t cch = text.size();
        std::unique_ptr<char[]> pBuffer(new char[cch + 1 + scheme.cbPerByte * cch + 1]);
        std::memcpy(pBuffer.get(), text.c_str(), cch + 1);
        // The first output byte lands directly behind the input's NUL. That NUL must stay intact,
        // and the converter must not look beyond it, or it would take its own output for input.
        scheme.convert(pBuffer.get(), pBuffer.get() + cch + 1);
        EXPECT_EQ(Hex(pBuffer.get() + cch + 1), Hex(RunSeparate(scheme.convert, text, scheme.cbPerByte)))
            << scheme.pszName;
    }
}

}  // namespace
