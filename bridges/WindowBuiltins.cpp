/*
 * Carries window commands from a running program to the main window, its MDI children, the blank
 * views, the guide and the module's progress panel. The run functions unpack their arguments and
 * pass them to MainWindowCommand, to a hook or to the panel. The hooks form one shared table that
 * SetWindowCommandHooks fills piece by piece, and each is tested before use. InstallWindowBuiltins
 * hands over the rows and the group registration that make the functions callable.
 */
#include "bridges/WindowBuiltins.h"

#include <windows.h>

#include "bridges/BuiltinArgs.h"
#include "core/UiHooks.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

namespace bridges {

namespace {

TWindowCommandHooks gHooks;

// Sent as WM_COMMAND ids, so they must equal the ids that the main window handles.
constexpr unsigned kCmdDbCheck = 196, kCmdPrint = 65313;

// The null test matters: with a null parent FindWindowExA would search the children of the desktop
// instead.
HWND MdiClientOf(HWND main) { return main ? FindWindowExA(main, nullptr, "MDICLIENT", nullptr) : nullptr; }

// The active child of the main window's client, told to maximise or restore.
void MdiChildCommand(HWND main, UINT msg) {
  // Without an MDI client or an active child the command quietly does nothing.
  HWND client = MdiClientOf(main);
  HWND child = client ? HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
  if (child) SendMessageA(client, msg, WPARAM(child), 0);
}

// Reads a string whose first byte is its length, so the bytes 3, 'a', 'b', 'c' give "abc". No
// closing zero is expected.
std::string Text(const void* v) {
  auto* s = static_cast<const unsigned char*>(v);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

bool RunMainCommand(TModuleBase*, void* args, void*, uint8_t*) {
  MainWindowCommand(Text(args));
  return true;
}

bool RunGuide(TModuleBase*, void* args, void*, uint8_t*) {
  if (gHooks.ShowGuidePage) gHooks.ShowGuidePage(Text(args));
  return true;
}

bool RunBlankCommand(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* a = static_cast<TArgRecord*>(args);
  std::vector<std::string> copy;
  // The hook can tell a list that was not given (null) from an empty one (a pointer to an empty
  // vector).
  TListObject* list = a->Given(1) ? a->List(1) : nullptr;
  for (int32_t i = 0; list && i < list->Count(); ++i) {
    PStr s;
    list->StringAt(i, s);
    copy.emplace_back(s.View());
  }
  SetLogicalResult(result, gHooks.BlankCommand && gHooks.BlankCommand(a->Text(0), list ? &copy : nullptr));
  return true;
}

bool RunBlankEvent(TModuleBase* m, void* args, void* result, uint8_t*) {
  auto* a = static_cast<TArgRecord*>(args);
  // Only a logical value that is true counts; a third argument of any other type, even the number
  // 1, means false.
  bool active = a->types[2] == kTypeLogical && a->values[2][0] != 0;
  SetLogicalResult(result, gHooks.BlankEvent && gHooks.BlankEvent(m, active, a->Text(0), a->Text(1)));
  return true;
}

// The module's status window lives with its run-time resources.
bool RunStatusWindow(TModuleBase* m, void* args, void* result, uint8_t*) {
  auto* a = static_cast<TArgRecord*>(args);
  // Climbs to the outermost module, whose resources hold the panel, so nested modules all update
  // the same one. Without resources or a panel the answer is false.
  TModuleBase* top = m;
  while (top && top->GetParent()) top = top->GetParent();
  TModuleResources* r = GetModuleResources(top);
  TEnvProgressWin* w = r ? r->GetProgressPanel() : nullptr;
  SetLogicalResult(result, w && w->Update(a->Str(0).b, a->Str(1).b));
  return true;
}

bool RegisterWindowGroups() {
  static const char* const kListSince[] = {"1.019"};
  return RegisterSignatureGroup(152, "s[l", kListSince) && RegisterSignatureGroup(124, "ssa") &&
         RegisterSignatureGroup(134, "s[s");
}

}  // namespace

void SetWindowCommandHooks(const TWindowCommandHooks& h) {
  // A null hook leaves the installed one alone, so a hook can be replaced but not removed through
  // here.
  auto take = [](auto& to, auto from) {
    if (from) to = from;
  };
  take(gHooks.RequestClose, h.RequestClose);
  take(gHooks.RestartRequest, h.RestartRequest);
  take(gHooks.SaveConfig, h.SaveConfig);
  take(gHooks.ReloadAppHooks, h.ReloadAppHooks);
  take(gHooks.ServiceCommand, h.ServiceCommand);
  take(gHooks.BlankCommand, h.BlankCommand);
  take(gHooks.BlankEvent, h.BlankEvent);
  take(gHooks.ShowGuidePage, h.ShowGuidePage);
}

// Words are tested in turn, and one that matches none goes to the ServiceCommand hook. The main
// window may not exist, so the window branches check for null.
void MainWindowCommand(const std::string& word) {
  HWND main = trw::UiMainWindow();
  if (word == "_CLOSE_" || word == "_FORCE_CLOSE_") {
    // Only asked for: the close itself comes after the program returns.
    if (gHooks.RequestClose) gHooks.RequestClose(word == "_CLOSE_" ? 1 : 37);
  } else if (word == "_FOREGROUND_") {
    // A minimised window has to be restored first, since SetForegroundWindow does not do that.
    if (main && IsIconic(main)) ShowWindow(main, SW_RESTORE);
    if (main) SetForegroundWindow(main);
  } else if (word == "_FLASH_") {
    if (main) FlashWindow(main, TRUE);
  } else if (word == "_MDI_MAXIMIZE_") {
    MdiChildCommand(main, WM_MDIMAXIMIZE);
  } else if (word == "_MDI_RESTORE_") {
    MdiChildCommand(main, WM_MDIRESTORE);
  } else if (word == "_DBCHECK_") {
    if (main) SendMessageA(main, WM_COMMAND, kCmdDbCheck, 0);
  } else if (word == "_RESTART_" || word == "_FORCE_RESTART_") {
    if (gHooks.RestartRequest) gHooks.RestartRequest(word == "_RESTART_" ? 5 : 37);
  } else if (word == "_PRINT_") {
    if (main) SendMessageA(main, WM_COMMAND, kCmdPrint, 0);
  } else if (word == "_SAVE_CFG_") {
    if (gHooks.SaveConfig) gHooks.SaveConfig();
  } else if (word == "_REFRESH_EVENTS_") {
    if (gHooks.ReloadAppHooks) gHooks.ReloadAppHooks();
  } else if (gHooks.ServiceCommand) {
    gHooks.ServiceCommand(word);
  }
}

// Rows that start with 1 are commands without a result; those with 0 answer a logical value.
void InstallWindowBuiltins() {
  static const TRunRow rows[] = {
      {0, 215, RunBlankCommand}, {0, 204, RunBlankEvent}, {0, 216, RunStatusWindow},
      {1, 63, RunMainCommand},   {1, 71, RunGuide},
  };
  AddLateRows(rows, RegisterWindowGroups);
}

}  // namespace bridges
