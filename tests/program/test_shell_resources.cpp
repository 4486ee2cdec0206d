// The program's resources as the window system holds them once registered:
// the string table's CP866 bytes, the dialog templates in dialog units, the
// accelerator and the pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "jobs/jobs.h"
#include "os2/os2.h"
#include "os2/pm/pmaction.h"
#include "resources/resource.h"
#include "shell/shell.h"
#include "tests/support/support.h"

namespace {

// Code page 866 of Russian letters and ASCII, worked out here on its own so
// that the test does not lean on the converter the program uses.
std::string Cp866(const char *pszUtf8)
{
    std::string s;
    for (const unsigned char *p = (const unsigned char *)pszUtf8; *p != 0;) {
        if (*p < 0x80) {
            s += (char)*p++;
            continue;
        }
        const unsigned u = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        p += 2;
        if (u >= 0x410 && u <= 0x43F)
            s += (char)(0x80 + (u - 0x410));
        else if (u >= 0x440 && u <= 0x44F)
            s += (char)(0xE0 + (u - 0x440));
        else if (u == 0x401)
            s += (char)0xF0;
        else if (u == 0x451)
            s += (char)0xF1;
        else
            ADD_FAILURE() << "no CP866 letter for U+" << std::hex << u;
    }
    return s;
}

struct StringRow {
    ULONG id;
    const char *pszUtf8;
};

const StringRow aStrings[] = {
    {901, "Hе хватает памяти"},
    {902, "Такая пеpекодиpовка невозможна"},
    {903, "Ошибка откpытия файла USER.COD"},
    {904, "Ошибка чтения файла USER.COD"},
    {905, "Ошибка откpытия вpеменного файла"},
    {906, "Ошибка чтения вpеменного файла"},
    {907, "Ошибка записи вpеменного файла"},
    {908, "Ошибка откpытия файла VELMARO.CFG"},
    {909, "Ошибка записи файла VELMARO.CFG"},
    {910, "Авто"},
    {911, "Вручную"},
    {912, "MIME"},
    {913, "Волапюк"},
    {914, "Внешний"},
    {915, "От  авторов"},
    {920, "стр.1 из 6   Автоматическое распознавание кодовой страницы"},
    {921, "стр.2 из 6"},
    {922, "стр.3 из 6"},
    {923, "стр.4 из 6   Запись русских текстов латинскими буквами"},
    {924, "стр.5 из 6"},
    {925, "стр.6 из 6"},
    {940, "Программа, владеющая буфером обмена, не ответила"},
};

// Where the Latin letters stand in place of Cyrillic ones of the same shape.
struct LatinRow {
    ULONG id;
    int aiOffset[3];  // -1 ends the list
    char ch;
};

const LatinRow aLatin[] = {
    {901, {0, -1}, 'H'},   {902, {8, 14, -1}, 'p'}, {903, {10, -1}, 'p'}, {905, {10, 17, -1}, 'p'},
    {906, {15, -1}, 'p'},  {907, {15, -1}, 'p'},    {908, {10, -1}, 'p'},
};

class ResourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        PmUseHeadlessDriver();
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
        ASSERT_TRUE(RegisterResources());
    }
    void TearDown() override
    {
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        PmClearResources();
    }
    static std::string Load(ULONG id)
    {
        char sz[256];
        const LONG cch = WinLoadString(hab, NULLHANDLE, id, sizeof sz, sz);
        return std::string(sz, (size_t)cch);
    }
};

TEST_F(ResourceTest, StringTableHoldsTheTextsInCp866)
{
    for (const StringRow &row : aStrings)
        EXPECT_EQ(Hex(Load(row.id)), Hex(Cp866(row.pszUtf8))) << "string " << row.id;
    for (ULONG id : {896u, 897u, 898u, 899u, 900u, 916u, 917u, 918u, 919u, 926u, 927u})
        EXPECT_EQ(Load(id), "") << "string " << id;
}

TEST_F(ResourceTest, LatinLettersStandWhereTheTextsHaveThem)
{
    for (const LatinRow &row : aLatin) {
        const std::string s = Load(row.id);
        size_t cLatin = 0;
        for (char c : s)
            cLatin += c == row.ch;
        size_t cExpected = 0;
        for (int i = 0; i < 3 && row.aiOffset[i] >= 0; i++, cExpected++) {
            ASSERT_LT((size_t)row.aiOffset[i], s.size()) << "string " << row.id;
            EXPECT_EQ(s[(size_t)row.aiOffset[i]], row.ch) << "string " << row.id << " offset " << row.aiOffset[i];
        }
        EXPECT_EQ(cLatin, cExpected) << "string " << row.id;
    }
    // The Cyrillic letter of the same shape is not there instead.
    EXPECT_EQ(Load(902).find('\xE0'), std::string::npos);
    EXPECT_EQ((unsigned char)Load(901)[1], 0xA5u);  // "е" after the Latin H
}

// A control as the headless window system places it: two pixels a dialog unit.
struct ControlRow {
    ULONG idDlg, id;
    const char *pszClass;
    LONG x, y, cx, cy;
    ULONG flStyle;  // these bits at least
    const char *pszFont;
    LONG lFore, lBack;
};

const ControlRow aControls[] = {
    {IDD_MAIN, IDC_BUSYPICTURE, "#5", 80, 60, 21, 16, SS_BITMAP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MAIN, IDC_RUN, "#3", 251, 0, 54, 9, BS_PUSHBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MAIN, IDC_EXIT, "#3", 306, 0, 54, 9, BS_PUSHBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MAIN, IDC_CLEAR, "#3", 0, 0, 54, 9, BS_PUSHBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MAIN, IDC_UNDO, "#3", 55, 0, 54, 9, BS_PUSHBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MAIN, IDC_PRODUCTLINE, "#5", 126, 0, 110, 8, SS_TEXT, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MAIN, IDC_NOTEBOOK, "#40", 8, 10, 352, 129, 0x80038C44, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_AUTO, 121, "#5", 2, 2, 191, 83, SS_GROUPBOX, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_AUTO, 122, "#5", 3, 3, 180, 78, SS_TEXT | DT_WORDBREAK, "8.Courier", PMCLR_NONE, 0xFFFFDC},
    {IDD_AUTO, 123, "#8", 184, 2, 9, 80, SBS_VERT | WS_TABSTOP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MANUAL, 142, "#5", 3, 3, 180, 78, SS_TEXT | DT_WORDBREAK, "8.Courier", PMCLR_NONE, 0xFFFFDC},
    {IDD_MANUAL, 144, "#5", 198, 2, 58, 83, SS_GROUPBOX | WS_GROUP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MANUAL, 145, "#3", 201, 3, 53, 8, BS_AUTORADIOBUTTON | WS_TABSTOP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MANUAL, 151, "#3", 201, 63, 53, 8, BS_AUTORADIOBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MANUAL, 152, "#5", 258, 2, 58, 83, SS_GROUPBOX | WS_GROUP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MANUAL, 159, "#3", 262, 63, 53, 8, BS_AUTORADIOBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MIME, 163, "#8", 184, 2, 9, 80, SBS_VERT, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MIME, 168, "#3", 201, 33, 53, 8, BS_AUTORADIOBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_MIME, 173, "#3", 262, 33, 53, 8, BS_AUTORADIOBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_VOLAPYUK, 189, "#5", 258, 2, 58, 83, SS_GROUPBOX | WS_GROUP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_VOLAPYUK, 193, "#3", 262, 33, 53, 8, BS_AUTORADIOBUTTON, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_EXTERNAL, 202, "#5", 3, 3, 180, 78, SS_TEXT | DT_WORDBREAK, "8.Courier", PMCLR_NONE, 0xFFFFDC},
    {IDD_EXTERNAL, 204, "#5", 198, 2, 118, 83, SS_GROUPBOX, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_EXTERNAL, 205, "#5", 202, 30, 112, 46, SS_TEXT | DT_WORDBREAK, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_EXTERNAL, 206, "#5", 212, 23, 84, 8, SS_TEXT, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_EXTERNAL, 207, "#6", 202, 16, 110, 6, ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP, "8.Helv", PMCLR_NONE,
     PMCLR_NONE},
    {IDD_EXTERNAL, 208, "#3", 227, 4, 54, 9, BS_PUSHBUTTON | WS_TABSTOP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_ABOUT, 221, "#5", 10, 28, 21, 16, SS_BITMAP, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_ABOUT, 222, "#5", 85, 72, 227, 8, SS_TEXT, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_ABOUT, 223, "#5", 85, 58, 227, 14, SS_TEXT | DT_WORDBREAK, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_ABOUT, 224, "#5", 85, 49, 227, 8, SS_TEXT, "8.Courier", 0x000000, PMCLR_NONE},
    {IDD_ABOUT, 225, "#5", 85, 42, 227, 8, SS_TEXT, "8.Courier", 0x000000, PMCLR_NONE},
    {IDD_ABOUT, 226, "#5", 85, 33, 227, 8, SS_TEXT, "8.Courier", 0x000000, PMCLR_NONE},
    {IDD_ABOUT, 227, "#5", 85, 26, 227, 8, SS_TEXT, "8.Courier", 0x000000, PMCLR_NONE},
    {IDD_ABOUT, 228, "#5", 85, 17, 227, 8, SS_TEXT, "8.Helv", PMCLR_NONE, PMCLR_NONE},
    {IDD_ABOUT, 229, "#5", 85, 10, 227, 8, SS_TEXT, "8.Courier", 0x000000, PMCLR_NONE},
    {IDD_ABOUT, 230, "#5", 10, 1, 139, 7, SS_TEXT, "8.Helv", 0xFF0000, PMCLR_NONE},
    {IDD_ABOUT, 231, "#5", 212, 1, 101, 7, SS_TEXT, "8.Helv", 0xFF0000, PMCLR_NONE},
};

TEST_F(ResourceTest, TemplatesPlaceEveryControlInDialogUnits)
{
    for (ULONG idDlg : {IDD_MAIN, IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL, IDD_ABOUT}) {
        HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NULL, NULLHANDLE, idDlg, NULL);
        ASSERT_NE(hwnd, NULLHANDLE) << "dialog " << idDlg;
        for (const ControlRow &row : aControls) {
            if (row.idDlg != idDlg)
                continue;
            PMWINDOWINFO info{};
            ASSERT_TRUE(PmQueryWindow(WinWindowFromID(hwnd, row.id), &info)) << "control " << row.id;
            EXPECT_STREQ(info.szClass, row.pszClass) << "control " << row.id;
            EXPECT_EQ(info.x, 2 * row.x) << "control " << row.id;
            EXPECT_EQ(info.y, 2 * row.y) << "control " << row.id;
            EXPECT_EQ(info.cx, 2 * row.cx) << "control " << row.id;
            EXPECT_EQ(info.cy, 2 * row.cy) << "control " << row.id;
            EXPECT_EQ(info.flStyle & (row.flStyle | WS_VISIBLE), row.flStyle | WS_VISIBLE)
                << "control " << row.id;
            EXPECT_STREQ(info.szFont, row.pszFont) << "control " << row.id;
            EXPECT_EQ(info.lForeColor, row.lFore) << "control " << row.id;
            EXPECT_EQ(info.lBackColor, row.lBack) << "control " << row.id;
        }
        WinDestroyWindow(hwnd);
    }
}

TEST_F(ResourceTest, FramesOfTheMainDialogAndThePages)
{
    HWND hwndMain = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NULL, NULLHANDLE, IDD_MAIN, NULL);
    PMWINDOWINFO info{};
    ASSERT_TRUE(PmQueryWindow(hwndMain, &info));
    EXPECT_EQ(info.cx, 720);
    EXPECT_EQ(info.cy, 280);
    EXPECT_TRUE(info.fVisible);
    EXPECT_STREQ(info.szFont, "8.Helv");
    const ULONG flMain = WS_CLIPSIBLINGS | WS_SAVEBITS | FS_SIZEBORDER | FS_SCREENALIGN;
    EXPECT_EQ(info.flStyle & flMain, flMain);
    EXPECT_EQ(info.idBitmap, 0u);
    PMWINDOWINFO busy{};
    PmQueryWindow(WinWindowFromID(hwndMain, IDC_BUSYPICTURE), &busy);
    EXPECT_EQ(busy.idBitmap, (ULONG)IDB_BUSY);
    WinDestroyWindow(hwndMain);

    for (ULONG idDlg : {IDD_AUTO, IDD_MANUAL, IDD_MIME, IDD_VOLAPYUK, IDD_EXTERNAL, IDD_ABOUT}) {
        HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NULL, NULLHANDLE, idDlg, NULL);
        PMWINDOWINFO page{};
        ASSERT_TRUE(PmQueryWindow(hwnd, &page)) << "page " << idDlg;
        EXPECT_EQ(page.x, 4) << "page " << idDlg;
        EXPECT_EQ(page.y, 4) << "page " << idDlg;
        EXPECT_EQ(page.cx, 638) << "page " << idDlg;
        EXPECT_EQ(page.cy, 172) << "page " << idDlg;
        EXPECT_FALSE(page.fVisible) << "page " << idDlg;
        EXPECT_STREQ(page.szFont, "8.Helv") << "page " << idDlg;
        WinDestroyWindow(hwnd);
    }
}

TEST_F(ResourceTest, TextsOfTheTemplatesAreCp866)
{
    struct {
        ULONG idDlg, id;
        const char *pszUtf8;
    } aTexts[] = {
        {IDD_MAIN, IDC_RUN, "Выполнить"},
        {IDD_MAIN, IDC_EXIT, "Выход"},
        {IDD_MAIN, IDC_CLEAR, "Очистить"},
        {IDD_MAIN, IDC_UNDO, "Отмена"},
        {IDD_MANUAL, 144, "Исходная"},
        {IDD_MANUAL, 152, "Результат"},
        {IDD_MANUAL, 150, "EBCDIC"},
        {IDD_MIME, 172, "Base64"},
        {IDD_VOLAPYUK, 187, "Volapyuk"},
        {IDD_EXTERNAL, 204, "Па" "p" "амет" "p" "ы"},
        {IDD_EXTERNAL, 206, "C:/ZT/ZT.EXE   ?D   <   >"},
        {IDD_EXTERNAL, 208, "Сох" "p" "анить"},
        {IDD_ABOUT, 222, "Мы " "p" "ады, что Вы пользуетесь нашими п" "p" "одуктами."},
        {IDD_ABOUT, 228, "Последние изменения можно найти на WWW:"},
    };
    for (const auto &row : aTexts) {
        HWND hwnd = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, NULL, NULLHANDLE, row.idDlg, NULL);
        char sz[512];
        const LONG cch = PmQueryText(WinWindowFromID(hwnd, row.id), sz, sizeof sz);
        EXPECT_EQ(Hex(std::string(sz, (size_t)(cch < 0 ? 0 : cch))), Hex(Cp866(row.pszUtf8)))
            << "control " << row.id;
        WinDestroyWindow(hwnd);
    }
}

ULONG ulLastCommand = 0;

MRESULT EXPENTRY CommandLogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == WM_COMMAND)
        ulLastCommand = SHORT1FROMMP(mp1);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

TEST_F(ResourceTest, F3AtTheFrameGivesCommand1003AndTheFrameHasItsIcon)
{
    ASSERT_TRUE(WinRegisterClass(hab, "CommandLog", CommandLogProc, 0, 0));
    ULONG flCreate = FCF_TITLEBAR | FCF_TASKLIST | FCF_ICON | FCF_ACCELTABLE;
    HWND hwndFrameHere = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flCreate, NULL, "", 0, NULLHANDLE,
                                            IDA_FRAME, NULL);
    ASSERT_NE(hwndFrameHere, NULLHANDLE);
    HWND hwndClient = WinCreateWindow(hwndFrameHere, "CommandLog", "", WS_VISIBLE, 0, 0, 0, 0, hwndFrameHere,
                                 HWND_TOP, FID_CLIENT, NULL, NULL);
    ASSERT_NE(hwndClient, NULLHANDLE);
    ASSERT_TRUE(PmActKey(hwndClient, VK_F3, 0));
    PmWaitIdle();
    EXPECT_EQ(ulLastCommand, (ULONG)IDM_F3);
    PMWINDOWINFO info{};
    PmQueryWindow(hwndFrameHere, &info);
    EXPECT_EQ(info.hptrIcon, WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_PROGRAM));
    EXPECT_NE(info.hptrIcon, NULLHANDLE);
    EXPECT_NE(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, IDP_BUSY), NULLHANDLE);
    WinDestroyWindow(hwndFrameHere);
}

std::string FileBytes(const std::string &sPath)
{
    std::string s;
    if (std::FILE *pFile = std::fopen(sPath.c_str(), "rb")) {
        char ab[4096];
        for (size_t cb; (cb = std::fread(ab, 1, sizeof ab, pFile)) > 0;)
            s.append(ab, cb);
        std::fclose(pFile);
    }
    return s;
}

// Where the program registers its pictures (beside the executable, as in the
// build tree and once installed) each is there, as the one in resources/.
TEST_F(ResourceTest, ThePicturesAreWhereTheProgramLoadsThem)
{
    std::string sSources = __FILE__;
    sSources = sSources.substr(0, sSources.rfind('/')) + "/../../resources/";
    struct {
        const char *pszFile;
        BOOL fPointer;
        ULONG id;
    } aPictures[] = {{"program.png", TRUE, IDP_PROGRAM}, {"busy_pointer.png", TRUE, IDP_BUSY},
                     {"busy.png", FALSE, IDB_BUSY}, {"about.png", FALSE, IDB_ABOUT}};
    for (const auto &picture : aPictures) {
        char szFile[1024] = "";
        const LONG cch = picture.fPointer
                             ? PmQueryPointerFile(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, picture.id), szFile, sizeof szFile)
                             : PmQueryBitmapFile(picture.id, szFile, sizeof szFile);
        ASSERT_GT(cch, 0) << picture.pszFile;
        const std::string sWanted = FileBytes(sSources + picture.pszFile);
        ASSERT_FALSE(sWanted.empty()) << picture.pszFile;
        EXPECT_TRUE(FileBytes(szFile) == sWanted) << szFile << " is not " << picture.pszFile;
    }
}

// The pictures are PNG files of the sizes their places need.
TEST(Pictures, AreImageFilesOfTheirSizes)
{
    std::string sDir = __FILE__;
    sDir = sDir.substr(0, sDir.rfind('/')) + "/../../resources/";
    struct {
        const char *pszFile;
        unsigned cx, cy;
    } aPictures[] = {{"program.png", 32, 32}, {"busy_pointer.png", 32, 32}, {"busy.png", 42, 32},
                     {"about.png", 42, 32}};
    for (const auto &picture : aPictures) {
        std::FILE *pFile = std::fopen((sDir + picture.pszFile).c_str(), "rb");
        ASSERT_NE(pFile, nullptr) << picture.pszFile;
        unsigned char ab[24];
        const size_t cb = std::fread(ab, 1, sizeof ab, pFile);
        std::fclose(pFile);
        ASSERT_EQ(cb, sizeof ab) << picture.pszFile;
        EXPECT_EQ(std::memcmp(ab, "\x89PNG\r\n\x1a\n", 8), 0) << picture.pszFile;
        EXPECT_EQ((unsigned)(ab[16] << 24 | ab[17] << 16 | ab[18] << 8 | ab[19]), picture.cx) << picture.pszFile;
        EXPECT_EQ((unsigned)(ab[20] << 24 | ab[21] << 16 | ab[22] << 8 | ab[23]), picture.cy) << picture.pszFile;
    }
}

}  // namespace
