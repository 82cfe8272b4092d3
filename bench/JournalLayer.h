#pragma once
// Shared by the benchmarks over the journal of operations: a user who may use
// every work place and account, the change journal and the operations table
// (with the chart and the balances when asked) on a bench folder, and their
// release.
#include <memory>
#include <string>

#include "BenchLayer.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"

namespace bench {

// False when a table cannot be made.
inline bool OpenJournalTables(DbeDatabase* db, bool withChart = false) {
  DbeSetNetUserName("bench");
  UserDb = trw::ConstructObj<TUserTable>([](TUserTable&) { return true; }, db, uint16_t(tfCursorMode | tfQuietCreate));
  if (!UserDb) return false;
  auto* user = new TUserRec;
  user->InitFields();
  user->Init(PStr("bench"));
  user->WorkPlaces1 = user->WorkPlaces2 = PStr("*");
  user->Scets1 = user->Scets2 = PStr("*");
  UserDb->SetCurrentUser(user);
  EventNetDb = trw::ConstructObj<TEventNetTable>([](TEventNetTable&) { return true; }, db,
                                                 uint16_t(tfCursorMode | tfQuietCreate));
  if (withChart) {
    PlScetDb = trw::ConstructObj<TPlScetTable>([](TPlScetTable&) { return true; }, db, uint16_t(tfQuietCreate));
    PlOstDb = trw::ConstructObj<TPlOstTable>([](TPlOstTable&) { return true; }, db, uint16_t(tfQuietCreate));
    if (!PlScetDb || !PlOstDb) return false;
  }
  HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
  if (!EventNetDb || !HozOpDb) return false;
  if (withChart)
    SetSequenceTables({PlScetDb, PlOstDb, HozOpDb, HozOpDb->Provs});
  else
    SetSequenceTables({HozOpDb, HozOpDb->Provs});
  SetTableServices(NetTableServices());
  return true;
}

// The accounts of these codes in the chart (opened by OpenJournalTables with
// the chart), each a leaf; a sub-account ("70/1") goes under its group ("70"),
// made a group when missing. The write of operations stores entries on leaves
// of the chart only. False when an account cannot be stored.
template <class Codes>
bool AddChartAccounts(const Codes& codes) {
  auto add = [](const std::string& code, bool group) {
    std::unique_ptr<TScetRec> found(FindScetIfAny(PStr(code)));
    if (found) return true;
    std::unique_ptr<TScetRec> a(NewScetRec(PStr(code), uint16_t(1 | (group ? sfGroup : 0)), PStr("account " + code)));
    return a && PlScetDb->Insert(a.get()) == 0;
  };
  for (const char* code : codes) {
    std::string c = code;
    for (size_t slash = c.find('/'); slash != std::string::npos; slash = c.find('/', slash + 1))
      if (!add(c.substr(0, slash), true)) return false;
    if (!add(c, false)) return false;
  }
  return true;
}

// A generated journal: operation i on day i / 40 from 1 January 2010, two
// entries on the accounts below.
constexpr const char* kJournalCodes[] = {"01", "10", "50", "51", "60", "62", "70", "90"};
constexpr int kJournalOpsPerDay = 40;

inline DayNum JournalDateOf(int i) { return DayNum(EncodeDayNum(1, 1, 2010) + i / kJournalOpsPerDay); }

// Operations 0..n-1 straight through the engine, under one table lock each table.
inline bool FillJournal(DbeDatabase* db, int n) {
  int32_t provId = 0;
  bool ok = FillTable(db, "HOZOP", n, [](DbeCursor* c, uint8_t* buf, int32_t id) {
    int i = id - 1;
    std::unique_ptr<THozOpRec> op(NewHozOpRec(JournalDateOf(i)));
    op->Id = id;
    op->NumInDate = uint16_t(i % kJournalOpsPerDay);
    SetHeapPStr(op->Content, PStr("operation " + std::to_string(i)));
    for (int e = 0; e < 2; ++e) {
      TProvRec* p = NewProvRec();
      p->Sum = 100 * (i % 997) + e;
      op->Entries->Insert(p);
    }
    AssignHozOpUuid(op.get());
    TRecordContext context;
    context.buffer = buf;
    context.cursor = c;
    context.mode = kModeFreshBuffer;
    return op->PutFields(HozOpDb, context);
  });
  return ok && FillTable(db, "PROVOD", 2 * n, [&provId](DbeCursor* c, uint8_t* buf, int32_t id) {
    int i = (id - 1) / 2, e = (id - 1) % 2;
    TProvRec p;
    p.InitFields();
    p.Id = ++provId;
    p.OperNumb = i + 1;
    p.Date = JournalDateOf(i);
    p.NumInDate = uint16_t(i % kJournalOpsPerDay);
    p.NumInHoz = uint16_t(e);
    p.Debit = PStr(kJournalCodes[(i + e) % 8]);
    p.Credit = PStr(kJournalCodes[(i + e + 3) % 8]);
    p.Sum = 100 * (i % 997) + e;
    TRecordContext context;
    context.buffer = buf;
    context.cursor = c;
    context.mode = kModeFreshBuffer;
    return p.PutFields(HozOpDb->Provs, context);
  });
}

inline void CloseJournalTables() {
  SetSequenceTables({});
  FreeObjNil(HozOpDb);
  FreeObjNil(PlOstDb);
  FreeObjNil(PlScetDb);
  FreeObjNil(EventNetDb);
  LogOut();
  FreeObjNil(UserDb);
}

}  // namespace bench
