// Blanks brought into the blank editor from other files: a DOS text blank
// converted, or another Windows blank's content under this blank's header.
#include <memory>

#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blanks/DosBlank.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/TBufferedFile.h"
#include "core/TextLines.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"

using trw::UiText;

std::string gDosImportPart;

namespace {
constexpr uint16_t kTextBlw = 10018, kTextBar = 10017;

std::vector<std::string> TextLinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  std::string_view line;
  while (CutTextLine(bytes, at, line)) {
    lines.emplace_back(line);
    ExpandTabs(lines.back());
  }
  return lines;
}
}  // namespace

bool TBlankEditor::ImportDosBlank(TBlankFileOp& op) {
  if (ReadOnly) return false;
  // Read first: a DOS blank that cannot be read leaves no empty blank behind.
  std::string bytes;
  if (!op.ReadBytes(bytes)) return false;
  std::string name = JoinDirFile(DirPart(ExpandPath(FileName)), ReplaceExt(FileNamePart(op.FileName()), UiText(kTextBlw)));
  // The window's own file is let go while the empty blank replaces it.
  auto letGo = [this] {
    if (Stream) {
      Stream->Close();
      delete Stream, Stream = nullptr;
    }
  };
  const bool held = Stream != nullptr;
  if (trw::Upper(ExpandPath(name)) == trw::Upper(ExpandPath(FileName))) letGo();
  const bool written = Header->WriteEmptyBlankFile(name, this);
  if (written) {
    letGo();
    FileName = name;
  }
  if (!Stream && (written || held) && OpenStream(FileName) != kBlankOpenWritable) {
    letGo();
    ReadOnly = 1;
    return false;
  }
  if (!written) return false;
  PutDosBlank(*this, ConvertDosBlank(TextLinesOf(bytes)), Parts.Formula);
  UpdateScroller();
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return Save(true);
}

bool TBlankEditor::ImportOtherBlank(TBlankFileOp& op) {
  if (ReadOnly) return false;
  if (PathExists(FileName) && !AskYesNo(this, UiText(10120) + FileName + UiText(10121), 3)) return false;
  // The other blank's page, formula section and events come; this blank's header stays.
  TBlankHeader other(nullptr, "", "");
  std::string message;
  uint8_t result = ReadBlankFile(op.FileName(), other, *this, Parts, message);
  if (result != kBlankLoaded) {
    if (!message.empty()) ShowErrorBox(this, message);
    LoadContent(false, true);  // what this blank's file holds comes back
    return false;
  }
  Normalize();
  UpdateScroller();
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return true;
}

bool TBlankEditor::OpenFileIntoBlank() {
  if (ReadOnly) return false;
  std::string filter;
  for (uint16_t id : {10103, 10106, 10104, 10105, 10107, 10108, 10109, 10110}) filter += UiText(id) + '\0';
  filter += '\0';
  int index = 1;
  std::string file = RunBlankFileDialog(false, "", filter, false, index, Window, false);
  if (file.empty()) return false;
  std::string ext = trw::Upper(FileExtPart(file));
  int kind = ext == "BLW" ? kFileImportBlank : ext == "BLN" ? kFileImportDos : kFileReadDos;
  // A text becomes the page of a blank under a new name: this one stays as it is.
  if (kind == kFileReadDos && !(SaveAs() && SaveAll(false))) return false;
  int opened = 0;
  std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(this, false, false, false, opened, 0x3D00, file.c_str()));
  if (!op || !op->Execute(kind)) return false;
  CurrentObject = nullptr;
  UpdateCaption();
  SetModified(false, true);
  CloseFormulaSection();
  Save(true);
  GotoPos(1, 1, 0, false);
  return true;
}

bool TBlankEditor::RunDosImport() {
  int opened = 0;
  std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(this, false, false, false, opened, 0x3D00, FileName.c_str()));
  if (!op) return false;
  std::string dosName = FileName;
  if (!op->Execute(kFileImportDos)) return false;
  std::string title = ReplaceExt(FileNamePart(dosName), "");
  if (!title.empty() && title.back() == '.') title.pop_back();
  if (!gDosImportPart.empty()) Header->Part = gDosImportPart;
  Header->Title = title;
  Header->Archive = ReplaceExt(FileNamePart(dosName), UiText(kTextBar));
  HeaderChanged = true;
  return Save(true);
}
