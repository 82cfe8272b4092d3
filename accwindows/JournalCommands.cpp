// The journal's commands on whole operations: marks, duplicating, copying,
// cutting and pasting through the clipboard, deleting many, deleting all.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "accwindows/ClipRecords.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "database/Users.h"
#include "tables/TDdeTableGrid.h"
#include "winframe/TWaitProgress.h"

using trw::UiText;

namespace {

std::string Filled(uint16_t textId, const std::string& value) {
  PStr pattern, text;
  PStrFromResId(textId, pattern);
  FormatPStr1(pattern.b, PStr(value).b, text);
  return std::string(text.View());
}

bool AskCount(TUiObject* owner, size_t count) {
  return AskYesNo(owner, Filled(14247, std::to_string(count)), kMbConfirm);
}

std::unique_ptr<THozOpRec> ReadOp(int32_t id, uint16_t readMode = 0) {
  std::unique_ptr<TDbRecord> record(id >= 0 && HozOpDb ? HozOpDb->FindByKey(id, readMode) : nullptr);
  auto op = dynamic_cast<THozOpRec*>(record.get());
  if (op) record.release();
  return std::unique_ptr<THozOpRec>(op);
}

// A new operation with the content, document, flags and entries of src.
std::unique_ptr<THozOpRec> CopyForNew(const THozOpRec* src) {
  std::unique_ptr<THozOpRec> op(NewHozOpRec(src->Date));
  if (!op) return nullptr;
  SetHeapPStr(op->Content, src->Content);
  PStr document;
  GetDocumentText(src, document);
  SetDocumentText(op.get(), document.b);
  op->WorkPlace = src->WorkPlace;
  op->OpFlags = src->OpFlags;
  for (int32_t i = 0; src->Entries && i < src->Entries->Count; ++i) {
    const TProvRec* e = src->Entries->Entry(i);
    std::unique_ptr<TProvRec> copy(NewProvRec());
    if (!copy) return nullptr;
    copy->Debit = e->Debit;
    copy->Credit = e->Credit;
    copy->Sum = e->Sum;
    copy->Qty = e->Qty;
    copy->Flags = e->Flags;
    if (!op->Entries->Insert(copy.get())) return nullptr;
    copy.release();
  }
  return op;
}

// "12 Содержание — Иванов": the operation and who holds it.
std::string HeldLine(THozOpRec* op, const PStr& holder) {
  PStr content;
  PStrFromHeap(op->Content, content);
  std::string line = HozOpPositionText(op) + " " + std::string(content.View());
  if (line.size() > 60) line.resize(60);
  return line + " - " + std::string(holder.View());
}

}  // namespace

bool AskDeleteHozOp(TUiObject* owner, THozOpRec* op) {
  PStr content;
  PStrFromHeap(op->Content, content);
  return AskYesNo(owner, Filled(14246, std::string(content.View())), kMbConfirm);
}

int32_t DeleteHozOpsByIds(TUiObject* owner, const std::vector<int32_t>& ids, bool askCount) {
  if (!HozOpDb || ids.empty()) return 0;
  if (askCount && ids.size() > 1 && !AskCount(owner, ids.size())) return 0;
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(int32_t(ids.size()), 14260, 0));
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  // Every operation passes its checks before any is deleted; one held by
  // another workstation is left and named afterwards. The header is all the
  // checks and the delete need: the entries go by the operation's number.
  // A block is read and its edit locks tried a set at a time, each set's
  // locks released with it: thousands held at once make every further lock
  // and read of the table slower, and the delete follows with no question
  // between; one that another workstation opens meanwhile cannot be stored
  // once it is gone. A single operation stays locked while its question is asked.
  std::vector<std::unique_ptr<THozOpRec>> ops;
  std::vector<std::string> held;
  ops.reserve(ids.size());
  if (ids.size() == 1) {
    std::unique_ptr<THozOpRec> op = ReadOp(ids[0], kReadNoEntries);
    PStr holder;
    switch (op ? CheckHozOpDelete(owner, op.get(), &holder) : TDeleteCheck::Refused) {
      case TDeleteCheck::Refused: return 0;
      case TDeleteCheck::Held: held.push_back(HeldLine(op.get(), holder)); break;
      case TDeleteCheck::Pass: ops.push_back(std::move(op)); break;
    }
  }
  for (size_t from = 0; ids.size() > 1 && from < ids.size(); from += kHozOpSet) {
    std::vector<int32_t> slice(ids.begin() + from, ids.begin() + std::min(ids.size(), from + kHozOpSet));
    std::vector<std::unique_ptr<THozOpRec>> read;
    if (!ReadHozOpSet(HozOpDb, slice, false, read)) return 0;
    std::vector<THozOpRec*> set;
    for (auto& op : read) set.push_back(op.get());
    std::vector<TDeleteCheck> results;
    std::vector<PStr> holders;
    if (CheckHozOpsDelete(owner, set, results, holders) == TDeleteCheck::Refused) return 0;
    for (size_t k = 0; k < read.size(); ++k) {
      if (results[k] == TDeleteCheck::Held) held.push_back(HeldLine(read[k].get(), holders[k]));
      else ops.push_back(std::move(read[k]));
    }
    if (wait && !wait->Step(int32_t(from + slice.size()))) return 0;
  }
  // Operations the DelOperDlg hook takes are left to it; DelOper hears of the
  // others before any is deleted.
  std::vector<THozOpRec*> mine;
  for (auto& op : ops)
    if (!AskOperHook(owner, ahDelOperDlg, op.get(), false)) mine.push_back(op.get());
  wait.reset();
  if (ids.size() == 1 && mine.size() == 1 && !AskDeleteHozOp(owner, mine[0])) return 0;
  for (THozOpRec* op : mine) AskOperHook(owner, ahDelOper, op, true);
  int32_t deleted = 0;
  if (!mine.empty()) {
    std::unique_ptr<TWaitProgress> busy(WaitProgressOpen(0, 14260, 0));
    if (DeleteHozOpsTogether(mine)) deleted = int32_t(mine.size());
  }
  if (!held.empty()) {
    std::string text = Filled(15087, std::to_string(deleted)) + "\n" + Filled(15086, std::to_string(held.size()));
    for (size_t i = 0; i < held.size() && i < 20; ++i) text += "\n" + held[i];
    if (held.size() > 20) text += "\n...";
    ShowInfoBox(owner, text);
  }
  return deleted;
}

void ReplaceScetInProvs(TUiObject* owner) {
  if (!PlScetDb || !HozOpDb) return;
  PStr source, target;
  MoveProvToScet(owner, PlScetDb, HozOpDb, source, target, false, true);
}

//--- THozOpGrid

bool THozOpGrid::SelectedRows(int32_t& top, int32_t& bottom) {
  if (!HozOpDb || RowCount() == 0) return false;
  RECT block;
  GetBlockRect(block);
  // In list mode the current operation alone.
  bool useBlock = HasBlock() && !ListMode;
  if (!useBlock && !HasCurrentRow()) return false;
  top = useBlock ? block.top : CurrentRow;
  bottom = std::min(useBlock ? int32_t(block.bottom) : CurrentRow, RowCount() - 1);
  return bottom >= top;
}

void THozOpGrid::SetMark(unsigned command) {
  if (!HozOpDb || !HasCurrentRow()) return;
  std::unique_ptr<THozOpRec> op(ReReadHozOpLocked(this, OperationIdAt(CurrentRow)));
  if (!op) return;
  uint16_t flags = op->OpFlags;
  if (command == CmdMarkSet) flags |= 1;
  else if (command == CmdMarkClear) flags &= uint16_t(~1u);
  else flags ^= 1;
  if (flags == op->OpFlags) return;
  op->OpFlags = flags;
  if (!UpdateHozOp(HozOpDb, op.get())) return;
  InvalidateView(HozOpDb);
  Refresh();
}

void THozOpGrid::DuplicateOperation() {
  std::unique_ptr<THozOpRec> current(ReadCurrent());
  if (!current || !CheckHozOpDate(this, current->Date)) return;
  std::unique_ptr<THozOpRec> copy = CopyForNew(current.get());
  if (!copy || !StoreHozOp(this, copy.get(), copy->Date, true, true)) return;
  Refresh();
  GoToOperation(copy->Id);
}

// Copy, cut (copy then delete) or delete the selected operations.
void THozOpGrid::TakeOperations(bool copy, bool remove) {
  int32_t top, bottom;
  if (!SelectedRows(top, bottom)) return;
  int32_t count = bottom - top + 1;
  if (copy && count > 0xFFFF) {
    ShowErrorBox(this, Filled(15088, std::to_string(count)));
    return;
  }
  if (remove && count > 1 && !AskCount(this, size_t(count))) return;
  std::vector<int32_t> ids;
  ids.reserve(size_t(count));
  for (int32_t row = top; row <= bottom; ++row) ids.push_back(OperationIdAt(row));
  if (copy) {
    // The table's text of the cells goes first when the linked copy takes it.
    bool withText = LinkedCopyTaken();
    if (withText) CopyToClipboard();
    std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(count, 14259, 0));
    std::unique_ptr<TClipRecordStream> clip(NewHozOpClipStream(this, false, !withText));
    if (!clip) return;
    // A set of operations with their entries to a read, in the rows' order.
    for (size_t from = 0; from < ids.size(); from += kHozOpSet) {
      std::vector<int32_t> slice(ids.begin() + from, ids.begin() + std::min(ids.size(), from + kHozOpSet));
      std::vector<std::unique_ptr<THozOpRec>> set;
      bool ok = ReadHozOpSet(HozOpDb, slice, true, set);
      for (size_t k = 0; ok && k < set.size(); ++k) ok = set[k] && clip->AddRecord(set[k].get());
      if (!ok || (wait && !wait->Step(int32_t(from + slice.size())))) {
        clip->Stream().Status = stWriteError;  // nothing half goes to the clipboard
        return;
      }
    }
  }
  if (!remove) return;
  // The cursor goes on to the operation below the deleted ones, or to the one
  // above when the last ones went: not to the empty row for a new operation.
  int32_t next = -1;
  if (!ListMode) next = bottom + 1 < RowCount() ? OperationIdAt(bottom + 1) : top > 0 ? OperationIdAt(top - 1) : -1;
  BulkBusy = true;
  int32_t deleted = DeleteHozOpsByIds(this, ids, false);
  BulkBusy = false;
  if (deleted) {
    ClearBlock();
    if (next >= 0) RememberedId = next;
  }
  Refresh();
}

void THozOpGrid::DeleteOperations() { TakeOperations(false, true); }

// The pasted operations go between the previous row's operation and the
// current one, all in one transaction: a refused or failed one stores none.
void THozOpGrid::PasteOperations() {
  if (!HozOpDb) return;
  std::vector<std::unique_ptr<THozOpRec>> ops;
  std::string why;
  if (!ReadClipHozOps(this, ops, why)) {
    if (!why.empty()) ShowClipRefused(this, why);
    return;
  }
  if (ops.empty()) return;
  int32_t rows = RowCount();
  std::unique_ptr<THozOpRec> prev(CurrentRow > 0 && CurrentRow - 1 < rows ? ReadOp(OperationIdAt(CurrentRow - 1)) : nullptr);
  std::unique_ptr<THozOpRec> cur(CurrentRow >= 0 && CurrentRow < rows ? ReadOp(OperationIdAt(CurrentRow)) : nullptr);
  // Each date is checked once, before the transaction: a question is never
  // asked while the journal is held.
  std::map<DayNum, bool> passed;
  uint8_t own = OptionsBlock[kCurrentWorkPlaceByte];
  for (auto& op : ops) {
    op->WorkPlace = own;
    if (prev && op->Date < prev->Date) op->Date = prev->Date;
    else if (cur && op->Date >= cur->Date) op->Date = cur->Date;
    auto [it, fresh] = passed.emplace(op->Date, false);
    if (fresh) it->second = CheckHozOpDate(this, op->Date);
    if (!it->second) return;
  }
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(int32_t(ops.size()), 14261, 0));
  BulkBusy = true;
  bool ok;
  {
    // One write of the journal: all of them are stored or none.
    THozOpWrite write(HozOpDb);
    ok = write.Began();
    if (ok) write.TakeOwnIdentifiers();
    int32_t done = 0;
    for (auto& op : ops) {
      if (!ok) break;
      AssignHozOpUuid(op.get());
      // Before the current operation when it has the date; otherwise at the
      // end of the date, which is right after the previous row's operation.
      if (cur && op->Date == cur->Date) ok = InsertHozOpAt(HozOpDb, op.get(), cur.get());
      else ok = AppendHozOp(HozOpDb, op.get()) == 0;
      if (ok && wait && !wait->Step(++done)) ok = false;
    }
    ok = write.End(ok);
  }
  BulkBusy = false;
  wait.reset();
  InvalidateView(HozOpDb);
  if (!ok) {
    if (!HozOpWriteRefusal().empty()) ShowClipRefused(this, HozOpWriteRefusal());
    Refresh();
    return;
  }
  Refresh();
  if (GetAppHook(ahAddOper))
    for (auto& op : ops) AskOperHook(this, ahAddOper, op.get(), true);
}

void THozOpGrid::DeleteAllOperations() {
  if (!HozOpDb || !HasUserRight(urMaintenance)) return;
  bool filtered = IsFilterActive(HozOpDb);
  if (!AskYesNo(this, UiText(filtered ? 14245 : 14244), kMbConfirm)) return;
  std::vector<std::unique_ptr<THozOpRec>> ops;
  std::vector<THozOpRec*> all;
  int32_t count = GetViewCount(HozOpDb);
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(count, 14260, 0));
  for (int32_t row = count - 1; row >= 0; --row) {
    std::unique_ptr<TDbRecord> record(GetRecordAt(HozOpDb, row, 0));
    auto op = dynamic_cast<THozOpRec*>(record.get());
    if (!op) return;
    record.release();
    ops.emplace_back(op);
    all.push_back(op);
  }
  BulkBusy = true;
  bool ok = DeleteHozOpsTogether(all);
  BulkBusy = false;
  wait.reset();
  Refresh();
}
