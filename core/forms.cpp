#include "core/forms.h"

namespace {

// ASCII-only case folding: form names are ASCII and the locale must not matter.
bool EqualsIgnoringCase(const char *psz1, const char *psz2)
{
    for (;; ++psz1, ++psz2) {
        unsigned char c1 = static_cast<unsigned char>(*psz1), c2 = static_cast<unsigned char>(*psz2);
        if (c1 >= 'A' && c1 <= 'Z') c1 += 'a' - 'A';
        if (c2 >= 'A' && c2 <= 'Z') c2 += 'a' - 'A';
        if (c1 != c2) return false;
        if (c1 == 0) return true;
    }
}

}  // namespace

const FormName aFormNames[] = {
    {FORM_CYR866, "Cyr866", {"cp866", "ibm866", "866", "dos", nullptr}},
    {FORM_WIN1251, "Win1251", {"cp1251", "windows-1251", "1251", nullptr}},
    {FORM_KOI8R, "Koi8-r", {"koi8r", "koi8", nullptr}},
    {FORM_ISO, "ISO-8859-5", {"iso8859-5", "iso-8859-5", "iso88595", nullptr}},
    {FORM_MAC, "Macintosh", {"mac-cyrillic", "maccyrillic", "mac", nullptr}},
    {FORM_EBCDIC, "EBCDIC", {nullptr}},
    {FORM_USER, "User", {nullptr}},
    {FORM_TEXT, "Text", {nullptr}},
    {FORM_UUENCODE, "UUencode", {"uu", nullptr}},
    {FORM_BASE64, "Base64", {nullptr}},
    {FORM_QUOTED, "Quoted", {"qp", "quoted-printable", nullptr}},
    {FORM_LITERARY, "Literary", {nullptr}},
    {FORM_VOLAPYUK, "Volapyuk", {nullptr}},
    {FORM_TRANSLIT, "Translit", {nullptr}},
    {FORM_UTF8, "UTF-8", {"utf8", nullptr}},
    {FORM_ICAO, "ICAO", {"icao-9303", "doc9303", nullptr}},
    {FORM_GOSTB, "GOST-B", {"gost-7.79", "gost779b", nullptr}},
    {FORM_ASCII, "ASCII", {nullptr}},
    {FORM_AUTO, "Auto", {nullptr}},
    {FORM_EXTERNAL, "External", {nullptr}},
    {FORM_WIN1252, "Windows-1252", {nullptr}},
    {FORM_UNKNOWN, "unknown", {nullptr}},
    {FORM_UTF16LE, "UTF-16LE", {nullptr}},
    {FORM_UTF16BE, "UTF-16BE", {nullptr}},
    {FORM_UTF32LE, "UTF-32LE", {nullptr}},
    {FORM_UTF32BE, "UTF-32BE", {nullptr}},
};
const unsigned cFormNames = sizeof aFormNames / sizeof aFormNames[0];

const FormName *FindFormByName(const char *pszName)
{
    for (unsigned i = 0; i < cFormNames; ++i) {
        const FormName &form = aFormNames[i];
        if (EqualsIgnoringCase(pszName, form.pszLabel))
            return &form;
        for (const char *const *ppsz = form.apszAliases; *ppsz; ++ppsz)
            if (EqualsIgnoringCase(pszName, *ppsz))
                return &form;
    }
    return nullptr;
}

const char *FormLabel(unsigned bForm)
{
    for (unsigned i = 0; i < cFormNames; ++i)
        if (aFormNames[i].bForm == bForm)
            return aFormNames[i].pszLabel;
    return "?";
}
