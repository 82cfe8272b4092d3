#pragma once
// Notices to the main window that accounting data changed: open windows
// recompute, and the turnover caches are dropped first.
#include <cstdint>

struct TAcctWriteEnd;

// Posts a notice of changed accounting data (the commands below, 50003,
// 50009), gathered while a TAcctNoticeBatch lives.
void PostAcctNotice(uint16_t code);

// Command 50001: the chart of accounts changed.
constexpr uint16_t kCmPlScetChanged = 50001;

// Posts command 50001 and notes that the chart changed.
void NotifyPlScetChanged();
// Whether a change of the chart was announced since the last call; clears it.
bool TakePlScetChangedNotice();

// Command 50004: business operations changed.
constexpr uint16_t kCmHozOpsChanged = 50004;
// Posts command 50004.
void NotifyHozOpsChanged();

// The rule of every write of accounting data (see AcctTransaction.h): a
// stored write posts the notice of each kind of table it changed, once. The
// notices reach the main window the program names (PostAppNotify); without one
// nothing is posted.
void PostAcctWriteNotices(const TAcctWriteEnd& done);

// While one lives, the notices of the writes are gathered and posted once when
// the last ends: a command of many separate writes makes the windows
// recompute once, not once for each.
class TAcctNoticeBatch {
 public:
  TAcctNoticeBatch();
  ~TAcctNoticeBatch();
  TAcctNoticeBatch(const TAcctNoticeBatch&) = delete;
  TAcctNoticeBatch& operator=(const TAcctNoticeBatch&) = delete;
};
