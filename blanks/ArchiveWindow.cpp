// The archive window: rows read from the archive, their order, the settings
// of its columns and the commands that open, store, delete and merge records.
#include "blanks/ArchiveWindow.h"

#include <algorithm>
#include <cctype>

#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"

using trw::UiText;

namespace {
// Callbacks by which the table reaches the view. Each is tested before it is called, so an unset
// hook makes its step a no-op or the command answer false.
TArchiveViewHooks gHooks;

constexpr uint16_t kTextDeleteOne = 10381, kTextDeleteMany = 10382, kTextReplace = 10385, kTextDosLoss = 10204,
                   kTextDosConvert = 10205, kTextArchiveFile = 10206, kTextNoFile = 10211, kTextArchiveFiles = 10213,
                   kTextArchiveMask = 10214, kTextDate = 10339, kTextTime = 10340, kTextCaption = 10075,
                   kTextMerge = 10338;
constexpr unsigned kCmdSortUp = 117, kCmdSortDown = 118, kCmdToMain = 172, kCmdPrint = 65310, kCmdPrintNow = 65313;
constexpr int32_t kDateWidth = 10, kTimeWidth = 8;
// One ini section serves every archive. The find and sort keys therefore carry the archive's
// prefix, while widths are stored under the bare column name and so are shared by archives that
// have a column of that name.
const char* const kSection = "ArchiveTabl";

// Used on the header's further identifiers both when columns are made and when values are taken,
// so the two agree; a name of blanks becomes empty and gets no column.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A negative time is shown as zero.
std::string TimeText(TimeSecs t) {
  int h, m, s;
  SecondsToHMS(std::max<TimeSecs>(t, 0), h, m, s);
  char b[16];
  snprintf(b, sizeof b, "%02d:%02d:%02d", h, m, s);
  return b;
}

// The last value of the record whose name is the identifier's, taken out of its list.
std::unique_ptr<TFieldValue> TakeValue(std::vector<TFieldValue>& values, const std::string& name) {
  if (name.empty()) return nullptr;
  // Searching from the end makes the last of several equal names win. The value leaves the list,
  // so if two identifiers share a name and the record holds it once, the second one gets nothing
  // and its cell shows "-".
  for (size_t i = values.size(); i-- > 0;)
    if (values[i].Name == name) {
      auto v = std::make_unique<TFieldValue>(std::move(values[i]));
      values.erase(values.begin() + long(i));
      return v;
    }
  return nullptr;
}
}  // namespace

void SetArchiveViewHooks(const TArchiveViewHooks& hooks) { gHooks = hooks; }
const TArchiveViewHooks& ArchiveViewHooks() { return gHooks; }

std::string ArchiveCaption(const std::string& blankFile) {
  std::string title;
  TBlankHeader header(nullptr, "", "");
  // When the header cannot be read the caption is the fixed text alone.
  if (ReadBlankHeaderOnly(blankFile, header)) title = header.GetBlankTitle();
  return UiText(kTextCaption) + title;
}

//--- row list

bool TArchiveRowList::SetSortKey(int key) {
  // -2 orders by date and time alone, -1 by the main identifier, 2 to 5 by More[key - 2]. Another
  // key is refused and the old one stays. The rows are not reordered here: call Resort afterwards.
  if (key != -2 && key != -1 && (key < 2 || key > 5)) return false;
  key_ = key;
  return true;
}

// Strict order for the sorts: the key's value first, then date, then time, all in the chosen
// direction. Rows equal in all three answer false both ways, as the standard algorithms require.
bool TArchiveRowList::Before(const TArchiveRow& a, const TArchiveRow& b) const {
  // Compare answers 1 when a goes first.
  const int first = descending_ ? -1 : 1, second = -first;
  int c = 0;
  if (key_ == -1) c = TFieldValue::Compare(a.Ident.get(), b.Ident.get(), second, first);
  else if (key_ >= 2) c = TFieldValue::Compare(a.More[size_t(key_ - 2)].get(), b.More[size_t(key_ - 2)].get(), second, first);
  if (c != 0) return c == 1;
  if (a.Date != b.Date) return descending_ ? a.Date > b.Date : a.Date < b.Date;
  if (a.Time != b.Time) return descending_ ? a.Time > b.Time : a.Time < b.Time;
  return false;
}

// Goes after its equals. The binary search holds only while the rows are already in order for the
// current key and direction.
void TArchiveRowList::Insert(std::unique_ptr<TArchiveRow> row) {
  auto at = std::upper_bound(rows_.begin(), rows_.end(), row,
                             [&](const auto& a, const auto& b) { return Before(*a, *b); });
  rows_.insert(at, std::move(row));
}

// Sorts once after appending everything, instead of searching a place for each row.
void TArchiveRowList::InsertAll(std::vector<std::unique_ptr<TArchiveRow>> rows) {
  for (auto& r : rows) rows_.push_back(std::move(r));
  Resort();
}

void TArchiveRowList::Resort() {
  // Stable, so rows that tie keep the order they had, which after a fresh load is the archive's
  // own.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) { return Before(*a, *b); });
}

//--- table

TArchiveTable::TArchiveTable(TUiObject* parent, bool openMode) : TDdeTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridBlocks), OpenMode(openMode) {}

// A null answer has two meanings: the archive could not be opened, or there was nothing to show
// and the view was asked for instead. NoWindowNeeded is true in the second case, so callers must
// look at it before reporting an error.
TArchiveTable* TArchiveTable::Create(TUiObject* parent, bool openMode, TArchiveParams& params) {
  params.NoWindowNeeded = false;
  auto* t = new TArchiveTable(parent, openMode);
  t->BlankFile = params.BlankFile;
  t->View = params.View;
  auto header = std::make_unique<TBlankHeader>(nullptr, "", "");
  // An unreadable or unsupported header leaves Header null; the table still works, with one
  // placeholder column.
  if (ReadBlankHeaderOnly(params.BlankFile, *header) && !header->IsUnsupported()) t->Header = std::move(header);
  if (!t->OpenArchive(params.ArchiveFile)) {
    TUiObject::Free(t);
    return nullptr;
  }
  t->MakeColumns();
  // GoTo answers true when there is no such record, so true for record 0 means an empty archive.
  if (openMode && t->Archive->GoTo(0)) {  // nothing to pick: the blank opens empty
    TUiObject::Free(t);
    if (gHooks.OpenView) gHooks.OpenView(params.BlankFile, nullptr);
    params.NoWindowNeeded = true;
    return nullptr;
  }
  return t;
}

bool TArchiveTable::OpenArchive(const std::string& archiveFile) {
  Archive = TBlankArchive::Create(archiveFile);
  // Nothing is read yet; the first request for cells or a row count, or ApplySort, loads the rows.
  RowsStale = true;
  return Archive != nullptr;
}

void TArchiveTable::Destruct() {
  Archive.reset();
  Header.reset();
  Rows.Clear();
  TDdeTableGrid::Destruct();
}

// A column's Slot says where its text comes from: -1 the main identifier, 2 to 5 More[Slot - 2],
// -2 the date, -3 the time. Slot and column index differ once an identifier is blank: with
// Idents[0] blank and Idents[1] filled, column 1 has slot 3.
void TArchiveTable::MakeColumns() {
  columns_.clear();
  if (!Header) {
    // The empty name keeps this column out of the ini file.
    columns_.push_back({-1, "", "-", 1});
    return;
  }
  std::string first = Header->Ident1;
  // Column 0 is the main identifier even when it has no name; ApplySort relies on that.
  columns_.push_back({-1, first, first.empty() ? "-" : first, int32_t(std::max<size_t>(first.size(), 1))});
  for (int i = 0; i < 4; ++i) {
    std::string name = TrimRight(Header->Idents[i]);
    if (!name.empty()) columns_.push_back({i + 2, name, name, int32_t(name.size())});
  }
  // The names are fixed words because they serve as ini keys; the shown titles come from the
  // interface texts.
  if (Header->StampOptions & 1) columns_.push_back({-2, "SysDate", UiText(kTextDate), kDateWidth});
  if (Header->StampOptions & 2) columns_.push_back({-3, "SysTime", UiText(kTextTime), kTimeWidth});
}

// An index outside the columns, such as -1 for no sorting, gives an empty name, which the savers
// take as "clear the setting".
std::string TArchiveTable::ColumnName(int32_t column) const {
  return column >= 0 && column < int32_t(columns_.size()) ? columns_[size_t(column)].Name : std::string();
}

// An empty name never matches, so a missing setting gives -1 and not the nameless column.
int32_t TArchiveTable::ColumnByName(const std::string& name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (!name.empty() && columns_[i].Name == name) return int32_t(i);
  return -1;
}

bool TArchiveTable::ReloadRows() {
  Rows.Clear();
  // Cleared before the archive is tested, so a missing archive is not tried again at every cell
  // request.
  RowsStale = false;
  // Text columns start again from their titles, since the loop below can only widen them; date and
  // time keep fixed widths.
  for (TColumn& c : columns_)
    if (c.Slot >= -1) c.Width = int32_t(std::max<size_t>(c.Title.size(), 1));
  if (!Archive) return false;
  std::vector<std::unique_ptr<TArchiveRow>> read;
  int32_t n = 0;
  // GoTo and Next answer true at the end. n counts records in archive order and is the number
  // ReadRecord later passes to GoTo.
  for (bool end = Archive->GoTo(0); !end; end = Archive->Next(), ++n) {
    std::unique_ptr<TArchiveRecord> rec = Archive->ReadCurrent();
    // A record that cannot be read ends the load; the rows before it are kept.
    if (!rec) break;
    auto row = std::make_unique<TArchiveRow>();
    // The reference holds the archive position, not the shown one, so sorting does not break the
    // link between row and record.
    row->Ref = {n, Archive->CurrentPrint()};
    row->Date = rec->Date, row->Time = rec->Time;
    if (Header) {
      row->Ident = TakeValue(rec->Values, Header->Ident1);
      for (size_t i = 0; i < 4; ++i) row->More[i] = TakeValue(rec->Values, TrimRight(Header->Idents[i]));
    }
    for (TColumn& c : columns_) {
      if (c.Slot < -1) continue;
      const TFieldValue* v = c.Slot == -1 ? row->Ident.get() : row->More[size_t(c.Slot - 2)].get();
      // Widths are measured on the text as shown and capped at 255.
      if (v) c.Width = std::max(c.Width, int32_t(std::min<size_t>(v->ToText().size(), 255)));
    }
    read.push_back(std::move(row));
  }
  Rows.InsertAll(std::move(read));
  return true;
}

std::string TArchiveTable::CellText(const TArchiveRow& row, const TColumn& c) const {
  switch (c.Slot) {
    case -2: {
      PStr t;
      DateToText(row.Date, t);
      return std::string(t.View());
    }
    case -3: return TimeText(row.Time);
    case -1: return row.Ident ? row.Ident->ToText() : "-";
    default: {
      const TFieldValue* v = row.More[size_t(c.Slot - 2)].get();
      return v ? v->ToText() : "-";
    }
  }
}

// Builds the chain from the last column to the first, because each new node is put in front of the
// previous ones.
TTaggedStrNode* TArchiveTable::GetRowCells(int32_t row) {
  if (RowsStale) ReloadRows();
  TTaggedStrNode* chain = nullptr;
  if (row == kHeaderRow) {
    // A header cell carries its width plus one in the number beside the text, held to 255: a width
    // of 255 would otherwise become 256 and need a ninth bit.
    for (size_t i = columns_.size(); i-- > 0;)
      chain = NewTaggedStrNode(PStr(columns_[i].Title).b, int32_t(uint32_t(std::min(columns_[i].Width + 1, 255)) | kCellCentre),
                               chain);
    return chain;
  }
  const TArchiveRow* r = Rows.At(row);
  if (!r) return nullptr;
  for (size_t i = columns_.size(); i-- > 0;) chain = NewTaggedStrNode(PStr(CellText(*r, columns_[i])).b, 0, chain);
  return chain;
}

int32_t TArchiveTable::RowCount() {
  if (RowsStale) ReloadRows();
  return Rows.Count();
}

void TArchiveTable::GetTitle(PStr& text) { text = PStr(ArchiveCaption(BlankFile)); }

void TArchiveTable::AddStatusTexts(TTaggedStrNode*& chain) {
  TDdeTableGrid::AddStatusTexts(chain);
  std::string file = Archive && !Archive->FileName().empty() ? Archive->FileName() : UiText(kTextNoFile);
  TTaggedStrNode* own = NewTaggedStrNode(PStr(UiText(kTextArchiveFile) + file).b, 0x403E8, nullptr);
  // The file name goes after the base's texts; with no chain yet, it becomes the chain.
  if (chain) ListAppend(chain, own);
  else chain = own;
}

//--- settings

std::string TArchiveTable::SettingsPrefix() const {
  std::string name = Header ? Header->Archive : (Archive ? Archive->FileName() : std::string());
  // The folder is cut off first, so a dot in a folder name does no harm, then everything from the
  // first dot: "C:\DATA\Sales.old.arc" gives "SALES". Archives of the same name in different
  // folders share their settings.
  size_t slash = name.find_last_of("\\/:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  name = name.substr(0, name.find('.'));
  return trw::Upper(name);
}

bool TArchiveTable::GetSettingsSection(PStr& section) {
  section = PStr(kSection);
  return true;
}

int32_t TArchiveTable::LoadColumnWidth(const PStr& section, int32_t column) {
  std::string name = ColumnName(column);
  // -1 means no saved width.
  return name.empty() ? -1 : SysIniReadInt(section.View(), name, -1);
}

int32_t TArchiveTable::LoadFindColumn(const PStr& section) {
  // An unknown or missing name falls back to column 0, while LoadSortColumn keeps -1, which
  // ApplySort turns into date and time order.
  return std::max(ColumnByName(SysIniReadString(section.View(), SettingsPrefix() + ".Find", "")), 0);
}

int32_t TArchiveTable::LoadSortColumn(const PStr& section) {
  return ColumnByName(SysIniReadString(section.View(), SettingsPrefix() + ".Sort", ""));
}

bool TArchiveTable::LoadSortDescending(const PStr& section) {
  return SysIniReadString(section.View(), SettingsPrefix() + ".SortDir", "") == "D";
}

namespace {
// An empty value only clears a key that is there.
void WriteKey(const PStr& section, const std::string& key, const std::string& value) {
  // The odd default tells an absent key from one that is present but empty; without it, saving a
  // default would create empty keys.
  if (value.empty() && SysIniReadString(section.View(), key, "<none>") == "<none>") return;
  SysIniWriteString(section.View(), key, value);
}
}  // namespace

void TArchiveTable::SaveColumnWidth(const PStr& section, int32_t column, int32_t width) {
  std::string name = ColumnName(column);
  if (name.empty()) return;
  // -1 stands for no width of its own and is written only over a width saved earlier.
  if (width == -1 && SysIniReadInt(section.View(), name, -1) == -1) return;
  SysIniWriteString(section.View(), name, std::to_string(width));
}

void TArchiveTable::SaveFindColumn(const PStr& section, int32_t value) {
  WriteKey(section, SettingsPrefix() + ".Find", ColumnName(value));
}

void TArchiveTable::SaveSortColumn(const PStr& section, int32_t value) {
  WriteKey(section, SettingsPrefix() + ".Sort", ColumnName(value));
}

void TArchiveTable::SaveSortDescending(const PStr& section, int32_t value) {
  WriteKey(section, SettingsPrefix() + ".SortDir", value ? "D" : "");
}

//--- commands

bool TArchiveTable::IsCommandEnabled(unsigned command) {
  // These commands stay enabled even with no rows; the methods behind them check for a row, an
  // archive or a view themselves.
  switch (command) {
    case kCmdSortUp:
    case kCmdSortDown:
    case kCmdArchiveAdd:
    case kCmdArchiveInsert:
    case kCmdArchiveOpen:
    case kCmdArchiveMerge:
    case CmdSelectAll:
    case CmdDeleteSelection:
    case CmdFind: return true;
    case kCmdPrint:
    case kCmdPrintNow: return OpenMode && TDdeTableGrid::IsCommandEnabled(command);
  }
  return TDdeTableGrid::IsCommandEnabled(command);
}

bool TArchiveTable::ActivateRow() {
  if (IsEmbedded()) return TDdeTableGrid::ActivateRow();
  // OpenRecord may free the parent window, so no member may be used after this call.
  ExecuteCommand(kCmdArchiveOpen, false);
  return false;
}

void TArchiveTable::DoCommand(uint16_t& command) {
  TDdeTableGrid::DoCommand(command);
  switch (command) {
    case kCmdArchiveAdd:
    case kCmdArchiveInsert: SaveToArchive(); break;
    case kCmdArchiveOpen: OpenRecord(); break;
    case kCmdArchiveMerge: MergeArchive(); break;
    case CmdDeleteSelection: DeleteRecords(); break;
    default: return;
  }
  // Zero marks the command as handled.
  command = 0;
}

bool TArchiveTable::OpenData() {
  // The order is settled and stale rows are loaded before the base opens the data.
  ApplySort();
  return TDdeTableGrid::OpenData();
}

// Turns the grid's sort column into a row key: column 0 gives -1, a further identifier gives its
// slot, and date, time or no column gives -2. A column 1 with slot 3 thus sorts by More[1].
void TArchiveTable::ApplySort() {
  if (Header) {
    int key = -2;
    if (SortColumn == 0) key = -1;
    else if (SortColumn > 0 && SortColumn < int32_t(columns_.size()) && columns_[size_t(SortColumn)].Slot >= 2)
      key = columns_[size_t(SortColumn)].Slot;
    const bool descending = SortDescending != 0;
    if (key != Rows.SortKey() || descending != Rows.Descending()) {
      Rows.SetSortKey(key);
      Rows.SetDescending(descending);
      // Stale rows need no sorting here, as ReloadRows below sorts with the key just set.
      if (!RowsStale) Rows.Resort();
    }
  }
  if (RowsStale) ReloadRows();
}

// Rows keep just the identifiers, date and time, so the full record is read again from the
// archive, which moves the archive's current position.
bool TArchiveTable::ReadRecord(const TArchiveRow& row, std::unique_ptr<TArchiveRecord>& record) {
  record.reset();
  if (!Archive || Archive->GoTo(row.Ref.Number)) return false;
  record = Archive->ReadCurrent();
  return record != nullptr;
}

// Runs after failed changes too. Record numbers held by the rows may no longer fit the archive, so
// they are reread: through Refresh when there is a window, directly when there is none.
void TArchiveTable::AfterChange(bool ok) {
  if (!ok && Archive && !Archive->LastError().empty()) ShowErrorBox(this, Archive->LastError());
  RowsStale = true;
  if (Window) Refresh();
  else ReloadRows();
}

bool TArchiveTable::OpenRecord() {
  std::unique_ptr<TArchiveRecord> record;
  TArchiveRow* row = Rows.At(CurrentRow);
  // With a view attached the record is put into it, and a row is required. Without one a new view
  // is opened, and a missing row means an empty blank.
  if (View) {
    if (!row || !ReadRecord(*row, record) || !gHooks.Apply) return false;
    gHooks.Apply(View, *record);
    return true;
  }
  // A row whose record cannot be read stops here; otherwise an empty blank would open in its
  // place.
  if (row && !ReadRecord(*row, record)) return false;
  bool shown = gHooks.OpenView && gHooks.OpenView(BlankFile, record.get());
  // A table in a window of its own has served its purpose once the view shows.
  if (shown && !IsEmbedded() && Parent && !Parent->IsFreed()) TUiObject::Free(Parent);
  return shown;
}

bool TArchiveTable::SaveToArchive() {
  if (OpenMode) {
    if (View) return OpenRecord();
    return OpenRecord();  // one view is enough: the record's, or an empty one when there are no rows
  }
  if (!Archive || !View) return false;
  if (Archive->IsDos() && AskYesNo(this, UiText(kTextDosLoss) + UiText(kTextDosConvert), kMbConfirm))
    Archive->ConvertToWindowsForm();
  if (!Header || Header->Ident1.empty() || !gHooks.Collect) return false;
  std::unique_ptr<TArchiveRecord> record = gHooks.Collect(View, Header->Ident1);
  if (!record) return false;
  // An index outside the values means no identifier: the search for an equal record is skipped and
  // the record is appended.
  const TFieldValue* ident =
      record->IdentIndex >= 0 && size_t(record->IdentIndex) < record->Values.size() ? &record->Values[size_t(record->IdentIndex)] : nullptr;
  const TArchiveRow* found = nullptr;
  // Rereading first makes the record numbers fit the archive before one is handed to Replace. The
  // search runs from the last shown row, and a match needs the same value type as well as an equal
  // comparison.
  if (ident && ReloadRows())
    for (int32_t i = Rows.Count(); i-- > 0 && !found;)
      if (Rows.At(i)->Ident && TFieldValue::Compare(Rows.At(i)->Ident.get(), ident, 1, -1) == 0 &&
          Rows.At(i)->Ident->Type == ident->Type)
        found = Rows.At(i);
  bool ok;
  if (found) {
    int answer = ShowMessageBox(this, UiText(kTextReplace) + " " + Header->Ident1 + " = " + ident->ToText() + " ?",
                                kMbConfirm | kMbYesNoCancel);
    // Yes replaces the found record, No adds a second one with the same identifier, and any other
    // answer stores nothing.
    if (answer != IDYES && answer != IDNO) return false;
    ok = answer == IDYES ? Archive->Replace(found->Ref, *record) : Archive->Append(*record, true);
  } else {
    ok = Archive->Append(*record, true);
  }
  if (ok && gHooks.MarkStored) gHooks.MarkStored(View);
  // Comes after the last use of found, because rereading the rows destroys the row it points to.
  AfterChange(ok);
  return ok;
}

bool TArchiveTable::DeleteRecords() {
  std::vector<TArchiveRecordRef> refs;
  int32_t first = CurrentRow;
  RECT block;
  // The block's bottom row is included: rows 2 to 4 count as 4 - 2 + 1 = 3. A block of a single
  // row goes to the branch for the current row.
  if (HasBlock() && GetBlockRect(block) && block.bottom > block.top) {
    std::string text = UiText(kTextDeleteMany);
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(block.bottom - block.top + 1));
    if (!AskYesNo(this, text, kMbConfirm)) return false;
    for (int32_t r = block.top; r <= block.bottom; ++r)
      if (const TArchiveRow* row = Rows.At(r)) refs.push_back(row->Ref);
    first = block.top;
  } else if (const TArchiveRow* row = Rows.At(CurrentRow)) {
    if (!AskYesNo(this, UiText(kTextDeleteOne), kMbConfirm)) return false;
    refs.push_back(row->Ref);
  }
  if (refs.empty()) return false;
  // The references go over in one call, since deleting one by one could shift the numbers of those
  // still waiting.
  bool ok = Archive->DeleteRecords(refs);
  if (HasBlock()) ClearBlock();
  AfterChange(ok);
  // The cursor goes to the first deleted place or the last row left: after deleting rows 7 to 9 of
  // 10, min(7, 6) gives row 6. With no rows left it goes to 0.
  if (Window) MoveTo(CurrentColumn, std::max(0, std::min(first, Rows.Count() - 1)));
  return ok;
}

bool TArchiveTable::MergeArchive() {
  int index = 1;
  std::string filter = UiText(kTextArchiveFiles) + "|" + UiText(kTextArchiveMask) + "|";
  std::string file = RunBlankFileDialogFilter(false, "", filter, true, index, Window, false);
  // An empty name means no file was chosen, and nothing is touched.
  return !file.empty() && MergeFile(file);
}

bool TArchiveTable::MergeFile(const std::string& file) {
  if (!Archive) return false;
  bool ok = Archive->MergeFile(file);
  AfterChange(ok);
  return ok;
}

//--- frame and dialog

TArchiveFrame* TArchiveFrame::Create(TUiObject* parent, bool openMode, TArchiveParams& params) {
  std::string caption = ArchiveCaption(params.BlankFile);
  // With a view attached, its window title, cut to 255 characters, goes before the archive's
  // caption.
  if (params.View && params.View->Window) {
    char title[256] = {};
    GetWindowTextA(params.View->Window, title, sizeof title);
    caption = std::string(title) + " " + caption;
  }
  // The parameters travel as an untyped pointer and come back in CreateGrid, where the table's
  // Create writes NoWindowNeeded into the caller's own structure.
  return TTableFrame::Construct(new TArchiveFrame(parent, caption, openMode), &params);
}

TTableGrid* TArchiveFrame::CreateGrid(void* gridParameter) {
  return TArchiveTable::Create(this, openMode_, *static_cast<TArchiveParams*>(gridParameter));
}

namespace {
// Hosts the same table inside the selection dialog, with open mode off, so an empty archive still
// shows a table there.
class TArchiveDialogFrame : public TTableFrame {
 public:
  explicit TArchiveDialogFrame(TUiDialog* dialog) : TTableFrame(dialog) {}
  TTableGrid* CreateGrid(void* gridParameter) override {
    return TArchiveTable::Create(this, false, *static_cast<TArchiveParams*>(gridParameter));
  }
};
}  // namespace

TArchiveSelectDialog* TArchiveSelectDialog::Create(TUiObject* parent, TArchiveParams& params) {
  auto* d = TSelectDialog::Construct(new TArchiveSelectDialog(parent, ArchiveCaption(params.BlankFile)), &params, true);
  // A dialog whose merge button cannot be added is freed and not returned.
  if (d && !d->AddButton(UiText(kTextMerge).c_str(), kCmdArchiveMerge, 0)) {
    TUiObject::Free(d);
    return nullptr;
  }
  return d;
}

TTableFrame* TArchiveSelectDialog::MakeTable(void* makerArgument) {
  // makerArgument is the parameter pointer given to Construct in Create; CreateGrid casts it back,
  // so its type must not change on one side alone.
  return TTableFrame::Construct(new TArchiveDialogFrame(this), makerArgument);
}

// Null when the dialog has no table or one of another type.
TArchiveTable* TArchiveSelectDialog::Table() const { return dynamic_cast<TArchiveTable*>(TSelectDialog::Table()); }
