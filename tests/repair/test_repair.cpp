// The repair of wrongly decoded text: every chain both ways on short texts
// with typography in them, correct text left byte for byte, mixed text, the
// worker's in-place form and its bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/codepages.h"
#include "mojibake.h"
#include "ztdll/detect/detect.h"
#include "ztdll/auto.h"
#include "ztdll/repair/layers.h"
#include "ztdll/repair/repair.h"
#include "ztdll/ztdll.h"

namespace {

struct ChainCase {
    int iWritten;               // the page the text was written in, or iUtf8
    std::vector<unsigned> aRead;  // the pages it was then read in, in order
    const char *pszDescription;
};

const ChainCase aChains[] = {
    {iUtf8, {PAGE_WINDOWS1251}, "UTF-8 read as Windows-1251"},
    {iUtf8, {PAGE_WINDOWS1252}, "UTF-8 read as Windows-1252"},
    {iUtf8, {PAGE_ISO88591}, "UTF-8 read as ISO-8859-1"},
    {iUtf8, {PAGE_KOI8R}, "UTF-8 read as KOI8-R"},
    {iUtf8, {PAGE_CP866}, "UTF-8 read as CP866"},
    {iUtf8, {PAGE_ISO88595}, "UTF-8 read as ISO-8859-5"},
    {iUtf8, {PAGE_MACCYRILLIC}, "UTF-8 read as Mac Cyrillic"},
    {PAGE_WINDOWS1251, {PAGE_KOI8R}, "Windows-1251 read as KOI8-R"},
    {PAGE_KOI8R, {PAGE_WINDOWS1251}, "KOI8-R read as Windows-1251"},
    {PAGE_WINDOWS1251, {PAGE_WINDOWS1252}, "Windows-1251 read as Windows-1252"},
    {PAGE_KOI8R, {PAGE_WINDOWS1252}, "KOI8-R read as Windows-1252"},
    {PAGE_CP866, {PAGE_WINDOWS1251}, "CP866 read as Windows-1251"},
    {PAGE_WINDOWS1251, {PAGE_CP866}, "Windows-1251 read as CP866"},
    {PAGE_MACCYRILLIC, {PAGE_CP866}, "Mac Cyrillic read as CP866"},
    {iUtf8, {PAGE_WINDOWS1251, PAGE_WINDOWS1251}, "UTF-8 read as Windows-1251, twice"},
    {iUtf8, {PAGE_WINDOWS1252, PAGE_WINDOWS1251}, "UTF-8 read as Windows-1252, then UTF-8 read as Windows-1251"},
    {iUtf8, {PAGE_WINDOWS1251, PAGE_KOI8R}, "UTF-8 read as Windows-1251, then UTF-8 read as KOI8-R"},
    {iUtf8, {PAGE_CP437}, "UTF-8 read as CP437"},
};

const char *const apszTexts[] = {
    "Привет, мир",
    "Привет, мир — «тест» №5, ёлка и Ёж…",
    "Съешь же ещё этих мягких французских булок, да выпей чаю.",
    "Файл config.txt не найден: проверьте путь.\nВторая строка.",
};

std::string Mojibake(const std::string &text, const ChainCase &chain)
{
    std::string s = ReadWrongly(text, chain.iWritten, chain.aRead[0]);
    for (size_t i = 1; i < chain.aRead.size(); ++i)
        s = ReadWrongly(s, iUtf8, chain.aRead[i]);
    return s;
}

// The text as far as the page holds it (KOI8-R has no « » — №, say).
std::string FitPage(const std::string &text, int iPage)
{
    if (iPage == iUtf8)
        return text;
    std::u32string out;
    for (char32_t c : DecodeUtf8(text))
        out += UnicodeToFullPage(static_cast<unsigned>(iPage), c) >= 0 ? c : U' ';
    return EncodeUtf8(out);
}

std::string Repaired(const std::string &text, RepairChain *pChain)
{
    std::string out;
    return RepairUtf8(text.data(), text.size(), &out, pChain) ? out : text;
}

TEST(Repair, EveryChainOnShortTextsComesBackExactly)
{
    for (const ChainCase &chain : aChains) {
        for (const char *pszText : apszTexts) {
            const std::string original = FitPage(pszText, chain.iWritten);
            const std::string broken = Mojibake(original, chain);
            RepairChain found;
            EXPECT_EQ(Repaired(broken, &found), original) << chain.pszDescription << ": " << broken;
            EXPECT_EQ(DescribeChain(found), chain.pszDescription) << broken;
        }
    }
}

TEST(Repair, TheTableOfTheIssueAsPeopleSeeIt)
{
    const char *const apszSeen[] = {
        "РџСЂРёРІРµС‚, РјРёСЂ",  "ÐŸÑ€Ð¸Ð²ÐµÑ‚, Ð¼Ð¸Ñ€",  "п÷я─п╦п╡п╣я┌, п╪п╦я─",  "╨Я╤А╨╕╨▓╨╡╤В, ╨╝╨╕╤А",
        "–Я—А–Є–≤–µ—В, –Љ–Є—А", "оПХБЕР, ЛХП",   "рТЙЧЕФ, НЙТ", "Ïðèâåò, ìèð", "ðÒÉ×ÅÔ, ÍÉÒ",
        "ЏаЁўҐв, ¬Ёа",     "╧ЁштхЄ, ьшЁ",   "╨ƒ╤Ç╨╕╨▓╨╡╤é, ╨╝╨╕╤Ç",
    };
    for (const char *pszSeen : apszSeen) {
        RepairChain chain;
        EXPECT_EQ(Repaired(pszSeen, &chain), "Привет, мир") << pszSeen;
    }
    RepairChain chain;
    EXPECT_EQ(Repaired("#╨┐╤Ç╨░╨▓╨╕╨╗╤î╨╜╨╛╨╡╨┐╨╕╤é╨░╨╜╨╕╨╡", &chain), "#правильноепитание");
    EXPECT_EQ(DescribeChain(chain), "UTF-8 read as CP437");
}

// The Auto page: the desktop's text through the bridge, then the worker's
// call on its buffer of n + 15 bytes; what comes back to the desktop is the
// repaired text, and nothing past the buffer's text has moved.
TEST(Repair, AutoPageRepairsEveryCaseOfTheTable)
{
    const char *const apszSeen[] = {
        "РџСЂРёРІРµС‚, РјРёСЂ",  "ÐŸÑ€Ð¸Ð²ÐµÑ‚, Ð¼Ð¸Ñ€",  "п÷я─п╦п╡п╣я┌, п╪п╦я─",  "╨Я╤А╨╕╨▓╨╡╤В, ╨╝╨╕╤А",
        "–Я—А–Є–≤–µ—В, –Љ–Є—А", "оПХБЕР, ЛХП",   "рТЙЧЕФ, НЙТ", "Ïðèâåò, ìèð", "ðÒÉ×ÅÔ, ÍÉÒ",
        "ЏаЁўҐв, ¬Ёа",     "╧ЁштхЄ, ьшЁ",
    };
    std::vector<std::string> aSeen(std::begin(apszSeen), std::end(apszSeen));
    const std::string original = "Привет, мир";
    aSeen.push_back(ReadWrongly(original, iUtf8, PAGE_ISO88595));  // with C1 controls
    aSeen.push_back(ReadWrongly(ReadWrongly(original, iUtf8, PAGE_WINDOWS1251), iUtf8, PAGE_WINDOWS1251));
    for (const std::string &seen : aSeen) {
        std::vector<char> buffer(seen.size() + 15, '\x5A');
        const size_t n = DesktopUtf8ToCp866(seen.data(), seen.size(), buffer.data()).cchOut;
        buffer[n] = '\0';
        uint32_t cch = static_cast<uint32_t>(n);
        DetectAndRecodeInPlace(buffer.data(), &cch);
        std::string shown(3 * cch, '\0');
        shown.resize(Cp866ToUtf8(buffer.data(), cch, &shown[0]));
        EXPECT_EQ(shown, "Привет, мир") << seen;
        for (size_t i = std::max(n + 1, seen.size()); i < buffer.size(); ++i)  // the bridge may use its room
            EXPECT_EQ(buffer[i], '\x5A') << seen << ": byte " << i;
    }
}

TEST(Repair, CorrectTextIsLeftByteForByte)
{
    const char *const apszCorrect[] = {
        "Привет, мир — «тест» №5, ёлка и Ёж…",
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "РАЗМЕР. Например, --block-size=M. Формат РАЗМЕРа см. ниже",
        "Hello, world",
        "Файл config.txt в каталоге /etc и Wi-Fi-сеть",
        "café, déjà vu, naïve, Grüße, Ærø",
        "Привіт, світе! Ґанок і їжак",
        "Καλημέρα κόσμε",
        "你好，世界 😀",
        "╔═══╗ ░▒▓ │ ├──┤",
        "▄▄▄ ███ ▀▀▀",
        "┌──┐ │ │ └──┘",
        "ВЁ",
        "Ё",
        "цена 100 €, 5 ‰, ™ и ©",
        "",
        "\xEF\xBB\xBFПривет",
        // Words that read well after some wrong reading, left as they are.
        "Январь", "январь", "Худшее", "Четырёх", "Йемен", "абвгде", "Пярну", "обмен", "ччммсс",
        // Capitals, units and names written in mixed case.
        "ЗАО ТОРГОВЫЙ ДОМ", "ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ", "1200 кБ, 5 кВт, 3 МэВ, 50 дБ", "СберБанк и МегаФон",
        // Other languages written in Cyrillic, and Latin text with « » and no-break spaces.
        "Ізернія", "Привіт, світе! Ґанок і їжак, м’ята", "Јамагата", "Написао је Дејвид Мек Кензи.",
        "Овој превод е слободна документација", "Беларуская мова — гэта ўсходнеславянская мова",
        "Қазақ тілі — түркі тілдерінің бірі", "Българският език е индоевропейски, ъгъл",
        "entre «\u00A0%s\u00A0» et «\u00A0)\u00A0»", "Café crème brûlée", "Größe und Übermaß", "价格 100 €",
        "Ledňáček", "«Ёлки» — №5 €", "«Привет» — мир №1 € 价格",
    };
    for (const char *pszText : apszCorrect) {
        std::string out = "untouched";
        RepairChain chain;
        EXPECT_FALSE(RepairUtf8(pszText, std::strlen(pszText), &out, &chain)) << pszText << " became " << out;
        EXPECT_EQ(out, "untouched");
        EXPECT_EQ(DescribeChain(chain), "nothing to repair");
    }
}

// The window's Auto page and the worker's call decide alike on correct text:
// they leave it.
TEST(Repair, CorrectTextIsLeftByTheWindowAndTheWorker)
{
    const char *const apszCorrect[] = {
        "Январь", "Пярну", "Ізернія", "Јамагата", "ЗАО ТОРГОВЫЙ ДОМ", "Café crème brûlée", "价格 100 €",
        "«Привет» — мир №1 € 价格", "entre «\u00A0%s\u00A0» et «\u00A0)\u00A0»", "1200 кБ, 5 кВт",
    };
    for (const char *pszText : apszCorrect) {
        uint32_t cb = static_cast<uint32_t>(std::strlen(pszText));
        std::vector<char> out(DesktopAutoRoom(cb));
        EXPECT_FALSE(DecideDesktopText(pszText, &cb, out.data())) << pszText << " became " << out.data();
        // The worker recodes it into CP866 as it stands, or leaves it: no repair.
        std::string buffer = pszText;
        buffer.append(15, '\0');
        uint32_t cch = static_cast<uint32_t>(std::strlen(pszText));
        DetectAndRecodeInPlace(buffer.data(), &cch);
        const std::string got = buffer.c_str();
        EXPECT_TRUE(got == pszText || got == Cp866Of(pszText)) << pszText << " became " << Hex(got);
    }
}

// One pass undoes every reading it finds: the repaired text needs nothing more.
TEST(Repair, OnePassUndoesEveryLayer)
{
    const std::string original = "Саут-Тайнсайд";
    const std::string twice = ReadWrongly(ReadWrongly(original, PAGE_KOI8R, PAGE_WINDOWS1251), iUtf8, PAGE_ISO88591);
    RepairChain chain;
    const std::string once = Repaired(twice, &chain);
    EXPECT_EQ(once, original) << twice;
    EXPECT_EQ(Repaired(once, &chain), once);
}

TEST(Repair, MixedTextIsRepairedLineByLine)
{
    const std::string text = "Привет, мир — всё хорошо.\nРџСЂРёРІРµС‚, РјРёСЂ\nHello, world\n"
                             "ÐŸÑ€Ð¸Ð²ÐµÑ‚\nЕщё одна правильная строка.";
    RepairChain chain;
    EXPECT_EQ(Repaired(text, &chain),
              "Привет, мир — всё хорошо.\nПривет, мир\nHello, world\nПривет\nЕщё одна правильная строка.");
    EXPECT_TRUE(chain.fByLine);
    EXPECT_EQ(DescribeChain(chain), "UTF-8 read as Windows-1251 (in some lines)");
}

TEST(Repair, LongTextBeyondTheSampleAndAByteOrderMark)
{
    std::string original;
    while (original.size() < 20000)
        original += "Съешь же ещё этих мягких французских булок, да выпей чаю — «№» ";
    const ChainCase &chain = aChains[14];  // twice
    const std::string broken = "\xEF\xBB\xBF" + Mojibake(original, chain);
    RepairChain found;
    EXPECT_EQ(Repaired(broken, &found), "\xEF\xBB\xBF" + original);
    EXPECT_EQ(found.cLayers, 2);
}

TEST(Repair, InvalidUtf8IsFoundAndNeverRepaired)
{
    const struct {
        const char *pszText;
        size_t offExpected;
    } aRows[] = {
        {"ab\xFF", 2},       {"\xD0", 0},          {"РџСЂ\xE2\x80", 8}, {"\xED\xA0\x80", 0},
        {"\xC0\x80", 0},     {"\xF4\x90\x80\x80", 0}, {"okay", 4},     {"РџСЂРёРІРµС‚ \x80", 26},
    };
    for (const auto &row : aRows) {
        const size_t cb = std::strlen(row.pszText);
        EXPECT_EQ(FindInvalidUtf8(row.pszText, cb), row.offExpected) << row.pszText;
        std::string out;
        RepairChain chain;
        size_t off = 0;
        EXPECT_FALSE(RepairUtf8(row.pszText, cb, &out, &chain, &off) && row.offExpected != cb);
        EXPECT_EQ(off, row.offExpected);
    }
}

// The vector validation agrees with the byte-by-byte scan on every lead byte
// followed by the bytes that decide a sequence, at each place of a block of
// sixty-four and across its end, in a text whose length is exact.
TEST(Repair, InvalidUtf8IsFoundAtEveryByteAndOffset)
{
    const unsigned char abNext[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                    0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    const size_t aOffsets[] = {0, 1, 15, 16, 61, 62, 63, 64, 100};
    for (const size_t off : aOffsets)
        for (unsigned b0 = 0x01; b0 <= 0xFF; ++b0)
            for (const unsigned char b1 : abNext)
                for (const unsigned char b2 : abNext)
                    for (const unsigned char b3 : abNext) {
                        // Only a lead of three bytes is decided by the third, of four by the fourth.
                        if ((b0 < 0xE0 && b2 != 0x41) || ((b0 < 0xF0 || b0 > 0xF4) && b3 != 0x41))
                            continue;
                        const unsigned char abSequence[] = {static_cast<unsigned char>(b0), b1, b2, b3};
                        for (size_t cbTaken = 1; cbTaken <= 4; ++cbTaken) {
                            std::vector<unsigned char> text(off, 'a');
                            text.insert(text.end(), abSequence, abSequence + cbTaken);
                            text.resize(text.size() + (off % 3) * 20, 'b');
                            bool fJunk;
                            const size_t offScan = repair::ScanUtf8(text.data(), text.size(), &fJunk);
                            ASSERT_EQ(repair::IsValidUtf8(text.data(), text.size()), offScan == text.size())
                                << std::hex << b0 << ' ' << int{b1} << ' ' << int{b2} << ' ' << int{b3} << " at "
                                << std::dec << off << ", " << cbTaken << " bytes";
                            ASSERT_EQ(FindInvalidUtf8(reinterpret_cast<const char *>(text.data()), text.size()),
                                      offScan);
                        }
                    }
}

// The worker's form writes CP866 in place, never past the text.
TEST(Repair, InPlaceToCp866WithinTheText)
{
    const std::string original = "Привет, мир — «тест» №5";
    for (const ChainCase &chain : aChains) {
        const std::string broken = Mojibake(FitPage(original, chain.iWritten), chain);
        std::string fitted(FitPage(original, chain.iWritten));
        std::string want(fitted.size(), '\0');
        want.resize(Utf8ToCp866(fitted.data(), fitted.size(), &want[0]).cchOut);
        std::vector<char> buffer(broken.begin(), broken.end());
        buffer.push_back('\0');
        size_t cch = broken.size();
        RepairChain found;
        ASSERT_TRUE(RepairToCp866InPlace(buffer.data(), &cch, -1, &found)) << chain.pszDescription;
        EXPECT_EQ(std::string(buffer.data(), cch), want) << chain.pszDescription;
        EXPECT_EQ(buffer[cch], '\0');
    }
}

// ?D and --from Auto: the worker's call on a buffer of n + 15 bytes holding
// UTF-8 mojibake ends with the Russian text in CP866, nothing past it moved.
TEST(Repair, WorkerCallUnwrapsUtf8Layers)
{
    const std::string original = "Привет, мир";
    for (const ChainCase &chain : {aChains[0], aChains[14], aChains[12]}) {
        const std::string broken = Mojibake(original, chain);
        const size_t n = broken.size();
        std::vector<char> buffer(n + 15, '\x5A');
        std::memcpy(buffer.data(), broken.data(), n);
        buffer[n] = '\0';
        uint32_t cch = static_cast<uint32_t>(n);
        char szOption[] = "?D";
        char *apszArgs[] = {nullptr, szOption, buffer.data(), reinterpret_cast<char *>(&cch)};
        ZTmain(4, apszArgs);
        EXPECT_STREQ(buffer.data(), "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0") << chain.pszDescription;
        for (size_t i = n + 1; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '\x5A') << "byte " << i;
    }
}

// The Auto page's CP866 text that is one Cyrillic page read as another is
// repaired when it is long enough for the detector to call it CP866.
TEST(Repair, WorkerCallRepairsCp866TextOfTwoPagesConfused)
{
    const std::string original = "Съешь же этих мягких французских булок, да выпей чаю";
    const ChainCase &chain = aChains[7];  // Windows-1251 read as KOI8-R
    const std::string seen = Mojibake(original, chain);
    std::string buffer(seen.size(), '\0');
    buffer.resize(Utf8ToCp866(seen.data(), seen.size(), &buffer[0]).cchOut);
    std::string want(original.size(), '\0');
    want.resize(Utf8ToCp866(original.data(), original.size(), &want[0]).cchOut);
    const size_t n = buffer.size();
    buffer.append(15, '\x5A');
    buffer[n] = '\0';
    uint32_t cch = static_cast<uint32_t>(n);
    char szOption[] = "?D";
    char *apszArgs[] = {nullptr, szOption, &buffer[0], reinterpret_cast<char *>(&cch)};
    ZTmain(4, apszArgs);
    EXPECT_EQ(std::string(buffer.c_str()), want);
}

}  // namespace
