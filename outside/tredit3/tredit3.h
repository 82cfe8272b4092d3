#pragma once
// tredit3.dll: the editor control. A child window that shows and edits one text;
// the program finds its entries at run time by name (it never links to it).
// Every entry is stdcall; handles and pointers have the machine's width, numbers
// are 32-bit. Lines and columns count from 0.
#include <windows.h>
#include <cstdint>

#ifdef TREDIT3_BUILD
#define TREDIT3_API extern "C" __declspec(dllexport)
#else
#define TREDIT3_API extern "C"
#endif
#define TREDIT3_CALL __stdcall

typedef struct EdControl* EdHandle;   // a control made by edCreateCtrl

// The control's settings: a block the control writes and reads (the program keeps
// it in a file unchanged and never looks inside).
struct EdSettingsRecord {
  const void* blob;   // nil: the control's defaults
  int32_t length;
};

// The colouring callback: overwrites every character of the zero-terminated line
// with its colour class (see EdColourClass). Flags bit 0: the line begins inside
// a block comment.
typedef void(TREDIT3_CALL* EdColourProc)(void* context, wchar_t* line, int32_t flags);
struct EdColourRecord {
  EdColourProc callback;
  void* context;
};

// Colour classes the callback answers; any other value is drawn as plain text.
enum EdColourClass {
  kEdClsText = 1, kEdClsWord = 2, kEdClsKeyword = 3, kEdClsOperator = 4, kEdClsString = 5,
  kEdClsNumber = 6, kEdClsComment = 7, kEdClsStringWord = 8, kEdClsStringSlang = 9,
  kEdClsMacro = 100, kEdClsField = 101, kEdClsFunctionAlt = 102
};
constexpr int32_t kEdCommentFlag = 1;

// Creation record of edCreateCtrl.
struct EdCreateRecord {
  HWND parent;                  // receives kEdNotifyPosition and kEdAskNotFound
  const RECT* rect;             // first position (all zeros: sized by the parent later)
  int32_t reserved;             // 0
  uint32_t flags;               // kEdReadOnly
  const EdSettingsRecord* settings;
  const EdColourRecord* colouring;   // nil: no colouring
  int32_t version;              // 2
  const int32_t* limits;        // {300, 512, longest line coloured}
};
constexpr uint32_t kEdReadOnly = 1;

// Code-page modes of edLoadFile and edSaveFile. A byte-order mark found when
// loading sets the Unicode mode it belongs to; the Unicode modes save with their mark.
enum EdCodeMode { kEdModeWindows = 1, kEdModeUtf8 = 2, kEdModeDos = 3, kEdModeUtf16BE = 4,
                  kEdModeUtf16 = 5 };

// Commands of edExecCommand and edCanExecCommand.
enum EdCommand { kEdUndo = 1, kEdRedo, kEdFind, kEdReplace, kEdCut, kEdCopy, kEdPaste,
                 kEdSelectAll };

// Selectors of edGetMode.
constexpr int32_t kEdModeInsert = 1;      // insert (not overwrite) mode is on
constexpr int32_t kEdModeSelection = 2;   // a selection exists

// Flags of edGetLine.
constexpr int32_t kEdLineText = 0;
constexpr int32_t kEdLineSelection = 1;   // the selection when there is one (lines joined by CR LF)

struct EdPosition {   // edGetPosition, selector 1: the caret
  int32_t column;
  int32_t line;
};

// Printing: the record of edPreparePrinting (page[0] is the text area in the
// device context's logical units; the other copies are kept as given).
struct EdPrintRecord {
  HDC dc;
  RECT page[4];
  int32_t wholeText;   // 1: print the whole text
  int32_t selection;   // 1: print the lines of the selection
  int32_t reserved[3];
};
struct EdPageRecord {
  HDC dc;
  int32_t page;   // from 1
};

// Messages the control sends its parent.
// wParam: non-zero when the text was changed since it was loaded or saved;
// lParam: -1 without a caret, else MAKELPARAM(line, column).
constexpr UINT kEdNotifyPosition = 32990;
// The find dialog found nothing: wParam the dialog window, lParam the searched text
// (wide). An answer of 1 searches again from the other end of the text.
constexpr UINT kEdAskNotFound = 32991;

TREDIT3_API EdHandle TREDIT3_CALL edCreateCtrl(const EdCreateRecord* create);
TREDIT3_API void TREDIT3_CALL edDestroyCtrl(EdHandle ctrl);
TREDIT3_API HWND TREDIT3_CALL edGetHWND(EdHandle ctrl);
TREDIT3_API BOOL TREDIT3_CALL edLoadFile(EdHandle ctrl, const wchar_t* file, int32_t* mode);
TREDIT3_API BOOL TREDIT3_CALL edSaveFile(EdHandle ctrl, const wchar_t* file, int32_t mode);
// lastIndex: the number of characters minus one (-1 for an empty text).
TREDIT3_API BOOL TREDIT3_CALL edLoadText(EdHandle ctrl, const wchar_t* text, int32_t lastIndex);
TREDIT3_API void TREDIT3_CALL edSetCaretPosition(EdHandle ctrl, int32_t line, int32_t column);
TREDIT3_API BOOL TREDIT3_CALL edGetPosition(EdHandle ctrl, int32_t selector, EdPosition* position);
TREDIT3_API int32_t TREDIT3_CALL edGetMode(EdHandle ctrl, int32_t selector);
TREDIT3_API void TREDIT3_CALL edExecCommand(EdHandle ctrl, int32_t command);
TREDIT3_API BOOL TREDIT3_CALL edCanExecCommand(EdHandle ctrl, int32_t command);
// Inserts at the caret in place of the selection; LF (or CR LF) breaks lines.
TREDIT3_API BOOL TREDIT3_CALL edInsertText(EdHandle ctrl, const wchar_t* text);
TREDIT3_API int32_t TREDIT3_CALL edGetLineCount(EdHandle ctrl);
// length: in, the buffer's size in characters; out, the characters copied (with a
// nil buffer, the whole length). A terminator is added when there is room.
TREDIT3_API BOOL TREDIT3_CALL edGetLine(EdHandle ctrl, int32_t line, int32_t* length,
                                         wchar_t* buffer, int32_t flag);
TREDIT3_API void TREDIT3_CALL edReloadTuneSettings(EdHandle ctrl, const EdSettingsRecord* settings);
// Answers the number of pages.
TREDIT3_API int32_t TREDIT3_CALL edPreparePrinting(EdHandle ctrl, const EdPrintRecord* print);
TREDIT3_API void TREDIT3_CALL edPrintingOver(EdHandle ctrl);
TREDIT3_API BOOL TREDIT3_CALL edPrintPage(EdHandle ctrl, const EdPageRecord* page);
