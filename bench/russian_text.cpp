#include "russian_text.h"

#include "core/bridge.h"

namespace {

const char szSample[] =
    "Утром в понедельник мы получили письмо от поставщика: счёт № 1274 оплачен, "
    "товар отгружен со склада в Екатеринбурге и прибудет к среде.\r\n"
    "Просим проверить комплектность, подписать акт приёмки и отправить скан "
    "по электронной почте, лучше до пятницы.\r\n"
    "Если возникнут вопросы, звоните Юрию Щербакову по телефону +7 (343) 210-45-67 "
    "или пишите на адрес отдела; версия 2.1 программы уже установлена на сервере.\r\n"
    "Въезд грузовиков во двор разрешён с девяти до шести, ключи от ворот у охраны.\r\n"
    "Заметка на полях: «Съешь же ещё этих мягких французских булок, да выпей чаю» — "
    "фраза содержит все буквы алфавита, включая редкие: ъ, ё, щ, ф, э.\r\n\r\n";

}  // namespace

std::string MakeRussianText(size_t cb)
{
    std::string sSample(sizeof szSample, '\0');
    sSample.resize(Utf8ToCp866(szSample, sizeof szSample - 1, sSample.data()).cchOut);
    std::string sText;
    sText.reserve(cb + sSample.size());
    while (sText.size() < cb)
        sText += sSample;
    sText.resize(cb);
    return sText;
}
