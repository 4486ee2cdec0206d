// The dialog templates: the main dialog (100) and the six notebook pages, in
// dialog units with the origin at the lower left. Texts are kept in UTF-8 and
// registered in code page 866; the Latin p and H in some Russian texts are
// meant.
#include "os2/os2.h"
#include "resources/register.h"
#include "resources/resource.h"

namespace {

// Stands in the two colour fields that close an item when it has no colour of its own.
#define NOCLR PMCLR_NONE
#define RGB_PREVIEW 0xFFFFDCL  // 255, 255, 220
#define RGB_BLACK 0x000000L
// Red is the high byte of the three, so 0xFF0000 is red and not blue.
#define RGB_RED 0xFF0000L

#define STATIC_TEXT (WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP)
// For texts given more than one line of height, such as the preview (78 units) and the help
// paragraph (46).
#define STATIC_WRAP (STATIC_TEXT | DT_WORDBREAK)
#define GROUP_BOX (WS_VISIBLE | SS_GROUPBOX)
// Has no tab stop of its own: the four buttons of the main dialog go without one, and Save on the
// External page adds it.
#define PUSH_BUTTON (WS_VISIBLE | BS_PUSHBUTTON)
// An automatic radio button clears the others of its group when clicked, so the group must be
// bounded by WS_GROUP, which CHOICE_GROUP supplies.
#define RADIO (WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON)

// The preview of the five working pages: group box, text and scroll bar,
// numbered from the page's own id.
#define PREVIEW_GROUP(idPage)                                                                      \
    {WC_STATIC, (idPage) + IDO_PREVIEWPANE, "", 2, 2, 191, 83, GROUP_BOX, NULL, NOCLR, NOCLR},     \
    {WC_STATIC, (idPage) + IDO_PREVIEWTEXT, "", 3, 3, 180, 78, STATIC_WRAP, "8.Courier", NOCLR,    \
     RGB_PREVIEW},                                                                                 \
    {WC_SCROLLBAR, (idPage) + IDO_PREVIEWSCROLL, "", 184, 2, 9, 80,                                \
     WS_VISIBLE | WS_TABSTOP | SBS_VERT, NULL, NOCLR, NOCLR}

// A column of choices: its group box opens a control group of its own.
#define CHOICE_GROUP(id, x, pszLabel) \
    {WC_STATIC, id, pszLabel, x, 2, 58, 83, GROUP_BOX | WS_GROUP, NULL, NOCLR, NOCLR}
// The origin is at the bottom, so k counts upwards: k = 0 sits at y = 3 and k = 6 at y = 63,
// ending at 71, still inside the group box, whose top is at 85.
#define CHOICE(id, x, k, pszLabel) \
    {WC_BUTTON, id, pszLabel, x, 3 + 10 * (k), 53, 8, RADIO, NULL, NOCLR, NOCLR}

// A text of the form "#101" names a bitmap resource by number. The picture lies inside the
// notebook's rectangle, which runs from (8, 10) to (360, 139) in a dialog of 360 by 140.
const PMDLGITEM aMainItems[] = {
    {WC_STATIC, IDC_BUSYPICTURE, "#101", 80, 60, 21, 16, WS_VISIBLE | SS_BITMAP, NULL, NOCLR, NOCLR},
    {WC_BUTTON, IDC_RUN, "Выполнить", 251, 0, 54, 9, PUSH_BUTTON, NULL, NOCLR, NOCLR},
    {WC_BUTTON, IDC_EXIT, "Выход", 306, 0, 54, 9, PUSH_BUTTON, NULL, NOCLR, NOCLR},
    {WC_BUTTON, IDC_CLEAR, "Очистить", 0, 0, 54, 9, PUSH_BUTTON, NULL, NOCLR, NOCLR},
    {WC_BUTTON, IDC_UNDO, "Отмена", 55, 0, 54, 9, PUSH_BUTTON, NULL, NOCLR, NOCLR},
    {WC_STATIC, IDC_PRODUCTLINE, "Quenrick - русские тексты", 126, 0, 110, 8, STATIC_TEXT, NULL,
     NOCLR, NOCLR},
    {WC_NOTEBOOK, IDC_NOTEBOOK, "", 8, 10, 352, 129,
     WS_VISIBLE | WS_GROUP | WS_TABSTOP | BKS_BACKPAGESTR | BKS_MAJORTABTOP | BKS_SPIRALBIND |
         BKS_TABBEDDIALOG | BKS_TABTEXTCENTER,
     NULL, NOCLR, NOCLR},
};

// PREVIEW_GROUP expands to three items, so this array has three entries, not one.
const PMDLGITEM aAutoItems[] = {
    PREVIEW_GROUP(IDD_AUTO),
};

// Both columns list the code pages in the same order, which puts each result id 8 above its source
// id: 146 and 154 are both Win1251.
const PMDLGITEM aManualItems[] = {
    PREVIEW_GROUP(IDD_MANUAL),
    CHOICE_GROUP(IDC_MANUAL_SOURCEGROUP, 198, "Исходная"),
    CHOICE(145, 201, 0, "Cyr866"),
    CHOICE(146, 201, 1, "Win1251"),
    CHOICE(147, 201, 2, "Koi8-r"),
    CHOICE(148, 201, 3, "ISO-8859-5"),
    CHOICE(149, 201, 4, "Macintosh"),
    CHOICE(150, 201, 5, "EBCDIC"),
    CHOICE(151, 201, 6, "User"),
    CHOICE_GROUP(IDC_MANUAL_RESULTGROUP, 258, "Результат"),
    CHOICE(153, 262, 0, "Cyr866"),
    CHOICE(154, 262, 1, "Win1251"),
    CHOICE(155, 262, 2, "Koi8-r"),
    CHOICE(156, 262, 3, "ISO-8859-5"),
    CHOICE(157, 262, 4, "Macintosh"),
    CHOICE(158, 262, 5, "EBCDIC"),
    CHOICE(159, 262, 6, "User"),
};

// Four choices end at y = 41, but the group boxes keep their full height and line up with the
// preview.
const PMDLGITEM aMimeItems[] = {
    PREVIEW_GROUP(IDD_MIME),
    CHOICE_GROUP(IDC_MIME_SOURCEGROUP, 198, "Исходная"),
    CHOICE(165, 201, 0, "Text"),
    CHOICE(166, 201, 1, "UUencode"),
    CHOICE(167, 201, 2, "Base64"),
    CHOICE(168, 201, 3, "Quoted"),
    CHOICE_GROUP(IDC_MIME_RESULTGROUP, 258, "Результат"),
    CHOICE(170, 262, 0, "Text"),
    CHOICE(171, 262, 1, "UUencode"),
    CHOICE(172, 262, 2, "Base64"),
    CHOICE(173, 262, 3, "Quoted"),
};

// The order in both columns must match ausForm in VolapyukPageProc, which is indexed by the id
// less the first id of the column. The third choice, Volapyuk, has offset 2 and so gives 0x0E;
// swapping two lines here without their ids, or ids without the array, would select the wrong
// scheme.
const PMDLGITEM aVolapyukItems[] = {
    PREVIEW_GROUP(IDD_VOLAPYUK),
    CHOICE_GROUP(IDC_VOLAPYUK_SOURCEGROUP, 198, "Исходная"),
    CHOICE(185, 201, 0, "Cyr866"),
    CHOICE(186, 201, 1, "Literary"),
    CHOICE(187, 201, 2, "Volapyuk"),
    CHOICE(188, 201, 3, "Translit"),
    CHOICE_GROUP(IDC_VOLAPYUK_RESULTGROUP, 258, "Результат"),
    CHOICE(190, 262, 0, "Cyr866"),
    CHOICE(191, 262, 1, "Literary"),
    CHOICE(192, 262, 2, "Volapyuk"),
    CHOICE(193, 262, 3, "Translit"),
};

// The group box spans x = 198 to 316, the same outline as the two choice columns of the other
// pages. Tab order follows item order, so the entry field comes before the Save button.
const PMDLGITEM aExternalItems[] = {
    PREVIEW_GROUP(IDD_EXTERNAL),
    {WC_STATIC, IDC_EXTERNAL_PARAMGROUP, "Паpаметpы", 198, 2, 118, 83, GROUP_BOX, NULL, NOCLR, NOCLR},
    {WC_STATIC, IDC_EXTERNAL_HELPTEXT,
     "Введите полное имя пpогpаммы (обязательно pасшиpение и полный путь). "
     "В паpаметpах командной стpоки вместо имен входного и выходного файлов "
     "используйте символы < и > соответственно. Hапpимеp:",
     202, 30, 112, 46, STATIC_WRAP, NULL, NOCLR, NOCLR},
    {WC_STATIC, IDC_EXTERNAL_EXAMPLE, "C:/ZT/ZT.EXE   ?D   <   >", 212, 23, 84, 8, STATIC_TEXT, NULL,
     NOCLR, NOCLR},
    {WC_ENTRYFIELD, IDC_EXTERNAL_COMMAND, "", 202, 16, 110, 6,
     WS_VISIBLE | WS_TABSTOP | ES_LEFT | ES_MARGIN | ES_AUTOSCROLL, NULL, NOCLR, NOCLR},
    {WC_BUTTON, IDC_EXTERNAL_SAVE, "Сохpанить", 227, 4, 54, 9, PUSH_BUTTON | WS_TABSTOP, NULL, NOCLR,
     NOCLR},
};

// The one page without PREVIEW_GROUP. The version line is joined at compile time, so
// QUENRICK_VERSION has to be a string literal.
const PMDLGITEM aAboutItems[] = {
    {WC_STATIC, IDC_ABOUT_BITMAP, "#221", 10, 28, 21, 16, WS_VISIBLE | SS_BITMAP, NULL, NOCLR, NOCLR},
    {WC_STATIC, 222, "Мы pады, что Вы пользуетесь нашими пpодуктами.",
     85, 72, 227, 8, STATIC_TEXT, NULL, NOCLR, NOCLR},
    {WC_STATIC, 223,
     "Ваши замечания, благодаpности, пиво и лишние деньги "
     "отсылайте по нижеуказанным адpесам:",
     85, 58, 227, 14, STATIC_WRAP, NULL, NOCLR, NOCLR},
    // The credits: what this program is and where remarks and sources go.
    {WC_STATIC, 224, "Quenrick: перекодировка русских текстов", 85, 49, 227, 8, STATIC_TEXT,
     "8.Courier", RGB_BLACK, NOCLR},
    {WC_STATIC, 225, "кодовые страницы, MIME, латиница", 85, 42, 227, 8, STATIC_TEXT,
     "8.Courier", RGB_BLACK, NOCLR},
    {WC_STATIC, 226, "замечания: в трекер задач проекта", 85, 33, 227, 8, STATIC_TEXT, "8.Courier",
     RGB_BLACK, NOCLR},
    {WC_STATIC, 227, "исходные тексты: репозиторий проекта", 85, 26, 227, 8, STATIC_TEXT, "8.Courier",
     RGB_BLACK, NOCLR},
    {WC_STATIC, 228, "Последние изменения можно найти на WWW:", 85, 17, 227, 8, STATIC_TEXT, NULL,
     NOCLR, NOCLR},
    {WC_STATIC, 229, "в репозитории проекта Quenrick", 85, 10, 227, 8, STATIC_TEXT, "8.Courier",
     RGB_BLACK, NOCLR},
    {WC_STATIC, 230, "Quenrick for OS/2 v" QUENRICK_VERSION, 10, 1, 139, 7, STATIC_TEXT, NULL, RGB_RED, NOCLR},
    {WC_STATIC, 231, "для русских текстов", 212, 1, 101, 7, STATIC_TEXT, NULL, RGB_RED, NOCLR},
};

// Fills two fields, the pointer and the count. It needs the array itself: with a pointer, sizeof
// would give a wrong count.
#define ITEMS(a) a, sizeof a / sizeof a[0]

// Pages: a frame of 319 x 86 at (2, 2), created invisible.
#define PAGE(id, a) {id, "", 2, 2, 319, 86, 0, 0, "8.Helv", NOCLR, NOCLR, ITEMS(a)}

// RegisterDialogTemplates walks this table, so a new page is registered once it has an item array
// and a PAGE line here.
const PMDLGTEMPLATE aTemplates[] = {
    {IDD_MAIN, "Quenrick for OS/2", 0, 0, 360, 140,
     WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS | FS_SIZEBORDER | FS_SCREENALIGN,
     FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_MAXBUTTON, "8.Helv", NOCLR, NOCLR,
     ITEMS(aMainItems)},
    PAGE(IDD_AUTO, aAutoItems),
    PAGE(IDD_MANUAL, aManualItems),
    PAGE(IDD_MIME, aMimeItems),
    PAGE(IDD_VOLAPYUK, aVolapyukItems),
    PAGE(IDD_EXTERNAL, aExternalItems),
    PAGE(IDD_ABOUT, aAboutItems),
};

// Size of the working copy of a template's items. The largest template, the Manual page, has 19:
// three for the preview and two columns of a group box and seven choices.
const ULONG cMaxItems = 32;

}  // namespace

// Converts each template's texts and registers it, stopping at the first failure; the templates
// before it have then already been registered.
BOOL RegisterDialogTemplates(void)
{
    for (const PMDLGTEMPLATE &tmpl : aTemplates) {
        // The window system copies what it is given: the CP866 texts can live here.
        char achText[4096];
        PMDLGITEM aItems[cMaxItems];
        // A shallow copy: only the title and item pointers are replaced below, and the constant
        // tables keep their UTF-8 texts.
        PMDLGTEMPLATE tmplCp866 = tmpl;
        // Offset of the first unused byte in achText, where the title and item texts are packed
        // one after another.
        ULONG ibFree = 0;
        // Checked before any item is copied, since the loop below would otherwise write past
        // aItems.
        if (tmpl.cItems > cMaxItems)
            return FALSE;
        // The count includes the closing NUL: an empty page title gives 1, which keeps 0 free to
        // mean failure.
        ULONG cb = ConvertToCp866(tmpl.pszTitle, achText, sizeof achText);
        if (cb == 0)
            return FALSE;
        tmplCp866.pszTitle = achText;
        ibFree = cb;
        for (ULONG i = 0; i < tmpl.cItems; i++) {
            // Brings over id, position, style and colours; the font name still points at the
            // constant text and is not converted.
            aItems[i] = tmpl.aItems[i];
            cb = ConvertToCp866(tmpl.aItems[i].pszText, achText + ibFree, sizeof achText - ibFree);
            if (cb == 0)
                return FALSE;
            aItems[i].pszText = achText + ibFree;
            // On the Manual page the title takes byte 0 and the three empty preview texts bytes 1
            // to 3. The first group label, eight letters and a NUL, takes 4 to 12, so the next
            // text starts at 13.
            ibFree += cb;
        }
        // Points into this pass of the loop, so the template must be registered before the pass
        // ends.
        tmplCp866.aItems = aItems;
        if (!PmRegisterDialog(&tmplCp866))
            return FALSE;
    }
    return TRUE;
}
