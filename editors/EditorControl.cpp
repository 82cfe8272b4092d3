// The outside editor control's binding, its settings and the colouring callback.
#include "editors/EditorControl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "accounting/ConfigFile.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/PStr.h"
#include "core/TBufferedFile.h"
#include "core/TItemList.h"
#include "editors/HighlightText.h"
#include "editors/SyntaxScheme.h"
#include "formula/compiler/Lexer.h"

// Loads an editor control from an outside library at run time, keeps its settings and colours
// program lines for it. CreateEditorControl fills the one shared instance, which stays null if
// anything needed is missing. The settings are an uninterpreted block of bytes that travels
// between a file, gSettings and the control's own dialog. For colouring, ColourLine is handed over
// as a callback; it scans a line into pieces, ColourPiece gives each character a class, and the
// classes replace the text in the caller's buffer.
TEditorControlLib* EditorControl = nullptr;

namespace {
// GetEditorSettings hands out a pointer into this block, so that pointer is good only until the
// settings are loaded, freed or replaced.
std::vector<unsigned char> gSettings;  // empty: no blob
constexpr const char* kSettingsFile = "advedit.cfg";

template <class F>
F ProcAs(FARPROC p) {
  // Nothing checks that F matches the real signature; the declared type of the receiving field has
  // to be right.
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}
}  // namespace

// The mode is switched for outside code in the constructor and put back in the destructor, so
// every way out of the scope restores it.
TEditorControlLib::FPModeOutsideGuard::FPModeOutsideGuard() { FPModeOutside(); }
TEditorControlLib::FPModeOutsideGuard::~FPModeOutsideGuard() { FPModeRestore(); }

TEditorControlLib* TEditorControlLib::Create(const char* libraryName) {
  // The control runs on the NT family only.
  if (GetVersion() & 0x80000000u) return nullptr;
  auto* lib = new TEditorControlLib;
  lib->envManage_ = ProcAs<TEnvManage>(GetEnvProc("envManageState"));
  lib->envDialog_ = ProcAs<TEnvDialog>(GetEnvProc("envEditorSettingDialog"));
  lib->envDump_ = ProcAs<TEnvDump>(GetEnvProc("envGetDumpByHandle"));
  lib->envFree_ = ProcAs<TEnvFree>(GetEnvProc("envFreeHandle"));
  // These four are needed before the library is even loaded. Deleting the object is fine at any
  // stage, since Unload skips a library that was not loaded.
  if (!lib->envManage_ || !lib->envDialog_ || !lib->envDump_ || !lib->envFree_) {
    delete lib;
    return nullptr;
  }
  {
    // Called just before the library is loaded, as Unload calls it just before the library is
    // freed.
    lib->envManage_();
    FPModeOutsideGuard guard;
    lib->library_ = LoadLibrarySilent(libraryName);
  }
  if (!lib->library_) {
    delete lib;
    return nullptr;
  }
  HMODULE m = lib->library_;
  bool all = true;
  auto bind = [&](auto& field, const char* name) {
    // After the first missing name the remaining lookups are skipped, so all stays false.
    if (!all) return;
    // The cast takes its type from the field itself, so each name must be paired with the field of
    // its own signature.
    field = ProcAs<std::remove_reference_t<decltype(field)>>(GetProcAddress(m, name));
    all = field != nullptr;
  };
  bind(lib->create_, "edCreateCtrl");
  bind(lib->destroy_, "edDestroyCtrl");
  bind(lib->getHwnd_, "edGetHWND");
  bind(lib->loadFile_, "edLoadFile");
  bind(lib->saveFile_, "edSaveFile");
  bind(lib->loadText_, "edLoadText");
  bind(lib->setCaret_, "edSetCaretPosition");
  bind(lib->getPosition_, "edGetPosition");
  bind(lib->getMode_, "edGetMode");
  bind(lib->exec_, "edExecCommand");
  bind(lib->canExec_, "edCanExecCommand");
  bind(lib->insertText_, "edInsertText");
  bind(lib->lineCount_, "edGetLineCount");
  bind(lib->getLine_, "edGetLine");
  bind(lib->reload_, "edReloadTuneSettings");
  bind(lib->prepare_, "edPreparePrinting");
  bind(lib->printingOver_, "edPrintingOver");
  bind(lib->printPage_, "edPrintPage");
  // All or nothing: a library lacking even one of these functions is refused, so a finished object
  // has every pointer set.
  if (!all) {
    delete lib;
    return nullptr;
  }
  return lib;
}

void TEditorControlLib::Unload() {
  if (library_) {
    if (envManage_) envManage_();
    FPModeOutsideGuard guard;
    FreeLibrary(library_);
  }
  // Cleared so that a second call, such as the destructor's after an explicit Unload, does
  // nothing.
  library_ = nullptr;
  envManage_ = nullptr, envDialog_ = nullptr, envDump_ = nullptr, envFree_ = nullptr;
}

TEditorControlLib::~TEditorControlLib() { Unload(); }

TEdHandle TEditorControlLib::CreateCtrl(void* record) { return Call(create_, record); }
void TEditorControlLib::DestroyCtrl(TEdHandle ctrl) { Call(destroy_, ctrl); }
HWND TEditorControlLib::GetHwnd(TEdHandle ctrl) { return Call(getHwnd_, ctrl); }
bool TEditorControlLib::LoadFile(TEdHandle ctrl, const wchar_t* file, int32_t* mode) {
  return Call(loadFile_, ctrl, file, mode) != 0;
}
bool TEditorControlLib::SaveFile(TEdHandle ctrl, const wchar_t* file, int32_t mode) {
  return Call(saveFile_, ctrl, file, mode) != 0;
}
bool TEditorControlLib::LoadText(TEdHandle ctrl, const wchar_t* text, int32_t lastIndex) {
  return Call(loadText_, ctrl, text, lastIndex) != 0;
}
void TEditorControlLib::SetCaretPosition(TEdHandle ctrl, int32_t line, int32_t column) {
  Call(setCaret_, ctrl, line, column);
}
bool TEditorControlLib::GetPosition(TEdHandle ctrl, EdPosition* position) {
  return Call(getPosition_, ctrl, int32_t(1), position) != 0;
}
int32_t TEditorControlLib::GetMode(TEdHandle ctrl, int32_t selector) { return Call(getMode_, ctrl, selector); }
void TEditorControlLib::ExecCommand(TEdHandle ctrl, int32_t command) { Call(exec_, ctrl, command); }
bool TEditorControlLib::CanExecCommand(TEdHandle ctrl, int32_t command) { return Call(canExec_, ctrl, command) != 0; }
bool TEditorControlLib::InsertText(TEdHandle ctrl, const wchar_t* text) { return Call(insertText_, ctrl, text) != 0; }
int32_t TEditorControlLib::GetLineCount(TEdHandle ctrl) { return Call(lineCount_, ctrl); }
bool TEditorControlLib::GetLine(TEdHandle ctrl, int32_t line, int32_t* length, wchar_t* buffer, int32_t flag) {
  return Call(getLine_, ctrl, line, length, buffer, flag) != 0;
}
void TEditorControlLib::ReloadTuneSettings(TEdHandle ctrl, EdSettingsRecord* settings) { Call(reload_, ctrl, settings); }
int32_t TEditorControlLib::PreparePrinting(TEdHandle ctrl, void* record) { return Call(prepare_, ctrl, record); }
void TEditorControlLib::PrintingOver(TEdHandle ctrl) { Call(printingOver_, ctrl); }
bool TEditorControlLib::PrintPage(TEdHandle ctrl, EdPageRecord* page) { return Call(printPage_, ctrl, page) != 0; }
bool TEditorControlLib::SettingDialog(HWND owner, EdSettingsRecord* settings, void** result, EdColourRecord* colouring) {
  // This function comes from the environment rather than the loaded library and is called
  // directly, so the guard is set here.
  FPModeOutsideGuard guard;
  return envDialog_(owner, settings, result, colouring) != 0;
}

void CreateEditorControl() {
  // The old instance goes first, so a repeated call does not leave two behind. If creation fails,
  // the pointer stays null.
  FreeEditorControl();
  EditorControl = TEditorControlLib::Create();
}

void FreeEditorControl() {
  delete EditorControl;
  EditorControl = nullptr;
}

TEditorControlLib* GetEditorControl() { return EditorControl; }

// The option can switch the control off while it remains loaded; GetEditorControl still returns it
// then.
bool IsEditorControlAvailable() { return EditorControl && !(OptionsWord() & kNoEditorControlFlag); }

EdSettingsRecord GetEditorSettings() {
  // An empty block is passed as null with size 0. The record borrows the bytes and does not own
  // them.
  return {gSettings.empty() ? nullptr : gSettings.data(), int32_t(gSettings.size())};
}

// Swapping with a temporary gives the memory back; clear() would keep the capacity.
void FreeEditorSettings() { std::vector<unsigned char>().swap(gSettings); }

void LoadEditorSettings() {
  // Emptied first, so a missing or unreadable file leaves no settings rather than the previous
  // ones.
  FreeEditorSettings();
  if (!FileExistsFF(kSettingsFile)) return;
  TBufferedFile* f = TBufferedFile::Create(kSettingsFile, 0x3D00);
  if (!f) return;
  int32_t size = f->GetSize();
  std::vector<unsigned char> blob;
  if (size > 0 && f->Status == 0) {
    blob.assign(size_t(size), 0);
    for (int32_t at = 0; at < size && f->Status == 0;) {
      // The length of one read is held in 16 bits, hence pieces of at most 0x8000 bytes: 70000
      // bytes are read as 32768, 32768 and 4464.
      uint16_t part = uint16_t(std::min<int32_t>(size - at, 0x8000));
      f->Read(blob.data() + at, part);
      at += part;
    }
  }
  bool ok = f->Status == 0;
  delete f;
  // Taken over only after a complete read, so a partly filled block does not reach gSettings.
  if (ok) gSettings.swap(blob);
}

void SaveEditorSettings() {
  // With no settings nothing is written, and an existing file stays as it is.
  if (!gSettings.empty()) {
    if (TBufferedFile* f = TBufferedFile::Create(kSettingsFile, 0x3C00)) {
      for (size_t at = 0; at < gSettings.size();) {
        uint16_t part = uint16_t(std::min<size_t>(gSettings.size() - at, 0x8000));
        f->Write(gSettings.data() + at, part);
        at += part;
      }
      f->Close();
      delete f;
    }
  }
  // Saving also empties the memory, even if the file could not be created; the settings must be
  // loaded again before further use.
  FreeEditorSettings();
}

TColourer* NewColourer() {
  auto* c = new TColourer;
  // Read once per colourer, so that ColourLine does not go to the configuration for every line.
  // The caller deletes the object.
  c->AltFunctions = SysIniReadBool("Options", "SnxFuncAlt", false);
  return c;
}

void ShowEditorSettings(HWND owner) {
  if (!EditorControl) return;
  TColourer* colourer = NewColourer();
  EdColourRecord colouring{&ColourLine, colourer};
  // The record points into gSettings, so the block must stay untouched until the dialog has
  // returned.
  EdSettingsRecord settings = GetEditorSettings();
  void* result = nullptr;
  if (EditorControl->SettingDialog(owner, &settings, &result, &colouring)) {
    FreeEditorSettings();
    // The first call, without a buffer, asks for the length; the second fills the block. A length
    // of 0 or less leaves the settings empty.
    int32_t length = EditorControl->GetDumpByHandle(result, nullptr, 0);
    if (length > 0) {
      gSettings.assign(size_t(length), 0);
      EditorControl->GetDumpByHandle(result, gSettings.data(), length);
    }
    // Posted only after the new block is in place, so whoever reacts to it reads the new settings.
    PostAppNotify(50666);
  }
  // Freed whenever the dialog supplied a handle, even if it returned false.
  if (result) EditorControl->FreeHandle(result);
  // The dialog uses the colourer through the callback, so it may be deleted only now.
  delete colourer;
}

//--- colouring

namespace {
bool IsLatin(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsSign(uint8_t c) {
  // The two ranges cover ( ) * + , - . and : ; < = > in character order.
  return c == '!' || c == '#' || c == '%' || c == '&' || (c >= '(' && c <= '.') || (c >= ':' && c <= '>') ||
         c == '[' || c == ']' || c == '^' || c == '/';
}

struct TColourSink {
  // Both arrays share one index: classes[i] belongs to the character s[i].
  const unsigned char* s;
  uint16_t* classes;
  bool altFunctions;
};

// A string with its quotes: words of the SLANG section stand out.
void ColourString(TColourSink& k, int from, int to) {
  for (int i = from; i < to;) {
    uint8_t c = k.s[i];
    if (c != '"' && IsIdentStart(c)) {
      int j = i;
      while (j < to && k.s[j] != '"' && IsIdentChar(k.s[j])) ++j;
      // The word is looked up whole before any of it is coloured. In "abc 12", if abc is no SLANG
      // word, the letters and digits get kClsStringLatin, the quotes and the space kClsString.
      bool slang = ProgramWordCategory(std::string_view(reinterpret_cast<const char*>(k.s + i), size_t(j - i))) == 9;
      for (; i < j; ++i)
        k.classes[i] = slang ? uint16_t(kClsStringSlang) : IsLatin(k.s[i]) || IsDigit(k.s[i]) ? uint16_t(kClsStringLatin) : uint16_t(kClsString);
      continue;
    }
    k.classes[i] = IsDigit(c) ? kClsStringLatin : kClsString;
    ++i;
  }
}

void ColourPiece(void* context, int kind, int from, int to) {
  // Called by ScanProgramLine for one piece at a time; from is included and to is not.
  auto& k = *static_cast<TColourSink*>(context);
  switch (kind) {
    case kPieceComment: std::fill(k.classes + from, k.classes + to, kClsComment); return;
    case kPieceString: ColourString(k, from, to); return;
    case kPieceNumber: std::fill(k.classes + from, k.classes + to, kClsLiteral); return;
    case kPieceWord: {
      uint16_t cls = kClsWord;
      switch (ProgramWordCategory(std::string_view(reinterpret_cast<const char*>(k.s + from), size_t(to - from)))) {
        case 1: cls = kClsKeyword; break;
        case 2: cls = k.altFunctions ? kClsFunctionAlt : kClsKeyword; break;
        case 8: cls = kClsField; break;
        case kMacroCategory: cls = kClsMacro; break;
      }
      // In a word of no known category the Latin letters become plain and the other characters
      // keep the word class; a recognised word has one class throughout.
      for (int i = from; i < to; ++i) k.classes[i] = cls == kClsWord && IsLatin(k.s[i]) ? uint16_t(kClsPlain) : cls;
      return;
    }
    case kPieceOther:
      for (int i = from; i < to; ++i) k.classes[i] = IsSign(k.s[i]) ? kClsSign : kClsPlain;
      return;
  }
}
}  // namespace

void WINAPI ColourLine(void* colourer, wchar_t* line, int32_t flags) {
  auto* context = static_cast<TColourer*>(colourer);
  if (!context || !line) return;
  int wide = int(wcslen(line));
  if (wide == 0) return;
  // One character for one, so that the classes land on the control's
  // positions; through a table, as the control asks for every line it paints.
  static const std::vector<unsigned char> ansi = [] {
    // Built on the first call only. Windows-1251 uses one byte per character, so the Cyrillic
    // capital А, U+0410, is found here as 0xC0.
    std::vector<unsigned char> table(65536, '?');
    std::vector<wchar_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i) all[i] = wchar_t(i ? i : ' ');
    WideCharToMultiByte(1251, 0, all.data(), 65536, reinterpret_cast<char*>(table.data()), 65536, "?", nullptr);
    table[0] = 0;
    return table;
  }();
  unsigned char text[256];
  // Only the first 255 characters are scanned. In a line of 300 the last 45 are simply given the
  // plain class.
  int n = std::min(wide, 255);
  for (int i = 0; i < n; ++i) text[i] = ansi[uint16_t(line[i])];
  uint16_t classes[256];
  std::fill(classes, classes + n, uint16_t(kClsPlain));
  // Whether the line begins inside a comment comes from the control; nothing is remembered here
  // from one line to the next.
  bool inComment = flags & kEdCommentFlag;
  TColourSink sink{text, classes, context->AltFunctions != 0};
  ScanProgramLine(text, n, inComment, ColourPiece, &sink);
  // The text is overwritten, so this comes after scanning the copy. Exactly the measured length is
  // replaced, and the closing zero stays.
  for (int i = 0; i < wide; ++i) line[i] = wchar_t(i < n ? classes[i] : uint16_t(kClsPlain));
}
