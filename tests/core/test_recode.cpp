/*
 * Checks RecodeText and EbcdicStep against fixed byte strings, glibc's iconv and a deliberately
 * slow reference. A recoding passes through CP866: the source table leads forward into it, and a
 * search of the result table leads out of it to the other page. Texts are NUL-terminated and
 * changed in place, so a table that yields a zero byte shortens them. Calls that name CODE_USER
 * depend on USER.COD in a ScratchDirectory, which has to be written, or left absent on purpose,
 * beforehand.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>

#include "core/forms.h"
#include "core/msgids.h"
#include "core/steps.h"
#include "recode/map_bytes.h"
#include "recode/recode.h"
#include "recode/tables.h"
#include "tests/support/support.h"

namespace {

// Returning through c_str() cuts the result at its first NUL, so a zero written by a table shows
// up as a shorter string.
std::string Recode(uint16_t usSource, uint16_t usResult, std::string s, uint32_t idExpected = 0)
{
    EXPECT_EQ(RecodeText(usSource, usResult, s.data()), idExpected);
    return s.c_str();
}

// The recoding exactly as described: forward through the source table, then
// a linear search of the result table from index 0 for every byte.
std::string ReferenceRecode(const unsigned char *abSource, const unsigned char *abResult, bool fForward,
                            bool fReverse, std::string s)
{
    unsigned char *pb = reinterpret_cast<unsigned char *>(s.data());
    if (fForward)
        for (size_t i = 0; pb[i]; ++i)
            pb[i] = abSource[pb[i]];
    // This pass stops at the first zero, which may be one the forward pass has just written; bytes
    // behind such a cut are not searched.
    if (fReverse)
        for (size_t i = 0; pb[i]; ++i) {
            // A byte the result table lacks becomes 0x20 whatever the result page is, even for
            // EBCDIC, whose own space is 0x40.
            int iFound = 0x20;
            for (int j = 0; j < 256; ++j)
                if (abResult[j] == pb[i]) {
                    // The lowest index wins when a value repeats. Index 0 can win too, and then
                    // writes a NUL that ends the returned text.
                    iFound = j;
                    break;
                }
            pb[i] = static_cast<unsigned char>(iFound);
        }
    return s.c_str();
}

// One byte of a code page through glibc's iconv into CP866; -1 when CP866
// lacks the character.
int IconvToCp866(const char *pszCharset, unsigned char b)
{
    iconv_t cd = iconv_open("CP866", pszCharset);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << pszCharset;
    char chIn = static_cast<char>(b), chOut = 0;
    char *pIn = &chIn, *pOut = &chOut;
    size_t cbIn = 1, cbOut = 1;
    const size_t cConverted = iconv(cd, &pIn, &cbIn, &pOut, &cbOut);
    iconv_close(cd);
    // iconv returns (size_t)-1 for a character it cannot represent. The unsigned char cast keeps
    // real results in 0..255, so byte 0xFF comes back as 255 and not as -1.
    return cConverted == static_cast<size_t>(-1) ? -1 : static_cast<unsigned char>(chOut);
}

struct RecodeCase {
    uint16_t usSource, usResult;
    std::string sIn, sExpected;
};

TEST(RecodeText, WorkedExamples)
{
    // The Mac rows show that the two directions differ: A8, C8 and DD all lead to F0, yet F0 leads
    // back to A8, the lowest of them. In the EBCDIC row a CP866 space becomes 01, because position
    // 1 is the lowest that holds a space, while CR, LF and A0 stand in no position and get the 20
    // fallback.
    const RecodeCase aCases[] = {
        {CODE_WIN1251, CODE_CYR866, "\xA8\x96", "\xF0 "},
        {CODE_CYR866, CODE_WIN1251, "\xF0\xC4\xFC", "\xA8  "},
        {CODE_CYR866, CODE_MAC, "\xF0\xF1", "\xA8\xB8"},
        {CODE_MAC, CODE_CYR866, "\xA8\xC8\xDD", "\xF0\xF0\xF0"},
        {CODE_CYR866, CODE_ISO, "\xF0", "\xF0"},
        {CODE_ISO, CODE_CYR866, "\xA1", "\xBF"},
        {CODE_CYR866, CODE_EBCDIC, " \r\n\xA0", "\x01\x20\x20\x20"},
        {CODE_EBCDIC, CODE_CYR866, "\x40\x15\x25\xC1\xC2\xC3\xFF", "   ABC\x7F"},
        {CODE_CYR866, CODE_CYR866, "\x01\x7F\x80\xFF", "\x01\x7F\x80\xFF"},
        {CODE_KOI8R, CODE_WIN1251, "\xF0\xD2\xC9\xD7\xC5\xD4", "\xCF\xF0\xE8\xE2\xE5\xF2"},  // Привет
        {CODE_WIN1251, CODE_KOI8R, "", ""},
    };
    for (const RecodeCase &c : aCases)
        EXPECT_EQ(Hex(Recode(c.usSource, c.usResult, c.sIn)), Hex(c.sExpected))
            << c.usSource << " -> " << c.usResult << " of " << Hex(c.sIn);
}

TEST(RecodeText, Koi8AndIsoRoundTripEveryByte)
{
    std::string sAll;
    for (int b = 1; b < 256; ++b)
        sAll += static_cast<char>(b);
    // All 255 bytes must return unchanged, so no two may share a result and a lost byte cannot
    // hide behind the 0x20 fallback.
    for (uint16_t usPage : {CODE_KOI8R, CODE_ISO}) {
        EXPECT_EQ(Hex(Recode(usPage, CODE_CYR866, Recode(CODE_CYR866, usPage, sAll))), Hex(sAll)) << usPage;
        EXPECT_EQ(Hex(Recode(CODE_CYR866, usPage, Recode(usPage, CODE_CYR866, sAll))), Hex(sAll)) << usPage;
    }
}

TEST(RecodeText, TablesFollowThePublishedCodePages)
{
    struct Range {
        const unsigned char *abTable;
        const char *pszCharset;
        // Both ends are included. They are int so that the loop can step past 0xFF and stop; an
        // unsigned char would wrap to 0.
        int bFirst, bLast;
    };
    // The letters each table takes from its published code page.
    const Range aRanges[] = {
        {abWin1251Table, "CP1251", 0xC0, 0xFF}, {abWin1251Table, "CP1251", 0xA8, 0xA8},
        {abWin1251Table, "CP1251", 0xB8, 0xB8}, {abIsoTable, "ISO-8859-5", 0xB0, 0xEF},
        {abMacTable, "MAC-CYRILLIC", 0x80, 0x9F}, {abMacTable, "MAC-CYRILLIC", 0xE0, 0xFE},
        {abMacTable, "MAC-CYRILLIC", 0xDD, 0xDF},
    };
    for (const Range &range : aRanges)
        for (int b = range.bFirst; b <= range.bLast; ++b)
            EXPECT_EQ(range.abTable[b], IconvToCp866(range.pszCharset, static_cast<unsigned char>(b)))
                << range.pszCharset << " byte " << b;
    // KOI8-R: every position whose character CP866 has; the other eight hold
    // the eight CP866 characters that KOI8-R lacks.
    int cMissing = 0;
    for (int b = 0; b < 256; ++b) {
        const int iExpected = IconvToCp866("KOI8-R", static_cast<unsigned char>(b));
        if (iExpected < 0)
            ++cMissing;
        else
            EXPECT_EQ(abKoi8rTable[b], iExpected) << "KOI8-R byte " << b;
    }
    EXPECT_EQ(cMissing, 8);
    for (int b = 0; b < 128; ++b)
        for (const unsigned char *abTable : {abWin1251Table, abKoi8rTable, abIsoTable, abMacTable})
            EXPECT_EQ(abTable[b], b);
}

TEST(RecodeText, MatchesTheLinearSearchForEveryPair)
{
    ScratchDirectory dir;
    std::mt19937 rng(866);
    std::string sUser(256, '\0');
    // With entry 0 the only zero, neither direction can cut a text: forward yields no zero, and
    // the search stops at index 0 only for a zero byte.
    for (int b = 1; b < 256; ++b)  // a user table with repeats and no zero entry
        sUser[b] = static_cast<char>(1 + rng() % 255);
    dir.WriteFile("USER.COD", sUser);
    const unsigned char *abUser = reinterpret_cast<const unsigned char *>(sUser.data());

    for (int iRound = 0; iRound < 20; ++iRound) {
        // Short texts, and long ones that reach the vector kernels.
        std::string sText(iRound % 2 ? 64 + rng() % 64 : kcbMapBytesVector + rng() % 3000, ' ');
        for (char &ch : sText)
            ch = static_cast<char>(1 + rng() % 255);
        // Counting through the ids needs them to be consecutive, with CODE_CYR866 first and
        // CODE_USER last.
        for (uint16_t usSource = CODE_CYR866; usSource <= CODE_USER; ++usSource)
            for (uint16_t usResult = CODE_CYR866; usResult <= CODE_USER; ++usResult) {
                const unsigned char *abSource = usSource == CODE_USER ? abUser : BuiltinCodeTable(usSource);
                const unsigned char *abResult = usResult == CODE_USER ? abUser : BuiltinCodeTable(usResult);
                EXPECT_EQ(Hex(Recode(usSource, usResult, sText)),
                          Hex(ReferenceRecode(abSource, abResult, usSource != CODE_CYR866,
                                              usResult != CODE_CYR866, sText)))
                    << usSource << " -> " << usResult;
            }
    }
}

TEST(RecodeText, UserTableFile)
{
    ScratchDirectory dir;
    std::string sText = "abc";
    EXPECT_EQ(RecodeText(CODE_USER, CODE_CYR866, sText.data()), MSG_USERCOD_OPEN);
    EXPECT_EQ(RecodeText(CODE_CYR866, CODE_USER, sText.data()), MSG_USERCOD_OPEN);
    // The missing table has to be reported for an empty text as well, so loading it must not
    // depend on there being bytes to recode.
    std::string sEmpty;
    EXPECT_EQ(RecodeText(CODE_WIN1251, CODE_USER, sEmpty.data()), MSG_USERCOD_OPEN);

    std::string sTable(256, '\0');
    for (int b = 0; b < 256; ++b)
        sTable[b] = static_cast<char>(b);
    dir.WriteFile("USER.COD", sTable.substr(0, 255));
    EXPECT_EQ(RecodeText(CODE_USER, CODE_CYR866, sText.data()), MSG_USERCOD_READ);
    EXPECT_EQ(sText, "abc");

    // A longer file is used by its first 256 bytes; repeated values are
    // written as their lowest position.
    sTable['b'] = 'a';
    dir.WriteFile("USER.COD", sTable + std::string(44, 'x'));
    // Forward, b is read through its entry as a. In the other direction a is found at its own
    // position, but no entry holds b any more, so it becomes a space.
    EXPECT_EQ(Recode(CODE_USER, CODE_CYR866, "abc"), "aac");
    EXPECT_EQ(Recode(CODE_CYR866, CODE_USER, "aab"), "aa ");

    // A zero entry cuts the text where its byte stands.
    sTable['b'] = 0;
    dir.WriteFile("USER.COD", sTable);
    EXPECT_EQ(Recode(CODE_USER, CODE_WIN1251, "abc"), "a");
    // So does a table whose entry 0 is not 0, on the way back.
    sTable['b'] = 'b';
    sTable[0] = 'b';
    dir.WriteFile("USER.COD", sTable);
    // The search for b now succeeds at index 0, ahead of b's own position, and writes the NUL
    // there.
    EXPECT_EQ(Recode(CODE_CYR866, CODE_USER, "abc"), "a");
}

TEST(RecodeText, RefusesIdsThatAreNoCodePage)
{
    std::string sText = "abc";
    for (auto ids : {std::pair{0, 102}, {102, 109}, {110, 102}, {101, 103}})
        EXPECT_EQ(RecodeText(ids.first, ids.second, sText.data()), MSG_IMPOSSIBLE);
    EXPECT_EQ(sText, "abc");
}

TEST(EbcdicStep, WorkedExamples)
{
    struct Case {
        std::string sUtf8, sExpected;
    };
    // In the first row А and В become C1 and C2, the codes of Latin A and B, while Б has no Latin
    // look-alike and gets BA from the table. Ё, Ъ, CR, LF and ~ have no EBCDIC position here and
    // end as the space 40.
    const Case aCases[] = {
        {"АБВ", "\xC1\xBA\xC2"},
        {"и И у У", "\xA4\x40\xCB\x40\xA8\x40\xEB"},
        {"Ёлка", "\x40\x9B\x9A\x81"},
        {"Объём", "\xD6\x78\xB7\x40\x9C"},
        {"Ъ\r\n~@", "\x40\x40\x40\x40\x7C"},
        {"Hello", "\xC8\x85\x93\x93\x96"},
    };
    for (const Case &c : aCases) {
        std::string s = Cp866Of(c.sUtf8);
        EXPECT_EQ(EbcdicStep(CODE_CYR866, CODE_EBCDIC, s.data(), s.data()), 0u);
        EXPECT_EQ(Hex(s.c_str()), Hex(c.sExpected)) << c.sUtf8;
    }
    // Back into CP866 the look-alikes stay Latin and the lost signs are spaces.
    EXPECT_EQ(Recode(CODE_EBCDIC, CODE_CYR866, "\xC1\xBA\xC2\x40\x9B\x9A\x81"), "A" + Cp866Of("Б") + "B " +
                                                                                  Cp866Of("лк") + "a");
}

TEST(EbcdicStep, OneTableGivesWhatTheFourStepsGive)
{
    ScratchDirectory dir;
    std::mt19937 rng(107);
    std::string sUser(256, '\0');
    for (int b = 1; b < 256; ++b)  // a user table that cuts the text at a few bytes
        sUser[b] = static_cast<char>(rng() % 16 == 0 ? 0 : 1 + rng() % 255);
    dir.WriteFile("USER.COD", sUser);
    for (int iRound = 0; iRound < 50; ++iRound) {
        std::string sText(1 + rng() % 600, ' ');
        for (char &ch : sText)
            ch = static_cast<char>(1 + rng() % 255);
        for (uint16_t usSource : {CODE_CYR866, CODE_WIN1251, CODE_KOI8R, CODE_ISO, CODE_MAC, CODE_USER}) {
            std::string sSteps = sText, sFused = sText;
            ASSERT_EQ(RecodeText(usSource, CODE_CYR866, sSteps.data()), 0u);
            // LatinizeLookalikes works on CP866, so it has to run between the two recodings.
            // FixEbcdicSpaces comes last because the plain recoding leaves 01 for a space and 20
            // for a lost character, where EbcdicStep writes 40.
            LatinizeLookalikes(sSteps.data());
            RecodeText(CODE_CYR866, CODE_EBCDIC, sSteps.data());
            FixEbcdicSpaces(sSteps.data());
            ASSERT_EQ(EbcdicStep(usSource, CODE_EBCDIC, sFused.data(), sFused.data()), 0u);
            EXPECT_EQ(Hex(sFused), Hex(sSteps)) << "source " << usSource;
        }
    }
}

TEST(EbcdicStep, UserSourceWithoutTableLeavesTheText)
{
    ScratchDirectory dir;
    std::string s = "abc";
    EXPECT_EQ(EbcdicStep(CODE_USER, CODE_EBCDIC, s.data(), s.data()), MSG_USERCOD_OPEN);
    EXPECT_EQ(s, "abc");
}

}  // namespace
