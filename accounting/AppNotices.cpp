#include "accounting/AppNotices.h"

#include "core/TItemList.h"

namespace {
bool gPlScetChanged = false;
}

void NotifyPlScetChanged() {
  gPlScetChanged = true;
  PostAppNotify(kCmPlScetChanged);
}

bool TakePlScetChangedNotice() {
  bool was = gPlScetChanged;
  gPlScetChanged = false;
  return was;
}

void NotifyHozOpsChanged() { PostAppNotify(kCmHozOpsChanged); }
