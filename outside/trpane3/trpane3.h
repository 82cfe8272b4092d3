#pragma once
// trpane3.dll: floating output panes (find results, debug messages) and the
// find in files that fills the results pane. The program binds the "ffc"
// entries by name at run time; every entry is called on its user-interface
// thread, while a search reads the files on a worker thread of its own.
#include <windows.h>

#include <cstdint>

#ifdef TRPANE3_BUILD
#define TRPANE3_API extern "C" __declspec(dllexport)
#else
#define TRPANE3_API extern "C" __declspec(dllimport)
#endif
#define TRPANE3_CALL __stdcall

//--- Numbers of the environment
// Properties (ffcSetEnvProp / ffcGetEnvProp).
constexpr int32_t ffcEnvOwner = 1;          // HWND the find dialog belongs to
constexpr int32_t ffcEnvResultsWindow = 2;  // HWND of the pane the results go to
constexpr int32_t ffcEnvFindText = 3;       // const wchar_t*: the text offered
constexpr int32_t ffcEnvFolder = 4;         // const wchar_t*: folder of the groups without folders
constexpr int32_t ffcEnvBusy = 5;           // read: non-zero while a search runs
constexpr int32_t ffcEnvHelp = 6;           // FfcHelpCallback
constexpr int32_t ffcEnvCaseTable = 7;      // const unsigned char[256]: upper case of each 1251 byte
constexpr int32_t ffcEnvStartFolder = 9;    // const wchar_t*: the folder the dialog starts in
// Events (ffcEnvEvent).
constexpr int32_t ffcEvBeginGroups = 1;  // drops the groups
constexpr int32_t ffcEvAddGroup = 2;     // in: FfcGroup
constexpr int32_t ffcEvLoadState = 3;    // in: FfcBlock; out: uint32_t non-zero when taken
constexpr int32_t ffcEvSaveState = 4;    // in: FfcBlock (nil data: size asked); out: FfcSaveAnswer
constexpr int32_t ffcEvBeforeSave = 5;   // stops a running search
constexpr int32_t ffcEvAllTextGroup = 9;  // in: FfcGroup (the files of every text group)

// Group flags: the group's files are texts (read by lines, searched with
// their subfolders, part of the all-text group); the folders are the program's.
constexpr uint32_t ffcGroupTexts = 0x10000, ffcGroupOwnFolders = 0x1;
// Code page kinds of a group: 1 Windows (1251), 2 DOS (866), -1 either.
constexpr int32_t ffcCodeWindows = 1, ffcCodeDos = 2, ffcCodeEither = -1;

// Search flags (FfcSilentFind.flags).
constexpr uint32_t ffcFindCase = 0x01;        // letter case matters
constexpr uint32_t ffcFindIgnoreCase = 0x02;  // letter case folded (wins over ffcFindCase)
constexpr uint32_t ffcFindWildcards = 0x04;   // "*" any text, "?" any character, whole line
constexpr uint32_t ffcFindWholeWord = 0x08;   // every literal part stands as a whole word
constexpr uint32_t ffcFindSubfolders = 0x10;  // subfolders even of groups without ffcGroupTexts
constexpr uint32_t ffcFindShowPane = 0x20;    // the results pane comes forward
// Search options (FfcSilentFind.options).
constexpr uint32_t ffcGoToSingle = 0x01;  // exactly one place found: picked at once

// Output properties.
constexpr int32_t ffcOutGotoCell = 1;  // set: address of a cell that holds the FfcGotoCallback
constexpr int32_t ffcOutWindow = 3;    // get: the pane's HWND

//--- Records (pointer-sized fields where an address or a window goes)
struct FfcOutputRecord {
  HWND owner;
  const RECT* rect;        // screen pixels
  const wchar_t* caption;
  intptr_t reserved;       // 0
  uint32_t env;            // the results pane's environment, 0 for a message pane
};
struct FfcLocation {
  const wchar_t* file;      // nil or the found file
  const wchar_t* location;  // nil or the place: the line number, empty for a file read by its bytes
};
typedef int(TRPANE3_CALL* FfcGotoCallback)(const FfcLocation* request);
typedef void(TRPANE3_CALL* FfcHelpCallback)(int32_t topic);  // 1 dialog, 2 search running, 3 results
struct FfcGroup {
  const wchar_t* title;
  const wchar_t* key;
  int32_t kind;             // ffcCode...
  uint32_t flags;           // ffcGroup...
  const wchar_t* folders;   // ";" between folders; nil or empty: the environment's folder
  const wchar_t* mask;      // ";" between masks
  const void* searchOps;    // the program's reader of a file kind; nil: the files' bytes
};
// A file the program reads for the library (a group's searchOps): the name,
// reserved, the group's key as the kind name, the group's flags.
struct FfcFileDesc {
  const wchar_t* file;
  intptr_t reserved;
  const wchar_t* kind;
  uint32_t flags;
};
// The program's reader of a file kind: a file is a sequence of texts, each with
// a location text telling where in the file it lies. Called on the thread
// that started the search.
struct FfcSearchOps {
  intptr_t reserved;  // -1
  void*(TRPANE3_CALL* open)(const FfcFileDesc* file);  // nil: not searchable
  void(TRPANE3_CALL* close)(void* source);
  int(TRPANE3_CALL* atEnd)(void* source, int32_t what);  // what 1: past the last text
  // Answers: the full length in characters; mode 2 moves to the next text.
  int(TRPANE3_CALL* location)(void* source, wchar_t* buffer, int32_t capacity);
  int(TRPANE3_CALL* text)(void* source, int32_t mode, char* buffer, int32_t capacity);
  int(TRPANE3_CALL* wideText)(void* source, int32_t mode, wchar_t* buffer, int32_t capacity);
};
struct FfcText {
  const wchar_t* text;
  int32_t level;  // 0 plain, 1 note, 2 question, 3 error
  uint32_t flags;
};
struct FfcSilentFind {
  const wchar_t* group;    // a group's key
  const wchar_t* pattern;
  uint32_t flags;          // ffcFind...
  uint32_t options;        // ffcGoToSingle
};
struct FfcBlock {
  void* data;
  uint32_t size;
};
struct FfcSaveAnswer {
  uint32_t ok;
  uint32_t size;  // bytes the state needs
};

//--- Entries: the program binds all fourteen, in this order.
TRPANE3_API uint32_t TRPANE3_CALL ffcCreateEnv();
TRPANE3_API void TRPANE3_CALL ffcDestroyEnv(uint32_t env);
TRPANE3_API int TRPANE3_CALL ffcSetEnvProp(uint32_t env, int32_t prop, intptr_t value);
TRPANE3_API int TRPANE3_CALL ffcGetEnvProp(uint32_t env, int32_t prop, intptr_t* value);
TRPANE3_API int TRPANE3_CALL ffcEnvEvent(uint32_t env, int32_t event, const void* in, void* out);
TRPANE3_API uint32_t TRPANE3_CALL ffcCreateOutput(const FfcOutputRecord* record);
// The same pane as a child window of record->owner.
TRPANE3_API uint32_t TRPANE3_CALL ffcCreateChildOutput(const FfcOutputRecord* record);
TRPANE3_API void TRPANE3_CALL ffcDestroyOutput(uint32_t pane);
TRPANE3_API int TRPANE3_CALL ffcSetOutProp(uint32_t pane, int32_t prop, intptr_t value);
TRPANE3_API int TRPANE3_CALL ffcGetOutProp(uint32_t pane, int32_t prop, intptr_t* value);
// The text colour of a message level.
TRPANE3_API int TRPANE3_CALL ffcRegOutputAttr(uint32_t pane, int32_t level, COLORREF colour);
TRPANE3_API int TRPANE3_CALL ffcOutputText(uint32_t pane, const FfcText* text);
// The find dialog with the offered text; a confirmed search starts in the results pane.
TRPANE3_API int TRPANE3_CALL ffcGoFind(uint32_t env);
// A search without the dialog.
TRPANE3_API int TRPANE3_CALL ffcGoSilentFind(uint32_t env, const FfcSilentFind* request);
