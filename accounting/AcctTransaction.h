#pragma once
// The one write of accounting data (chart, initial balances, operations and
// entries, requisites and definitions). Every writer goes through it, so what
// holds for one write holds for all:
// - one transaction of the database: all the writes are stored or none. A
//   write begun on the same database while another lives joins it, and only
//   the outermost one commits;
// - the change journal is held throughout, so another workstation changes
//   nothing in between;
// - with the lock and counter server the tables' statements run in this
//   workstation's own transaction (one by one on the server they could leave
//   half a change);
// - at the end the cursors are read again and the rules of every write run:
//   the figures computed before the write are dropped first, then the rules
//   added with AddAcctWriteRule.
#include <cstdint>
#include <initializer_list>
#include <vector>

class TDbTable;

class TAcctTransaction {
 public:
  // The first table names the database; the cursors of all are read again at the end.
  explicit TAcctTransaction(std::initializer_list<TDbTable*> tables);
  explicit TAcctTransaction(const std::vector<TDbTable*>& tables);
  ~TAcctTransaction();
  TAcctTransaction(const TAcctTransaction&) = delete;
  TAcctTransaction& operator=(const TAcctTransaction&) = delete;

  bool Began() const { return began_; }
  // Commits on success, rolls back otherwise; the result of the whole. A
  // joined write passes its result on.
  bool End(bool success);

  // The outermost write under way on the table's database; nil when none.
  static TAcctTransaction* Current(TDbTable* table);
  // The new rows of these tables inside this write take identifiers of the
  // journal's sequence that the write gives itself, one counter for all, and
  // the journal is marked above them once before the commit: no event for each
  // row. False (the rows take the journal's identifiers one by one) where that
  // cannot be: with the lock and counter server, or when a write has begun none.
  bool TakeOwnIdentifiers(const std::vector<TDbTable*>& tables);

 private:
  void Start();
  void Join(TDbTable* table);
  void SetLocalWrites(TDbTable* table, bool on);
  void EndOwnIdentifiers(bool& ok);

  std::vector<TDbTable*> tables_;
  TAcctTransaction* outer_ = nullptr;     // the write this one joined
  TAcctTransaction* previous_ = nullptr;  // the outermost write of another database
  bool began_ = false;
  bool own_ = false;   // this object began the engine's transaction
  bool held_ = false;  // holds the change journal
  bool ended_ = false;
  std::vector<TDbTable*> ownIds_;  // tables giving their own identifiers
  int32_t ownCounter_ = 0;         // the last one given
};

// What a write of accounting data did: its tables and whether it was stored.
struct TAcctWriteEnd {
  const std::vector<TDbTable*>& Tables;
  bool Stored;
};
using TAcctWriteRule = void (*)(const TAcctWriteEnd&);
// A rule run at the end of every outermost write, stored or rolled back; a
// rule added twice runs once. The notices to the windows (PostAcctWriteNotices)
// are the first rule from the start.
void AddAcctWriteRule(TAcctWriteRule rule);
void RemoveAcctWriteRule(TAcctWriteRule rule);
// The end of a write as the rules see it. Stored is also true for a change
// that cannot be one transaction (a table emptied) and failed part way: what
// it did is not undone.
void RunAcctWriteRules(const std::vector<TDbTable*>& tables, bool stored);
// Such a change: emptying the tables by their own means, then the rules of a write.
template <class Change>
bool ChangeAsAcct(std::initializer_list<TDbTable*> tables, Change&& change) {
  bool ok = change();
  RunAcctWriteRules(std::vector<TDbTable*>(tables), true);
  return ok;
}

// One change of a table made as a write of accounting data: the change
// answers true when it is done.
template <class Change>
bool WriteAsAcct(TDbTable* table, Change&& change) {
  TAcctTransaction write({table});
  return write.End(write.Began() && change());
}
// An insert of the table's own (0 done, 1 failed, 2 refused) made so; a
// record whose insert is not stored keeps the identifier it had.
int InsertAsAcct(TDbTable* table, class TDbRecord* record, int (*insert)(TDbTable*, class TDbRecord*));
