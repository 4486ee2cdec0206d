// The repairs beyond code pages through the repair's one entry: text typed
// in the wrong keyboard layout (every key, both shift levels, both ways, a
// run inside a line), mojibake that lost bytes, garbled punctuation; and
// what each must never touch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/codepages.h"
#include "mojibake.h"
#include "ztdll/auto.h"
#include "ztdll/repair/beyond.h"
#include "ztdll/repair/layout.h"
#include "ztdll/repair/layout_keys.h"
#include "ztdll/repair/repair.h"

namespace {

struct Row {
    const char *pszSeen;
    const char *pszMeant;
    const char *pszDescription;
};

std::string Repaired(const std::string &text, RepairChain *pChain)
{
    std::string out;
    return RepairUtf8(text.data(), text.size(), &out, pChain) ? out : text;
}

void ExpectRows(const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        RepairChain chain;
        const std::string out = Repaired(row.pszSeen, &chain);
        EXPECT_EQ(out, row.pszMeant) << row.pszSeen;
        EXPECT_EQ(DescribeChain(chain), row.pszDescription) << row.pszSeen;
        // Once is enough: the result is left as it is.
        RepairChain again;
        EXPECT_EQ(Repaired(out, &again), out) << row.pszSeen << ": " << DescribeChain(again);
    }
}

std::string Utf8(char32_t c) { return EncodeUtf8(std::u32string(1, c)); }

// Every key and shift level, both ways: the two layouts' characters are
// each other's on the same key, and nothing else moves.
TEST(Layout, EveryKeyBothShiftLevelsBothWays)
{
    for (const LayoutKey &key : aLayoutKeys) {
        EXPECT_EQ(UsKeyToRussian(static_cast<unsigned char>(key.cUs)), key.cRu) << key.cUs;
        EXPECT_EQ(UsKeyToRussian(static_cast<unsigned char>(key.cUsShift)), key.cRuShift) << key.cUsShift;
        if (key.cRu != static_cast<unsigned char>(key.cUs)) {  // not a digit, which both layouts type
            EXPECT_EQ(RussianKeyToUs(key.cRu), static_cast<char32_t>(key.cUs)) << Utf8(key.cRu);
        }
        EXPECT_EQ(RussianKeyToUs(key.cRuShift), static_cast<char32_t>(key.cUsShift)) << Utf8(key.cRuShift);
    }
    for (char32_t c : {U'1', U'0', U' ', U'!', U'%', U'*', U'(', U'-', U'_', U'=', U'+', U'\\'}) {
        EXPECT_EQ(UsKeyToRussian(c), c);
        EXPECT_EQ(RussianKeyToUs(c), c);
    }
    // The punctuation keys, as the two layouts put them.
    const struct {
        char cUs;
        const char *pszRu;
    } aPunctuation[] = {
        {',', "б"}, {'.', "ю"}, {';', "ж"}, {'\'', "э"}, {'[', "х"}, {']', "ъ"}, {'`', "ё"},
        {'<', "Б"}, {'>', "Ю"}, {':', "Ж"}, {'"', "Э"}, {'{', "Х"}, {'}', "Ъ"}, {'~', "Ё"},
        {'?', ","}, {'/', "."}, {'#', "№"}, {'@', "\""}, {'^', ":"}, {'$', ";"}, {'&', "?"}, {'|', "/"},
    };
    for (const auto &row : aPunctuation)
        EXPECT_EQ(Utf8(UsKeyToRussian(static_cast<unsigned char>(row.cUs))), row.pszRu) << row.cUs;
}

TEST(Layout, WholeLinesBothWaysBothShiftLevels)
{
    ExpectRows({
        {"ghbdtn? vbh!", "привет, мир!", "typed in the English layout"},
        {"Ghbdtn? vbh!", "Привет, мир!", "typed in the English layout"},
        {"C]tim ;t to` 'nb[ vzurb[ ahfywepcrb[ ,ekjr? lf dsgtq xf./",
         "Съешь же ещё этих мягких французских булок, да выпей чаю.", "typed in the English layout"},
        {"C}TIM :T TO~ \"NB{ VZURB{ AHFYWEPCRB{ <EKJR? LF DSGTQ XF>/",
         "СЪЕШЬ ЖЕ ЕЩЁ ЭТИХ МЯГКИХ ФРАНЦУЗСКИХ БУЛОК, ДА ВЫПЕЙ ЧАЮ.", "typed in the English layout"},
        {"Jy crfpfk^ @Ghbdtn!@ — ytn$ #5 b 7 — lf& Dc`|ybxtuj/",
         "Он сказал: \"Привет!\" — нет; №5 и 7 — да? Всё/ничего.", "typed in the English layout"},
        {"Руддщб цщкдв!", "Hello, world!", "typed in the Russian layout"},
        {"Еру йгшсл икщцт ащч огьзы щмук еру дфян вщпю", "The quick brown fox jumps over the lazy dog.",
         "typed in the Russian layout"},
        {"ЕРУ ЙГШСЛ ИКЩЦТ АЩЧ ОГЬЗЫ ЩМУК ЕРУ ДФЯН ВЩП", "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG",
         "typed in the Russian layout"},
        {"Ш ыфшв Э" "руддщЭ фтв цуте рщьуб", "I said \"hello\" and went home,", "typed in the Russian layout"},
        // Each line on its own; the line ends stay.
        {"Привет, мир\r\nRfr ltkf&\r\nHello\r\n", "Привет, мир\r\nКак дела?\r\nHello\r\n",
         "typed in the English layout"},
    });
}

TEST(Layout, ARunOfWordsInsideALine)
{
    ExpectRows({
        {"Я сказал ghbdtn", "Я сказал привет", "typed in the English layout"},
        {"Вчера мы cjdctv yt levfkb об этом, а зря.", "Вчера мы совсем не думали об этом, а зря.",
         "typed in the English layout"},
        {"Сначала ghjdthmnt yfcnhjqrb? потом запускайте.", "Сначала проверьте настройки, потом запускайте.",
         "typed in the English layout"},
        {"Then I said руддщ цщкдв to everyone", "Then I said hello world to everyone",
         "typed in the Russian layout"},
    });
}

TEST(Layout, NeverChanged)
{
    const char *const apszCorrect[] = {
        "Привет, как дела? Всё хорошо.",
        "The quick brown fox jumps over the lazy dog.",
        "Privet, kak dela",
        "Ya tebya lyublyu, davai vstretimsya zavtra",
        "ls -la /etc/passwd",
        "$ git commit -m fix",
        "tar xzf archive.tar.gz -C /tmp",
        "if (x == 0) return;",
        "#include <stdio.h>",
        "for (i = 0; i < n; i++) sum += a[i];",
        "config.txt report_2024.pdf README.md",
        "https://host.example/docs/index.html",
        "ivan.petrov@mail.example",
        "getValue setMaxSize MAX_PATH fcntl(2) utf8",
        "Файл config.txt в каталоге /etc и Wi-Fi-сеть",
        "Вызов fcntl(2) с флагом O_ASYNC",
        "Протокол TCP описан в RFC 793 и RFC 1122",
        "Смотрите dpkg, apt-get и aptitude",
        "Пакет xserver-xorg-core и ELF (Ehdr)",
        "т.е. и т.д.",
        "b7 b6 b5 b4 b3 b2 b1 b0",
        "cnt = 0",
        "v        v       v",
        "Я использую Linux и Windows",
        "http https",                                     // switch into letters Russian could have
        "b lub ^B",                                       // Polish
        "ESC [ ? 5 h DECSCNM (по умолчанию выключено)",  // an abbreviation of capitals
        "djbdns",
        "Москва",
        "ok",
    };
    for (const char *pszText : apszCorrect) {
        std::string out = "untouched";
        RepairChain chain;
        EXPECT_FALSE(RepairUtf8(pszText, std::strlen(pszText), &out, &chain)) << pszText << " became " << out;
        EXPECT_EQ(DescribeChain(chain), "nothing to repair") << pszText;
    }
}

// UTF-8 read as Windows-1252 with its undefined bytes lost (U+FFFD or "?"
// in their place), or as ISO-8859-1 with its C1 bytes lost.
std::string LoseBytes(const std::string &text, unsigned iPage, const char *pszHole)
{
    std::string out;
    for (unsigned char b : text) {
        const bool fLost = iPage == PAGE_WINDOWS1252
                               ? (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
                               : (b >= 0x80 && b <= 0x9F);
        out += fLost ? std::string(pszHole) : Utf8(FullPageToUnicode(iPage, b));
    }
    return out;
}

TEST(LostBytes, RebuiltFromTheLettersThatFit)
{
    ExpectRows({
        {"Ð ÑƒÑ�Ñ�ÐºÐ¸Ð¹", "Русский", "bytes lost in a reading as Windows-1252: rebuilt"},
        {"Ð±ÑŠÐ»Ð³Ð°Ñ€Ñ�ÐºÐ¸", "български", "bytes lost in a reading as Windows-1252: rebuilt"},
        {"Ð ÑƒÑ?Ñ?ÐºÐ¸Ð¹ Ñ?Ð·Ñ‹Ðº", "Русский язык", "bytes lost in a reading as Windows-1252: rebuilt"},
    });
    const char *const apszTexts[] = {
        "Съешь же ещё этих мягких французских булок, да выпей чаю.",
        "Настройки сети хранятся в файле /etc/network/interfaces — «НАСТРОЙКИ».",
    };
    for (const char *pszText : apszTexts) {
        for (const char *pszHole : {"\xEF\xBF\xBD", "?"}) {
            RepairChain chain;
            EXPECT_EQ(Repaired(LoseBytes(pszText, PAGE_WINDOWS1252, pszHole), &chain), pszText) << pszHole;
            EXPECT_EQ(DescribeChain(chain), "bytes lost in a reading as Windows-1252: rebuilt");
        }
    }
}

TEST(LostBytes, WhereNoLetterFitsClearlyTheMarkStays)
{
    // ISO-8859-1 lost every byte 0x80-0x9F: "Ð�" may be any of 17 capitals.
    const std::string broken = LoseBytes("Привет, мир", PAGE_ISO88591, "\xEF\xBF\xBD");
    RepairChain chain;
    const std::string out = Repaired(broken, &chain);
    EXPECT_NE(out, broken);
    EXPECT_EQ(DescribeChain(chain), "bytes lost in a reading as ISO-8859-1: rebuilt; some lost bytes left as U+FFFD");
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos) << out;
    EXPECT_NE(out.find("иве"), std::string::npos) << out;  // the letters no byte of which was lost
}

TEST(Punctuation, PutBackInOtherwiseCorrectText)
{
    const char *pszPut = "punctuation's UTF-8 read in an 8-bit page: put back";
    ExpectRows({
        {"Tip 2 вЂ“ Broadcast", "Tip 2 – Broadcast", pszPut},
        {"lвЂ™ouest", "l’ouest", pszPut},
        {"UkrsotsbankвЂ™s вЂњB-вЂњ", "Ukrsotsbank’s “B-“", pszPut},
        {"signiп¬Ѓcantly", "signiﬁcantly", pszPut},
        {"Г‚ВЈ5.8bn", "£5.8bn", pszPut},
        {"It’s â€œquotedâ€\xC2\x9D â€” and Â£5", "It’s “quoted” — and £5", pszPut},
        {"Привет вЂ” мир", "Привет — мир", pszPut},
    });
    const char *const apszCorrect[] = {
        "ПЕТРОВ» и бёдра", "ВЁСЛА, Вё, в…»", "«Готов…”", "pâte, château, SÃO PAULO", "Ã and ï alone",
        "розділ «НЕЗВИЧАЙНІ НАЗВИ ФАЙЛІВ».",
    };
    for (const char *pszText : apszCorrect) {
        std::string out;
        RepairChain chain;
        EXPECT_FALSE(RepairUtf8(pszText, std::strlen(pszText), &out, &chain)) << pszText << " became " << out;
    }
}

// --repair on a whole text: a chain's lines and the lines beyond it.
TEST(Beyond, MixedWithAChainLineByLine)
{
    const std::string text = "Привет, мир\nРџСЂРёРІРµС‚, РјРёСЂ\nRfr ltkf&\nTip 2 вЂ“ Broadcast\n";
    RepairChain chain;
    EXPECT_EQ(Repaired(text, &chain), "Привет, мир\nПривет, мир\nКак дела?\nTip 2 – Broadcast\n");
    EXPECT_EQ(DescribeChain(chain), "UTF-8 read as Windows-1251 (in some lines); typed in the English layout; "
                                    "punctuation's UTF-8 read in an 8-bit page: put back");
}

// The window's Auto page decides on the desktop's own text through the same
// repair, within the room it gives the result.
TEST(Beyond, TheAutoPageOnTheDesktopText)
{
    const struct {
        const char *pszSeen, *pszMeant;
    } aRows[] = {
        {"ghbdtn? vbh!", "привет, мир!"},
        {"#5 b #6", "#5 b #6"},  // too few letters to switch: left
        {"Ð ÑƒÑ\xEF\xBF\xBDÑ\xEF\xBF\xBDÐºÐ¸Ð¹", "Русский"},
        {"Tip 2 вЂ“ Broadcast", "Tip 2 – Broadcast"},
    };
    for (const auto &row : aRows) {
        uint32_t cb = static_cast<uint32_t>(std::strlen(row.pszSeen));
        std::vector<char> out(DesktopAutoRoom(cb));
        const bool fChanged = DecideDesktopText(row.pszSeen, &cb, out.data());
        EXPECT_EQ(fChanged ? std::string(out.data(), cb) : std::string(row.pszSeen), row.pszMeant) << row.pszSeen;
    }
}

}  // namespace
