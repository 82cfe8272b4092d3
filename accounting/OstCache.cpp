// The cache of initial balances per side, rolled up over the chart.
#include "accounting/OstCache.h"

#include <memory>

#include "accounting/AppNotices.h"
#include "accounting/BalanceRecord.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/TKeyedRecordDict.h"
#include "accounting/TOstTree.h"
#include "core/TItemList.h"
#include "database/DatabaseInternal.h"
#include "database/DbEngineCalls.h"
#include "database/Users.h"

namespace {

constexpr uint16_t kTextBuilding = 14397;  // "Рассчитываются исходные остатки"
constexpr uint16_t kSqlLeafBalances = 16750;

TKeyedRecordDict* gCache = nullptr;
// Set only after a build has stored every figure, so a half-filled gCache is never read.
bool gValid = false;

class TOstTotalsNode : public TOstTreeNode {
 public:
  TOstTotals Totals;
  using TOstTreeNode::TOstTreeNode;
  void Net() override { NetBalancePair(Totals.DebitSum, Totals.CreditSum, Totals.DebitQty, Totals.CreditQty); }
  void AddToParent() override {
    TOstTotals& p = static_cast<TOstTotalsNode*>(Parent)->Totals;
    p.DebitSum += Totals.DebitSum;
    p.CreditSum += Totals.CreditSum;
    p.DebitQty += Totals.DebitQty;
    p.CreditQty += Totals.CreditQty;
  }
};

// AddLeaf and BuildOstCache cast tree nodes to TOstTotalsNode without a check, which holds because
// the walk gives the tree no other factory.
TOstTreeNode* MakeNode(const unsigned char* code) { return new (std::nothrow) TOstTotalsNode(code); }

// The balance placed by the account's side: active and passive accounts keep
// their side whatever the sign; the others take the side of the sign.
TOstTotals SideTotals(TScetRec* account, const TOstRec* balance) {
  TOstTotals t;
  Kopecks s = GetOstRecSum(balance);
  double q = IsQtyScet(account) ? GetOstRecQty(balance) : 0;
  switch (GetScetSide(account)) {
    case 1:
      t.DebitSum = s;
      t.DebitQty = q;
      break;
    case 2:
      // Credit balances are stored negative: -500 becomes CreditSum 500, while a debit balance of
      // 300 stays on the credit side as -300.
      t.CreditSum = -s;
      t.CreditQty = -q;
      break;
    // Sum and quantity pick their sides separately: a sum of -500 with a quantity of 3 gives
    // CreditSum 500 and DebitQty 3.
    default:
      (s >= 0 ? t.DebitSum : t.CreditSum) = s >= 0 ? s : -s;
      (q >= 0 ? t.DebitQty : t.CreditQty) = q >= 0 ? q : -q;
      break;
  }
  return t;
}

struct BuildWalk {
  TPlScetTable* chart;
  TPlOstTable* balances;
  TOstTree* tree;
  bool failed = false;
};

// Returning true stops the walk, so it is kept for failures. Accounts with children are passed
// over because their figures come from the roll-up.
bool AddLeaf(TDbRecord* record, void* data) {
  auto* w = static_cast<BuildWalk*>(data);
  // The walk owns the record.
  auto* account = dynamic_cast<TScetRec*>(record);
  if (!account) return w->failed = true;
  if (account->HasChildren()) return false;
  std::unique_ptr<TOstRec> balance(FindOst(w->balances, account->Code));
  // An account without a balance gets no entry, and GetOstTotals answers zeros for it.
  if (!balance || IsOstEmpty(balance.get())) return false;
  TOstTotals t = SideTotals(account, balance.get());
  if (!PutKeyedRecord(gCache, account->Code, &t)) return w->failed = true;
  // The leaf's figures are added to its parent's node alone; higher groups get theirs in RollUp.
  if (auto* parent = static_cast<TOstTotalsNode*>(w->tree->ClimbAncestors(w->chart, account, MakeNode))) {
    parent->Totals.DebitSum += t.DebitSum;
    parent->Totals.CreditSum += t.CreditSum;
    parent->Totals.DebitQty += t.DebitQty;
    parent->Totals.CreditQty += t.CreditQty;
  }
  return false;
}

}  // namespace

bool BuildOstCache(TPlScetTable* chart, TPlOstTable* balances) {
  // A valid cache is kept without a look at the tables, so a change of the chart or the balances
  // shows only after InvalidateOstCache.
  if (gValid) return true;
  if (!chart || !balances) return false;
  // Old entries must go first: leaves without a balance are skipped, so nothing would overwrite
  // the figures they had before.
  if (gCache) gCache->Clear();
  else gCache = NewKeyedRecordDict(sizeof(TOstTotals));
  if (!gCache) return false;
  TOstTree tree;
  trw::TDbWaitWindow wait(0, kTextBuilding, 0);
  std::string chartName, balancesName;
  if (!GetTableName(chart, chartName) || !GetTableName(balances, balancesName)) return false;
  std::string sql = FormatOwnText(kSqlLeafBalances, chartName.c_str(), balancesName.c_str());
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(chart, sql.c_str(), cursor) || !cursor) return false;
  BuildWalk walk{chart, balances, &tree};
  int32_t result = ForEachCursorRecord(chart, cursor, AddLeaf, &walk);
  // Closed before the result is tested, so a failed walk releases the cursor too.
  CloseCursor(cursor);
  if (result != -1 || walk.failed) return false;
  // This has to wait for the whole walk, since a group's totals are complete only once its last
  // leaf is added.
  tree.RollUp();
  for (int32_t i = 0; i < tree.Count; ++i) {
    auto* node = static_cast<TOstTotalsNode*>(tree.NodeAt(i));
    if (!PutKeyedRecord(gCache, node->Code, &node->Totals)) return false;
  }
  gValid = true;
  return true;
}

bool GetOstTotals(TScetRec* account, TOstTotals& out) {
  out = TOstTotals();
  // An account hidden from the user has no figures to show; an invalid cache
  // holds figures from before a change, or from a build that failed part way.
  if (account && gCache && gValid && CanAccessScet(account->Code, 0)) GetKeyedRecord(gCache, account->Code, &out);
  return true;
}

bool IsOstCacheValid() { return gValid; }

void InvalidateOstCache() { gValid = false; }

void FreeOstCache() {
  // Figures read as zeros from here on, and the next BuildOstCache makes a new dictionary.
  gValid = false;
  delete gCache;
  gCache = nullptr;
}

// Posts the command only; marking the cached figures as out of date is the work of
// InvalidateOstCache.
void NotifyOstChanged() { PostAcctNotice(kCmOstChanged); }
