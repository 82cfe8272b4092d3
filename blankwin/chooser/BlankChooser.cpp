// The blank chooser window in its three modes.
#include "blankwin/chooser/BlankChooser.h"

#include <algorithm>
#include <memory>

#include "accwindows/ExtActions.h"
#include "blankwin/AppHooks.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/chooser/BlankMaintenance.h"
#include "blankwin/filechoice/FileChoice.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "blankwin/blankview/ViewArchive.h"
#include "blankwin/usersettings/BlankUserSettings.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TextOpeners.h"
#include "editmenus/BlankMenus.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/SysParams.h"
#include "winframe/FileDialog.h"
#include "winframe/TMenuExtension.h"
#include "winframe/TUiApp.h"
#include "winframe/TWaitProgress.h"

namespace {

// Hooks set from outside through SetBlankChooserHooks. A hook may be null, so OpenBlank tests
// AddRecentBlank before it calls it.
TBlankChooserHooks gHooks;

constexpr unsigned kCmdExportXml = kCmdExportBlankList,
                   kCmdRefreshAll = 50011, kCmdRefreshAll2 = 50057;

// What sets one mode apart from another: caption, settings section, help context, window kind, and
// the query message by which an open frame of that mode is found again.
struct TModeInfo {
  const char* Title;
  const char* Section;
  uint16_t Help, Kind;
  unsigned Query;
};
// Indexed by the mode value itself, so the entries must stand in the order of the mode constants.
const TModeInfo kModes[3] = {
    {"Выбор бланка для установки"_ru, "Super Chooser Edit", 704, 79, WmChooserEdit},
    {"Выбор бланка для заполнения"_ru, "Super Chooser View", 501, 80, WmChooserFill},
    {"Выбор архива бланка"_ru, "Super Chooser Archive", 502, 81, WmChooserArchive},
};
// A mode outside the table falls back to entry 1, the filling chooser: mode 7 gives kModes[1], so
// the index never leaves the array.
const TModeInfo& ModeInfo(uint8_t mode) { return kModes[mode < 3 ? mode : 1]; }

// Read from the settings on each call. OpenData builds the rows by it and GoToBlank shortens its
// target path by it, so both have to ask the same bit.
bool MultiLevel() { return (SectionSettingsByte() & 4) != 0; }

// Works byte by byte in code page 1251. The cast to uint8_t matters: Cyrillic letters are negative
// as signed char and would reach Upper1251 with a wrong value.
std::string Upper(std::string s) {
  for (char& c : s) c = char(trw::Upper1251(uint8_t(c)));
  return s;
}

// The last write of a file; 0 when there is none.
uint64_t WriteStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return 0;
  // Joins the two 32-bit halves into one number that can be compared. The high half is widened
  // before the shift, because shifting a 32-bit value by 32 is undefined.
  return uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32 | d.ftLastWriteTime.dwLowDateTime;
}

// The level a section row leads back to: its path.
class TSectionLevel : public TGridLevelPosition {
 public:
  // A copy taken when the level is saved, since OpenLevel then overwrites the chooser's own Path.
  std::string Path;
  TSectionLevel(TTableGrid* grid, std::string path) : TGridLevelPosition(grid), Path(std::move(path)) {}
  // Path is put back before the inherited Restore, so that rows read from then on belong to the
  // restored section. The cast relies on SaveLevelState of TBlankChooser being what creates these
  // objects.
  void Restore(TTableGrid* grid) override {
    static_cast<TBlankChooser*>(grid)->Path = Path;
    TGridLevelPosition::Restore(grid);
  }
};

// The open chooser frame of the mode among the MDI children; nil when none.
TBlankChooserFrame* FindChooser(uint8_t mode) {
  // The frames answer this query in Dispatch, and only one of the same mode gives kChooserAnswer.
  HWND w = FindChildAnswering(ModeInfo(mode).Query, 0, "");
  return w ? dynamic_cast<TBlankChooserFrame*>(ObjectFromHandle(w)) : nullptr;
}

}  // namespace

void SetBlankChooserHooks(const TBlankChooserHooks& hooks) { gHooks = hooks; }

//--- the table

TBlankChooser::TBlankChooser(TUiObject* parent, uint8_t mode)
    : TDdeTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridLevels), Mode(mode) {}

// The blank list is obtained before the grid is made; without a list there is no grid, and
// CreateGrid hands that null on.
TBlankChooser* TBlankChooser::Construct(TUiObject* frame, uint8_t mode) {
  if (!EnsureBlankList()) return nullptr;
  return new TBlankChooser(frame, mode);
}

// Null for a row number outside Items. The pointer leads into Items and goes stale as soon as
// OpenData assigns new rows, so code that may cause a re-read copies the row first.
const TChooserRow* TBlankChooser::Row(int32_t row) const {
  return row >= 0 && size_t(row) < Items.size() ? &Items[size_t(row)] : nullptr;
}

// Kind 1 is a blank and kind 2 a section. The extra columns depend on the rows of the current
// level as well as on the mode: a level holding only sections shows a single column even in the
// edit mode.
bool TBlankChooser::EditColumns() const {
  return Mode == kChooseEdit && std::any_of(Items.begin(), Items.end(), [](const TChooserRow& r) { return r.Kind == 1; });
}

int32_t TBlankChooser::ColumnCount() { return EditColumns() ? 5 : 1; }

// Fills Items and the column widths for the level the grid stands on. Path and level depth must
// agree: a path shorter than the depth is refused, a longer one is cut. At depth 2 a path of three
// levels loses its last one.
bool TBlankChooser::OpenData() {
  const TBlankList* list = EnsureBlankList();
  if (!list) return false;
  const int depth = GetLevelDepth();
  if (SectionDepth(Path) < depth) return false;
  if (SectionDepth(Path) > depth) Path = SectionPrefix(Path, depth);
  Items = ChooserLevelRows(*list, Path, MultiLevel());
  // The last four columns of the edit mode: as wide as their widest text or heading.
  widths_ = {int32_t(std::string("Файл бланка"_ru).size()), int32_t(std::string("Файл архива"_ru).size()),
             int32_t(std::string("Формат"_ru).size()), int32_t(std::string("Поле-индент"_ru).size())};
  // Widths start at the heading's length and grow with the blanks' texts, counted in bytes, one
  // per character in code page 1251. With the heading "Формат" (6) and a longest text of 10 the
  // width becomes 10. Section rows have nothing to show in these columns and are skipped.
  for (const TChooserRow& r : Items) {
    if (r.Kind != 1) continue;
    const TBlankHeader& h = r.Blank->Header;
    std::string texts[4] = {r.Blank->Name, FileNamePart(h.Archive), h.GetBlankKindText(), h.Ident1};
    for (int i = 0; i < 4; ++i) widths_[size_t(i)] = std::max(widths_[size_t(i)], int32_t(texts[i].size()));
  }
  return true;
}

// Every new node takes the node after it, so the chains are built from the last column to the
// first. A row must give as many cells as ColumnCount reports, which is why both ask EditColumns.
TTaggedStrNode* TBlankChooser::GetRowCells(int32_t row) {
  const bool edit = EditColumns();
  if (row == kHeaderRow) {
    // The low bits of a heading's tag carry the column width, here 70, and the flags are or-ed
    // onto it.
    if (!edit) return NewTaggedStrNode(PStr("Раздел"_ru).b, int32_t(70 | kCellStretch), nullptr);
    const char* titles[4] = {"Файл бланка"_ru, "Файл архива"_ru, "Формат"_ru, "Поле-индент"_ru};
    TTaggedStrNode* chain = nullptr;
    // One more than the widest text, so a column whose longest text has 10 characters gets 11.
    for (int i = 3; i >= 0; --i)
      chain = NewTaggedStrNode(PStr(titles[i]).b, int32_t(uint32_t(widths_[size_t(i)] + 1) | kCellCentre), chain);
    return NewTaggedStrNode(PStr("Форма"_ru).b, int32_t(70 | kCellCentre), chain);
  }
  const TChooserRow* r = Row(row);
  if (!r) return nullptr;
  // A section shows in bold so that it reads as a level to enter.
  const int32_t tag = r->Kind == 2 ? int32_t(kCellEmphasised) : 0;
  // In the five-column layout a section still needs all its cells, so four empty ones follow its
  // name.
  if (!edit || r->Kind == 2) {
    TTaggedStrNode* chain = nullptr;
    if (edit)
      for (int i = 0; i < 4; ++i) chain = NewTaggedStrNode(PStr("").b, 0, chain);
    return NewTaggedStrNode(PStr(r->Text()).b, tag, chain);
  }
  const TBlankHeader& h = r->Blank->Header;
  // The same four texts in the same order as OpenData measures them; a change here must be made
  // there too, or the widths belong to other columns.
  std::string texts[4] = {r->Blank->Name, FileNamePart(h.Archive), h.GetBlankKindText(), h.Ident1};
  TTaggedStrNode* chain = nullptr;
  for (int i = 3; i >= 0; --i) chain = NewTaggedStrNode(PStr(texts[i]).b, 0, chain);
  return NewTaggedStrNode(PStr(r->Text()).b, 0, chain);
}

// Inside a section its path follows the mode's title after " / "; at the top level the title
// stands alone.
void TBlankChooser::GetTitle(PStr& text) {
  std::string title = ModeInfo(Mode).Title;
  if (!Path.empty()) title += " / " + Path;
  text = PStr(title);
}

// Each mode has a section of its own, so the settings of the three choosers do not overwrite each
// other.
bool TBlankChooser::GetSettingsSection(PStr& section) {
  section = PStr(ModeInfo(Mode).Section);
  return true;
}

// The folders take the rest of the line: the row position stays in front, as
// the archive window has it.
void TBlankChooser::AddStatusTexts(TTaggedStrNode*& chain) {
  TDdeTableGrid::AddStatusTexts(chain);
  std::string folders = GetBlankDirList();
  TTaggedStrNode* own = NewTaggedStrNode(PStr("Папки бланков: "_ru + (folders.empty() ? std::string("-") : folders)).b,
                                         0x403E8, nullptr);
  // The inherited call may leave the chain empty; then this node becomes the head instead of being
  // appended.
  if (chain) ListAppend(chain, own);
  else chain = own;
}

bool TBlankChooser::IsLevelRow(int32_t row) {
  const TChooserRow* r = Row(row);
  return r && r->Kind == 2;
}

// Keeps the path of the level being left behind, so that TSectionLevel::Restore can bring it back.
TGridLevelPosition* TBlankChooser::SaveLevelState() { return new TSectionLevel(this, Path); }

// Only sets Path; the rows come from OpenData. Since OpenData refuses a path shorter than the
// depth, GetLevelDepth must already count the level being entered when this runs.
bool TBlankChooser::OpenLevel(int32_t row) {
  const TChooserRow* r = Row(row);
  if (!r || r->Kind != 2) return false;
  // One level deeper than now: the row's path cut there.
  Path = SectionPrefix(r->Path, GetLevelDepth());
  return true;
}

// Climbs to the top and then enters one section after another, comparing names without regard to
// case. When a level is not found the chooser stays at the deepest one reached, so a caller that
// wants the old place back must return there itself, as GoToBlank does.
bool TBlankChooser::GoToSection(const std::string& path) {
  while (GetLevelDepth() > 0) LeaveLevel();
  for (const std::string& level : SectionLevels(path)) {
    std::string want = Upper(level);
    auto at = std::find_if(Items.begin(), Items.end(),
                           [&](const TChooserRow& r) { return r.Kind == 2 && Upper(r.Name) == want; });
    if (at == Items.end()) return false;
    // The iterator is turned into a row number before entering, because EnterLevel brings new rows
    // and the iterator would no longer be valid.
    int32_t row = int32_t(at - Items.begin());
    MoveTo(0, row);
    if (!EnterLevel(row)) return false;
  }
  return true;
}

// Goes through the command, so that activating a row and choosing the menu command end in the same
// branch of DoCommand.
bool TBlankChooser::ActivateRow() {
  ExecuteCommand(CmdOpenRow, false);
  return false;
}

// Commands that change blanks or sections need the edit mode, and those that act on a row also
// need a current one. What is not decided here is left to the inherited grid.
bool TBlankChooser::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdOpenRow:
    case kCmdBlankListChanged:
    case kCmdBlankFileSaved:
    case kCmdBlankFileLeft:
    case kCmdRefreshAll:
    case 24321: return true;
    case kCmdCompileSection:
    case kCmdExportXml: return Mode == kChooseEdit;
    // The settings belong to a blank, so a section row does not enable them; DoCommand tests the
    // kind again before it reads Blank.
    case kCmdUserSettings: return Mode == kChooseEdit && Row(CurrentRow) && Row(CurrentRow)->Kind == 1;
    case kCmdRefreshAll2: return true;
    case CmdEditRow:
    case CmdDeleteSelection: return Mode == kChooseEdit && Row(CurrentRow);
    case CmdAddRow:
    case CmdInsertRow: return Mode == kChooseEdit;
    case kCmdImportDosBlanks:
    case CmdFind: return true;
  }
  if (IsExtActionCommand(command)) return Mode == kChooseEdit;
  return TDdeTableGrid::IsCommandEnabled(command);
}

// Reads the rows again and keeps the user in the current section if it still has any. The climb
// ends at the top level, which may itself stay empty.
void TBlankChooser::Reread(bool checkFolders) {
  if (checkFolders) CheckBlankDirs(true);
  Refresh();
  // A level left empty by the change is left for the nearest one with rows.
  while (Items.empty() && GetLevelDepth() > 0) LeaveLevel();
}

// Setting command to 0 marks it as handled, and this is done even when there was no row to act on.
// Commands not taken here keep their number and go to the inherited grid.
void TBlankChooser::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdOpenRow:
      if (const TChooserRow* r = Row(CurrentRow)) {
        if (r->Kind == 2) EnterLevel(CurrentRow);
        else OpenBlank(*r);
      }
      command = 0;
      return;
    case kCmdBlankListChanged:
      Reread(true);
      command = 0;
      return;
    case kCmdBlankFileSaved:
    case kCmdBlankFileLeft:
    case 24321: command = 0; return;
    case kCmdRefreshAll:
    case kCmdRefreshAll2:
      // Every open chooser re-reads on the notice; this one is busy with the command.
      RefreshBlankList();
      Reread(true);
      command = 0;
      return;
    case kCmdUserSettings:
      if (const TChooserRow* r = Row(CurrentRow); r && r->Kind == 1)
        RunBlankUserSettingsDialog(this, r->Blank->Header, r->Blank->Path());
      command = 0;
      return;
    case kCmdCompileSection: CompileSection(); command = 0; return;
    case CmdEditRow:
      if (const TChooserRow* r = Row(CurrentRow)) {
        TChooserRow row = *r;  // the rows are built again on the way
        if (row.Kind == 2) RenameSection(row);
        else EditBlankParams(row);
      }
      command = 0;
      return;
    case CmdAddRow:
    case CmdInsertRow: NewBlankInSection(); command = 0; return;
    case CmdDeleteSelection:
      // Passes a copy, because the rows are rebuilt before RemoveFromList returns and a reference
      // into Items would not survive that.
      if (const TChooserRow* r = Row(CurrentRow)) RemoveFromList(TChooserRow(*r));
      command = 0;
      return;
    case kCmdImportDosBlanks: ImportDosBlanks(); command = 0; return;
    case CmdFind: SearchBlank(); command = 0; return;
    case kCmdExportXml: ExportList(); command = 0; return;
  }
  // These commands are recognised by a test and not by fixed numbers, so they cannot be cases of
  // the switch above.
  if (IsExtActionCommand(command)) {
    if (const TChooserRow* r = Row(CurrentRow)) RunExtActionLine(this, kExtActionsBlankList, command, ChooserActionArgs(*r), nullptr);
    command = 0;
    return;
  }
  TDdeTableGrid::DoCommand(command);
}

// Keys bound to extension actions come first, but only in the edit mode. Esc with search text
// typed, or inside a section, is passed on to the inherited grid.
void TBlankChooser::HandleKeyDown(TUiMessage& m) {
  if (Mode == kChooseEdit && RunExtActionByKey(Window, kExtActionsBlankList, m.WParam)) return;
  // Esc at the top closes the chooser; inside a section it leaves the section.
  if (m.WParam == VK_ESCAPE && GetLevelDepth() == 0 && IsSearchTextEmpty() && Parent && Parent->Window) {
    // Posted and not sent, so that the frame closes after this handler has returned; a direct
    // close could destroy the grid while its own method is still running.
    PostMessageA(Parent->Window, WM_CLOSE, 0, 0);
    return;
  }
  TDdeTableGrid::HandleKeyDown(m);
}

TMenuExtension* TBlankChooser::NewMenuExtension() {
  return Mode == kChooseEdit ? TMenuExtension::Create<TBlankListMenuExt>(this) : nullptr;
}

// The launch filter is asked before anything opens and can refuse the blank in every mode. After
// that the mode decides between editor, archive window and filling.
void TBlankChooser::OpenBlank(const TChooserRow& row) {
  const std::string path = row.Blank->Path();
  if (const TAppHook* hook = GetAppHook(ahLaunchFilter); hook && !AskAppHookArg(this, hook, AppHookTextArg(path)))
    return;
  if (Mode == kChooseEdit) {
    OpenBlankEditor(path);
    return;
  }
  // A blank whose header names no archive, or only spaces, has no archive window to show and goes
  // on to be opened for filling.
  if (Mode == kChooseArchive && !trw::Trim(row.Blank->Header.Archive).empty()) {
    OpenArchiveWindow(path, false);
    return;
  }
  // Only a blank that really opened for filling enters the recent list.
  if (OpenBlankForFilling(path, false) && gHooks.AddRecentBlank) gHooks.AddRecentBlank(row.Blank->Title, path);
}

// On a section row that section is compiled; on a blank, or with no row, the section now shown.
void TBlankChooser::CompileSection() {
  std::string section = Path;
  if (const TChooserRow* r = Row(CurrentRow); r && r->Kind == 2) section = r->Path;
  const TBlankList* list = EnsureBlankList();
  if (!list || !BatchDocumentHooks().CompileBlank) return;
  // Path, title and compiled mark are copied out, so the batch does not work on the items of the
  // blank list itself.
  std::vector<TBatchBlank> blanks;
  for (const auto& item : *list)
    if (SectionInside(item->Header.GetPartTitle(), section))
      blanks.push_back(TBatchBlank{Upper(item->Path()), item->Title, item->Header.IsCompiledBlank()});
  const uint16_t flags = GetInteractiveCompileFlags();
  // The step is a plain function that can capture nothing, so its data travels through the void
  // pointer. Both this structure and the vector are locals, valid only until this method returns.
  struct TContext {
    std::vector<TBatchBlank>* blanks;
    uint16_t flags;
  } context{&blanks, flags};
  RunBatchStep(0, blanks.size(),
               [](void* p, size_t i, std::string& name) {
                 auto* c = static_cast<TContext*>(p);
                 const TBatchBlank& b = (*c->blanks)[i];
                 // Set before compiling, so the batch has the blank's title whatever the result.
                 name = b.Title;
                 return BatchDocumentHooks().CompileBlank(b, c->flags & kBatchMinimal, BatchToCompileFlags(c->flags));
               },
               &context, flags);
}

void TBlankChooser::ExportList() {
  TFilterNode* filters = AddFileFilter("Все файлы"_ru, "*", nullptr);
  // The earlier filter is passed as the tail, which puts XML in front of "all files".
  filters = AddFileFilter("Файлы XML"_ru, "XML", filters);
  int index = 1;
  PStr name("blank_list");
  if (ChooseFile(this, "Экспорт в XML"_ru, filters, index, 2, name)) ExportBlankListXml(std::string(name.View()));
}

//--- the list's maintenance

void TBlankChooser::ListChanged() {
  // The shared list is renewed first, because OpenData takes its rows from that list; in the other
  // order the table would show the state before the change.
  RefreshBlankList();
  Reread(true);
}

// Enters the section, then puts the cursor on the first blank with this title. Both texts pass
// through GetTitleVariantText first, and the title must then match exactly, case included. If only
// the title is missing, the result is false but the chooser stays in the section.
bool TBlankChooser::GoToBlank(const std::string& section, const std::string& title) {
  std::string part = GetTitleVariantText(section);
  // One level shows the first level word only: the blank is inside it.
  if (!MultiLevel()) part = SectionPrefix(part, 1);
  // A section gone since the search leaves the chooser where it was.
  const std::string from = Path;
  if (!GoToSection(part)) {
    GoToSection(from);
    return false;
  }
  const std::string want = GetTitleVariantText(title);
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Kind == 1 && Items[i].Blank->Title == want) {
      MoveTo(0, int32_t(i));
      return true;
    }
  return false;
}

void TBlankChooser::SearchBlank() {
  TBlankSearchHit hit;
  if (TBlankSearchDialog::Run(this, hit)) GoToBlank(hit.Section, hit.Title);
}

// The dialog starts from the section now shown. A cancelled dialog, an empty path or a refusal to
// replace an existing file ends it before anything is written.
bool TBlankChooser::NewBlankInSection() {
  TBlankParamsData data;
  FillNewBlankParams(Path, data);
  if (!TBlankParamsDialog::Run(this, false, data)) return false;
  NormalizeParamsNames(data);
  const std::string path = FindBlankFile(ParamText(data.FileName), false);
  if (path.empty() || AskReplaceExisting(path, true)) return false;
  const bool made = WriteNewBlankFile(path, data);
  // Done even when writing failed, so the table shows what is in the folders; the result still
  // reports the write alone.
  ListChanged();
  return made;
}

void TBlankChooser::EditBlankParams(const TChooserRow& row) {
  const TBlankListItem& item = *row.Blank;
  TBlankParamsData data;
  FillBlankParams(item.Header, item.Name, data);
  if (!TBlankParamsDialog::Run(this, false, data)) return;
  NormalizeParamsNames(data);
  // The blank stays in its folder whatever the name typed.
  const std::string newPath = item.Folder + FileNamePart(ParamText(data.FileName));
  // Folder must end with a separator, since the file name is simply appended to it. With the
  // folder "C:\b\" a typed "D:\x\new.blw" gives "C:\b\new.blw". If the name was not changed, both
  // paths are the same file.
  RewriteBlankHeader(item.Path(), newPath, [&](TBlankHeader& h) { ApplyBlankParams(data, h); });
  ListChanged();
}

// A section exists only through the part titles in the headers of its blanks, so renaming it means
// changing those blanks.
void TBlankChooser::RenameSection(const TChooserRow& row) {
  std::string name = row.Name;
  // The dialog edits the name in place; a name of nothing but spaces counts as a cancel.
  if (!RunSectionNameDialog(this, name) || trw::Trim(name).empty()) return;
  if (const TBlankList* list = EnsureBlankList()) RenameSectionOfBlanks(*list, row.Path, name);
  ListChanged();
  // The cursor stays on the section under its new name.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Kind == 2 && Items[i].Name == name) MoveTo(0, int32_t(i));
}

void TBlankChooser::RemoveFromList(const TChooserRow& row) {
  // All paths are collected before the first file is removed, so the list is not changed while it
  // is being walked.
  std::vector<std::string> files;
  // A section stands for every blank inside it, hence the stronger warning; for a blank only its
  // own file is taken.
  if (row.Kind == 2) {
    if (!AskYesNo(this, "Удалить раздел из списка?"_ru, kMbWarning)) return;
    if (const TBlankList* list = EnsureBlankList())
      for (const auto& item : *list)
        if (SectionInside(item->Header.GetPartTitle(), row.Path)) files.push_back(item->Path());
  } else {
    if (!AskYesNo(this, "Удалить файл из списка?"_ru, kMbConfirm)) return;
    files.push_back(row.Blank->Path());
  }
  for (const std::string& file : files) RemoveBlankFile(file);
  ListChanged();
}

void TBlankChooser::ImportDosBlanks() {
  std::string folder = GetBlankDir(0);
  if (!ChooseFolderDialog(this, trw::UiText(10366), folder)) return;
  // Passes the target section to the import windows, which are created below without it. At the
  // top level, where Path is empty, a standard text takes its place.
  gDosImportPart = Path.empty() ? trw::UiText(10015) : Path;
  int count = 0;
  {
    // Owned by the inner block, so the progress window is gone before the result message appears.
    std::unique_ptr<TWaitProgress> wait(TWaitProgress::Construct(0, trw::UiText(10366).c_str(), 0));
    std::vector<std::string> files;
    WIN32_FIND_DATAA fd;
    // The names are gathered and the search closed before converting, because the conversion
    // writes its BLW files into this same folder. If nothing matches, the count simply stays 0.
    HANDLE h = FindFirstFileA(JoinDirFile(folder, "*.bln").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(JoinDirFile(folder, fd.cFileName));
      while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    for (const std::string& file : files) {
      // The import window converts and ends; a blank written by it counts.
      const std::string blank = ReplaceExt(file, "BLW");
      // Success is judged by the file on disk. No earlier file gives 0, so any new one differs and
      // counts; an existing blank left untouched keeps its stamp and does not.
      const uint64_t before = WriteStamp(blank);
      bool refused = false;
      // Two steps up: the chooser's parent is its frame, and the frame's parent is where the
      // import window has to be placed.
      TUiObject* client = Parent ? Parent->Parent : nullptr;
      if (UiApplication) UiApplication->CreateChecked(TBlankEditorFrame::ConstructImport(client, file), refused);
      if (FileExistsFF(blank) && WriteStamp(blank) != before) ++count;
    }
  }
  // Cleared so that a later import from elsewhere does not inherit this section.
  gDosImportPart.clear();
  ShowInfoBox(this, "Количество преобразованных бланков DOS: "_ru + std::to_string(count));
  ListChanged();
}

//--- the frame

TBlankChooserFrame::TBlankChooserFrame(const std::string& caption, uint8_t mode)
    : TTableFrame(nullptr, caption.c_str(), 0), Mode(mode) {
  HelpContext = ModeInfo(mode).Help;
  WindowKind = ModeInfo(mode).Kind;
}

TBlankChooserFrame* TBlankChooserFrame::Create(uint8_t mode) {
  return TTableFrame::Construct(new TBlankChooserFrame(ModeInfo(mode).Title, mode), nullptr);
}

// May return null when there is no blank list.
TTableGrid* TBlankChooserFrame::CreateGrid(void*) { return TBlankChooser::Construct(this, Mode); }

// The queries of all three modes are answered here, but only the frame's own gets kChooserAnswer.
// The others get 0, which lets FindChooser tell the frames apart.
bool TBlankChooserFrame::Dispatch(TUiMessage& m) {
  if (m.Msg == WmChooserFill || m.Msg == WmChooserEdit || m.Msg == WmChooserArchive) {
    m.Result = m.Msg == ModeInfo(Mode).Query ? kChooserAnswer : 0;
    return true;
  }
  if (m.Msg == WmChooserGoTo) {
    // LParam is the address of the caller's string, so this message must be sent within the
    // process and never posted: the string has to live until the answer.
    const auto* path = reinterpret_cast<const std::string*>(m.LParam);
    m.Result = Chooser() && path && Chooser()->GoToSection(*path);
    return true;
  }
  return TTableFrame::Dispatch(m);
}

//--- opening

bool OpenBlankChooser(uint8_t mode) {
  if (!CheckBlankDirs(true)) return false;
  // One window per mode: an open chooser is brought forward, in the section where the user left
  // it, instead of a second one being made.
  if (TBlankChooserFrame* open = FindChooser(mode)) {
    // WM_MDIACTIVATE goes to the MDI client, which is the frame's parent, with the child to
    // activate in WPARAM.
    if (open->Parent && open->Parent->Window) SendMessageA(open->Parent->Window, WM_MDIACTIVATE, WPARAM(open->Window), 0);
    BringWindowForward(open->Window);
    return true;
  }
  TBlankChooserFrame* frame = TBlankChooserFrame::Create(mode);
  return frame && frame->ShowInMain();
}

// Walks from the focused window up through its parents. The first one that answers as a blank view
// is posted F5, to be handled after this returns; with no focus or no such view the archive
// chooser opens.
bool OpenArchiveChooser() {
  HWND focus = GetFocus();
  for (HWND w = focus; w; w = GetParent(w))
    if (SendMessageA(w, WmViewQuery, 0, 0) == kViewAnswer) {
      PostMessageA(w, WM_KEYDOWN, VK_F5, 0);
      return true;
    }
  return OpenBlankChooser(kChooseArchive);
}

// The chooser is opened or brought forward first, so that the query can then find its frame. False
// may also mean that the section was not reached, and the chooser stays open in that case.
bool OpenBlankChooserAt(const std::string& path) {
  if (!OpenBlankChooser(kChooseFill)) return false;
  TBlankChooserFrame* frame = FindChooser(kChooseFill);
  // SendMessageA returns only after the frame has handled the message, so the address of path
  // stays valid throughout.
  return frame && frame->Window && SendMessageA(frame->Window, WmChooserGoTo, 0, LPARAM(&path)) != 0;
}
