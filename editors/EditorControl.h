#pragma once
// The outside editor control ("tredit3.dll"): its entries bound at run time,
// the one program-wide binding, the control's settings kept in "advedit.cfg",
// its settings dialog, and the colouring callback through which the control
// asks how the language reads a line. Without the library (or with the
// option that switches it off) the openers use the program's own editors.
#include <windows.h>

#include <cstdint>
#include <string>

// A control made by edCreateCtrl; pointer-sized.
using TEdHandle = void*;

// Commands of the control.
enum : int32_t {
  kEdUndo = 1, kEdRedo = 2, kEdFind = 3, kEdReplace = 4, kEdCut = 5, kEdCopy = 6, kEdPaste = 7, kEdSelectAll = 8
};

// Records the control and the settings dialog take, in their stored layout.
#pragma pack(push, 4)
struct TEdSettings {
  const void* Blob;
  int32_t Length;
};
struct TEdColouring {
  void* Callback;  // ColourLine
  void* Context;   // the colourer
};
struct TEdPosition {
  int32_t Column, Line;
};
// What edCreateCtrl is handed; pointers are the platform's size.
struct TEdCreateRecord {
  HWND Parent;
  int32_t* Rect;        // four zeros
  int32_t Zero;
  int32_t Flags;        // 1: read only
  TEdSettings* Settings;
  TEdColouring* Colouring;  // nil: no colouring
  int32_t Two;
  int32_t* Limits;      // {300, 512, line length limit}
};
constexpr int32_t kEdReadOnly = 1;
struct TEdPage {
  HDC Dc;
  int32_t Page;
};
#pragma pack(pop)

// The option word's bit that switches the control off.
constexpr uint16_t kNoEditorControlFlag = 0x0400;

class TEditorControlLib {
 public:
  using TCreate = TEdHandle(WINAPI*)(void* record);
  using THandle = void(WINAPI*)(TEdHandle ctrl);
  using TGetHwnd = HWND(WINAPI*)(TEdHandle ctrl);
  using TLoadFile = BOOL(WINAPI*)(TEdHandle ctrl, const wchar_t* file, int32_t* mode);
  using TSaveFile = BOOL(WINAPI*)(TEdHandle ctrl, const wchar_t* file, int32_t mode);
  using TLoadText = BOOL(WINAPI*)(TEdHandle ctrl, const wchar_t* text, int32_t lastIndex);
  using TSetCaret = void(WINAPI*)(TEdHandle ctrl, int32_t line, int32_t column);
  using TGetPosition = BOOL(WINAPI*)(TEdHandle ctrl, int32_t selector, TEdPosition* position);
  using TGetMode = int32_t(WINAPI*)(TEdHandle ctrl, int32_t selector);
  using TExec = void(WINAPI*)(TEdHandle ctrl, int32_t command);
  using TCanExec = BOOL(WINAPI*)(TEdHandle ctrl, int32_t command);
  using TInsertText = BOOL(WINAPI*)(TEdHandle ctrl, const wchar_t* text);
  using TLineCount = int32_t(WINAPI*)(TEdHandle ctrl);
  using TGetLine = BOOL(WINAPI*)(TEdHandle ctrl, int32_t line, int32_t* length, wchar_t* buffer, int32_t flag);
  using TReload = void(WINAPI*)(TEdHandle ctrl, TEdSettings* settings);
  using TPrepare = int32_t(WINAPI*)(TEdHandle ctrl, void* record);
  using TPrintPage = BOOL(WINAPI*)(TEdHandle ctrl, TEdPage* page);
  using TEnvManage = void(WINAPI*)();
  using TEnvDialog = BOOL(WINAPI*)(HWND owner, TEdSettings* settings, void** result, TEdColouring* colouring);
  using TEnvDump = int32_t(WINAPI*)(void* result, void* buffer, int32_t length);
  using TEnvFree = void(WINAPI*)(void* result);

  // Nil on any failure: a 9x system, a missing entry, no library.
  static TEditorControlLib* Create(const char* libraryName = "tredit3.dll");
  ~TEditorControlLib();

  TEdHandle CreateCtrl(void* record);
  void DestroyCtrl(TEdHandle ctrl);
  HWND GetHwnd(TEdHandle ctrl);
  bool LoadFile(TEdHandle ctrl, const wchar_t* file, int32_t* mode);
  bool SaveFile(TEdHandle ctrl, const wchar_t* file, int32_t mode);
  bool LoadText(TEdHandle ctrl, const wchar_t* text, int32_t lastIndex);
  void SetCaretPosition(TEdHandle ctrl, int32_t line, int32_t column);
  bool GetPosition(TEdHandle ctrl, TEdPosition* position);
  int32_t GetMode(TEdHandle ctrl, int32_t selector);
  void ExecCommand(TEdHandle ctrl, int32_t command);
  bool CanExecCommand(TEdHandle ctrl, int32_t command);
  bool InsertText(TEdHandle ctrl, const wchar_t* text);
  int32_t GetLineCount(TEdHandle ctrl);
  bool GetLine(TEdHandle ctrl, int32_t line, int32_t* length, wchar_t* buffer, int32_t flag);
  void ReloadTuneSettings(TEdHandle ctrl, TEdSettings* settings);
  int32_t PreparePrinting(TEdHandle ctrl, void* record);
  void PrintingOver(TEdHandle ctrl);
  bool PrintPage(TEdHandle ctrl, TEdPage* page);
  bool SettingDialog(HWND owner, TEdSettings* settings, void** result, TEdColouring* colouring);
  int32_t GetDumpByHandle(void* result, void* buffer, int32_t length) { return envDump_(result, buffer, length); }
  void FreeHandle(void* result) { envFree_(result); }

 private:
  TEditorControlLib() = default;
  // Every call into the control: the environment's state first, then the
  // outside floating-point mode around the call.
  template <class F, class... A>
  auto Call(F entry, A... args) {
    if (envManage_) envManage_();
    FPModeOutsideGuard guard;
    return entry(args...);
  }
  struct FPModeOutsideGuard {
    FPModeOutsideGuard();
    ~FPModeOutsideGuard();
  };
  void Unload();

  HMODULE library_ = nullptr;
  TEnvManage envManage_ = nullptr;
  TEnvDialog envDialog_ = nullptr;
  TEnvDump envDump_ = nullptr;
  TEnvFree envFree_ = nullptr;
  TCreate create_ = nullptr;
  THandle destroy_ = nullptr;
  TGetHwnd getHwnd_ = nullptr;
  TLoadFile loadFile_ = nullptr;
  TSaveFile saveFile_ = nullptr;
  TLoadText loadText_ = nullptr;
  TSetCaret setCaret_ = nullptr;
  TGetPosition getPosition_ = nullptr;
  TGetMode getMode_ = nullptr;
  TExec exec_ = nullptr;
  TCanExec canExec_ = nullptr;
  TInsertText insertText_ = nullptr;
  TLineCount lineCount_ = nullptr;
  TGetLine getLine_ = nullptr;
  TReload reload_ = nullptr;
  TPrepare prepare_ = nullptr;
  THandle printingOver_ = nullptr;
  TPrintPage printPage_ = nullptr;
};

// The program-wide binding; nil when the control is not available.
extern TEditorControlLib* EditorControl;
void CreateEditorControl();
void FreeEditorControl();
TEditorControlLib* GetEditorControl();
// The binding is there and the option word does not switch it off.
bool IsEditorControlAvailable();

// The settings blob handed to every control.
TEdSettings GetEditorSettings();
void FreeEditorSettings();
// "advedit.cfg" of the current folder; a missing file leaves no blob.
void LoadEditorSettings();
// Writes a blob of positive length, then frees it.
void SaveEditorSettings();
// The control's settings dialog; open editors reload the new settings (50666).
void ShowEditorSettings(HWND owner);

// What the colouring callback is handed as its context.
struct TColourer {
  uint8_t AltFunctions = 0;  // functions coloured apart from keywords ("SnxFuncAlt")
};
TColourer* NewColourer();

// Colour classes of the control.
enum : uint16_t {
  kClsPlain = 1, kClsWord = 2, kClsKeyword = 3, kClsSign = 4, kClsString = 5, kClsLiteral = 6, kClsComment = 7,
  kClsStringLatin = 8, kClsStringSlang = 9, kClsMacro = 100, kClsField = 101, kClsFunctionAlt = 102
};
constexpr uint32_t kColourInComment = 1;
// The control's callback: overwrites each character of the wide line with its
// class. Lines are read by the language's own reader.
void WINAPI ColourLine(TColourer* context, wchar_t* line, uint32_t flags);
