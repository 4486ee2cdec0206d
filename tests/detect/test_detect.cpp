// The detector through the worker's call: the call contract, each code page
// on hand-written sentences, and the repair of one wrong recoding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/forms.h"
#include "detect_helpers.h"
#include "ztdll/detect.h"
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
            EXPECT_EQ(result.bRepairRead, 0) << FormLabel(bForm) << ": " << pszSentence;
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

TEST(DetectWorkerCall, Utf8WithAndWithoutCyrillicGoesThroughTheBridge)
{
    const char *const apszTexts[] = {"Привет — мир «цитата»", "€ 5 × 3", "-> ½"};
    for (const char *psz : apszTexts) {
        EXPECT_EQ(Detect(psz).bForm, FORM_UTF8) << psz;
        EXPECT_EQ(Hex(RunWorkerCall(psz)), Hex(Cp866Of(psz))) << psz;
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
        {FORM_WIN1251, FORM_CYR866, FORM_KOI8R},
    };
    const std::string cp866 = Cp866Of("Программа читает текст из буфера обмена и кладет его обратно");
    for (const WrongRecoding &c : aCases) {
        const std::string misread = Decode(Encode(cp866, c.bTrue), c.bRead);
        const std::string text = Encode(misread, c.bSaved);
        const DetectResult result = Detect(text);
        EXPECT_EQ(result.bRepairTrue, c.bTrue) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
        EXPECT_EQ(result.bRepairRead, c.bRead) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
        EXPECT_EQ(Hex(RunWorkerCall(text)), Hex(cp866)) << FormLabel(c.bTrue) << " read as " << FormLabel(c.bRead);
    }
}

TEST(DetectRepair, ShortOrPlainTextIsNotRepaired)
{
    // Too short to be sure, and a correct text that reads badly (abbreviations).
    const char *const apszTexts[] = {"бНОПНЯ", "ГОСТ Р ИСО/МЭК 27001, ЦБ РФ, ФСТЭК, ВНИИ ЖКХ"};
    for (const char *psz : apszTexts)
        EXPECT_EQ(Detect(Cp866Of(psz)).bRepairRead, 0) << psz;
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

}  // namespace
