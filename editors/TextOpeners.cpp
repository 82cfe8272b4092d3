// Opening texts, libraries and logs by type.
#include "editors/TextOpeners.h"

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/AdvEditor.h"
#include "editors/EditorKinds.h"
#include "editors/LangCommands.h"
#include "editors/LibEditor.h"
#include "formula/compiler/FileOptions.h"
#include "formula/runtime/CodeNames.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"

namespace {
// Opens libraries, source programs, logs and captioned texts in MDI child windows, and lets the
// user choose such files. The main openers share one path: the name is expanded, the MDI children
// are asked by message whether one already shows the file, and failing that a new window is made,
// through the editor control when it is available and otherwise through the program's own frames.
// A target position travels along as a pointer: it is sent to a window that was already open and
// posted to one that has just been made.
TUiObject* MdiClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  return main ? main->ClientWindow() : nullptr;
}

TUiObject* Show(TUiObject* window) {
  if (!window || !UiApplication) return nullptr;
  bool refused = false;
  return UiApplication->CreateChecked(window, refused);
}

// The open window of the file comes forward at the position.
bool BringOpen(const std::string& file, const TGotoPosition* pos) {
  TUiObject* open = FindFileWindow(file);
  if (!open) return false;
  TGotoPosition none;
  // A null position is replaced by a default record, so the open window gets the message in both
  // cases.
  SendGotoPosition(open->Window, pos ? pos : &none);
  return true;
}

// The program's own window for a log or a document, for when there is no
// editor control: the plain editor, read only for documents.
class TTextView : public TAntiWord {
 public:
  uint8_t Locked = 0;
  static TTextView* Make(TUiObject* parent, const char* file, bool dos, bool locked) {
    auto* v = new TTextView(parent);
    if (!v->InitView(file)) {
      // A view whose file can't be set up is freed here, and the caller gets null instead of a
      // half-made object.
      TUiObject::Free(v);
      return nullptr;
    }
    // Both fields must be set before the view is created on screen, because AfterCreate reads
    // Locked to decide on ReadOnly.
    v->Windows = !dos;
    v->Locked = locked;
    return v;
  }
  void AfterCreate() override {
    TAntiWord::AfterCreate();
    if (Locked) ReadOnly = 1;
  }

 private:
  explicit TTextView(TUiObject* parent) : TAntiWord(parent) {}
};

class TTextFrame : public TAntiWordFrame {
 public:
  TTextFrame(TUiObject* parent, const std::string& caption, const std::string& file, bool dos, bool locked)
      : TAntiWordFrame(parent, caption.c_str(), file.c_str(), nullptr), dos_(dos), locked_(locked) {
    Style |= WS_VISIBLE;
  }
  TAntiWord* CreateEditView(const char* file, void*) override { return TTextView::Make(this, file, dos_, locked_); }
  void AnswerFileQuery(TUiMessage& m) override {
    // A query for kind 4, the text editors, is passed to the base frame as kind 1, a plain view,
    // so that FindFileWindow(file) can find this window too. The original kind is put back
    // afterwards, so whoever reads the message next sees it unchanged.
    WPARAM kind = m.WParam;
    if (kind == 4) m.WParam = 1;
    TAntiWordFrame::AnswerFileQuery(m);
    m.WParam = kind;
  }

 private:
  bool dos_, locked_;
};

bool OpenOwnText(const std::string& file, const std::string& caption, bool dos, bool locked,
                 const TGotoPosition* pos) {
  TUiObject* client = MdiClient();
  if (!client) return false;
  TUiObject* shown = Show(TAntiWordFrame::Construct(new TTextFrame(client, caption, file, dos, locked)));
  if (!shown || !shown->Window) return false;
  if (pos) PostGotoPosition(shown->Window, pos);
  return true;
}
}  // namespace

HWND FindChildAnswering(UINT message, WPARAM word, const std::string& text) {
  TUiObject* client = MdiClient();
  if (!client || !client->Window || text.empty()) return nullptr;
  HWND found = nullptr;
  // The loop doesn't stop at the first answer. Children are visited from the top of the Z order
  // down, so when two windows show the file, the lower one is returned.
  for (HWND w = GetWindow(client->Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (SendMessageA(w, message, word, LPARAM(text.c_str())) == kFileQueryShown) found = w;
  return found;
}

TUiObject* FindFileWindow(const std::string& file, uint16_t kind) {
  HWND w = FindChildAnswering(WmUiQueryFile, kind, file);
  return w ? ObjectFromHandle(w) : nullptr;
}

TUiObject* FindFileWindow(const std::string& file) { return FindFileWindow(file, kFileWindowText); }

bool OpenLibraryFile(const std::string& name, const std::string& caption, bool source, const TGotoPosition* pos) {
  std::string file = ExpandPath(name);
  if (BringOpen(file, pos)) return true;
  // The caption is used by the library editor alone; the advanced editor gets just the kind, the
  // file and the position.
  if (IsEditorControlAvailable()) {
    TEditorKind* kind = source ? new TSourceKind : new TLibraryKind;
    return OpenAdvancedEditor(kind, file, pos);
  }
  return OpenLibraryEditorWindow(file, caption, source, pos);
}

bool OpenLibraryEditorWindow(const std::string& file, const std::string& caption, bool source,
                             const TGotoPosition* pos) {
  std::string title = caption.empty() ? trw::UiText(10249) : caption;
  TUiObject* client = MdiClient();
  TUiObject* shown = client ? Show(TLibEditorFrame::Construct(client, source, title, file.c_str())) : nullptr;
  // A window object without a handle counts as a failure as well. Unlike OpenOwnText, this one
  // tells the user.
  if (!shown || !shown->Window) {
    ShowErrorBox(nullptr, trw::UiText(10250) + file + ".");
    return false;
  }
  if (pos) PostGotoPosition(shown->Window, pos);
  return true;
}

bool OpenSourceFile(const std::string& file, const std::string& caption, const TGotoPosition* pos) {
  return OpenLibraryFile(file, caption, true, pos);
}

bool OpenLibraryText(const std::string& file, const TGotoPosition* pos) {
  // The test takes the name as given, since the path is expanded later, in OpenLibraryFile.
  if (IsClosedLibraryName(file)) return true;
  return OpenLibraryFile(file, "", false, pos);
}

bool OpenTextFile(const std::string& name, bool dos, const TGotoPosition* pos) {
  std::string file = ExpandPath(name);
  int64_t size = 0;
  // The size is checked before looking for an open window, so a log that has outgrown the limit
  // goes to the viewer even if an editor already shows it. A file of exactly 33554432 bytes still
  // opens here, and so does one whose size can't be read. False means that no editor window was
  // used, even if the viewer started.
  if (EnvFileSize(PStr(std::string_view(file)).b, size) && size > kLargeTextLimit) {
    ShowLargeLogFile(file, dos);
    return false;
  }
  TGotoPosition end;
  end.Flags = kGotoLastLine;
  // Replaced before BringOpen, so a log that is already open also jumps to its last line.
  if (!pos) pos = &end;
  if (BringOpen(file, pos)) return true;
  if (IsEditorControlAvailable()) return OpenAdvancedEditor(new TLogViewKind(dos), file, pos);
  return OpenOwnText(file, FileNamePart(file), dos, false, pos);
}

void ShowLargeLogFile(const std::string& file, bool dos) {
  std::string viewer = JoinDirFile(ProgramFolder(), "trlogview.exe");
  if (FileExistsFF(viewer)) {
    std::vector<std::string> arguments{file};
    if (dos) arguments.push_back("/charset=OEM");
    RunProgram(viewer, arguments);
    return;
  }
  std::string text = trw::UiText(15406);
  size_t at = text.find("%s");
  // One placeholder is filled in; a text without it is shown as it stands.
  if (at != std::string::npos) text.replace(at, 2, file);
  if (AskYesNo(nullptr, text, kMbYesNo) && EditorServiceHooks().ShowFileInExplorer)
    EditorServiceHooks().ShowFileInExplorer(file);
}

bool OpenCaptionedText(const std::string& name, const std::string& caption, bool dos, const TGotoPosition* pos) {
  std::string file = ExpandPath(name);
  if (BringOpen(file, pos)) return true;
  // There is no size limit on this path, unlike in OpenTextFile.
  if (IsEditorControlAvailable()) return OpenAdvancedEditor(new TDocViewKind(caption, dos), file, pos);
  return OpenOwnText(file, caption, dos, true, pos);
}

bool OpenSourceInEditor(const std::string& file, const TGotoPosition* pos, const std::string& title) {
  // Upper case makes "src" and "SRC" equal. A source file gets a fixed caption, so the title
  // passed in matters for other extensions only.
  std::string ext = trw::Upper(FileExtPart(file));
  if (ext == "KCL") return false;
  if (ext == "SRC") return OpenLibraryFile(file, trw::UiText(22027), true, pos);
  return OpenLibraryFile(file, title, false, pos);
}

bool ChooseLibraryFile(TUiObject* owner, const std::string& title, std::string& file) {
  TFilterNode* list = AddFileFilter("Файлы библиотек функций"_ru, "TRL", nullptr);
  list = AddFileFilter("Все файлы"_ru, "*", list);
  int index = 1;
  PStr name{std::string_view(GetLibSourceName(std::string_view("*")))};
  if (!ChooseFile(owner, title, list, index, 3, name)) return false;
  // The result is a full path in upper case; after a cancelled dialog the caller's string is left
  // as it was.
  file = trw::Upper(ExpandPath(name.View()));
  return true;
}

bool AskSourceFile(TUiObject* owner, std::string& file) {
  TFilterNode* list = AddFileFilter("Файлы с исходным текстом"_ru, "SRC", nullptr);
  list = AddFileFilter("Все файлы"_ru, "*", list);
  int index = 1;
  PStr name{std::string_view(AddBackslash(GetSourceFolder()))};
  if (!ChooseFile(owner, "Выбор файла с исходным текстом"_ru, list, index, 1, name)) return false;
  // The name is returned as chosen, neither expanded nor upper-cased as in ChooseLibraryFile.
  file = std::string(name.View());
  return !file.empty();
}

void ChooseAndOpenLibrary(void (*addRecentSource)(const std::string& file)) {
  std::string file;
  if (!ChooseLibraryFile(nullptr, trw::UiText(14754), file)) return;
  // Remembered before opening, so the library is listed as recent even if its window then fails to
  // open. The callback may be null.
  if (addRecentSource) addRecentSource(file);
  OpenLibraryText(file, nullptr);
}
