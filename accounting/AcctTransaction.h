#pragma once
// Several writes to the accounting tables as one transaction of their
// database: all of them are stored or none. A transaction already open there
// (a bulk load's, or an outer one of these) takes the writes in, and this one
// only passes its result on. Operations written meanwhile through the
// journal's write join it as well. The change journal is held throughout, so
// another workstation changes nothing in between. With the lock and counter
// server the tables' statements run in this workstation's own transaction.
// Its end drops the figures computed before the writes.
#include <initializer_list>
#include <vector>

class TDbTable;

class TAcctTransaction {
 public:
  // The first table names the database; the cursors of all are read again at the end.
  explicit TAcctTransaction(std::initializer_list<TDbTable*> tables);
  ~TAcctTransaction();
  TAcctTransaction(const TAcctTransaction&) = delete;
  TAcctTransaction& operator=(const TAcctTransaction&) = delete;

  bool Began() const { return began_; }
  // Commits on success, rolls back otherwise; the result of the whole.
  bool End(bool success);

 private:
  void SetLocalWrites(bool on);

  std::vector<TDbTable*> tables_;
  bool began_ = false;
  bool own_ = false;        // this object began the engine's transaction
  bool held_ = false;       // holds the change journal
  bool opsJoined_ = false;  // the journal's writes were told to join
};
