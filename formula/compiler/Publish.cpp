/*
 * Gathers a document, its code file, an optional further file and the library sources into one
 * folder in two passes. StageCopy first writes a file under its target name plus kStaged and
 * records in a TStagedFile whether that worked; MoveIntoPlace then renames the ones that did.
 * PublishCode and PublishTopCode derive the file names and go through PublishToFolder, which asks
 * for the folder and hands over to PublishFiles.
 */
#include "formula/compiler/Publish.h"

#include <windows.h>

#include <vector>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/CodeNames.h"

namespace {

constexpr char kStaged[] = ".~NEW";

// GetCurrentDirectoryA returns 0 on failure and the needed size when the buffer is too small, so
// both cases fall back to ".".
std::string CurrentFolder() {
  char buffer[MAX_PATH];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  return n && n < sizeof buffer ? StripTrailingBackslash(std::string(buffer, n)) : std::string(".");
}

std::string LastPart(std::string_view folder) { return FileNamePart(StripTrailingBackslash(folder)); }

// The subfolder of the publication a document of this extension goes to.
std::string DocumentSubfolder(std::string_view document) {
  std::string ext = trw::Upper(FileExtPart(document));
  if (ext == "BLW") return LastPart(ExpandPath(GetBlankDir(0)));
  if (ext == "TOP") return LastPart(ExpandPath(GetTopDir()));
  if (ext == "SRC") return LastPart(GetSourceFolder());
  return {};
}

// While staged is false there is nothing to move, and MoveIntoPlace skips the record.
struct TStagedFile {
  std::string target;
  bool staged = false;
};

// Copies beside the target (creating the folders it needs); moved in later.
TStagedFile StageCopy(std::string_view file, const std::string& folder) {
  TStagedFile s;
  s.target = JoinDirFile(folder, FileNamePart(file));
  // An empty name, as PublishCode passes for the further file, gives an unstaged record and
  // creates no folder.
  if (file.empty() || !MakeDirPath(folder, "")) return s;
  s.staged = CopyFileTo(file, s.target + kStaged);
  // A failed copy may leave a partial file, which must not stay in the publication.
  if (!s.staged) DeleteFileByName(s.target + kStaged);
  return s;
}

void MoveIntoPlace(const TStagedFile& s) {
  if (!s.staged) return;
  std::string staged = s.target + kStaged;
  // Replacing must be allowed, since publishing again into the same folder finds the old targets
  // there. If the move fails, the staged copy is removed.
  if (!MoveFileExA(staged.c_str(), s.target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    DeleteFileByName(staged);
}

std::string AskFolder(TUiObject* owner) {
  TFolderChoice choice;
  choice.folder = CurrentFolder();
  TModalRequest request;
  request.kind = TModalKind::FolderDialog;
  request.caption = trw::UiText(15320);
  request.dialog = &choice;
  // A missing folder hook and an empty choice both count as Cancel; AskFolder then returns an
  // empty string, on which PublishToFolder stops.
  int answer = RunModal(request, [&]() -> int {
    const TBatchUiHooks& ui = BatchUiHooks();
    if (!ui.SelectFolder) return IDCANCEL;
    choice.folder = ui.SelectFolder(owner, request.caption, choice.folder);
    return choice.folder.empty() ? IDCANCEL : IDOK;
  });
  return answer == IDOK ? choice.folder : std::string();
}

}  // namespace

std::string DocumentBaseName(std::string_view document) {
  std::string name = FileNamePart(document);
  // The last dot decides: "A.B.BLW" gives "A.B", and a name without a dot is kept whole.
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void PublishFiles(std::string_view publishFolder, std::string_view document, std::string_view codeFile,
                  std::string_view furtherFile) {
  std::string folder = StripTrailingBackslash(publishFolder);
  if (!MakeDirPath(folder, "")) return;
  std::vector<std::string> sources;
  ReadCodeSources(codeFile, sources);
  std::string list = JoinDirFile(folder, "list.txt");
  WriteCodeFileList(list + kStaged, document, sources, codeFile, furtherFile);
  // The record is built by hand because the list is written, not copied; the existence test stands
  // in for a copy result.
  TStagedFile listFile{list, FileExistsFF(list + kStaged)};

  std::string sub = DocumentSubfolder(document);
  TStagedFile doc = StageCopy(document, sub.empty() ? folder : JoinDirFile(folder, sub));
  std::string codeFolder = JoinDirFile(folder, LastPart(ExpandPath(GetCodeFolder())));
  TStagedFile code = StageCopy(codeFile, codeFolder);
  TStagedFile further = StageCopy(furtherFile, codeFolder);
  std::string libFolder = JoinDirFile(folder, LastPart(GetLibraryFolder()));
  std::vector<TStagedFile> libs;
  for (const std::string& lib : sources) libs.push_back(StageCopy(GetLibSourceName(PStr(lib)), libFolder));

  // Everything is written: what the code needs goes in before the code itself.
  for (const TStagedFile& lib : libs) MoveIntoPlace(lib);
  MoveIntoPlace(doc);
  MoveIntoPlace(further);
  MoveIntoPlace(code);
  MoveIntoPlace(listFile);
}

void PublishToFolder(TUiObject* owner, std::string_view document, std::string_view baseName,
                     std::string_view codeFile, std::string_view furtherFile) {
  if (!FileExistsFF(codeFile)) {
    ShowInfoBox(owner, trw::UiText(14710) + " " + std::string(codeFile));
    return;
  }
  std::string answer = AskFolder(owner);
  if (answer.empty()) return;
  std::string current = CurrentFolder();
  // With current folder C:\WORK, base name PAY and the answer c:\work\, both sides compare as
  // C:\WORK and the target becomes C:\WORK\PAY. Another folder is used as chosen.
  std::string folder = trw::Upper(StripTrailingBackslash(answer)) == trw::Upper(current)
                           ? current + "\\" + std::string(baseName)
                           : StripTrailingBackslash(answer);
  if (!DirExists(folder)) CreateDirectoryA(folder.c_str(), nullptr);
  PublishFiles(folder, document, codeFile, furtherFile);
}

void PublishCode(TUiObject* owner, std::string_view document) {
  PublishToFolder(owner, document, DocumentBaseName(document), GetCodeFileName(document), {});
}

void PublishTopCode(TUiObject* owner, std::string_view document, std::string_view codeName) {
  std::string code = GetCodeFileName(codeName);
  PublishToFolder(owner, document, DocumentBaseName(document), code, ReplaceExt(code, "VFX"));
}
