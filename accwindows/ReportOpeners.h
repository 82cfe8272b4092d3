#pragma once
// How the other windows open the accountant's reports: the account reports of
// the five kinds, the report of an account chosen by a kind word or by the
// report choice dialog, and the cash movement card, whose window installs its
// opener here.
#include <cstdint>

#include "core/Dates.h"
#include "core/PStr.h"

class TTableFrame;
class TTableGrid;
class TUiObject;

// Report choices of the choice dialog.
enum TScetReportChoice : int {
  rcCard = 0,           // the cash movement card
  rcJournalOrder = 1,   // account reports of kinds 0 to 3
  rcStatement = 2,
  rcLedger = 3,
  rcMaterial = 4,
  rcTurnoverSheet = 5,  // of the account's analytics
  rcBalanceSheet = 6,
  rcCancelled = 7,
};

// The account report of a kind 0-4 over [start, end) from the kind's default
// form; a non-empty accounts text replaces the form's (and is remembered for
// the next report of the kind). ask runs the form's settings dialog first
// (Cancel: nil). Nil for an unknown kind or a missing form.
TTableFrame* OpenScetReport(const unsigned char* accounts, const unsigned char* breakdown, DayNum start, DayNum end,
                            int kind, bool ask, bool clearFilterOnClose, bool frozen);
// The menu's commands: the report of the kind over the reporting period, its
// form's settings asked first.
TTableFrame* OpenReportOfKind(int kind);

// The report named by the first letter of kindWord (Д/D card, Ж/J journal-order,
// В/V statement, Г/G ledger, М/M material report, О/O turnover sheet, С/S balance
// sheet; Latin or Cyrillic, either case) for an account over the reporting
// period; another word asks with the choice dialog. Nil when nothing opened.
TTableFrame* OpenScetReportByKind(TUiObject* owner, const unsigned char* code, const unsigned char* kindWord);

// The same report exported to a file in the format (the office export's
// names), its window closed again: the export's result; -1 when no report
// opened or no export is in the program.
int ExportScetReport(TUiObject* owner, const unsigned char* code, const unsigned char* kindWord,
                     const unsigned char* format, const unsigned char* fileName);

// The report choice dialog for an account: the choice (rcCancelled on Cancel,
// outputs untouched). With analytics offered and ticked, outCode becomes the
// analytics account (empty for an analytics account itself) and outCorr the code.
int ChooseScetReport(TUiObject* owner, const unsigned char* code, PStr& outCode, bool offerAnalytics, PStr& outCorr);
// The choice the dialog opens on: the last one made in this run.
extern int LastScetReportChoice;

// A sheet's Enter on an account: asks which report and opens it over the
// period. With "Автофильтр" on and an account "в разрезе" (the one chosen, else
// corrCode) the automatic filter is set for it and the new window owns it:
// then true, and the sheet that asked hands the filter over and closes.
bool OpenReportForAccount(TUiObject* owner, const unsigned char* code, const unsigned char* corrCode, DayNum start,
                          DayNum end);

// The cash movement card: account, title correspondent, correspondent account,
// [start, end), own filter, no automatic recalculation.
using TDvizOpener = TTableFrame* (*)(const unsigned char* code, const unsigned char* titleCorr,
                                     const unsigned char* corrCode, DayNum start, DayNum end, bool ownFilter,
                                     bool noAutoRecalc);
void SetDvizOpener(TDvizOpener opener);
// Nil while no card window is installed.
TTableFrame* OpenDvizReport(const unsigned char* code, const unsigned char* titleCorr, const unsigned char* corrCode,
                            DayNum start, DayNum end, bool ownFilter, bool noAutoRecalc);

// The commands every report window has on: automatic recalculation, recount,
// printing, preview, printing the block.
bool IsReportCommandOn(unsigned command);
// The status text of a report whose computation failed or was stopped: it
// shows no figures rather than partial ones.
const char* ReportNotMadeText();
// A rebuild: pending messages first, under the busy cursor.
void RebuildReport(TTableGrid* grid);

// A report window that owned the automatic filter cleared it: the windows hear of it.
void NotifyReportFilterReset();
