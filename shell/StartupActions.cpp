// The command line's actions at the end of the start-up and the blank
// language's service commands.
#include "shell/StartupActions.h"

#include <windows.h>

#include <cstring>

#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/ErrorReport.h"
#include "shell/MainFrame.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMessage.h"

namespace {

// All three pointers are null until the matching Set function is called, and each use tests its
// pointer first. A missing blank runner or list exporter is passed over in silence; only a missing
// compiler is reported to the user.
TCompileRunner gCompileRunner = nullptr;
TBlankActionRunner gBlankActionRunner = nullptr;
TBlankListExporter gBlankListExporter = nullptr;

void RunCompile(const TCompileRequest& request) {
  // Kind None is the normal "nothing to compile" value. It covers a file with another extension
  // and a service command that names no compile, so leaving here keeps both from raising the error
  // below.
  if (request.Kind == TCompileKind::None) return;
  if (gCompileRunner) {
    gCompileRunner(request);
    return;
  }
  // Asked for and not done: the language's error window says so.
  std::string text = "Компилятор недоступен"_ru;
  if (!request.Path.empty()) text += ": " + request.Path;
  ReportNoModuleText(text.c_str(), kMsgFatalError);
}

// Typical operations named relatively lie in their folder.
std::string TopPath(const std::string& path) {
  // An empty path means all files of the kind, so it must stay empty; joined with the folder it
  // would turn into a request for one path.
  if (path.empty() || IsAbsolutePath(path)) return path;
  std::string full = JoinDirFile(GetTopDir(), path);
  char buffer[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(full.c_str(), sizeof buffer, buffer, nullptr);
  // GetFullPathNameA returns 0 on failure, and the needed size when the buffer is too small. Both
  // cases fall back to the joined path, which is still usable but not normalized.
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : full;
}

}  // namespace

// Each setter replaces the earlier pointer; passing null brings back the behaviour without that
// subsystem.
void SetCompileRunner(TCompileRunner runner) { gCompileRunner = runner; }
void SetBlankActionRunner(TBlankActionRunner runner) { gBlankActionRunner = runner; }
void SetBlankListExporter(TBlankListExporter exporter) { gBlankListExporter = exporter; }

TCompileRequest ParseCompileRequest(TCompileKind kind, const std::string& rest) {
  TCompileRequest r;
  r.Kind = kind;
  std::string path;
  // The command-line parser takes the flags as a 16-bit reference, so they go through a local
  // copy. It starts from the default of the request, 283, which fits in 16 bits.
  uint16_t flags = uint16_t(r.Flags);
  ::ParseCompileRequest(rest, flags, path);
  r.Flags = flags;
  // With "{ab}:x" the closing brace is at 3, so two characters from position 1 give "ab". Without
  // a closing brace Options stays empty.
  if (rest.size() > 1 && rest[0] == '{' && rest.find('}') != std::string::npos)
    r.Options = rest.substr(1, rest.find('}') - 1);
  r.Path = kind == TCompileKind::Top ? TopPath(path) : path;
  return r;
}

// The entry is first parsed as a blank request, which leaves the path as written. Only then does
// the extension, in any letter case, choose the kind, so the folder for typical operations is
// applied here and not by the parser.
TCompileRequest CompileRequestForFile(const std::string& entry) {
  TCompileRequest r = ParseCompileRequest(TCompileKind::Blanks, entry);
  std::string ext = trw::Upper(FileExtPart(r.Path));
  if (ext == "BLW") return r;
  if (ext == "SRC") {
    r.Kind = TCompileKind::Sources;
  } else if (ext == "TOP") {
    r.Kind = TCompileKind::Top;
    r.Path = TopPath(r.Path);
  } else {
    // The path is kept, but RunCompile drops a request of this kind without a message.
    r.Kind = TCompileKind::None;
  }
  return r;
}

TServiceCommand ParseServiceCommand(const std::string& text) {
  static const struct {
    const char* name;
    TCompileKind kind;
  } kNames[] = {{"_COMPILE_BLANKS_", TCompileKind::Blanks},
                {"_COMPILE_TOP_", TCompileKind::Top},
                {"_COMPILE_SOURCES_", TCompileKind::Sources},
                {"_SYNC_LIBS_", TCompileKind::SyncLibs},
                {"_CREATE_KCL_", TCompileKind::CreateKcl}};
  TServiceCommand c;
  for (const auto& n : kNames) {
    size_t len = std::strlen(n.name);
    // Only the start of the text is compared, and letter case counts. No name in the table begins
    // another, so the order of the rows does not matter.
    if (text.compare(0, len, n.name) != 0) continue;
    // For "_COMPILE_TOP_:a.top" the name has 13 characters, the colon is at 13 and the rest starts
    // at 14. Anything but a colon after the name is ignored, and the request then covers all of
    // the kind.
    c.Compile = len < text.size() && text[len] == ':' ? ParseCompileRequest(n.kind, text.substr(len + 1))
                                                      : ParseCompileRequest(n.kind, "");
    return c;
  }
  static const char kBlw[] = "_BLW_:";
  // sizeof counts the closing zero, hence the minus one: six characters are compared, the colon
  // among them.
  if (text.compare(0, sizeof kBlw - 1, kBlw) == 0)
    c.Blank = ParseBlankAction(text.substr(sizeof kBlw - 1), c.BlankAction);
  return c;
}

bool HandleServiceCommand(const std::string& text) {
  TServiceCommand c = ParseServiceCommand(text);
  if (c.Blank) RunBlwAction(c.BlankAction);
  RunCompile(c.Compile);
  // The result tells whether the text was recognized, not whether the work succeeded: it is true
  // even when no runner is set.
  return c.Blank || c.Compile.Kind != TCompileKind::None;
}

void RunBlwAction(const TBlankAction& entry) {
  if (entry.Action == 0) return;
  if (gBlankActionRunner) gBlankActionRunner(entry);
}

void RunStartupActions() {
  for (const std::string& entry : CmdOptions.CompileRequests)
    if (!entry.empty()) RunCompile(CompileRequestForFile(entry));
  for (const TBlankAction& entry : CmdOptions.BlankActions) RunBlwAction(entry);
  // "E:" exports: the list of blanks, or a code file's libraries, as XML.
  for (const TExportAction& entry : CmdOptions.Exports) {
    // The exporter's result is not looked at, so a failed export does not stop the later actions.
    if (entry.Kind == 1 && gBlankListExporter) gBlankListExporter(entry.File);
    if (entry.Kind == 2) WriteCodeLibraryXml(entry.File, entry.Name);
  }
  HWND main = MainWindowHandle();
  uint16_t w = CmdOptions.WinFlags;
  if (main) {
    // Only the first of V, H and C counts.
    unsigned layout = (w & kWinTileVertical) ? CmdTile : (w & kWinTileHorizontal) ? CmdTileVertical
                                               : (w & kWinCascade)       ? CmdCascade
                                                                          : 0;
    // Posted, not sent, so the layout is carried out once the message loop runs. The maximize
    // below is posted after it and is therefore handled later, though its child window is picked
    // now.
    if (layout) PostMessageA(main, WM_COMMAND, layout, 0);
    auto* frame = dynamic_cast<TMainFrame*>(UiApplication ? UiApplication->MainWindow : nullptr);
    if ((w & kWinZoomChild) && frame && frame->Client && frame->Client->Window) {
      HWND client = frame->Client->Window;
      if (HWND active = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)))
        PostMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(active), 0);
    }
  }
  if (CmdOptions.GuideLink.Given) RunGuideLink(CmdOptions.GuideLink.Value);
  // "Q": the close comes at the next turn of the message loop, without the
  // exit question and the exit backup; filled blanks keep their changes.
  if (CmdOptions.Quit && UiApplication) UiApplication->RequestClose(37);
}
