#include "ztdll/repair/beyond.h"

#include "ztdll/repair/layers.h"
#include "ztdll/repair/layout.h"
#include "ztdll/repair/lost_bytes.h"
#include "ztdll/repair/punctuation.h"

uint8_t RepairLineBeyondPages(const unsigned char *pLine, size_t cb, std::string *psOut)
{
    size_t cbText = cb;
    if (cbText && pLine[cbText - 1] == '\n')
        --cbText;
    if (cbText && pLine[cbText - 1] == '\r')
        --cbText;
    uint8_t bKinds = 0;
    // Only a line that holds a character correct Russian seldom has can be
    // mojibake; every other line can have been typed in the wrong layout.
    if (repair::HasJunk(pLine, cbText)) {
        bKinds = RepairLostBytesLine(pLine, cbText, psOut);
        if (!bKinds)
            bKinds = RepairPunctuationLine(pLine, cbText, psOut);
    } else {
        bKinds = RepairLayoutLine(pLine, cbText, psOut);
    }
    if (bKinds && psOut)
        psOut->append(reinterpret_cast<const char *>(pLine) + cbText, cb - cbText);
    return bKinds;
}

std::string DescribeBeyond(uint8_t bKinds)
{
    static const struct {
        uint8_t bKind;
        const char *psz;
    } aDescriptions[] = {
        {bBeyondTypedInEnglish, "typed in the English layout"},
        {bBeyondTypedInRussian, "typed in the Russian layout"},
        {bBeyondLost1252, "bytes lost in a reading as Windows-1252: rebuilt"},
        {bBeyondLostLatin1, "bytes lost in a reading as ISO-8859-1: rebuilt"},
        {bBeyondLostUnsure, "some lost bytes left as U+FFFD"},
        {bBeyondPunctuation, "punctuation's UTF-8 read in an 8-bit page: put back"},
    };
    std::string s;
    for (const auto &description : aDescriptions) {
        if (!(bKinds & description.bKind))
            continue;
        if (!s.empty())
            s += "; ";
        s += description.psz;
    }
    return s;
}
