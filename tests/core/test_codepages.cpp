#include <gtest/gtest.h>

#include "core/codepages.h"

// Every byte of every page reads as a character that writes back as that byte,
// so text read through a page is never lost; the pages differ where they must.
TEST(FullPages, EveryByteRoundTrips)
{
    for (unsigned iPage = 0; iPage < cFullPages; ++iPage)
        for (unsigned b = 0; b < 256; ++b)
            EXPECT_EQ(UnicodeToFullPage(iPage, FullPageToUnicode(iPage, static_cast<uint8_t>(b))), static_cast<int>(b))
                << FullPageCharset(iPage) << " byte " << b;
}

TEST(FullPages, KnownCharacters)
{
    struct Case {
        unsigned iPage;
        char32_t c;
        int b;
    } const aCases[] = {
        {PAGE_WINDOWS1251, U'«', 0xAB}, {PAGE_WINDOWS1251, U'—', 0x97}, {PAGE_WINDOWS1251, U'№', 0xB9},
        {PAGE_WINDOWS1251, U'€', 0x88}, {PAGE_WINDOWS1251, 0x0098, 0x98}, {PAGE_KOI8R, U'ё', 0xA3},
        {PAGE_KOI8R, U'═', 0xA0},       {PAGE_MACCYRILLIC, U'–', 0xD0},  {PAGE_MACCYRILLIC, U'Я', 0x9F},
        {PAGE_ISO88595, U'№', 0xF0},    {PAGE_WINDOWS1252, U'Ð', 0xD0},  {PAGE_WINDOWS1252, 0x0081, 0x81},
        {PAGE_ISO88591, 0x0098, 0x98},  {PAGE_CP866, U'№', 0xFC},        {PAGE_CP866, U'«', -1},
        {PAGE_KOI8R, U'«', -1},         {PAGE_WINDOWS1251, U'ï', -1},    {PAGE_ISO88591, U'€', -1},
    };
    for (const Case &t : aCases)
        EXPECT_EQ(UnicodeToFullPage(t.iPage, t.c), t.b) << FullPageCharset(t.iPage) << " U+" << std::hex << static_cast<uint32_t>(t.c);
}
