// Change detection: other sessions' commits seen by the data version of each
// table, the read-ahead dropped and the cursors' callbacks told.
#include <algorithm>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

using namespace trw::dbe;
using Pos = DbeCursor::Pos;

//--- Change detection
// Whether a cursor is still open: a callback may close cursors or databases.
static bool CursorAlive(DbeDatabase* db, DbeCursor* c) {
  if (!S().databases.count(db)) return false;
  for (auto& [k, t] : db->tables)
    if (std::find(t->cursors.begin(), t->cursors.end(), c) != t->cursors.end()) return true;
  return false;
}

DbeResult DbeCheckRefresh(bool* changed) {
  bool any = false;
  // Callbacks run after the walk: they may open and close tables and cursors.
  std::vector<std::pair<DbeDatabase*, DbeCursor*>> notify;
  for (DbeDatabase* db : S().databases) {
    // Inside a batch a look would keep every table read-locked until it commits: looked at after.
    if (db->inTxn) continue;
    for (auto& [k, t] : db->tables) {
      if (t->temp) continue;
      bool was = false;
      if (t->dbf) {
        DbfRefresh(db, t.get(), &was);
        was = t->dbfReloaded;
        t->dbfReloaded = false;
      } else {
        Stmt st(db->db, "PRAGMA " + t->alias + ".data_version");
        if (st.Step() != SQLITE_ROW) continue;
        int64_t v = sqlite3_column_int64(st.get(), 0);
        was = t->dataVersion >= 0 && v != t->dataVersion;
        t->dataVersion = v;
      }
      if (!was) continue;
      any = true;
      for (DbeCursor* c : t->cursors) {
        c->ahead.clear();
        if (c->changed) notify.push_back({db, c});
      }
    }
  }
  for (auto [db, c] : notify) {
    if (!CursorAlive(db, c) || !c->changed) continue;
    DbeTableChanged callback = c->changed;  // the callback may replace itself
    callback(c);
  }
  if (changed) *changed = any;
  return kDbeOk;
}

// A batch is committed without waiting: one that others' readers hold up
// stays open for the next call. A failed one is rolled back whole and its
// tables answer the failure when their lock is released.
void DbeIdle() {
  for (DbeDatabase* db : S().databases) CommitBatch(db, false);
  DbeCheckRefresh(nullptr);
}
