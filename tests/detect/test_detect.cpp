// The detector through the worker's call: the call contract, each code page
// on hand-written sentences, and the repair of one wrong recoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/codepages.h"
#include "core/forms.h"
#include "detect_helpers.h"
#include "ztdll/detect/detect.h"
#include "ztdll/auto.h"
#include "ztdll/ztdll.h"

namespace {

// Runs the worker's call on a buffer of exactly n + 15 bytes, as the Auto
// page lays it out, and checks that nothing past the text's NUL moved.
std::string RunWorkerCall(const std::string &text)
{
    const size_t n = text.size();
    std::vector<char> buffer(n + 15, '\x5A');
    std::memcpy(buffer.data(), text.data(), n);
    buffer[n] = '\0';
    uint32_t cch = static_cast<uint32_t>(n);
    char szOption[] = "?D";
    char *apszArgs[] = {nullptr, szOption, buffer.data(), reinterpret_cast<char *>(&cch)};
    ZTmain(4, apszArgs);
    for (size_t i = n + 1; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], '\x5A') << "byte " << i << " past the text changed";
    const size_t cchOut = strnlen(buffer.data(), n + 1);
    EXPECT_LE(cchOut, n);
    EXPECT_EQ(cch, cchOut);
    return std::string(buffer.data(), cchOut);
}

DetectResult Detect(const std::string &text)
{
    DetectResult result;
    DetectForm(text.data(), text.size(), &result);
    return result;
}

AutoDecision Decide(const std::string &text)
{
    AutoDecision decision;
    DecideAuto(text.data(), text.size(), false, &decision);
    return decision;
}

const char *const apszSentences[] = {
    "Привет, как дела?",
    "Я не знаю, где ключи.",
    "ВНИМАНИЕ: файл будет перезаписан",
    "Съешь же ещё этих мягких французских булок да выпей чаю.",
    "Ёлки стояли в снегу, и ёжик шёл домой по тропинке.",
    "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства. "
    "Любя, съешь щипцы, — вздохнёт мэр, — кайф жгуч. Эх, чужак, общий съём цен шляп (юфть) вдрызг!\r\n"
    "Программа читает текст из буфера обмена, перекодирует его и кладёт обратно.",
};

const unsigned abForms[] = {FORM_CYR866, FORM_WIN1251, FORM_KOI8R, FORM_ISO, FORM_MAC, FORM_EBCDIC, FORM_UTF8};

TEST(DetectWorkerCall, EveryCodePageOfHandWrittenSentencesDecodesRight)
{
    for (const char *pszSentence : apszSentences) {
        const std::string cp866 = Cp866Of(pszSentence);
        for (unsigned bForm : abForms) {
            const std::string text = Encode(cp866, bForm);
            const std::string expected = bForm == FORM_UTF8 ? cp866 : Decode(text, bForm);
            const DetectResult result = Detect(text);
            EXPECT_EQ(Hex(RunWorkerCall(text)), Hex(expected))
                << FormLabel(bForm) << " detected as " << FormLabel(result.bForm) << ": " << pszSentence;
            EXPECT_FALSE(Decide(text).fRepair) << FormLabel(bForm) << ": " << pszSentence;
        }
    }
}

TEST(DetectWorkerCall, LongTextGetsItsExactLabel)
{
    const std::string cp866 = Cp866Of(apszSentences[5]);
    for (unsigned bForm : abForms)
        EXPECT_EQ(Detect(Encode(cp866, bForm)).bForm, bForm) << FormLabel(bForm);
}

TEST(DetectWorkerCall, TextWithoutCyrillicIsLeftAlone)
{
    const char *const apszTexts[] = {"", "Hello, world.\r\nSecond line\t42", "a"};
    for (const char *psz : apszTexts) {
        EXPECT_EQ(RunWorkerCall(psz), psz);
        EXPECT_EQ(Detect(psz).bForm, FORM_ASCII);
    }
}

TEST(DetectWorkerCall, NullArgumentsAreRefusedQuietly)
{
    DetectAndRecodeInPlace(nullptr, nullptr);
    char sz[] = "text";
    DetectAndRecodeInPlace(sz, nullptr);
    EXPECT_STREQ(sz, "text");
}

TEST(DetectWorkerCall, MixedLatinAndCyrillic)
{
    const std::string cp866 = Cp866Of("Файл config.txt не найден (errno 2), см. man 5 passwd");
    for (unsigned bForm : abForms) {
        const std::string text = Encode(cp866, bForm);
        EXPECT_EQ(RunWorkerCall(text), bForm == FORM_UTF8 ? cp866 : Decode(text, bForm)) << FormLabel(bForm);
    }
}

TEST(DetectWorkerCall, Utf8WithCyrillicGoesThroughTheBridge)
{
    const char *const pszText = "Привет — мир «цитата»";
    EXPECT_EQ(Detect(pszText).bForm, FORM_UTF8);
    EXPECT_EQ(Hex(RunWorkerCall(pszText)), Hex(Cp866Of(pszText)));
}

TEST(DetectWorkerCall, Utf8OfWesternTextIsLeftExactly)
{
    // The bridge's Windows-1252 reading of these makes no Russian: the
    // UTF-8 comes back byte for byte, a byte order mark included.
    const char *const apszTexts[] = {"€ 5 × 3", "-> ½", "Grüße aus München, café", "\xEF\xBB\xBF" "Déjà vu"};
    for (const char *psz : apszTexts) {
        EXPECT_EQ(Detect(psz).bForm, FORM_UTF8) << psz;
        EXPECT_EQ(Hex(RunWorkerCall(psz)), Hex(psz)) << psz;
    }
}

TEST(DetectWorkerCall, Utf8OfWindows1251ShownAsWesternIsRecoded)
{
    // Windows-1251 bytes taken for Windows-1252 and saved as UTF-8.
    const std::string cp866 = Cp866Of("Привет, мир! Как дела?");
    std::string western;
    for (unsigned char c : Encode(cp866, FORM_WIN1251))
        western += c < 0x80 ? std::string(1, static_cast<char>(c))
                            : std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    EXPECT_EQ(Hex(RunWorkerCall(western)), Hex(cp866));
}

TEST(DetectWorkerCall, Cp866TextThatHappensToBeValidUtf8StaysCp866)
{
    // "раз" in CP866 is E0 A0 A7: a valid UTF-8 sequence for U+0827.
    const std::string cp866 = Cp866Of("раз два три");
    EXPECT_EQ(Detect(cp866).bForm, FORM_CYR866);
    EXPECT_EQ(RunWorkerCall(cp866), cp866);
}

struct WrongRecoding {
    unsigned bTrue, bRead, bSaved;  // text in bTrue, its bytes read as bRead, saved as bSaved
};

TEST(DetectRepair, OneWrongRecodingIsUndone)
{
    const WrongRecoding aCases[] = {
        {FORM_KOI8R, FORM_WIN1251, FORM_UTF8},
        {FORM_WIN1251, FORM_CYR866, FORM_UTF8},
        {FORM_WIN1251, FORM_KOI8R, FORM_UTF8},
        {FORM_KOI8R, FORM_WIN1251, FORM_CYR866},
        {FORM_KOI8R, FORM_WIN1251, FORM_ISO},
    };
    const std::string cp866 = Cp866Of("Программа читает текст из буфера обмена и кладет его обратно");
    for (const WrongRecoding &c : aCases) {
        const std::string misread = Decode(Encode(cp866, c.bTrue), c.bRead);
        const std::string text = Encode(misread, c.bSaved);
        const AutoDecision decision = Decide(text);
        ASSERT_EQ(decision.chain.cLayers, 1) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
        EXPECT_EQ(decision.chain.aLayers[0].iTrue, FullPageOfForm(c.bTrue)) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
        EXPECT_EQ(decision.chain.aLayers[0].iRead, FullPageOfForm(c.bRead)) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
        EXPECT_EQ(Hex(RunWorkerCall(text)), Hex(cp866)) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
    }
}

TEST(DetectRepair, ShortOrPlainTextIsNotRepaired)
{
    // Too short to be sure, and a correct text that reads badly (abbreviations).
    const char *const apszTexts[] = {"бНОПНЯ", "ГОСТ Р ИСО/МЭК 27001, ЦБ РФ, ФСТЭК, ВНИИ ЖКХ"};
    for (const char *psz : apszTexts)
        EXPECT_FALSE(Decide(Cp866Of(psz)).fRepair) << psz;
}

TEST(DetectSample, LongTextIsJudgedByItsFirstNonAsciiPart)
{
    // An ASCII preamble longer than the sample must not hide the Russian after it.
    std::string text(200 * 1024, 'x');
    for (size_t i = 80; i < text.size(); i += 81)
        text[i] = '\n';
    const std::string russian = Encode(Cp866Of("Съешь же ещё этих мягких французских булок да выпей чаю. "), FORM_KOI8R);
    for (int i = 0; i < 4000; ++i)
        text += russian;
    EXPECT_EQ(Detect(text).bForm, FORM_KOI8R);
    const std::string out = RunWorkerCall(text);
    EXPECT_EQ(out.substr(out.size() - russian.size()), Decode(russian, FORM_KOI8R));
}

// Texts with typographic punctuation and capitals, where Macintosh Cyrillic
// and Windows-1251 differ only in the capitals and the signs: each must come
// out as itself, both ways.
TEST(DetectTypography, MacintoshAndWindows1251AreToldApart)
{
    const char *const apszTexts[] = {
        "«right» — вправо; «up» — вверх",
        "Нажмите «Да» — и всё.",
        "№ 5 — «Война и мир»",
        "Иван Петрович сказал: «Ну что ж…»",
        "СПРАВКА — см. «Приложение Б»",
        "— Это «он», — ответил Юрий.",
        "Тираж 100 экз. Заказ № 17 «Наука»",
        "Глава I. «Начало» – вступление",
    };
    for (const char *pszText : apszTexts) {
        for (unsigned iPage : {PAGE_MACCYRILLIC, PAGE_WINDOWS1251}) {
            const std::string text = InFullPage(pszText, iPage);
            const unsigned bForm = iPage == PAGE_MACCYRILLIC ? FORM_MAC : FORM_WIN1251;
            EXPECT_EQ(FormLabel(Detect(text).bForm), std::string(FormLabel(bForm))) << pszText;
        }
    }
}

// Bytes that read as Russian in no code page are not ASCII and stay as they are.
TEST(DetectJunk, HighBytesThatMakeNoTextAreUnknownAndLeftAlone)
{
    const std::string aTexts[] = {
        std::string(1 << 20, '\xE0'),
        std::string(10, '\xE0'),
        std::string(1 << 20, '\xFF'),
        std::string("\x81\x8D\x8F\x90\x9D", 5),
        std::string("\x01\xFE\xFD\xFC\xFB\x02"),
    };
    for (const std::string &text : aTexts) {
        EXPECT_EQ(FormLabel(Detect(text).bForm), std::string("unknown")) << Hex(text.substr(0, 8));
        EXPECT_TRUE(RunWorkerCall(text) == text) << Hex(text.substr(0, 8));
    }
}

// Text that two pages both make Russian words of is not guessed at; text
// that one page makes Russian of clearly is read in it, capitals as capitals,
// whichever bytes Western text writes its signs with.
TEST(DetectShort, OnlyAClearReadingIsTaken)
{
    struct Case {
        const char *pszText;
        unsigned iPage;
        const char *pszForm;  // nullptr: the text's own page
    } const aCases[] = {
        {"ОБ", PAGE_WINDOWS1251, "unknown"},  // "на" in KOI8-R
        {"НЕ", PAGE_WINDOWS1251, "unknown"},
        {"ГДЕ", PAGE_KOI8R, "unknown"},
        {"ту", PAGE_KOI8R, "unknown"},
        {"Файлы или", PAGE_CP866, nullptr},  // « ” and a no-break space in Windows-1252
        {"Файлы или Лао", PAGE_CP866, nullptr},
        {"ВАШЕМ ФАЙЛЕ", PAGE_CP866, nullptr},
        {"ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ", PAGE_WINDOWS1251, nullptr},
        {"ВНИМАНИЕ! ОПАСНО ДЛЯ ЖИЗНИ", PAGE_KOI8R, nullptr},
        {"ЗАО ТОРГОВЫЙ ДОМ", PAGE_WINDOWS1251, nullptr},
        {"ЗАО ТОРГОВЫЙ ДОМ", PAGE_KOI8R, nullptr},
        {"ОБОЙДИТЕ ЕЁ", PAGE_CP866, "unknown"},  // "ОБОЙДИТЕ Ер" in Macintosh
        {"Я не знаю, где ключи.", PAGE_WINDOWS1251, nullptr},  // я in Macintosh: the same words
        {"-n, --rcs исписује РЦС запис разлика", PAGE_WINDOWS1251, nullptr},  // "–÷—" in Macintosh
        // One byte tells the pages apart: a dash in Macintosh, a capital in Windows-1251.
        {"— значение этого ключевого слова.", PAGE_MACCYRILLIC, "unknown"},
        {"выводить escape последовательности в стиле С вместо непечатаемых", PAGE_WINDOWS1251, "unknown"},
    };
    const struct {
        unsigned iPage, bForm;
    } aPageForms[] = {{PAGE_CP866, FORM_CYR866}, {PAGE_WINDOWS1251, FORM_WIN1251}, {PAGE_KOI8R, FORM_KOI8R}};
    for (const Case &c : aCases) {
        const std::string text = InFullPage(c.pszText, c.iPage);
        unsigned bForm = FORM_UNKNOWN;
        for (const auto &pf : aPageForms)
            if (pf.iPage == c.iPage)
                bForm = pf.bForm;
        const std::string sWanted = c.pszForm ? c.pszForm : FormLabel(bForm);
        EXPECT_EQ(FormLabel(Detect(text).bForm), sWanted) << c.pszText;
        if (c.pszForm) {
            EXPECT_EQ(Hex(RunWorkerCall(text)), Hex(text)) << c.pszText << ": left as it is";
        }
    }
}

// Ukrainian in KOI8-U: KOI8-R would make box drawing of і ї є.
TEST(DetectShort, Koi8UIsNotReadAsKoi8R)
{
    const std::string text("\xd7\xc9\xcb\xcc\xc9\xcb \xc6\xd5\xce\xcb\xc3\xa6\xa7, \xa6 \xd7\xd3\xc5");  // виклик функції, і все
    EXPECT_EQ(FormLabel(Detect(text).bForm), std::string("unknown"));
    EXPECT_EQ(Hex(RunWorkerCall(text)), Hex(text));
}

// Western text as the desktop hands it over: the bridge's Windows-1252 view
// (Latin-1 is the same bytes for these letters). The Auto page keeps it.
TEST(DetectWestern, GermanFrenchAndEnglishAreLeftExactly)
{
    const char *const apszTexts[] = {
        "Grüße aus München, café",
        "Die Bäume blühen schön, während über dem Fluß die Möwen kreisen.",
        "Le garçon a mangé à la fenêtre où était «la crème brûlée».",
        "Ça coûte 5 € — très cher, n’est-ce pas ?",
        "He said “hello” — it’s 5 € and 3 × 4 • done…",
        "Señor Muñoz: año 2024, ¿qué tal?",
    };
    for (const char *pszText : apszTexts) {
        const std::string text = DesktopCp866Of(pszText);  // the bridge's bytes
        ASSERT_NE(text, pszText);
        EXPECT_EQ(FormLabel(Detect(text).bForm), std::string("Windows-1252")) << pszText;
        EXPECT_EQ(Hex(RunWorkerCall(text)), Hex(text)) << pszText;
    }
}

// The sample says UTF-8; a bad byte far beyond it must not garble the text.
TEST(DetectUtf8, InvalidSequencePastTheSampleLeavesTheText)
{
    std::string text;
    while (text.size() < 100 * 1024)
        text += "Съешь же ещё этих мягких французских булок. ";
    for (const char *pszBad : {"\xFF", "\xD0", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80"}) {
        const std::string bad = text + pszBad + "конец";
        DetectResult result;
        DetectForm(bad.data(), bad.size(), &result);
        EXPECT_EQ(result.bForm, FORM_UTF8);
        std::string copy = bad + '\0';
        uint32_t cch = static_cast<uint32_t>(bad.size());
        EXPECT_EQ(DetectAndRecodeInPlace(copy.data(), &cch), AUTO_LEFT_INVALID) << Hex(pszBad);
        EXPECT_TRUE(RunWorkerCall(bad) == bad) << Hex(pszBad);
    }
}

}  // namespace
