// The keys of the standard US (QWERTY) and Russian (ЙЦУКЕН) keyboards that
// type different characters in the two layouts, a line per key: what the
// key types in the US layout without and with Shift, and in the Russian one.
// Digits, the space and the keys that type the same in both are left out.
#pragma once

struct LayoutKey {
    char cUs, cUsShift;
    char32_t cRu, cRuShift;
};

inline constexpr LayoutKey aLayoutKeys[] = {
    {'`', '~', U'ё', U'Ё'},
    {'2', '@', U'2', U'"'},
    {'3', '#', U'3', U'№'},
    {'4', '$', U'4', U';'},
    {'6', '^', U'6', U':'},
    {'7', '&', U'7', U'?'},
    {'q', 'Q', U'й', U'Й'},
    {'w', 'W', U'ц', U'Ц'},
    {'e', 'E', U'у', U'У'},
    {'r', 'R', U'к', U'К'},
    {'t', 'T', U'е', U'Е'},
    {'y', 'Y', U'н', U'Н'},
    {'u', 'U', U'г', U'Г'},
    {'i', 'I', U'ш', U'Ш'},
    {'o', 'O', U'щ', U'Щ'},
    {'p', 'P', U'з', U'З'},
    {'[', '{', U'х', U'Х'},
    {']', '}', U'ъ', U'Ъ'},
    {'\\', '|', U'\\', U'/'},
    {'a', 'A', U'ф', U'Ф'},
    {'s', 'S', U'ы', U'Ы'},
    {'d', 'D', U'в', U'В'},
    {'f', 'F', U'а', U'А'},
    {'g', 'G', U'п', U'П'},
    {'h', 'H', U'р', U'Р'},
    {'j', 'J', U'о', U'О'},
    {'k', 'K', U'л', U'Л'},
    {'l', 'L', U'д', U'Д'},
    {';', ':', U'ж', U'Ж'},
    {'\'', '"', U'э', U'Э'},
    {'z', 'Z', U'я', U'Я'},
    {'x', 'X', U'ч', U'Ч'},
    {'c', 'C', U'с', U'С'},
    {'v', 'V', U'м', U'М'},
    {'b', 'B', U'и', U'И'},
    {'n', 'N', U'т', U'Т'},
    {'m', 'M', U'ь', U'Ь'},
    {',', '<', U'б', U'Б'},
    {'.', '>', U'ю', U'Ю'},
    {'/', '?', U'.', U','},
};
