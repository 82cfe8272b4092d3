#pragma once
// The SQL statements the engine runs on a database's connection, recorded so
// that a test can pin what a read costs (how many statements, which kind, in
// which transaction) without timing it.
#include <string>
#include <vector>

#include "dbengine/DbeInternal.h"
#include "sqlite3.h"

namespace trwtest {

class SqlTrace {
 public:
  explicit SqlTrace(DbeDatabase* db) : db_(db->db) { sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &SqlTrace::OnStmt, this); }
  ~SqlTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  SqlTrace(const SqlTrace&) = delete;
  SqlTrace& operator=(const SqlTrace&) = delete;

  // Statements whose text holds `part`.
  int Count(const std::string& part) const {
    int n = 0;
    for (const std::string& s : texts)
      if (s.find(part) != std::string::npos) n++;
    return n;
  }
  // Reads of table rows ("SELECT ... tN.data") that ran outside a transaction begun by BEGIN.
  int ReadsOutsideTransaction() const {
    int outside = 0;
    bool inTxn = false;
    for (const std::string& s : texts) {
      if (s.rfind("BEGIN", 0) == 0) inTxn = true;
      else if (s == "COMMIT" || s == "ROLLBACK") inTxn = false;
      else if (!inTxn && s.rfind("SELECT ", 0) == 0 && s.find(".data") != std::string::npos) outside++;
    }
    return outside;
  }
  void Clear() { texts.clear(); }

  std::vector<std::string> texts;

 private:
  static int OnStmt(unsigned, void* self, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    static_cast<SqlTrace*>(self)->texts.push_back(sql ? sql : "");
    return 0;
  }
  sqlite3* db_;
};

}  // namespace trwtest
