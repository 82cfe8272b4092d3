#pragma once
// Application event hooks: handlers written in the blank language that follow
// the program's changes or take the place of its dialogs. The handlers are
// named in section "AppFunctions" of the settings file; a hook without one
// answers "not handled" and the program's own dialog and behaviour stand.
#include <cstdint>
#include <string>

class TUiObject;

enum AppHookIndex {
  ahInitFunc = 0, ahDoneFunc = 1, ahIdleFunc = 2, ahLaunchFilter = 3, ahAcceptFile = 4,
  ahIndicator = 5, ahAddOper = 6, ahModOper = 7, ahDelOper = 8, ahAddScet = 9,
  ahModScet = 10, ahDelScet = 11, ahAddOperDlg = 12, ahEditOperDlg = 13, ahDelOperDlg = 14,
  ahAddScetDlg = 15, ahEditScetDlg = 16, ahDelScetDlg = 17, ahEditOstDlg = 18, ahDelOstDlg = 19,
  ahAddRekv = 20, ahModRekv = 21, ahDelRekv = 22, ahAddRekvDlg = 23, ahEditRekvDlg = 24,
  ahDelRekvDlg = 25, ahAddMacro = 26, ahModMacro = 27, ahDelMacro = 28, ahAddMacroDlg = 29,
  ahEditMacroDlg = 30, ahDelMacroDlg = 31, ahCount = 32
};

struct TAppHook {
  int Index = 0;
  std::string Key;       // the settings key
  uint16_t TextId = 0;   // the description
  std::string ArgKind;   // "", "s" a text, "v" a number
  uint8_t Flags = 0;     // kAppHookLogical: the handler answers yes or no
  std::string Handler;   // `["library"].function`; empty for none
};
constexpr uint8_t kAppHookLogical = 4;

// The hook of that index when it has a handler; nil otherwise.
const TAppHook* GetAppHook(int index);

// Run the handler (with the arguments in round brackets); false when the hook
// or its handler is missing or the line failed.
bool CallAppHook(TUiObject* owner, const TAppHook* hook);
bool CallAppHookArg(TUiObject* owner, const TAppHook* hook, const std::string& args);
// Evaluate the handler as a logical question; true only when it ran and said
// true. For a dialog hook, true means the handler did the dialog's work.
bool AskAppHook(TUiObject* owner, const TAppHook* hook);
bool AskAppHookArg(TUiObject* owner, const TAppHook* hook, const std::string& args);

// An argument text of the "s" kind: the text in double quotes, its own
// double quotes doubled, so that a code or name cannot end the argument.
std::string AppHookTextArg(const std::string& text);

// By index, without an owner window; mode 1 shows no wait window (idle work, indicator).
bool RunAppHookByIndexEx(int index, uint8_t mode);
bool RunAppHookArgByIndexEx(int index, const std::string& args, uint8_t mode);

// The hooks as the settings file names them; ReloadAppHooks reads them anew.
void LoadAppHooks();
void ReloadAppHooks();
// Every hook's handler (empty for none) written back; false without the list.
bool SaveAppHooks();
void FreeAppHooks();
// The hook of that index, with or without a handler (nil outside 0-31 or before loading).
const TAppHook* AppHookAt(int index);
void SetAppHookHandler(int index, const std::string& library, const std::string& function);
// Library and function of a handler `["library"].function`; false when it does not split.
bool SplitAppHookHandler(const std::string& handler, std::string& library, std::string& function);
