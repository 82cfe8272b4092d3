/*
 * Computes balance records for accounts and their ancestor groups and keeps them in two separate
 * caches. RollUpTotals stores each non-group account that has data, adds it to its parent's tree
 * node, then rolls the tree up and stores the groups. Lookups do not build anything, so the
 * matching Ensure call must come first. Invalidating keeps the dictionary for the next build to
 * refill; freeing deletes it.
 */
#include "accounting/TotalsCache.h"

#include <memory>

#include "accounting/PlScet.h"
#include "accounting/TKeyedRecordDict.h"
#include "accounting/TOstTree.h"
#include "accounting/TTableCacheGuard.h"
#include "accounting/Turnovers.h"
#include "database/DatabaseInternal.h"
#include "database/TCodeTable.h"

namespace {

class TTotalsNode : public TOstTreeNode {
 public:
  TBalanceRec Totals;
  using TOstTreeNode::TOstTreeNode;
  void Net() override { NetBalanceRecord(Totals); }
  // The cast holds because MakeTotalsNode makes every node of the tree used here.
  void AddToParent() override { AddBalanceRecord(static_cast<TTotalsNode*>(Parent)->Totals, Totals); }
};

TOstTreeNode* MakeTotalsNode(const unsigned char* code) { return new (std::nothrow) TTotalsNode(code); }

struct TTotalsCache {
  TKeyedRecordDict* Dict = nullptr;
  bool Valid = false;
};
TTotalsCache gTotals[2];

bool BuildTotalsCache(TCodeTable* chart, TTotalsCache& cache) {
  // While the cache is valid the chart argument is not looked at.
  if (cache.Valid) return true;
  if (!chart) return false;
  if (cache.Dict)
    cache.Dict->Clear();
  else
    cache.Dict = NewKeyedRecordDict(sizeof(TBalanceRec));
  if (!cache.Dict) return false;
  // A failed run may leave a partly filled dictionary; Valid stays false, so lookups ignore it and
  // the next build clears it.
  cache.Valid = RollUpTotals(chart, nullptr, 0, cache.Dict, true);
  return cache.Valid;
}

void LookupIn(TTotalsCache& cache, TScetRec* account, TBalanceRec& record) {
  record = TBalanceRec{};
  if (account && cache.Valid) GetKeyedRecord(cache.Dict, account->Code, &record);
}

}  // namespace

bool RollUpTotals(TCodeTable* chart, const unsigned char* group, uint16_t mode, TKeyedRecordDict* dict, bool wait) {
  if (!chart || !dict) return false;
  TOstTree tree;
  TTableCacheGuard guard(true, true);  // every account and balance is looked up
  std::unique_ptr<trw::TDbWaitWindow> window;
  if (wait) window = std::make_unique<trw::TDbWaitWindow>(0, 14018, 0);
  bool ok = true;
  auto leaf = [&](TCodeItem* item) {
    auto* account = static_cast<TScetRec*>(item);
    // Returning false goes on to the next account. Groups get their figures from the tree, not
    // from turnovers of their own.
    if (account->Flags & sfGroup) return false;
    TTurnoverRec turnover;
    GetTurnoverRecord(account->Code, turnover, mode);
    // An account without data gets no entry and creates no ancestor nodes.
    if (!HasTurnoverData(turnover, IsQtyScet(account))) return false;
    TBalanceRec balance;
    BuildBalanceRecord(account, turnover, balance);
    if (!PutKeyedRecord(dict, account->Code, &balance)) {
      ok = false;
      return true;
    }
    // No parent node means nothing to roll up, as for a top-level account; its own entry is
    // already stored.
    if (auto* parent = static_cast<TTotalsNode*>(tree.ClimbAncestors(chart, account, MakeTotalsNode)))
      AddBalanceRecord(parent->Totals, balance);
    return false;
  };
  // The climb does not stop at the given group: ancestors above it are stored too, with figures
  // from the walked accounts only.
  int32_t walked = group && group[0] ? SelectCodeItems(chart, group, leaf, false)
                                     : ForEachRecord(chart, [&](TDbRecord* r) { return leaf(static_cast<TCodeItem*>(r)); });
  // A walk that ran to its end gives -1; a failed put stops it early and clears ok.
  if (!ok || walked != -1) return false;
  tree.RollUp();
  // Group totals are complete only after RollUp, so they are stored last.
  for (int32_t i = 0; i < tree.Count; ++i) {
    auto* node = static_cast<TTotalsNode*>(tree.NodeAt(i));
    if (!PutKeyedRecord(dict, node->Code, &node->Totals)) return false;
  }
  return true;
}

bool EnsureTotalsCache(TCodeTable* chart) { return BuildTotalsCache(chart, gTotals[0]); }
bool EnsureTotalsCache2(TCodeTable* chart) { return BuildTotalsCache(chart, gTotals[1]); }

// True even when nothing was found: an unknown account or an invalid cache shows as a zero record.
bool LookupTotals(TScetRec* account, TBalanceRec& record) {
  LookupIn(gTotals[0], account, record);
  return true;
}

bool LookupTotals2(TScetRec* account, TBalanceRec& record) {
  LookupIn(gTotals[1], account, record);
  return true;
}

void InvalidateTotalsCaches() {
  for (TTotalsCache& cache : gTotals) cache.Valid = false;
}

void FreeTotalsCaches() {
  for (TTotalsCache& cache : gTotals) {
    cache.Valid = false;
    delete cache.Dict;
    cache.Dict = nullptr;
  }
}
