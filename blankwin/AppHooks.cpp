/*
 * Keeps a list of program events, each with an optional line of the blank language taken from the
 * settings file, and runs or evaluates that line on request. Loading builds the list from fixed
 * rows in index order. Lookups return pointers into the list, so loading again or freeing it makes
 * them invalid. Without a list or a handler the calls answer false and the caller carries on by
 * itself. Changed handlers stay in memory until they are saved.
 */
#include "blankwin/AppHooks.h"

#include <memory>
#include <vector>

#include "core/IniFile.h"
#include "core/SmallText.h"
#include "core/TTypedValue.h"
#include "formula/handlers/HandlerCalls.h"

namespace {

constexpr const char* kSection = "AppFunctions";

// Add a row together with its enum value: the array's size is fixed by ahCount, so a forgotten row
// still compiles but leaves a null key at the end, which LoadAppHooks cannot turn into a string.
struct THookRow {
  const char* key;
  uint16_t text;
  const char* args;
  bool logical;
};
// ORDER: the hook indexes (AppHookIndex).
const THookRow kHookRows[ahCount] = {
    {"InitFunc", 22241, "", false},     {"DoneFunc", 22242, "", false},     {"IdleFunc", 22304, "", false},
    {"LaunchFilter", 22312, "s", true}, {"AcceptFile", 22324, "s", true},   {"Indicator", 22366, "s", false},
    {"AddOper", 22243, "v", false},     {"ModOper", 22244, "v", false},     {"DelOper", 22245, "v", false},
    {"AddScet", 22246, "s", false},     {"ModScet", 22247, "s", false},     {"DelScet", 22248, "s", false},
    {"AddOperDlg", 22249, "", true},    {"EditOperDlg", 22250, "v", true},  {"DelOperDlg", 22251, "v", true},
    {"AddScetDlg", 22252, "s", true},   {"EditScetDlg", 22253, "s", true},  {"DelScetDlg", 22254, "s", true},
    {"EditOstDlg", 22263, "s", true},   {"DelOstDlg", 22264, "s", true},    {"AddRekv", 22354, "s", false},
    {"ModRekv", 22355, "s", false},     {"DelRekv", 22356, "s", false},     {"AddRekvDlg", 22357, "", true},
    {"EditRekvDlg", 22358, "s", true},  {"DelRekvDlg", 22359, "s", true},   {"AddMacro", 22360, "s", false},
    {"ModMacro", 22361, "s", false},    {"DelMacro", 22362, "s", false},    {"AddMacroDlg", 22363, "", true},
    {"EditMacroDlg", 22364, "s", true}, {"DelMacroDlg", 22365, "s", true},
};

// Null before loading and after freeing; otherwise it holds ahCount entries, each at the position
// given by its Index.
std::unique_ptr<std::vector<TAppHook>> gHooks;

std::string HooksFile() { return DbIniPath(kIniAppFunctions); }

// Handler ["lib"].Calc with args 5 becomes ["lib"].Calc(5). Text arguments must already be quoted
// by AppHookTextArg.
std::string WithArgs(const TAppHook* hook, const std::string& args) { return hook->Handler + "(" + args + ")"; }

bool Ask(TUiObject* owner, const std::string& line) {
  unsigned char value[256] = {};
  uint8_t type = kTypeLogical;
  // A line that fails counts as "no", so a broken dialog handler leaves the program's own dialog
  // in place.
  return EvalCodeLine(owner, line, value, type) && value[0] != 0;
}

}  // namespace

const TAppHook* AppHookAt(int index) {
  if (!gHooks || index < 0 || index >= int(gHooks->size())) return nullptr;
  return &(*gHooks)[size_t(index)];
}

const TAppHook* GetAppHook(int index) {
  const TAppHook* hook = AppHookAt(index);
  return hook && !hook->Handler.empty() ? hook : nullptr;
}

bool CallAppHook(TUiObject* owner, const TAppHook* hook) {
  // A null hook is accepted, so the result of GetAppHook can be passed on untested.
  return hook && !hook->Handler.empty() && RunCodeLine(owner, hook->Handler);
}

bool CallAppHookArg(TUiObject* owner, const TAppHook* hook, const std::string& args) {
  return hook && !hook->Handler.empty() && RunCodeLine(owner, WithArgs(hook, args));
}

bool AskAppHook(TUiObject* owner, const TAppHook* hook) {
  return hook && !hook->Handler.empty() && Ask(owner, hook->Handler);
}

bool AskAppHookArg(TUiObject* owner, const TAppHook* hook, const std::string& args) {
  return hook && !hook->Handler.empty() && Ask(owner, WithArgs(hook, args));
}

bool RunAppHookByIndexEx(int index, uint8_t mode) {
  const TAppHook* hook = GetAppHook(index);
  return hook && RunCodeLine(nullptr, hook->Handler, mode);
}

bool RunAppHookArgByIndexEx(int index, const std::string& args, uint8_t mode) {
  const TAppHook* hook = GetAppHook(index);
  return hook && RunCodeLine(nullptr, WithArgs(hook, args), mode);
}

std::string AppHookTextArg(const std::string& text) {
  // The text a"b becomes "a""b".
  std::string s = "\"";
  for (char c : text) {
    s += c;
    if (c == '"') s += '"';
  }
  return s + "\"";
}

void LoadAppHooks() {
  // Pointers from earlier lookups end here, not when the new list is put in place below.
  FreeAppHooks();
  auto hooks = std::make_unique<std::vector<TAppHook>>();
  std::string file = HooksFile();
  for (int i = 0; i < ahCount; ++i) {
    const THookRow& row = kHookRows[i];
    TAppHook hook;
    hook.Index = i;
    hook.Key = row.key;
    hook.TextId = row.text;
    hook.ArgKind = row.args;
    hook.Flags = row.logical ? kAppHookLogical : 0;
    hook.Handler = IniReadString(file, kSection, row.key, "");
    hooks->push_back(hook);
  }
  gHooks = std::move(hooks);
}

void ReloadAppHooks() { LoadAppHooks(); }

bool SaveAppHooks() {
  if (!gHooks) return false;
  std::string file = HooksFile();
  // Empty handlers are written as well; skipping them would leave the old line in the file and
  // bring a cleared hook back at the next load.
  for (const TAppHook& hook : *gHooks) IniWriteString(file, kSection, hook.Key, hook.Handler);
  return true;
}

void FreeAppHooks() { gHooks.reset(); }

bool SplitAppHookHandler(const std::string& handler, std::string& library, std::string& function) {
  library.clear();
  function.clear();
  std::string text = trw::Trim(handler);
  // No handler at all is a valid state: true with both parts empty.
  if (text.empty()) return true;
  size_t open = text.find('['), close = open == std::string::npos ? open : text.find(']', open + 1);
  if (close == std::string::npos) return false;
  std::string rest = text.substr(close + 1);
  if (!rest.empty() && rest[0] == '.') function = trw::Trim(rest.substr(1));
  std::string quoted = trw::Trim(text.substr(open + 1, close - open - 1));
  // The size test keeps a lone quote out: it would be both front and back, and size minus 2 would
  // wrap round.
  if (quoted.size() > 1 && quoted.front() == '"' && quoted.back() == '"')
    library = trw::Trim(quoted.substr(1, quoted.size() - 2));
  // On false one part may still be filled: ["calc"] alone gives the library but no function.
  return !library.empty() && !function.empty();
}

// Writes the form that SplitAppHookHandler takes apart. If either part is empty the handler is
// cleared, so half a handler is never stored.
void SetAppHookHandler(int index, const std::string& library, const std::string& function) {
  if (!gHooks || index < 0 || index >= int(gHooks->size())) return;
  (*gHooks)[size_t(index)].Handler =
      library.empty() || function.empty() ? std::string() : "[\"" + library + "\"]." + function;
}
