// The string table: error texts 901..909, tab texts 910..915, status lines
// 920..925 and the outside program's error texts 930..933, kept here in UTF-8 and registered in code page 866. Some texts
// hold the Latin letters p and H where Cyrillic letters of the same shape
// would be expected; they are kept exactly so (marked).
#include "os2/os2.h"
#include "resources/register.h"

namespace {

const PMSTRING aStringsUtf8[] = {
    {896, ""}, {897, ""}, {898, ""}, {899, ""}, {900, ""},
    {901, "Hе хватает памяти"},  // Latin H
    {902, "Такая пеpекодиpовка невозможна"},  // Latin p
    {903, "Ошибка откpытия файла USER.COD"},  // Latin p
    {904, "Ошибка чтения файла USER.COD"},
    {905, "Ошибка откpытия вpеменного файла"},  // Latin p
    {906, "Ошибка чтения вpеменного файла"},  // Latin p
    {907, "Ошибка записи вpеменного файла"},  // Latin p
    {908, "Ошибка откpытия файла VELMARO.CFG"},  // Latin p
    {909, "Ошибка записи файла VELMARO.CFG"},
    {910, "Авто"},
    {911, "Вручную"},
    {912, "MIME"},
    {913, "Волапюк"},
    {914, "Внешний"},
    {915, "От  авторов"},  // two blanks
    {916, ""}, {917, ""}, {918, ""}, {919, ""},
    {920, "стр.1 из 6   Автоматическое распознавание кодовой страницы"},
    {921, "стр.2 из 6"},
    {922, "стр.3 из 6"},
    {923, "стр.4 из 6   Запись русских текстов латинскими буквами"},
    {924, "стр.5 из 6"},
    {925, "стр.6 из 6"},
    {926, ""}, {927, ""},
    {930, "Слишком длинное имя временного файла или строка параметров"},
    {931, "Ошибка создания очереди завершения программы"},
    {932, "Внешняя программа выдала пустой файл"},
    {933, "Ошибка запуска внешней программы"},
    // Ours: the preview's word for a clipboard owner that did not answer.
    {940, "Программа, владеющая буфером обмена, не ответила"},
};

const ULONG cStrings = sizeof aStringsUtf8 / sizeof aStringsUtf8[0];

}  // namespace

BOOL RegisterStringTable(void)
{
    char achText[2048];  // the CP866 texts, one after another (the table copies them)
    PMSTRING aStrings[cStrings];
    ULONG ibFree = 0;
    for (ULONG i = 0; i < cStrings; i++) {
        const ULONG cb = ConvertToCp866(aStringsUtf8[i].psz, achText + ibFree, sizeof achText - ibFree);
        if (cb == 0)
            return FALSE;
        aStrings[i].id = aStringsUtf8[i].id;
        aStrings[i].psz = achText + ibFree;
        ibFree += cb;
    }
    return PmRegisterStrings(aStrings, cStrings);
}
