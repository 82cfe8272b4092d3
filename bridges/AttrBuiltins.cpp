// Program attributes: АТРИБУТ, УСТ_АТРИБУТ, СПИСОК_АТРИБУТОВ and
// УСТ_СПИСОК_АТРИБУТОВ. The module's own attributes come first; the words
// here are the program's.
#include "bridges/GeneralBuiltins.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bridges/BuiltinArgs.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/TClipboardStream.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/HozOpBuiltins.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

namespace bridges {

namespace {

using TArgs = TArgRecord;
// Serves the language's calls that read and set attributes, as single texts or as lists. For
// single attributes the module is asked first and the program's own words are tried after it; for
// lists the program's words are compared first and the remaining names go to the module. Values
// come from the window system, the environment library and optional hooks. Lists from the library
// pass through its numbered string lists, which are emptied after use so that nothing is left for
// the next call.
const TArgs& Rec(void* args) { return *static_cast<const TArgs*>(args); }

std::string YesNo(bool b) { return trw::UiText(b ? 17042 : 17043); }

std::string HandleDec(HWND h) { return std::to_string(uintptr_t(h)); }
// Pads to eight digits, so 0x1A2B gives "00001A2B". The cast keeps the low 32 bits, which is
// enough because Windows handles have no more significant bits even in a 64-bit process.
std::string HandleHex(HWND h) {
  char text[16];
  snprintf(text, sizeof text, "%08X", unsigned(uintptr_t(h)));
  return text;
}

// With no popup open, GetLastActivePopup returns the main window itself, so the popup attributes
// then equal the main window ones.
HWND PopupWindow() {
  HWND main = trw::UiMainWindow();
  return main ? GetLastActivePopup(main) : nullptr;
}

// A null handle gives empty text; longer captions are cut to 255 characters.
std::string WindowText(HWND h) {
  char text[256] = {};
  if (h) GetWindowTextA(h, text, 256);
  return text;
}

std::string ActiveChildCaption() {
  HWND client = trw::UiMainWindow() ? FindWindowExA(trw::UiMainWindow(), nullptr, "MDICLIENT", nullptr) : nullptr;
  // Without an active child the message answers 0, which WindowText turns into empty text.
  return client ? WindowText(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0))) : std::string();
}

std::string ProgramFile() {
  char path[256] = {};
  // The size passed is one less than the buffer, so the last zero byte survives even when a long
  // path is cut.
  GetModuleFileNameA(nullptr, path, 255);
  return path;
}

// The HTTP library's last failure: 0 its code, 1 the answer's status, 2 its text.
std::string HttpLast(int part) {
  // When the library reports no error record the answer is empty text, which a program can tell
  // apart from a code of "0".
  int32_t code = 0, status = 0;
  char text[1024] = {};
  if (!EnvHttpGetLastError(&code, &status, text)) return {};
  return part == 0 ? std::to_string(code) : part == 1 ? std::to_string(status) : std::string(text);
}

// Nothing checks the signature or calling convention named by the caller, so both must match the
// library's entry exactly. The result has to be tested for null before it is called.
template <class F>
F EnvEntry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetEnvProc(name)));
}

std::string DefaultPrinter() {
  auto f = EnvEntry<BOOL(TRW8EVP_CALL*)(char*)>("envPrnGetSysDefaultPrinterName");
  char name[1024] = {};
  if (!f) return {};
  // These two calls bracket the library call and must stay paired; the printer list below does the
  // same.
  FPModeOutside();
  BOOL ok = f(name);
  FPModeRestore();
  return ok ? name : "";
}

// Expects a name already trimmed and in lower case, which is why the words taken from the UI texts
// are lowered before they are compared. An unknown name gives empty text.
std::string ProgramAttr(const std::string& n) {
  PStr text;
  if (n == "exe") return ProgramFile();
  if (n == "common_path") {
    const std::string& common = FolderSettings().commonFolder;
    return common.empty() ? FolderSettings().startFolder : common;
  }
  if (n == "ui_config_path") return GetUIConfigDir();
  if (n == "ui_images_path") return GetUIImagesDir();
  if (n == "blanks_images_path") return GetBlankImagesDir();
  if (n == "cfg_path") return builtins::ProgramConfigPath();
  // A fixed answer: this is the text YesNo gives for true, and nothing is looked up.
  if (n == "bde") return trw::UiText(17042);
  if (n == Lower1251(trw::UiText(17524))) {
    const auto& hooks = GeneralBuiltinHooks();
    // An unset hook reads as "no".
    return YesNo(hooks.TipOpResultFlag && hooks.TipOpResultFlag());
  }
  if (n == Lower1251(trw::UiText(17590))) {
    LastStoredHozOpIdText(text);
    return std::string(text.View().substr(0, 32));
  }
  if (n == Lower1251(trw::UiText(17467))) return ActiveChildCaption();
  if (n == "http_code") return HttpLast(0);
  if (n == "http_response") return HttpLast(1);
  if (n == "http_error") return HttpLast(2);
  if (n == "local_time") return Trim(LogTimeStamp());
  if (n == "hwnd_main_dec") return HandleDec(trw::UiMainWindow());
  if (n == "hwnd_main_hex") return HandleHex(trw::UiMainWindow());
  if (n == "hwnd_popup_dec") return HandleDec(PopupWindow());
  if (n == "hwnd_popup_hex") return HandleHex(PopupWindow());
  if (n == "process_id") return std::to_string(GetCurrentProcessId());
  if (n == "last_child_process_id") return std::to_string(LastChildProcessId());
  if (n == "custom_dlg_action") {
    CustomDlgActionWord(GetCustomDlgAction(), text);
    return std::string(text.View());
  }
  if (n == "next_field") {
    GetGridCurrentFieldName(text);
    return std::string(text.View());
  }
  if (n == "cur_kb_layout") return EnvGetAuxStr(1, 0, text) ? std::string(text.View()) : std::string();
  if (n == "def_printer") return DefaultPrinter();
  if (n == "cur_printer") {
    const auto& hooks = GeneralBuiltinHooks();
    return hooks.CurrentPrinterName ? hooks.CurrentPrinterName() : std::string();
  }
  // The order is tied to the codes that start at kSysInfoElevated: "process_admin" is +0 and
  // "under_wine" is +3. A new word needs its code in the same place and a higher loop limit.
  static const char* const kSysInfoWords[] = {"process_admin", "user_admin", "elevation_required", "under_wine"};
  for (int i = 0; i < 4; ++i)
    if (n == kSysInfoWords[i]) return YesNo(SysInfoTrue(kSysInfoElevated + i));
  return {};
}

bool RunGetAttr(TModuleBase* m, void* args, void* result, uint8_t*) {
  const PStr& name = *static_cast<const PStr*>(args);
  PStr text;
  // The module sees the name as written; only the program's lookup gets it normalised, so " EXE "
  // finds "exe". The function itself answers true even for an unknown name.
  if (m && GetModuleAttr(m, name, text)) {
    SetStringResult(result, text.View());
    return true;
  }
  SetStringResult(result, ProgramAttr(Lower1251(Trim(name.View()))));
  return true;
}

bool RunSetAttr(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  SetLogicalResult(result, false);
  if (m && SetModuleAttr(m, a.Str(0), a.Str(1))) {
    SetLogicalResult(result, true);
    return true;
  }
  std::string n = Lower1251(Trim(a.Text(0)));
  bool ok = false;
  if (n == "custom_dlg_action") {
    uint8_t code = 0;
    // The code is set only after it parses, so a bad word leaves the current action unchanged.
    if ((ok = ParseCustomDlgAction(a.Str(1), code))) SetCustomDlgAction(code);
  } else if (n == "next_field") {
    ok = TopFieldGrid() && SetGridNextField(a.Str(1));
  } else if (n == "cur_kb_layout") {
    ok = EnvSetAuxStr(1, 0, a.Str(1));
  } else if (n == "cur_printer") {
    const auto& hooks = GeneralBuiltinHooks();
    ok = hooks.SetCurrentPrinter && hooks.SetCurrentPrinter(a.Text(1));
  } else if (n == "http_reset") {
    // The value argument is ignored, and the result is always true.
    EnvHttpResetConnection();
    ok = true;
  }
  SetLogicalResult(result, ok);
  return true;
}

// A library list copied into the list object, then emptied.
void TakeEnvList(TListObject& list, int number) {
  list.FromEnvList(number);
  EnvStrListClear(number);
}

bool RunGetListAttr(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  TListObject* list = a.List(1);
  // A missing list object fails the call itself, whereas an attribute that cannot be read only
  // gives a logical false.
  if (!list) return false;
  list->Clear();
  SetLogicalResult(result, false);
  if (!m) return true;
  // There is no Trim or Lower1251 here, unlike for the single attributes.
  std::string n = a.Text(0);
  bool ok = false;
  if (n == trw::UiText(17517)) {
    // The clipboard text belongs to this function and is released through CStrDispose on leaving
    // the block. A null pointer means no text was obtained and gives false.
    std::unique_ptr<char, decltype(&CStrDispose)> text(ClipboardGetText(nullptr), &CStrDispose);
    list->AssignText(text.get());
    ok = text != nullptr;
  } else if (n == "kb_layouts") {
    // Cleared beforehand too, so entries left from earlier use cannot mix with the layouts.
    EnvStrListClear(501);
    ok = EnvGetAuxList(1, 0, 501);
    if (ok) list->FromEnvList(501);
    EnvStrListClear(501);
  } else if (n == "printers") {
    auto f = EnvEntry<BOOL(TRW8EVP_CALL*)(int)>("envPrnGetAllPrinterNames");
    if (f) {
      FPModeOutside();
      f(502);
      FPModeRestore();
    }
    TakeEnvList(*list, 502);
    ok = true;
  } else if (n == "http_cookies") {
    ok = EnvHttpGetCookies(503);
    if (ok) list->FromEnvList(503);
    EnvStrListClear(503);
  } else {
    TStrCollection items(10, 10);
    ok = GetModuleAttrList(m, a.Str(0), &items);
    // An item with a null Text still adds a row, an empty one, so the positions match the module's
    // list.
    for (int32_t i = 0; i < items.Count; ++i) list->Add(items.ItemAt(i)->Text ? items.ItemAt(i)->Text : PStr().b);
  }
  SetLogicalResult(result, ok);
  return true;
}

bool RunSetListAttr(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  TListObject* list = a.List(1);
  if (!list) return false;
  SetLogicalResult(result, false);
  if (!m) return true;
  std::string n = a.Text(0);
  bool ok = false;
  if (n == trw::UiText(17517) || n == "insert_text") {
    std::unique_ptr<char, decltype(&CStrDispose)> text(list->JoinText(""), &CStrDispose);
    if (n != "insert_text") {
      ok = text && ClipboardPutText(nullptr, text.get());
    } else {
      // SendMessage returns only after the window has handled the text, so the buffer need not
      // live beyond this block. Null text is sent as an empty string, and a non-zero answer counts
      // as success.
      HWND window = nullptr;
      TUiObject* owner = GetOwnerWindow(m);
      if (owner && trw::UiObjectWindow(owner, &window) && window)
        ok = SendMessageA(window, 2050, 0, reinterpret_cast<LPARAM>(text ? text.get() : "")) != 0;
    }
  } else {
    // The collection is owned here and deleted whether or not the module accepts it; deleting null
    // is harmless.
    TStrCollection* items = list->ToStrItems();
    ok = items && SetModuleAttrList(m, a.Str(0), items);
    delete items;
  }
  SetLogicalResult(result, ok);
  return true;
}

// The second group is registered only if the first succeeds, and true means that both are in
// place.
bool RegisterAttrGroups() { return RegisterSignatureGroup(131, "sl") && RegisterSignatureGroup(132, "ss"); }

}  // namespace

void InstallAttrBuiltins() {
  // Static, so the table outlives this call should AddLateRows keep a reference to it.
  static const TRunRow rows[] = {
      {0, 205, RunGetAttr}, {0, 214, RunSetAttr}, {0, 213, RunGetListAttr}, {0, 223, RunSetListAttr}};
  AddLateRows(rows, RegisterAttrGroups);
}

}  // namespace bridges
