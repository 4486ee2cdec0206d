// Text forms, code ids and selection codes shared by the whole program.
#pragma once
#include <cstdint>

// A text form, numbered as the pages' radio buttons are.
enum FormIndex : uint8_t {
    FORM_NONE = 1,  // no fixed form: detected (Auto page) or the outside program's own
    FORM_CYR866 = 2,
    FORM_WIN1251 = 3,
    FORM_KOI8R = 4,
    FORM_ISO = 5,
    FORM_MAC = 6,
    FORM_EBCDIC = 7,
    FORM_USER = 8,
    FORM_TEXT = 9,
    FORM_UUENCODE = 10,
    FORM_BASE64 = 11,
    FORM_QUOTED = 12,
    FORM_LITERARY = 13,
    FORM_VOLAPYUK = 14,
    FORM_TRANSLIT = 15,
    // Forms that exist on the command line and in the detector only.
    FORM_UTF8 = 16,      // CP866 text read or written as UTF-8 through the bridge
    FORM_ASCII = 17,     // detector's answer for text with nothing to recode
    FORM_AUTO = 18,      // source to be detected
    FORM_EXTERNAL = 19,  // the outside program's page
    FORM_WIN1252 = 20,   // detector's answer for Western text: left as it is
    FORM_UNKNOWN = 21,   // detector's answer for bytes that read as no text
    FORM_ICAO = 22,      // ICAO Doc 9303 transliteration, from UTF-8 only
    FORM_GOSTB = 23,     // GOST 7.79-2000 system B transliteration, from and to UTF-8
    // The detector's answers for text in UTF-16 or UTF-32, which Auto reads.
    FORM_UTF16LE = 24,
    FORM_UTF16BE = 25,
    FORM_UTF32LE = 26,
    FORM_UTF32BE = 27,
};

// CodeId = 100 + FormIndex; 0 means the side is not given.
enum CodeId : uint16_t {
    CODE_NONE = 0,
    CODE_CYR866 = 102,
    CODE_WIN1251 = 103,
    CODE_KOI8R = 104,
    CODE_ISO = 105,
    CODE_MAC = 106,
    CODE_EBCDIC = 107,
    CODE_USER = 108,
    CODE_UUENCODE = 110,
    CODE_BASE64 = 111,
};

constexpr uint16_t CodeIdOf(unsigned bForm) { return static_cast<uint16_t>(100 + bForm); }

// Source form in the high byte, result form in the low byte.
constexpr uint16_t MakeSelectionCode(unsigned bSource, unsigned bResult)
{
    return static_cast<uint16_t>((bSource << 8) | bResult);
}
// The codes of the pages that choose no pair of forms: About, External and Auto.
constexpr uint16_t SELECTION_NOTHING = 0x0000;
constexpr uint16_t SELECTION_EXTERNAL = MakeSelectionCode(FORM_NONE, FORM_NONE);
constexpr uint16_t SELECTION_AUTO = MakeSelectionCode(FORM_NONE, FORM_CYR866);
constexpr unsigned SourceFormOf(uint16_t usCode) { return usCode >> 8; }
constexpr unsigned ResultFormOf(uint16_t usCode) { return usCode & 0xFF; }

constexpr bool IsCodePageForm(unsigned bForm) { return bForm >= FORM_CYR866 && bForm <= FORM_USER; }
constexpr bool IsWideForm(unsigned bForm) { return bForm >= FORM_UTF16LE && bForm <= FORM_UTF32BE; }
// Forms only the detector answers with: never a source or a result.
constexpr bool IsDetectorAnswer(unsigned bForm)
{
    return bForm == FORM_ASCII || bForm == FORM_WIN1252 || bForm == FORM_UNKNOWN || IsWideForm(bForm);
}

// The one registry of form names: button label first, then the command line's
// aliases. Every list of forms (command line, --list, detector output) is
// derived from it.
struct FormName {
    uint8_t bForm;
    const char *pszLabel;
    const char *apszAliases[6];  // null-terminated
};
extern const FormName aFormNames[];
extern const unsigned cFormNames;

// Case-insensitive lookup of a label or alias; null when unknown.
const FormName *FindFormByName(const char *pszName);
// The label of a form, or "?" for a value that is not a form.
const char *FormLabel(unsigned bForm);
