// ICAO Doc 9303 and GOST 7.79-2000 system B: the standards' tables letter by
// letter, their worked examples, case as the text has it, and GOST-B's way
// back, also for text cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8.h"
#include "translit/translit.h"

namespace {

using Scheme = size_t (*)(const char *, size_t, char32_t, char32_t, char *);

std::string Convert(Scheme scheme, const std::string &text)
{
    std::vector<char> out(2 * text.size() + 1, '\x55');
    const size_t cb = scheme(text.data(), text.size(), 0, 0, out.data());
    EXPECT_LE(cb, 2 * text.size());
    return std::string(out.data(), cb);
}

struct Row {
    const char *pszIn;
    const char *pszOut;
};

// The Russian alphabet as the standards give it, one row a letter: the
// capital alone, the small letter, and the capital before a small letter.
struct Letter {
    const char *pszCyr;
    const char *pszIcao;
    const char *pszGost;
};
const Letter aAlphabet[] = {
    {"Аа", "a", "a"},   {"Бб", "b", "b"},      {"Вв", "v", "v"},   {"Гг", "g", "g"},   {"Дд", "d", "d"},
    {"Ее", "e", "e"},   {"Ёё", "e", "yo"},     {"Жж", "zh", "zh"}, {"Зз", "z", "z"},   {"Ии", "i", "i"},
    {"Йй", "i", "j"},   {"Кк", "k", "k"},      {"Лл", "l", "l"},   {"Мм", "m", "m"},   {"Нн", "n", "n"},
    {"Оо", "o", "o"},   {"Пп", "p", "p"},      {"Рр", "r", "r"},   {"Сс", "s", "s"},   {"Тт", "t", "t"},
    {"Уу", "u", "u"},   {"Фф", "f", "f"},      {"Хх", "kh", "x"},  {"Цц", "ts", "cz"}, {"Чч", "ch", "ch"},
    {"Шш", "sh", "sh"}, {"Щщ", "shch", "shh"}, {"Ъъ", "ie", "``"}, {"Ыы", "y", "y'"},  {"Ьь", "", "`"},
    {"Ээ", "e", "e'"},  {"Юю", "iu", "yu"},    {"Яя", "ia", "ya"},
};

std::string Upper(std::string s)
{
    for (char &ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

std::string Title(std::string s)
{
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z')
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

TEST(IcaoAndGostB, EveryRussianLetterAsTheTablesHaveIt)
{
    for (const Letter &letter : aAlphabet) {
        const std::string sCyr = letter.pszCyr;
        const std::string sCapital = sCyr.substr(0, 2), sSmall = sCyr.substr(2, 2);
        for (const auto &[scheme, sLatin] : {std::pair<Scheme, std::string>{CyrToIcao, letter.pszIcao},
                                             std::pair<Scheme, std::string>{CyrToGostB, letter.pszGost}}) {
            // The text around decides only Ц in GOST-B: "м" after it keeps it cz.
            EXPECT_EQ(Convert(scheme, sSmall + "м"), sLatin + "m") << sCyr;
            EXPECT_EQ(Convert(scheme, sCapital + "М"), Upper(sLatin) + "M") << sCyr;
            EXPECT_EQ(Convert(scheme, sCapital + "м"), Title(sLatin) + "m") << sCyr;
        }
    }
}

TEST(IcaoAndGostB, WorkedExamples)
{
    const Row aIcao[] = {
        {"Юлия Щербакова", "Iuliia Shcherbakova"},  // a name as it is written
        {"ЮЛИЯ ЩЕРБАКОВА", "IULIIA SHCHERBAKOVA"},  // as the passport has it
        {"Ёлкин Илья Дмитриевич", "Elkin Ilia Dmitrievich"},
        {"Объявление, подъезд", "Obieiavlenie, podieezd"},
        {"Хрущёв, Цой, Эльдар", "Khrushchev, Tsoi, Eldar"},
        {"Іван Ґонта, Євген", "Ivan Gonta, Ievgen"},  // the table's other Cyrillic letters
        {"Привет, world! 123 «»", "Privet, world! 123 «»"},
        {"", ""},
    };
    for (const Row &row : aIcao)
        EXPECT_EQ(Convert(CyrToIcao, row.pszIn), row.pszOut) << row.pszIn;
    const Row aGost[] = {
        {"Щука, цирк, Юрий, съезд", "Shhuka, cirk, Yurij, s``ezd"},
        {"СЪЕЗД ЦАРЯ, конь", "S``EZD CZARYA, kon`"},
        // Ц is c before i, e, y and j, cz elsewhere.
        {"цапля цепь цирк цыплёнок цюрих цзы ц", "czaplya cep` cirk cy'plyonok cyurix czzy' cz"},
        {"Эхо, объём, ВЫХОД", "E'xo, ob``yom, VY'XOD"},
        {"Ё", "Yo"},
        {"Іван", "Іvan"},  // no Russian letter: copied
    };
    for (const Row &row : aGost)
        EXPECT_EQ(Convert(CyrToGostB, row.pszIn), row.pszOut) << row.pszIn;
}

TEST(IcaoAndGostB, GostBComesBackLetterForLetter)
{
    const char *const apszTexts[] = {
        "Щука, цирк, Юрий, съезд",
        "СЪЕЗД ЦАРЯ, КОНЬ. Объявление: подъём в 7:00 — «шшш», щи да каша, цзы.",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.\r\nЭХ, ЧУЖОЕ ЯЙЦО!",
        "ыЫ эЭ цЦ ёЁ жЖ шШ щЩ чЧ юЮ яЯ хХ ОБЪЁМ ПОДЪЯЧИЙ ВЕСЬ Весь",
    };
    for (const char *pszText : apszTexts) {
        const std::string sLatin = Convert(CyrToGostB, pszText);
        EXPECT_EQ(Convert(GostBToCyr, sLatin), pszText) << sLatin;
    }
    // Every pair of letters in every case; the signs, which have no case of
    // their own, after a consonant and in its case, as Russian has them.
    std::string sPairs;
    auto fnLetter = [](const Letter &letter, bool fSmall) {
        return std::string(letter.pszCyr).substr(fSmall ? 2 : 0, 2);
    };
    auto fnSign = [](const Letter &letter) { return letter.pszGost[0] == '`'; };
    for (const Letter &a : aAlphabet)
        for (const Letter &b : aAlphabet)
            for (int iCase = 0; iCase < 4; ++iCase) {
                const bool fSmallA = iCase & 1, fSmallB = iCase & 2;
                if (fnSign(a) || (fnSign(b) && (fSmallA != fSmallB ||
                                                std::string("aeiouy").find(a.pszGost[0]) != std::string::npos)))
                    continue;
                sPairs += fnLetter(a, fSmallA) + fnLetter(b, fSmallB) + " ";
            }
    EXPECT_EQ(Convert(GostBToCyr, Convert(CyrToGostB, sPairs)), sPairs);
}

TEST(IcaoAndGostB, GostBLatinReadBack)
{
    const Row aRows[] = {
        {"Shhuka, cirk, Yurij, s``ezd", "Щука, цирк, Юрий, съезд"},
        {"SHH Shh shh sHH", "Щ Щ щ щ"},  // the first letter tells the case
        {"cz c C CZ", "ц ц Ц Ц"},
        {"S``EZD kon` KON`", "СЪЕЗД конь КОНЬ"},  // a sign takes the case beside it
        {"why, q", "why, q"},                     // no letter for w, h alone, q, y alone
        {"", ""},
    };
    for (const Row &row : aRows)
        EXPECT_EQ(Convert(GostBToCyr, row.pszIn), row.pszOut) << row.pszIn;
}

// The character that ends at or starts at byte i of s (0 at the ends).
char32_t CharBefore(const std::string &s, size_t i)
{
    size_t j = i;
    while (j > 0 && (static_cast<unsigned char>(s[j - 1]) & 0xC0) == 0x80)
        --j;
    char32_t c = 0;
    return j > 0 && DecodeUtf8(reinterpret_cast<const unsigned char *>(s.data()) + j - 1,
                               reinterpret_cast<const unsigned char *>(s.data()) + i, &c)
               ? c
               : 0;
}

char32_t CharAt(const std::string &s, size_t i)
{
    char32_t c = 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s.data());
    return i < s.size() && DecodeUtf8(p + i, p + s.size(), &c) ? c : 0;
}

// Two calls, cut at cut, with the characters beside the cut given.
std::string ConvertCut(Scheme scheme, const std::string &s, size_t cut)
{
    std::vector<char> out(2 * s.size() + 2);
    size_t cb = scheme(s.data(), cut, 0, CharAt(s, cut), out.data());
    cb += scheme(s.data() + cut, s.size() - cut, CharBefore(s, cut), 0, out.data() + cb);
    return std::string(out.data(), cb);
}

// Cut at any character, each converter gives what it gives for the whole
// text; GOST-B back is cut where GostBCut says.
TEST(IcaoAndGostB, PiecesGiveTheWholeText)
{
    const std::string sText = "ЩЁ Щё щЁ ЦИ Ца, СЪЕЗД съезд — Юлия ЩЕРБАКОВА";
    for (Scheme scheme : {CyrToIcao, CyrToGostB}) {
        for (size_t cut = 0; cut <= sText.size(); ++cut) {
            if (cut < sText.size() && (static_cast<unsigned char>(sText[cut]) & 0xC0) == 0x80)
                continue;  // inside a character
            EXPECT_EQ(ConvertCut(scheme, sText, cut), Convert(scheme, sText)) << cut;
        }
    }
    const std::string sLatin = Convert(CyrToGostB, sText);
    for (size_t cb = 0; cb <= sLatin.size(); ++cb) {
        const size_t cut = GostBCut(sLatin.data(), cb);
        ASSERT_LE(cut, cb);
        EXPECT_TRUE(cb <= 4 || cut > 0) << cb;
        EXPECT_EQ(ConvertCut(GostBToCyr, sLatin, cut), sText) << cut;
    }
}

}  // namespace
