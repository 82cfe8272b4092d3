// Opening files by type and at a location.
#include "shell/OpenByType.h"

#include <windows.h>

#include "accounting/ConfigFile.h"
#include "blankwin/dbwin/DbWindows.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/SourceTextEditor.h"
#include "formula/compiler/FileOptions.h"
#include "formula/runtime/CodeNames.h"
#include "shell/AccountingApp.h"
#include "shell/DocWindows.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"

namespace {
TOpenByTypeHooks gHooks;

// The extension after the name's last dot, upper-cased, at most 10 characters.
std::string UpperExtension(const std::string& name) {
  // The folder is taken off first, so a dot in a folder name is not mistaken for the start of an
  // extension.
  std::string part = FileNamePart(name);
  size_t dot = part.rfind('.');
  return dot == std::string::npos ? std::string() : trw::Upper(part.substr(dot + 1, 10));
}

// A colon counts too: "C:x.dbf" names a drive and must not be joined to a default folder.
bool HasFolder(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// A whole number (digits only) that fits a line number.
bool WholeNumber(const std::string& text, int32_t& value) {
  // Nine digits reach at most 999999999, which fits int32_t, so stoi cannot overflow. Signs and
  // spaces are refused, hence the trimming by callers; on failure value stays as it was.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return true;
}

void LetMessagesRun() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// False when no hook is installed, the same answer as a failed opening.
bool Explore(const std::string& file) { return gHooks.ShowFileInExplorer && gHooks.ShowFileInExplorer(file); }
}  // namespace

// Replaces the whole set: a hook left null in the new one is switched off. To add a single hook,
// start from a copy of OpenByTypeHooks().
void SetOpenByTypeHooks(const TOpenByTypeHooks& hooks) { gHooks = hooks; }
const TOpenByTypeHooks& OpenByTypeHooks() { return gHooks; }

// Splits at the single colon and compares the trimmed left part with the interface texts; a second
// colon makes the text not understood, even inside a field name. Line and name are reset first, so
// they hold a value only for the kinds that carry one.
int ParseBlankLocation(const std::string& text, int32_t& line, std::string& name) {
  line = 0;
  name.clear();
  size_t colon = text.find(':');
  if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) return kLocNone;
  // Without a colon the position is npos, and substr then takes the whole text.
  std::string first = trw::Trim(text.substr(0, colon));
  if (colon == std::string::npos) {
    // The texts of the kinds without a detail, in kind order.
    static constexpr uint16_t kAlone[] = {15165, 15166, 15167, 15168};
    // Kinds 1 to 4 map to indexes 0 to 3, so kLocArchiveId, 3, reads text 15167. A kind inserted
    // in this run of the enum needs its text at the same place in the table.
    for (int kind = kLocHeader; kind <= kLocLinkedFiles; ++kind)
      if (first == trw::UiText(kAlone[kind - kLocHeader])) return kind;
    return kLocNone;
  }
  std::string second = trw::Trim(text.substr(colon + 1));
  if (first == trw::UiText(15169) && WholeNumber(second, line)) return kLocText;
  if (first == trw::UiText(15170)) {
    name = second;
    return kLocField;
  }
  if (first == trw::UiText(15171) && WholeNumber(second, line)) return kLocFormula;
  line = 0;
  return kLocNone;
}

// Blanks carry a worded location, the other types a bare line number; a location that cannot be
// read opens nothing.
void OpenFileAtLocation(const std::string& file, const std::string& location) {
  TEditPos pos;
  pos.Column = 1;
  pos.Flags = kEditPosGiven;
  std::string ext = UpperExtension(file);
  if (ext == "BLW") {
    int32_t line = 0;
    std::string name;
    switch (ParseBlankLocation(location, line, name)) {
      case kLocText:
        if (gHooks.OpenBlankEditorAt) gHooks.OpenBlankEditorAt(file, 1, line);
        break;
      case kLocField:
        if (gHooks.OpenFileAndFind) gHooks.OpenFileAndFind(file, name, 1);
        break;
      case kLocFormula:
        pos.Line = line;
        if (gHooks.OpenFileAtPosition) gHooks.OpenFileAtPosition(file, &pos);
        break;
    }
    return;
  }
  // Also fills pos.Line, which every branch below hands on.
  if (!WholeNumber(trw::Trim(location), pos.Line)) return;
  if (ext == "TOP") {
    if (gHooks.EditTipOpFile) gHooks.EditTipOpFile(file, &pos);
  } else if (ext == "TRL") {
    if (gHooks.OpenSourceInEditor) gHooks.OpenSourceInEditor(file, trw::UiText(10249), &pos);
  } else if (ext == "SRC") {
    if (gHooks.OpenSourceFile) gHooks.OpenSourceFile(file, trw::UiText(22027), &pos);
  } else {
    // A blank's exported formula section opens beside its blank.
    if (ext == "XML" && trw::Upper(DirPart(ExpandPath(file))) == trw::Upper(StripTrailingBackslash(ExpandPath(GetBlankDir(0))))) {
      std::string blank = ReplaceExt(ExpandPath(file), "BLW");
      if (FileExistsFF(blank) && gHooks.OpenFileAtPosition) {
        TEditPos cleared;
        gHooks.OpenFileAtPosition(blank, &cleared);
        // Messages queued while the blank opened are handled before the section's text window is
        // created on top of it.
        LetMessagesRun();
      }
    }
    // Detection answering 0 is replaced by Windows, because 0 as a choice would mean the
    // remembered code page.
    int detected = EnvDetectFileEncoding(PStr(std::string_view(file)));
    OpenSourceText(file, false, uint8_t(detected ? detected : kModeWindows), &pos);
  }
}

// The steps run in order and mostly fall through when their file is missing, so a "TRL" name not
// found as a library may still open as plain text in step 8. Once a step finds its file, its
// opener's answer is final, except for tables; an unset hook gives false. Blanks always end in
// step 3. The mode matters only to logs and plain texts.
bool OpenFileByType(const std::string& name, uint8_t mode, const TEditPos* pos, bool explore) {
  std::string ext = UpperExtension(name);
  // 1. Libraries.
  if (ext.empty() || ext == "TRL" || ext == "KCL") {
    // A name without an extension is tried as a library first.
    std::string lib = ExpandPath(GetLibSourceName(std::string_view(name)));
    if (FileExistsFF(lib))
      return explore ? Explore(lib)
                     : gHooks.OpenSourceInEditor && gHooks.OpenSourceInEditor(lib, trw::UiText(10249), pos);
  }
  // 2. Typical-operation files: in the top folder, then in the current one.
  if (ext == "TOP") {
    std::string top = trw::Upper(AddDefaultExt(name, "TOP"));
    // A bare name is looked for in the typical-operations folder before the current one; a name
    // with a folder is taken as given.
    if (!HasFolder(top)) top = JoinDirFile(GetTopDir(), top);
    for (const std::string& file : {ExpandPath(top), ExpandPath(name)})
      if (FileExistsFF(file))
        return explore ? Explore(file) : gHooks.EditTipOpFile && gHooks.EditTipOpFile(file, pos);
  }
  // 3. Blanks.
  if (ext == "BLW") {
    // The blank folders have precedence; the name as a plain path is only the fallback.
    std::string blank = gHooks.FindBlankFile ? gHooks.FindBlankFile(name) : std::string();
    if (blank.empty() && FileExistsFF(ExpandPath(name))) blank = ExpandPath(name);
    bool opened = false;
    if (!blank.empty()) {
      // A position with a line above 0 leads to the formula section, anything else to the blank
      // editor.
      if (explore) opened = Explore(blank);
      else if (pos && pos->Line > 0) opened = gHooks.OpenFileAtPosition && gHooks.OpenFileAtPosition(blank, pos);
      else opened = gHooks.OpenBlankEditorAt && gHooks.OpenBlankEditorAt(blank, 0, 0);
    }
    // Shown both when no blank was found and when its opener refused or is not installed.
    if (!opened) ShowWarningBox(nullptr, Replace1251(trw::UiText(15176), "%s", name));
    return opened;
  }
  // 4, 5. Source programs; a code file shows its source (or itself in Explorer).
  if (ext == "SRC" || ext == "TRX") {
    // For "calc.trx" Explorer gets the code file, while opening swaps the extension and looks for
    // the "SRC" source.
    if (ext == "TRX" && explore) {
      std::string code = GetCodeFileNameFor(name);
      if (FileExistsFF(code)) return Explore(code);
    } else {
      std::string source = ExpandPath(GetSourceFileName(ext == "TRX" ? ReplaceExt(name, "SRC") : name));
      if (FileExistsFF(source))
        return explore ? Explore(source)
                       : gHooks.OpenSourceFile && gHooks.OpenSourceFile(source, trw::UiText(22027), pos);
    }
  }
  // 6. Tables; one the viewer refuses goes on to the text steps.
  if (ext == "DBF" || ext == "DB") {
    std::string table = HasFolder(name) ? name : JoinDirFile(GetDataDir(), name);
    if (FileExistsFF(table)) {
      if (explore) return Explore(table);
      if (OpenTableFileWindow(UiApplication ? UiApplication->MainWindow : nullptr, table.c_str())) return true;
    }
  }
  // 7. Logs.
  if (ext == "LOG") {
    std::string log = ExpandPath(name);
    if (FileExistsFF(log))
      return explore ? Explore(log) : gHooks.OpenTextFile && gHooks.OpenTextFile(log, mode == kModeDos, pos);
  }
  // 8. Any other text.
  std::string file = ExpandPath(name);
  if (!FileExistsFF(file)) {
    ShowWarningBox(nullptr, Replace1251(trw::UiText(15175), "%s", name));
    return false;
  }
  // Mode 0 means "not stated" here but "remembered code page" to OpenSourceText, so it is turned
  // into Windows first.
  return explore ? Explore(file) : OpenSourceText(file, false, mode ? mode : kModeWindows, pos);
}

namespace {
// The open source-text editor showing the file; nil when none does.
HWND FindEditorOf(const std::string& file) {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  if (!client || !client->Window) return nullptr;
  // Walks the child windows of the MDI client. The message is sent, not posted, so the file name's
  // pointer stays valid until the window has answered.
  for (HWND w = GetWindow(client->Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (dynamic_cast<TSourceEditFrame*>(ObjectFromHandle(w)) &&
        SendMessageA(w, WmUiQueryFile, 1, LPARAM(file.c_str())) == kFileQueryShown)
      return w;
  return nullptr;
}
}  // namespace

// An installed advanced editor takes over entirely, including the case of a file already open.
// Otherwise an open window is activated and keeps its own code page; remember and choice then have
// no effect. An empty name skips that search and leads to a new window.
bool OpenSourceText(const std::string& file, bool remember, uint8_t choice, const TEditPos* pos) {
  if (gHooks.OpenAdvancedEditor) return gHooks.OpenAdvancedEditor(file, remember, choice, pos);
  // Two windows writing one file would lose one's changes: the open one comes forward.
  if (HWND open = file.empty() ? nullptr : FindEditorOf(file)) {
    if (TUiObject* client = UiApplication->MainWindow->ClientWindow())
      SendMessageA(client->Window, WM_MDIACTIVATE, WPARAM(open), 0);
    if (pos) PostGotoPosition(open, pos);
    return true;
  }
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  if (!client) return false;
  TSourceEditOptions options;
  options.Remember = remember;
  options.Choice = choice <= kModeDos ? choice : kModeWindows;  // the own editor has no Unicode
  TSourceEditFrame* frame = TSourceEditFrame::Construct(client, file.c_str(), options);
  if (!frame) return false;
  TUiObject* shown = OpenMdiChild(frame);
  if (!shown || !shown->Window) return false;
  // Uses the window OpenMdiChild returned, not the frame passed in, and only once its handle
  // exists.
  if (pos) PostGotoPosition(shown->Window, pos);
  return true;
}

bool ReopenLastSourceText() { return OpenSourceText(ConfigSettings.LastTextFile, true, kCodePageRemembered, nullptr); }

bool ChooseDbfFile() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TFilterNode* filters = AddFileFilter("Файл таблиц данных (DBF и DB)"_ru, "DBF;DB", nullptr);
  filters = AddFileFilter(trw::UiText(14364), "DBF", filters);
  filters = AddFileFilter("Файл в формате DB"_ru, "DB", filters);
  filters = AddFileFilter(trw::UiText(14757), "*", filters);
  int index = 1;
  // Goes in as the data folder with its backslash, where the dialog starts, and comes back as the
  // chosen file.
  PStr name(std::string_view(AddBackslash(GetDataDir())));
  if (!ChooseFile(main, trw::UiText(15413), filters, index, 1, name)) return false;
  // The dialog gives a file of the current folder as a bare name; the viewer
  // would take that under the data folder.
  return OpenTableFileWindow(main, ExpandPath(name.View()).c_str());
}
