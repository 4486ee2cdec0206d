#include "recode/recode.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/forms.h"
#include "core/msgids.h"
#include "recode/map_bytes.h"
#include "recode/tables.h"

const unsigned char *BuiltinCodeTable(unsigned usCodeId)
{
    switch (usCodeId) {
    case CODE_CYR866: return abCp866Table;
    case CODE_WIN1251: return abWin1251Table;
    case CODE_KOI8R: return abKoi8rTable;
    case CODE_ISO: return abIsoTable;
    case CODE_MAC: return abMacTable;
    case CODE_EBCDIC: return abEbcdicTable;
    default: return nullptr;
    }
}

uint32_t LoadUserTable(unsigned char abTable[256])
{
    // Only a regular file: opening a FIFO would wait for a writer that may never come.
    std::error_code ec;
    if (!std::filesystem::is_regular_file("USER.COD", ec))
        return MSG_USERCOD_OPEN;
    std::FILE *pFile = std::fopen("USER.COD", "rb");
    if (!pFile)
        return MSG_USERCOD_OPEN;
    const size_t cbRead = std::fread(abTable, 1, 256, pFile);
    std::fclose(pFile);
    return cbRead == 256 ? 0u : static_cast<uint32_t>(MSG_USERCOD_READ);
}


// The reverse step searches the result table from index 0 for each byte; a
// table built once per call gives the same answer: the lowest index whose
// entry is the byte, or a space when there is none. Composing both steps
// into one table makes the whole recoding one lookup per byte.
uint32_t PlanRecoding(uint16_t usSource, uint16_t usResult, RecodePlan *pPlan)
{
    if (usSource < CODE_CYR866 || usSource > CODE_USER || usResult < CODE_CYR866 || usResult > CODE_USER)
        return MSG_IMPOSSIBLE;

    unsigned char *abSourceTable = pPlan->abForward;
    unsigned char abResultTable[256];
    if (usSource == CODE_USER || usResult == CODE_USER) {
        const uint32_t idError = LoadUserTable(abSourceTable);
        if (idError)
            return idError;
        std::memcpy(abResultTable, abSourceTable, 256);
    }
    if (usSource != CODE_USER)
        std::memcpy(abSourceTable, BuiltinCodeTable(usSource), 256);
    if (usResult != CODE_USER)
        std::memcpy(abResultTable, BuiltinCodeTable(usResult), 256);

    unsigned char abReverse[256];
    BuildReverseTable(abResultTable, abReverse);

    pPlan->fCuts = false;
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = abSourceTable[b];
        pPlan->abComposed[b] = c == 0 ? 0 : abReverse[c];
        pPlan->fCuts |= b != 0 && c == 0;
    }
    return 0;
}

// A source entry 0 (only a user table has one) leaves a NUL in the text: the
// reverse step ends there, while the forward step goes on to the end.
void ApplyRecoding(const RecodePlan &plan, char *pszText)
{
    ApplyRecoding(plan, pszText, std::strlen(pszText));
}

void ApplyRecoding(const RecodePlan &plan, char *pText, size_t cch)
{
    unsigned char *pb = reinterpret_cast<unsigned char *>(pText);
    if (!plan.fCuts) {
        MapBytes(pb, cch, plan.abComposed);
        return;
    }
    size_t i = 0;
    for (; i < cch && plan.abForward[pb[i]] != 0; ++i)
        pb[i] = plan.abComposed[pb[i]];
    for (; i < cch; ++i)
        pb[i] = plan.abForward[pb[i]];
}

uint32_t RecodeText(uint16_t usSource, uint16_t usResult, char *pszText)
{
    RecodePlan plan;
    const uint32_t idError = PlanRecoding(usSource, usResult, &plan);
    if (idError == 0)
        ApplyRecoding(plan, pszText);
    return idError;
}
