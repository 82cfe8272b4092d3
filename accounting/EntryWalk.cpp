/*
 * Gives operations their entries from one cloned cursor that reads the entries table forward. Fill
 * collects the rows that share the operation's date and number into a group, and next_ keeps the
 * first row beyond it, so a later operation goes on from there without a search. Out of the group
 * it moves the rows bearing the operation's id into that operation's list. Seek is used only when
 * no place is held or the wanted operation lies behind it; a failed read gives up the place.
 */
#include "accounting/EntryWalk.h"

#include <algorithm>
#include <new>

#include "accounting/HozOp.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"

using trw::GuardDb;

constexpr uint16_t kGuardCode = kDbErrException;

namespace {

// Several operations may share date and number, so an equal pair is not before: on the same date,
// looking for number 3, an entry numbered 2 passes and one numbered 3 does not.
bool Before(const TProvRec* e, DayNum date, uint16_t number) {
  return e->Date != date ? e->Date < date : e->NumInDate < number;
}

}  // namespace

TEntryWalk::TEntryWalk(TProvTable* provs) : provs_(provs) {
  DbeCursor* main = provs ? GetMainCursor(provs) : nullptr;
  DbeCursor* clone = nullptr;
  if (!main || !CheckTableResult(provs, GuardDb([&] { return DbeCloneCursor(main, true, true, &clone); }, kGuardCode)))
    return;
  if (!AllocRecordBuffer(clone, buffer_)) {
    CloseCursor(clone);
    return;
  }
  // Set only once the buffer exists too, so Ok() vouches for both.
  cursor_ = clone;
}

TEntryWalk::~TEntryWalk() { CloseCursor(cursor_); }

// Stands the cursor before the first entry of that date and number in date.
bool TEntryWalk::Seek(DayNum date, uint16_t numInDate) {
  next_.reset();
  TProvRec sample;
  sample.InitFields();
  sample.Date = date;
  sample.NumInDate = numInDate;
  TRecordContext context;
  context.buffer = buffer_.data();
  context.cursor = cursor_;
  context.mode = 1 | kModeFreshBuffer;
  DbeInitRecord(cursor_, buffer_.data());
  if (!sample.PutFields(provs_, context)) return false;
  // Ge rather than Eq: an operation without entries has no row of its own, and the cursor then
  // stands before the next later row, which Fill leaves in next_.
  uint16_t code = GuardDb([&] { return DbeSetToKey(cursor_, DbeSearch::Ge, 2, 0, buffer_.data()); }, kGuardCode);
  return CheckTableResult(provs_, code) && Read();
}

// The next entry into next_, nil at the end; false when the read failed.
bool TEntryWalk::Read() {
  next_.reset();
  uint16_t code = GuardDb([&] { return DbeGetNextRecord(cursor_, false, buffer_.data(), nullptr); }, kGuardCode);
  // The end is a success with next_ empty, and the loops in Fill stop on that.
  if (code == kDbeErrEof) return true;
  if (!CheckTableResult(provs_, AcceptReadLoss(cursor_, buffer_.data(), code, provs_->RecodeWarning))) return false;
  next_.reset(static_cast<TProvRec*>(
      BuildRecordFromBuffer(provs_, cursor_, buffer_.data(), 0, static_cast<uint16_t>(buffer_.size()))));
  return next_ != nullptr;
}

bool TEntryWalk::Fill(THozOpRec* op) {
  if (!op || !cursor_) return false;
  if (!op->Entries && !(op->Entries = new (std::nothrow) TProvList)) return false;
  op->Entries->FreeAll();
  op->Entries->Changed = false;
  op->EntriesRead = false;
  op->ReadEntryIds.clear();
  bool same = held_ && date_ == op->Date && number_ == op->NumInDate;
  // The same operation again would find its entries handed out already.
  if (same && std::find(served_.begin(), served_.end(), op->Id) != served_.end()) same = held_ = false;
  if (!same) {
    bool ok = true;
    group_.clear();
    served_.clear();
    // An operation behind the place is found afresh; later ones are read on to.
    bool behind = op->Date != date_ ? op->Date < date_ : op->NumInDate < number_;
    if (!held_ || behind) ok = Seek(op->Date, op->NumInDate);
    while (ok && next_ && Before(next_.get(), op->Date, op->NumInDate)) ok = Read();
    while (ok && next_ && next_->Date == op->Date && next_->NumInDate == op->NumInDate) {
      group_.push_back(std::move(next_));
      ok = Read();
    }
    if (!ok) {
      held_ = false;  // the next operation searches again
      group_.clear();
      return false;
    }
    held_ = true;
    date_ = op->Date;
    number_ = op->NumInDate;
  }
  for (auto& entry : group_)
    if (entry && entry->OperNumb == op->Id) {
      if (!op->Entries->Insert(entry.get())) {
        op->Entries->FreeAll();
        return false;
      }
      // The list has the entry now; the null left in the group is passed over when the next
      // operation of this date and number is served.
      entry.release();
    }
  served_.push_back(op->Id);
  RememberReadEntries(op);
  return true;
}

TEntryWalk* KeptEntryWalk(THozOpTable* table) {
  if (!table || !table->Provs) return nullptr;
  // A walk whose cursor could not be made stays with the table and gives null until
  // DropKeptEntryWalk.
  if (!table->EntryWalk) table->EntryWalk = new (std::nothrow) TEntryWalk(table->Provs);
  return table->EntryWalk && table->EntryWalk->Ok() ? table->EntryWalk : nullptr;
}

void DropKeptEntryWalk(THozOpTable* table) {
  if (!table) return;
  delete table->EntryWalk;
  table->EntryWalk = nullptr;
}
