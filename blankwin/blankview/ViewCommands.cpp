// The text commands and events that other programs' blank-language code sends
// to open blank views.
#include <windows.h>

#include <cctype>
#include <set>

#include "blankwin/blankview/BlankView.h"
#include "bridges/WindowBuiltins.h"
#include "formula/runtime/Module.h"

namespace {

// Null until SetViewPrintRequestHook is called, which SetViewPrintHooks does; before that "PRINT"
// answers false.
bool (*gPrint)(TViewingMachine*, const TPrintOptions&) = nullptr;

// Strips tabs as well as spaces, so "copies\t= 2" is read as "copies" and "2".
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A 16-bit unsigned number above 0, digits only.
bool ReadCount(const std::string& text, int32_t& out) {
  // Five digits at most keep n within 99999, so it cannot overflow before the range test. "65535"
  // passes; "65536", "0" and the six characters of "000001" do not.
  if (text.empty() || text.size() > 5) return false;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n == 0 || n > 65535) return false;
  out = n;
  return true;
}

}  // namespace

// One bad item refuses the whole request. By then the request may already hold the items before
// it, so a caller must not use it after false.
bool ParsePrintRequest(const std::vector<std::string>& parameters, TPrintOptions& request) {
  request = TPrintOptions{};
  std::set<std::string> seen;
  for (const std::string& item : parameters) {
    // Splits at the first equals sign, so a file name may contain others.
    size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    std::string key = Trim(item.substr(0, eq)), value = Trim(item.substr(eq + 1));
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Keys are in lower case by now, so "Copies=2" followed by "copies=3" is refused as a repeat.
    if (key.empty() || value.empty() || !seen.insert(key).second) return false;
    if (key == "printer") request.PrinterName = value;
    else if (key == "file") request.OutputFile = value;
    else if (key == "copies") { if (!ReadCount(value, request.Copies)) return false; }
    else if (key == "from") { if (!ReadCount(value, request.FirstPage)) return false; }
    else if (key == "to") { if (!ReadCount(value, request.LastPage)) return false; }
    else return false;
  }
  return true;
}

void SetViewPrintRequestHook(bool (*print)(TViewingMachine*, const TPrintOptions&)) { gPrint = print; }

// Command names must match in case. A null list means no parameters were sent, while an empty list
// counts as sent: "RECALC" refuses it, "PRINT" takes both.
bool TViewingMachine::ExecBlankCommand(const std::string& command, const std::vector<std::string>* parameters) {
  const bool bare = parameters == nullptr;
  if (command == "RECALC" && bare) {
    RecalcBlank();
    return true;
  }
  if (command == "PRINT") {
    TPrintOptions request;
    if (parameters && !ParsePrintRequest(*parameters, request)) return false;
    return gPrint && gPrint(this, request);
  }
  if (command == "CLOSE" && bare) {
    // The frame asks its close question as for any close.
    if (auto* frame = dynamic_cast<TUiWindow*>(Parent); frame && frame->Window) SendMessageA(frame->Window, WM_CLOSE, 0, 0);
    // SendMessageA returns only after the close has been dealt with, so the view may be gone here
    // and no member may be touched. True means the command was known, not that the window closed.
    return true;
  }
  // Lists the symbols again and repaints, without the RecalcBlank call that "RECALC" makes.
  if (command == "REFRESH" && bare) {
    if (Module) EnumBlankSymbolsOnly(Module);
    if (Window) InvalidateRect(Window, nullptr, TRUE);
    return true;
  }
  return false;
}

void InstallViewCommandHooks() {
  bridges::TWindowCommandHooks h;
  h.BlankCommand = [](const std::string& command, const std::vector<std::string>* parameters) {
    TViewingMachine* v = GetActiveBlankView();
    return v && v->ExecBlankCommand(command, parameters);
  };
  h.BlankEvent = [](TModuleBase* m, bool active, const std::string& name, const std::string& parameter) {
    // The event goes either to the active view or to the view of the given module. It names no
    // control, hence the empty string below.
    TViewingMachine* v = active ? GetActiveBlankView() : GetModuleView(m);
    return v && v->FireBlankEvent(name, "", false, parameter);
  };
  bridges::SetWindowCommandHooks(h);
}
