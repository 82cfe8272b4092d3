/*
 * Tells the main window which kinds of accounting data changed. Notices pass through
 * PostAcctNotice, which posts at once or, while a batch lives, keeps one of each code in the order
 * they first came. The batch depth and the waiting codes are shared by the whole program.
 */
#include "accounting/AppNotices.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "accounting/AcctTransaction.h"
#include "accounting/HozOp.h"
#include "accounting/OstCache.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "core/TItemList.h"

namespace {
bool gPlScetChanged = false;
int gBatchDepth = 0;
std::vector<uint16_t> gBatched;
}  // namespace

void PostAcctNotice(uint16_t code) {
  if (gBatchDepth > 0) {
    if (std::find(gBatched.begin(), gBatched.end(), code) == gBatched.end()) gBatched.push_back(code);
    return;
  }
  // Set only on real posting, so inside a batch TakePlScetChangedNotice does not yet see the
  // change.
  if (code == kCmPlScetChanged) gPlScetChanged = true;
  PostAppNotify(code);
}

void NotifyPlScetChanged() { PostAcctNotice(kCmPlScetChanged); }

bool TakePlScetChangedNotice() {
  bool was = gPlScetChanged;
  gPlScetChanged = false;
  return was;
}

void NotifyHozOpsChanged() { PostAcctNotice(kCmHozOpsChanged); }

void PostAcctWriteNotices(const TAcctWriteEnd& done) {
  if (!done.Stored) return;
  auto wrote = [&](const TDbTable* table) {
    return table && std::find(done.Tables.begin(), done.Tables.end(), table) != done.Tables.end();
  };
  // The open database's tables only: a copy being made is no one's window.
  const std::pair<bool, uint16_t> kinds[] = {
      {wrote(PlScetDb), kCmPlScetChanged},
      {wrote(PlOstDb), kCmOstChanged},
      {wrote(HozOpDb) || (HozOpDb && wrote(HozOpDb->Provs)), kCmHozOpsChanged},
      {wrote(RekvDb) || wrote(OprDb), kCmRekvChanged},
  };
  for (const auto& [changed, code] : kinds)
    if (changed) PostAcctNotice(code);
}

TAcctNoticeBatch::TAcctNoticeBatch() { ++gBatchDepth; }

TAcctNoticeBatch::~TAcctNoticeBatch() {
  if (--gBatchDepth > 0) return;
  std::vector<uint16_t> codes;
  // The depth is already 0 here, so PostAcctNotice posts instead of gathering. Swapping first
  // leaves the shared list empty for the next batch.
  codes.swap(gBatched);
  for (uint16_t code : codes) PostAcctNotice(code);
}
