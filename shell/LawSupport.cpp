/*
 * Starts a legal reference program and hands it text to look up, either through a link library or
 * by running an executable named in the settings. LawSupportInit reads the settings into variables
 * shared by the whole file and installs or clears the hooks that table grids call. Each later call
 * picks its route by those variables, so the settings must be read before the menu texts and calls
 * are used. The library route loads the library, runs its entries under a guard, and turns the
 * result code into a message once the library is freed.
 */
#include "shell/LawSupport.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/OutsideCall.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/LawSupportGrid.h"
#include "tables/TTableGrid.h"

namespace {

constexpr const char* kLinkLibrary = "GLINK32.DLL";
constexpr const char* kSection = "LawSupportSystem";
// The program's own results, kept apart from the codes the library returns. CodeMessage has a text
// for 100; 101 and 102 fall to its default text.
constexpr int kLibMissing = 100, kEntryFault = 101, kStartRefused = 102;

// gBusy is true while a start or a call runs, and a second one made meanwhile is turned away.
bool gCustom = false, gAvailable = false, gBusy = false;
std::string gName, gContextName, gExecutable;

using TGarantEntry = int(__stdcall*)(const char*);
using TStartEntry = int(__stdcall*)(int);

std::string SettingsFile() { return DbIniPath(kIniLawSupportSystem); }

std::string Cut(std::string text, size_t n) {
  if (text.size() > n) text.resize(n);
  return text;
}

void ShowLinkError(const std::string& message) {
  // Each part is cut to 127 bytes, so the whole message takes at most 127 + 2 + 127 = 256.
  ShowErrorBox(nullptr, Cut(trw::UiText(14916), 127) + "\n\n" + Cut(message, 127));
}

// The message of a result code; empty for success and for -4.
std::string CodeMessage(int code) {
  switch (code) {
    // An empty text for -4 makes LawSupportCall answer false without showing a box.
    case 0: case -4: return {};
    case kLibMissing: {
      std::string text = trw::UiText(14909);
      size_t at = text.find("%s");
      // A text without the placeholder still names the library, which is added at its end.
      return at == std::string::npos ? text + " " + kLinkLibrary : text.replace(at, 2, kLinkLibrary);
    }
    case -1: return trw::UiText(14910);
    case -2: return trw::UiText(14911);
    case -3: return trw::UiText(14912);
    case -5: return trw::UiText(14914);
    case -6: return trw::UiText(14915);
    default: return trw::UiText(14900);
  }
}

// The link library loaded by its full name in the outside floating-point mode,
// freed and the program's mode restored on every way out.
class TLinkLibrary {
 public:
  TLinkLibrary() {
    // Set before the load, because the library's start-up code already runs inside it.
    FPModeOutside();
    module_ = LoadLibrarySilent(ExpandPath(kLinkLibrary));
  }
  ~TLinkLibrary() {
    // Freed before the mode is restored, so the library's closing code still runs in the outside
    // mode.
    if (module_) FreeLibrary(module_);
    FPModeRestore();
  }
  TLinkLibrary(const TLinkLibrary&) = delete;
  TLinkLibrary& operator=(const TLinkLibrary&) = delete;
  bool Loaded() const { return module_ != nullptr; }
  template <class T>
  T Entry(const char* name) const {
    // Nil when the library is not loaded or lacks the entry. The pointer is good only while this
    // object lives.
    return module_ ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

// A fault inside the library's entry is its fault, not the program's end.
template <class F>
int Guarded(F call) {
  int code = kEntryFault;
  try {
    // The call may have stored a code before it failed, so the fault code is set again.
    if (!CallOutside([&] { code = call(); })) code = kEntryFault;
  } catch (...) {
    code = kEntryFault;
  }
  return code;
}

// Made only after gBusy was found false; made earlier, its destructor would clear the flag of the
// call still running.
struct TBusy {
  TBusy() { gBusy = true; }
  ~TBusy() { gBusy = false; }
};

bool StartCustom(const std::string& text) {
  std::vector<std::string> args;
  if (!text.empty()) args.push_back(Cut("{" + text + "}", 255));
  RunProgram(gExecutable, args);
  return false;
}

}  // namespace

bool LawSupportLibAvailable() {
  if (gCustom) return false;
  // Loads the library and frees it at once, just to learn whether it can be loaded.
  TLinkLibrary lib;
  return lib.Loaded();
}

bool LawSupportReadSettings() {
  std::string file = SettingsFile();
  gCustom = IniReadBool(file, kSection, "Use", false);
  if (!gCustom) return LawSupportLibAvailable();
  gName = IniReadString(file, kSection, "Name", "");
  gContextName = IniReadString(file, kSection, "ContextName", "");
  gExecutable = IniReadString(file, kSection, "Executable", "");
  return true;
}

void LawSupportInit() {
  gAvailable = LawSupportReadSettings();
  if (gAvailable) {
    SetLawSupportGridCall(LawSupportCallForControl);
    SetLawSupportPresentRef([](const unsigned char* text) {
      // The grid passes a length-prefixed string: byte 0 is the length and the text follows, so it
      // holds at most 255 bytes.
      return LawSupportPresentRef(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    });
  } else {
    SetLawSupportGridCall(nullptr);
    SetLawSupportPresentRef(nullptr);
  }
}

bool LawSupportAvailable() { return gAvailable; }

std::string LawSupportMenuText(bool context) {
  if (gCustom) return context ? gContextName : gName;
  return trw::UiText(context ? 14896 : 14898);
}

bool LawSupportStart() {
  if (gBusy) return false;
  TBusy busy;
  if (gCustom) return StartCustom("");
  int code;
  {
    // The inner block frees the library and restores the floating-point mode before a message box
    // can open.
    TLinkLibrary lib;
    auto start = lib.Entry<TStartEntry>("StartGarant");
    code = !lib.Loaded() || !start ? kLibMissing : Guarded([&] { return start(0); });
  }
  if (code == 0) return true;
  ShowLinkError(CodeMessage(code == kLibMissing ? kLibMissing : kEntryFault));
  return false;
}

bool LawSupportCall(const std::string& text) {
  if (text.empty()) return LawSupportStart();
  if (gBusy) return false;
  TBusy busy;
  if (gCustom) return StartCustom(text);
  int code = 0;
  {
    TLinkLibrary lib;
    if (!lib.Loaded()) {
      code = kLibMissing;
    } else {
      auto start = lib.Entry<TStartEntry>("StartGarant");
      code = start ? Guarded([&] { return start(0); }) : kStartRefused;
      // Any other failure of StartGarant becomes 102, or it would be read as a code of CallGarant:
      // a -1 from the start would show text 14910 instead of the general 14900.
      if (code != 0 && code != kEntryFault) code = kStartRefused;
      if (code == 0)
        if (auto call = lib.Entry<TGarantEntry>("CallGarant")) code = Guarded([&] { return call(text.c_str()); });
    }
  }
  if (code == 0) return true;
  if (std::string message = CodeMessage(code); !message.empty()) ShowLinkError(message);
  return false;
}

bool LawSupportCallForControl(TTableGrid* grid) {
  if (!grid) return false;
  PStr title;
  grid->GetTitle(title);
  std::string text = Cut(std::string(title.View()), 255);
  // An untitled grid is looked up by the caption of its parent window; with neither text, no call
  // is made.
  if (text.empty() && grid->Window) {
    char caption[256] = {};
    GetWindowTextA(GetParent(grid->Window), caption, sizeof caption);
    text = caption;
  }
  return !text.empty() && LawSupportCall(text);
}

bool LawSupportPresentRef(const std::string& text) {
  if (!gAvailable || text.empty()) return false;
  if (gCustom) return true;
  TLinkLibrary lib;
  auto present = lib.Entry<TGarantEntry>("PresentReference");
  return present && Guarded([&] { return present(text.c_str()); }) == 0;
}

std::string SelectedTextOfFocus() {
  HWND focus = GetFocus();
  char cls[32] = {};
  // Only the first four characters are compared, without regard to case, so class names that
  // merely begin with "Edit" pass as well.
  if (!focus || !GetClassNameA(focus, cls, sizeof cls) || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, cls, 4, "EDIT", 4) != CSTR_EQUAL)
    return {};
  DWORD from = 0, to = 0;
  SendMessageA(focus, EM_GETSEL, WPARAM(&from), LPARAM(&to));
  int length = GetWindowTextLengthA(focus);
  if (to <= from || length <= 0) return {};
  // One byte more than the text, for the terminator GetWindowTextA writes; the resize after it
  // drops that byte again.
  std::string text(size_t(length) + 1, '\0');
  GetWindowTextA(focus, text.data(), length + 1);
  text.resize(size_t(length));
  // A selection from 3 to 8 gives the 5 characters from index 3. The start is clamped because
  // substr throws when it lies past the end.
  return Cut(text.substr(std::min<size_t>(from, text.size()), to - from), 255);
}

bool IsComServerRegistered(const std::string& progId) {
  if (FAILED(CoInitialize(nullptr))) return false;
  std::wstring wide(progId.size() + 1, L'\0');
  // The length -1 converts the terminator too. Code page 1251 has one byte per character, so size
  // + 1 wide characters are enough.
  int n = MultiByteToWideChar(1251, 0, progId.c_str(), -1, wide.data(), int(wide.size()));
  CLSID id;
  // Only the class identifier is looked up; no object is created.
  bool found = n > 0 && SUCCEEDED(CLSIDFromProgID(wide.c_str(), &id));
  CoUninitialize();
  return found;
}
