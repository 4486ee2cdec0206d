// Resource ids, control ids and commands of the program.
#ifndef RESOURCES_RESOURCE_H
#define RESOURCES_RESOURCE_H

// Dialog templates
#define IDD_MAIN 100
#define IDD_AUTO 120
#define IDD_MANUAL 140
#define IDD_MIME 160
#define IDD_VOLAPYUK 180
#define IDD_EXTERNAL 200
#define IDD_ABOUT 220

// Main dialog (100)
#define IDC_BUSYPICTURE 101
#define IDC_RUN 102
#define IDC_EXIT 103
#define IDC_CLEAR 104
#define IDC_UNDO 105
#define IDC_PRODUCTLINE 106
#define IDC_NOTEBOOK 107

// Preview group of a page: the page's dialog id plus these
#define IDO_PREVIEWPANE 1
#define IDO_PREVIEWTEXT 2
#define IDO_PREVIEWSCROLL 3

// Manual page (140)
#define IDC_MANUAL_SOURCEGROUP 144
#define IDC_MANUAL_SOURCE_FIRST 145  // 145..151: Cyr866 .. User
#define IDC_MANUAL_SOURCE_LAST 151
#define IDC_MANUAL_RESULTGROUP 152
#define IDC_MANUAL_RESULT_FIRST 153  // 153..159: Cyr866 .. User
#define IDC_MANUAL_RESULT_LAST 159

// MIME page (160)
#define IDC_MIME_SOURCEGROUP 164
#define IDC_MIME_SOURCE_FIRST 165    // 165..168: Text, UUencode, Base64, Quoted
#define IDC_MIME_SOURCE_LAST 168
#define IDC_MIME_RESULTGROUP 169
#define IDC_MIME_RESULT_FIRST 170    // 170..173
#define IDC_MIME_RESULT_LAST 173

// Volapyuk page (180)
#define IDC_VOLAPYUK_SOURCEGROUP 184
#define IDC_VOLAPYUK_SOURCE_FIRST 185  // 185..188: Cyr866, Literary, Volapyuk, Translit
#define IDC_VOLAPYUK_SOURCE_LAST 188
#define IDC_VOLAPYUK_RESULTGROUP 189
#define IDC_VOLAPYUK_RESULT_FIRST 190  // 190..193
#define IDC_VOLAPYUK_RESULT_LAST 193

// External page (200)
#define IDC_EXTERNAL_PARAMGROUP 204
#define IDC_EXTERNAL_HELPTEXT 205
#define IDC_EXTERNAL_EXAMPLE 206
#define IDC_EXTERNAL_COMMAND 207
#define IDC_EXTERNAL_SAVE 208

// About page (220)
#define IDC_ABOUT_BITMAP 221
#define IDC_ABOUT_FIRST_TEXT 222  // 222..231
#define IDC_ABOUT_LAST_TEXT 231

// Pictures and the accelerator table
#define IDP_PROGRAM 1000   // pointer: the program icon (frame resources)
#define IDP_BUSY 1004      // pointer: the busy pointer
#define IDB_BUSY 101       // bitmap: the busy picture
#define IDB_ABOUT 221      // bitmap: the About page's picture
#define IDA_FRAME 1000     // accelerator table of the main frame

// Commands
#define IDM_OPENDIALOG 1002  // client window: open the main dialog
#define IDM_F3 1003          // the frame's F3 accelerator

// String table: error texts 901..909 and 930..933 (core/msgids.h names them),
// tab texts 910..915, status lines 920..925; 896..900, 916..919, 926, 927 are
// empty. Ours beside them: the preview's word for a clipboard owner that did
// not answer, 940.
#define IDS_TAB_FIRST 910
#define IDS_STATUS_FIRST 920
#define IDS_NO_ANSWER 940

#endif
