// Saving a blank from its editor: under its name or a new one with the blank
// set and block, the question on closing, the repeated-name check, and the
// blank parameters.
#include <memory>

#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankedit/BlankParams.h"
#include "blankwin/blankedit/FieldRename.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blanks/TFieldObject.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/TBufferedFile.h"
#include "core/UiText.h"
#include "formula/compiler/InputFields.h"

using trw::UiText;

namespace {
// Turns the blank set and block into Save As types and writes the editor's blank to its file. Save
// checks repeated names, sends a blank still carrying the noname text through SaveAs, then stores
// the content and drops the change mark on success. SaveAs stores no content itself: it takes a
// name, opens the stream on it and marks the blank changed, so a store has to follow.
// EditParameters likewise leaves its changes to a later Save.
constexpr uint16_t kTextNoname = 10072, kTextBlw = 10018, kTextRepeated1 = 10140, kTextRepeated2 = 10141;
}  // namespace

// The filter is a run of null-ended strings and must hold a null, since the name is cut at the
// first one. Set 1 with block 3 gives the standard set's name and " (блок 3)".
std::string SaveAsTypeText(const TSaveAsType& type) {
  std::string name = type.Set == 2 ? UsnSetFilter() : StandardSetFilter();
  name.resize(name.find('\0'));
  if (type.Block) name += std::string(" (блок "_ru) + std::to_string(type.Block) + ")";
  return name;
}

std::vector<TSaveAsType> SaveAsTypes(int set, int block) {
  std::vector<TSaveAsType> types;
  auto all = [&](int s) {
    for (int b = 0; b <= 8; ++b) types.push_back({s, b});
  };
  // A set or block already fixed narrows the choice: set 2 without a block gives 9 types, set 1
  // with block 3 gives two, set 1 without a block gives 9 + 9 + 1 = 19.
  if (set == 2 && !block) all(2);
  else if (set == 2) types.push_back({2, block});
  else if (block) types.push_back({1, block}), types.push_back({2, block});
  else all(1), all(2), types.push_back({0, 0});  // then all files
  return types;
}

std::string SaveAsFilter(const std::vector<TSaveAsType>& types) {
  std::string filter;
  for (const TSaveAsType& t : types) {
    if (t.Set == 0) filter += UiText(10109) + '\0' + UiText(10110) + '\0';
    else filter += SaveAsTypeText(t) + '\0' + UiText(10106) + '\0';
  }
  // Texts and patterns alternate, each ended by a null; this further null ends the whole list.
  return filter + '\0';
}

bool TBlankEditor::CheckRepeatedFields() {
  if (!RepeatedFieldCheckOn()) return true;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    TBlankObject* a = Objects->Object(i);
    if (!IsInputField(a)) continue;
    for (int32_t j = 0; j < Objects->Count; ++j) {
      if (!SameInputVariable(a, Objects->Object(j))) continue;
      const std::string& name = static_cast<TFieldObject*>(a)->Text;
      // The answer to the first repeat found decides for the whole blank; later repeats are not
      // asked about.
      return ShowMessageBox(this, UiText(kTextRepeated1) + name + UiText(kTextRepeated2), kMbOkCancel) == IDOK;
    }
  }
  return true;
}

bool TBlankEditor::Save(bool force) {
  if (ReadOnly) return false;
  if (!force && !CheckRepeatedFields()) return false;  // nothing written
  if (FileNamePart(FileName) == UiText(kTextNoname) && !SaveAs()) return false;
  // SaveAs has just set both marks, so a newly named blank does not stop here and gets written.
  if (!force && !Modified && !HeaderChanged) return true;
  // The list of all blanks shows headers: renewed when this one changed.
  const bool headerChanged = HeaderChanged;
  const bool renewList = headerChanged || Header->GetFormatVersion() != kBlankFormatVersion;
  if (!StoreContent(true)) {
    SetModified(true, true);  // writing the page cleared the mark; the file does not hold it
    HeaderChanged = headerChanged;
    ShowErrorBox(this, UiText(22225) + " " + FileName);
    return false;
  }
  SetModified(false, true);
  DropTestRunCopy();  // declining to save later keeps what was saved
  NotifyBlankFileWritten(FileName);
  if (renewList) RefreshBlankList();
  return true;
}

bool TBlankEditor::SaveAs() {
  if (ReadOnly) return false;
  const int set = Header->IsUsnBlank() ? 2 : 1, block = Header->GetBlockNumber();
  std::vector<TSaveAsType> types = SaveAsTypes(set, block);
  int index = 1;
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i].Set == set && types[i].Block == block) index = int(i) + 1;
  std::string chosen = RunBlankFileDialog(true, FileNamePart(FileName), SaveAsFilter(types), false, index,
                                          Window, true);
  if (chosen.empty()) return false;
  if (FileExtPart(chosen).empty()) chosen = ReplaceExt(chosen, UiText(kTextBlw));
  FileName = chosen;
  // The old stream is let go before the chosen name is opened, because the user may pick the very
  // file it holds.
  if (Stream) {
    Stream->Close();
    delete Stream, Stream = nullptr;
  }
  // Held from now on as the window's file; a missing one is made.
  if (OpenStream(FileName) != kBlankOpenWritable) {
    delete Stream, Stream = nullptr;
    DWORD error = 0;
    Stream = TBufferedFile::CreateEx(FileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, false, &error);
  }
  const TSaveAsType type = index >= 1 && size_t(index) <= types.size() ? types[size_t(index) - 1] : TSaveAsType{};
  // Set and block are added here but not taken away: a blank of set 2 stays in it, and a block
  // number already present is kept.
  if (set != 2 && type.Set == 2) Header->SetUsnSignature(true);
  if (!block && type.Block) Header->SetBlockNumber(type.Block);
  HeaderChanged = true;
  SetModified(true, true);
  UpdateCaption();
  return true;
}

bool TBlankEditor::EditParameters() {
  if (ReadOnly) return false;
  TBlankParamsData data;
  FillBlankParams(*Header, FileName, data);
  // The dialog works on a record, so the header stays as it was unless OK is given.
  if (!TBlankParamsDialog::Run(this, true, data)) return false;
  ApplyBlankParams(data, *Header);
  UpdateCaption();
  HeaderChanged = true;
  SetModified(true, true);
  return true;
}

void TBlankEditor::RenameFields() { RenameFieldsAtCaret(this); }
