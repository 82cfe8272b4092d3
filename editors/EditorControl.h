#pragma once
// The outside editor control ("tredit3.dll"): its entries bound at run time,
// the one program-wide binding, the control's settings kept in "advedit.cfg",
// its settings dialog, and the colouring callback through which the control
// asks how the language reads a line. Without the library (or with the
// option that switches it off) the openers use the program's own editors.
#include <windows.h>

#include <cstdint>
#include <string>

#include "outside/tredit3/tredit3.h"

// The control's records and commands are those of its header.
using TEdHandle = EdHandle;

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
  using TGetPosition = BOOL(WINAPI*)(TEdHandle ctrl, int32_t selector, EdPosition* position);
  using TGetMode = int32_t(WINAPI*)(TEdHandle ctrl, int32_t selector);
  using TExec = void(WINAPI*)(TEdHandle ctrl, int32_t command);
  using TCanExec = BOOL(WINAPI*)(TEdHandle ctrl, int32_t command);
  using TInsertText = BOOL(WINAPI*)(TEdHandle ctrl, const wchar_t* text);
  using TLineCount = int32_t(WINAPI*)(TEdHandle ctrl);
  using TGetLine = BOOL(WINAPI*)(TEdHandle ctrl, int32_t line, int32_t* length, wchar_t* buffer, int32_t flag);
  using TReload = void(WINAPI*)(TEdHandle ctrl, EdSettingsRecord* settings);
  using TPrepare = int32_t(WINAPI*)(TEdHandle ctrl, void* record);
  using TPrintPage = BOOL(WINAPI*)(TEdHandle ctrl, EdPageRecord* page);
  using TEnvManage = void(WINAPI*)();
  using TEnvDialog = BOOL(WINAPI*)(HWND owner, EdSettingsRecord* settings, void** result, EdColourRecord* colouring);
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
  bool GetPosition(TEdHandle ctrl, EdPosition* position);
  int32_t GetMode(TEdHandle ctrl, int32_t selector);
  void ExecCommand(TEdHandle ctrl, int32_t command);
  bool CanExecCommand(TEdHandle ctrl, int32_t command);
  bool InsertText(TEdHandle ctrl, const wchar_t* text);
  int32_t GetLineCount(TEdHandle ctrl);
  bool GetLine(TEdHandle ctrl, int32_t line, int32_t* length, wchar_t* buffer, int32_t flag);
  void ReloadTuneSettings(TEdHandle ctrl, EdSettingsRecord* settings);
  int32_t PreparePrinting(TEdHandle ctrl, void* record);
  void PrintingOver(TEdHandle ctrl);
  bool PrintPage(TEdHandle ctrl, EdPageRecord* page);
  bool SettingDialog(HWND owner, EdSettingsRecord* settings, void** result, EdColourRecord* colouring);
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
EdSettingsRecord GetEditorSettings();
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
  kClsPlain = kEdClsText, kClsWord = kEdClsWord, kClsKeyword = kEdClsKeyword, kClsSign = kEdClsOperator,
  kClsString = kEdClsString, kClsLiteral = kEdClsNumber, kClsComment = kEdClsComment,
  kClsStringLatin = kEdClsStringWord, kClsStringSlang = kEdClsStringSlang, kClsMacro = kEdClsMacro,
  kClsField = kEdClsField, kClsFunctionAlt = kEdClsFunctionAlt
};
// The control's callback: overwrites each character of the wide line with its
// class. Lines are read by the language's own reader.
void WINAPI ColourLine(void* context, wchar_t* line, int32_t flags);
