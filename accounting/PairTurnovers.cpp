// Turnovers between accounts: the period stores, their cache, the grouped
// query and the sums over two masks.
#include "accounting/PairTurnovers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "accounting/HozOp.h"
#include "accounting/JournalQuery.h"
#include "accounting/Turnovers.h"
#include "core/AcctCode.h"
#include "core/PStr.h"
#include "database/DbEngineCalls.h"
#include "database/TDbTable.h"
#include "database/TKeyedTable.h"
#include "database/Users.h"

namespace {

constexpr size_t kCacheLimit = 12;
constexpr uint16_t kCodeWidth = 50;

struct TPairTurnoverCache {
  std::vector<TPairTurnovers*> stores;
  uint32_t useCounter = 0;
};
TPairTurnoverCache* gCache = nullptr;

bool Usable(const TPairTurnovers* store) { return store && store->Table && store->Table->Cursor && !store->Table->ErrorMark; }

// debit 0x01 credit; the debit part with its separator is at most 51 characters.
PStr PairKey(const unsigned char* debit, const unsigned char* credit) {
  std::string key(reinterpret_cast<const char*>(debit + 1), std::min<int>(debit[0], kCodeWidth));
  key += char(kKeyPartSeparator);
  key.append(reinterpret_cast<const char*>(credit + 1), credit[0]);
  if (key.size() > 101) key.resize(101);
  return PStr(key);
}

void WriteValue(const TPairTurnover& v, uint8_t* bytes) {
  memcpy(bytes, &v.Sum, 8);
  memcpy(bytes + 8, &v.Qty, 8);
}

// One number field of the SQL answer as a floating-point value.
double AnswerNumber(const DbeFieldDesc& desc, const uint8_t* bytes) {
  if (desc.type == kFldBcd) {
    DbeBcd bcd;
    memcpy(&bcd, bytes, sizeof bcd);
    Kopecks k = 0;
    return BcdToKopecks(bcd, k) ? static_cast<double>(k) / 100.0 : 0;
  }
  if (desc.type == kFldFloat) {
    double d = 0;
    memcpy(&d, bytes, 8);
    return std::isfinite(d) ? d : 0;
  }
  // The engine types an expression's column by its values: whole sums come as integers.
  if (desc.type == kFldInt32 || desc.type == kFldUInt32) {
    int32_t i = 0;
    memcpy(&i, bytes, 4);
    return i;
  }
  if (desc.type == kFldInt16 || desc.type == kFldUInt16) {
    int16_t i = 0;
    memcpy(&i, bytes, 2);
    return i;
  }
  return 0;
}

// A value of the store's data bytes; the SQL answer holds roubles.
TPairTurnover ReadValue(const TPairTurnovers* store, const uint8_t* data) {
  TPairTurnover v;
  if (store->InKopecks) {
    memcpy(&v.Sum, data, 8);
    memcpy(&v.Qty, data + 8, 8);
    return v;
  }
  const TKeyedTable* t = store->Table;
  size_t keys = t->KeyFieldCount, offset = 0;
  double numbers[2] = {0, 0};
  for (size_t f = keys, n = 0; f < t->FieldDescs.size() && n < 2; ++f, ++n) {
    numbers[n] = AnswerNumber(t->FieldDescs[f], data + offset);
    offset += t->FieldLengths[f];
  }
  v.Sum = MoneyToKopecks(numbers[0]);
  v.Qty = numbers[1];
  return v;
}

std::string_view View(const unsigned char* text) {
  return text ? std::string_view(reinterpret_cast<const char*>(text + 1), text[0]) : std::string_view();
}

// The literal start every code under the mask has; empty when there is none
// (a list of several patterns).
std::string MaskPrefix(const unsigned char* mask) {
  PStr m;
  PStrTrim(mask, m);
  std::string_view s = m.View();
  if (s.find(';') != std::string_view::npos) return std::string();
  return std::string(s.substr(0, s.find('*')));
}

bool StartsWithUpper(std::string_view code, std::string_view prefix) {
  if (prefix.size() > code.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (CharUpper1251(uint8_t(code[i])) != CharUpper1251(uint8_t(prefix[i]))) return false;
  return true;
}

struct SumWalk {
  TPairTurnovers* store;
  const unsigned char* debitMask;
  const unsigned char* creditMask;
  std::string prefix;
  TPairTurnover* out;
};

bool SumPair(const uint8_t* data, const unsigned char* key, void* context) {
  auto* w = static_cast<SumWalk*>(context);
  std::string_view k = View(key);
  size_t cut = k.find(char(kKeyPartSeparator));
  PStr debit(k.substr(0, std::min<size_t>(cut, kCodeWidth)));
  PStr credit(cut == std::string_view::npos ? std::string_view() : k.substr(cut + 1));
  if (PairMaskMatches(debit, w->debitMask)) {
    if (PairMaskMatches(credit, w->creditMask)) {
      TPairTurnover v = ReadValue(w->store, data);
      w->out->Sum += v.Sum;
      w->out->Qty += v.Qty;
    }
    return false;
  }
  // Keys come in code order: past the mask's literal start nothing matches.
  return !StartsWithUpper(debit.View(), w->prefix);
}

// The walk adds each counted entry into the store.
class TPairStoreSink : public TPairTurnoverSink {
 public:
  explicit TPairStoreSink(TPairTurnovers* store) : store_(store) {}
  bool KeepsKopecks() override { return store_->InKopecks; }
  bool AddPair(const unsigned char* debit, const unsigned char* credit, Kopecks sum, double qty) override {
    return AddPairTurnover(store_, debit, credit, sum, qty);
  }

 private:
  TPairTurnovers* store_;
};

}  // namespace

TPairTurnovers::~TPairTurnovers() { delete Table; }

bool PairMaskMatches(const unsigned char* code, const unsigned char* mask) {
  if (!IsMaskList(mask)) return AcctCodeInMask(code, mask);
  // A pattern takes the account and its sub-accounts, as a plain mask does.
  PStr m;
  PStrTrim(mask, m);
  int levels = AcctCodeLevelCount(code);
  for (int level = 0; level <= levels; ++level) {
    PStr head;
    AcctCodeParent(code, level, head);
    if (MatchMaskList(head, m) != 0) return true;
  }
  return false;
}

bool GetPairTurnover(TPairTurnovers* store, const unsigned char* debit, const unsigned char* credit,
                     TPairTurnover& value) {
  value = TPairTurnover();
  if (!Usable(store)) return false;
  std::vector<uint8_t> data(std::max<size_t>(store->Table->DataSize, kPairValueSize), 0);
  if (FindKeyed(store->Table, PairKey(debit, credit), data.data())) value = ReadValue(store, data.data());
  return true;
}

bool PutPairTurnover(TPairTurnovers* store, const unsigned char* debit, const unsigned char* credit,
                     const TPairTurnover& value) {
  if (!Usable(store) || !store->InKopecks) return false;
  uint8_t bytes[kPairValueSize];
  WriteValue(value, bytes);
  return PutKeyedReplace(store->Table, PairKey(debit, credit), bytes);
}

bool AddPairTurnover(TPairTurnovers* store, const unsigned char* debit, const unsigned char* credit, Kopecks sum,
                     double qty) {
  TPairTurnover v;
  if (!GetPairTurnover(store, debit, credit, v)) return false;
  v.Sum += sum;
  v.Qty += qty;
  return PutPairTurnover(store, debit, credit, v);
}

bool SumPairTurnovers(TPairTurnovers* store, const unsigned char* debitMask, const unsigned char* creditMask,
                      TPairTurnover& out) {
  out = TPairTurnover();
  if (!Usable(store)) return false;
  SumWalk walk{store, debitMask, creditMask, MaskPrefix(debitMask), &out};
  // An empty start key walks from the first pair.
  ForEachKeyed(store->Table, SumPair, &walk, PStr(walk.prefix));
  return !store->Table->ErrorMark;
}

//--- The cache

TPairTurnovers* FindPairTurnovers(DayNum from, DayNum to) {
  if (!gCache) return nullptr;
  for (TPairTurnovers* s : gCache->stores)
    if (s->From == from && s->To == to) {
      s->UseStamp = ++gCache->useCounter;
      return s;
    }
  return nullptr;
}

bool CachePairTurnovers(TPairTurnovers* store) {
  if (!store) return false;
  if (!gCache) {
    gCache = new TPairTurnoverCache;
    // Every change of the journal drops the turnover caches, these with them.
    SetPairCacheDropper(FreePairTurnoverCache);
  }
  if (gCache->stores.size() >= kCacheLimit) {
    auto oldest = gCache->stores.begin();
    for (auto it = gCache->stores.begin(); it != gCache->stores.end(); ++it)
      if ((*it)->UseStamp < (*oldest)->UseStamp) oldest = it;
    if (oldest == gCache->stores.end()) return false;
    delete *oldest;
    gCache->stores.erase(oldest);
  }
  gCache->stores.push_back(store);
  return true;
}

void FreePairTurnoverCache() {
  if (!gCache) return;
  for (TPairTurnovers* s : gCache->stores) delete s;
  delete gCache;
  gCache = nullptr;
}

int PairTurnoverCacheCount() { return gCache ? static_cast<int>(gCache->stores.size()) : 0; }

//--- Computing a period

namespace {

// The store over a keyed table; the table is freed when no store can be made.
TPairTurnovers* WrapPairTable(TKeyedTable* table, bool inKopecks) {
  auto* store = NewObj<TPairTurnovers>();
  if (!store) {
    delete table;
    return nullptr;
  }
  // A pair with an empty account keeps it on its side.
  table->KeepEmptyParts = true;
  store->Table = table;
  store->InKopecks = inKopecks;
  return store;
}

}  // namespace

TPairTurnovers* NewPairTurnoverStore(DayNum from, DayNum to) {
  if (!HozOpDb || !HozOpDb->Provs) return nullptr;
  TKeyBytesTable* table = TKeyBytesTable::Create(HozOpDb->Provs->Db, 2, kPairValueSize, kCodeWidth);
  if (!table) return nullptr;
  TPairTurnovers* store = WrapPairTable(table, true);
  if (store) {
    store->From = from;
    store->To = to;
  }
  return store;
}

TPairTurnovers* CalcTurnoversSql(DayNum from, DayNum to) {
  std::string entries;
  if (!HozOpDb || !HozOpDb->Provs || !GetTableName(HozOpDb->Provs, entries)) return nullptr;
  PStr first, last;
  GetDbDateOrder(from, first);
  GetDbDateOrder(static_cast<DayNum>(to - 1), last);
  // Switched off is bit 0 of the flags; other bits leave an entry counted.
  std::string sql = "SELECT p.\"DEBIT\",p.\"CREDIT\",SUM(p.\"MSUM\"),SUM(p.\"MVALUE\") FROM " + entries +
                    " p JOIN HOZOP h ON p.OPER_NUMB=h.OPER_NUMB WHERE (p.\"PROVFLAGS\" IS NULL OR (p.\"PROVFLAGS\" & 1)=0)"
                    " AND p.\"MDATE\" BETWEEN '" +
                    std::string(first.View()) + "' AND '" + std::string(last.View()) + "'";
  if (HozOpFilter && HozOpFilter->IsOn()) {
    // A filter SQL cannot carry leaves the period to the walk.
    std::string condition;
    bool needsEntries = false, slow = false;
    // A condition on entries chooses operations, whose every entry the walk
    // counts; over the entries here it would count only the matching ones.
    if (!JournalFilterToSql(HozOpDb, condition, needsEntries, slow) || slow || needsEntries) return nullptr;
    if (!condition.empty()) sql += " AND (" + condition + ")";
  }
  // The user's work places limit the walk's journal; the same limit here.
  std::string access;
  GetWorkPlaceConditionSql("h.WORK_PLACE", access);
  if (!access.empty()) sql += " AND (" + access + ")";
  sql += " GROUP BY p.\"DEBIT\",p.\"CREDIT\" ORDER BY p.\"DEBIT\",p.\"CREDIT\"";
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(HozOpDb->Provs, sql.c_str(), cursor) || !cursor) return nullptr;
  // The keyed table closes the answer's cursor, also when it cannot be made.
  auto* table = NewObj<TKeyedTable>(HozOpDb->Provs->Db, uint16_t(2), cursor);
  return table ? WrapPairTable(table, false) : nullptr;
}

TPairTurnovers* PairTurnoversBySql(DayNum from, DayNum to) {
  TPairTurnovers* store = CalcTurnoversSql(from, to);
  if (store) {
    store->From = from;
    store->To = to;
  }
  return store;
}

TPairTurnovers* PairTurnoversByWalk(DayNum from, DayNum to) {
  TPairTurnovers* store = NewPairTurnoverStore(from, to);
  if (!store) return nullptr;
  TPairStoreSink sink(store);
  // A failed walk (stopped, an account missing) leaves no store.
  if (!CalcTurnovers(from, to, kCalcCompute | kCalcPairs, nullptr, nullptr, &sink)) FreeObjNil(store);
  return store;
}

bool GetScetResult(const unsigned char* debitMask, const unsigned char* creditMask, DayNum from, DayNum to,
                   TPairTurnover& out) {
  out = TPairTurnover();
  TPairTurnovers* store = FindPairTurnovers(from, to);
  if (!store) {
    store = PairTurnoversBySql(from, to);
    if (!store) {
      store = PairTurnoversByWalk(from, to);
    }
    if (!store) return false;
    if (!CachePairTurnovers(store)) {
      // Used for this answer even when the cache cannot take it.
      bool ok = SumPairTurnovers(store, debitMask, creditMask, out);
      delete store;
      return ok;
    }
  }
  return SumPairTurnovers(store, debitMask, creditMask, out);
}
