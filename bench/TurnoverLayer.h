#pragma once
// The chart and the journal of the turnover and report benchmarks: 20 top
// groups of 10 groups of leaves, and operations over two years with two or
// three entries each, stored through the records' own writers.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchLayer.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "database/TEventNetTable.h"

namespace turnoverlayer {

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::printf("failed: %s\n", what);
    std::exit(1);
  }
}

using bench::Bulk;

struct Chart {
  std::vector<std::string> leaves;
  std::vector<bool> qty;
};

// 20 top groups of 10 groups of `per` leaves; sides by top group, every
// third group collapsed, quantities on every fifth leaf.
inline Chart MakeChart(int accounts) {
  Chart chart;
  int per = std::max(1, accounts / 200);
  std::vector<TScetRec*> all;
  for (int t = 0; t < 20; ++t) {
    std::string top = std::to_string(100 + t);
    uint16_t side = t == 19 ? 0 : 1 + t % 3;
    all.push_back(NewScetRec(PStr(top), side | sfGroup | (side == 3 ? sfCollapsed : 0), PStr("top " + top)));
    for (int g = 1; g <= 10; ++g) {
      std::string mid = top + "/" + std::to_string(g);
      all.push_back(NewScetRec(PStr(mid), (g % 3 == 0 ? 3 | sfCollapsed : side) | sfGroup, PStr("group " + mid)));
      for (int l = 1; l <= per; ++l) {
        std::string leaf = mid + "/" + std::to_string(l);
        bool q = l % 5 == 0;
        uint16_t leafSide = g % 3 == 0 ? 1 + l % 2 : side;
        all.push_back(NewScetRec(PStr(leaf), leafSide | (q ? sfQuantity : 0), PStr("account " + leaf)));
        chart.leaves.push_back(leaf);
        chart.qty.push_back(q);
      }
    }
  }
  int32_t id = 0;
  Check(Bulk(PlScetDb, int(all.size()), [&](int i) {
          all[i]->Id = ++id;
          return all[i];
        }),
        "chart");
  return chart;
}

// hot >= 0: every tenth entry has that leaf as its debit account.
inline void MakeJournal(const Chart& chart, int operations, int32_t& entries, int hot = -1) {
  std::mt19937 rng(20261214);
  DayNum first = EncodeDayNum(1, 1, 2025);
  int days = 730;
  struct Op {
    DayNum date;
    uint16_t numInDate;
    int n;
  };
  std::vector<Op> ops(operations);
  std::vector<uint16_t> perDay(days, 0);
  for (int i = 0; i < operations; ++i) {
    int day = int(int64_t(i) * days / operations);
    ops[i] = {DayNum(first + day), perDay[day]++, 2 + (rng() % 5 < 4 ? 1 : 0)};
  }
  int32_t id = 0;
  Check(Bulk(HozOpDb, operations, [&](int i) {
          THozOpRec* op = NewHozOpRec(ops[i].date);
          op->Id = ++id;
          op->NumInDate = ops[i].numInDate;
          SetHeapPStr(op->Content, PStr("operation " + std::to_string(i)));
          op->WorkPlace = 1;
          AssignHozOpUuid(op);  // MUUID is a unique key
          return op;
        }),
        "operations");
  entries = 0;
  for (const Op& op : ops) entries += op.n;
  std::vector<std::pair<int, int>> place;  // operation, entry
  place.reserve(entries);
  for (int i = 0; i < operations; ++i)
    for (int k = 0; k < ops[i].n; ++k) place.push_back({i, k});
  int32_t provId = operations;
  Check(Bulk(HozOpDb->Provs, entries, [&](int j) {
          auto [i, k] = place[j];
          TProvRec* p = NewProvRec();
          p->Id = ++provId;
          p->OperNumb = i + 1;
          p->Date = ops[i].date;
          p->NumInDate = ops[i].numInDate;
          p->NumInHoz = uint16_t(k);
          size_t d = rng() % chart.leaves.size(), c = rng() % chart.leaves.size();
          if (hot >= 0 && j % 10 == 0 && size_t(hot) != c) d = size_t(hot);
          p->Debit = PStr(chart.leaves[d]);
          p->Credit = PStr(chart.leaves[c]);
          p->Sum = Kopecks(rng() % 10000000);
          if (chart.qty[d] || chart.qty[c]) p->Qty = (rng() % 100) * 0.25;
          p->Flags = rng() % 50 == 0 ? kProvSwitchedOff : 0;
          return p;
        }),
        "entries");
}

// The chart and the journal made on the tables a window works on (opened by
// OpenJournalTables with the chart), as the program has them after a refresh:
// the sequence goes on after the largest identifier stored, the cursors see
// the new rows, no change is left to announce.
inline Chart MakeBooksInUse(int accounts, int operations, int32_t& entries, int hot) {
  Chart chart = MakeChart(accounts);
  MakeJournal(chart, operations, entries, hot);
  WriteEventMarker(EventNetDb);
  RereadCursors(HozOpDb);
  RereadCursors(HozOpDb->Provs);
  HozOpChangeFlag = false;
  return chart;
}

}  // namespace turnoverlayer
