/*
 * Lets the user choose a report for an account and opens its window. OpenReportForAccount asks
 * through ChooseScetReport, sets the automatic filter when it applies and hands the choice to
 * OpenChosen, which leads to the card, a journal-order form or one of two sheets.
 * OpenScetReportByKind takes the kind from a word and asks when the word doesn't settle it;
 * ExportScetReport builds on it to write the report to a file. The last confirmed choice is kept
 * for the next dialog, and a card can open after SetDvizOpener has supplied its opener.
 */
#include "accwindows/ReportOpeners.h"

#include <memory>
#include <string>

#include "accounting/PlScet.h"
#include "accounting/ZofForm.h"
#include "accwindows/HozOpFilter.h"
#include "accwindows/ReportSettings.h"
#include "accounting/THozOpFilter.h"
#include "accwindows/ScetReportWindow.h"
#include "accwindows/TurnoverSheet.h"
#include "accwindows/ZofDialogs.h"
#include "core/AcctCode.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "tables/GridExport.h"
#include "tables/TTableFrame.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiDialog.h"

using trw::UiText;

// ChooseScetReport writes this after Ok, and the next dialog starts from it.
int LastScetReportChoice = rcCard;

namespace {

TDvizOpener gDvizOpener = nullptr;
constexpr uint16_t kFilterApplied = 50006;
constexpr int kCmdSettings = 3541;

std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// "0/" and the last level of the code.
std::string AnalyticsCode(const std::string& code) {
  // "10/2/5" gives "0/5", and "41", which has no slash, gives "0/41".
  size_t slash = code.rfind('/');
  return "0/" + (slash == code.npos ? code : code.substr(slash + 1));
}
// "0" and "0/5" pass; "01" does not, because the slash is part of the test.
bool IsAnalyticsCodeText(const std::string& code) { return code == "0" || code.rfind("0/", 0) == 0; }

// The radio items stand in the order of the rc constants, so the group's data is used directly as
// the choice and an item's bit is 1 shifted by its constant. Adding a report means keeping both in
// step.
class TScetReportChoiceDialog : public TUiDialog {
 public:
  std::string ScetCode;
  bool OfferAnalytics, IsAnalytics, AnalyticsExists;
  uint16_t Choice;
  bool Analytics = false;
  TUiChoiceGroup* Reports = nullptr;
  TUiChoiceGroup* AnalyticsBox = nullptr;

  TScetReportChoiceDialog(TUiObject* owner, const std::string& code, bool offer)
      : TUiDialog(owner, (UiText(14372) + " " + code).c_str(), 1), ScetCode(code), OfferAnalytics(offer) {
    IsAnalytics = IsAnalyticsCodeText(code);
    // An account that is itself an analytics one needs no lookup. For others the account made by
    // AnalyticsCode must exist, or the box stays off.
    AnalyticsExists = IsAnalytics || ScetExists(PStr(AnalyticsCode(code)));
    Choice = uint16_t(LastScetReportChoice);
    // The remembered choice may be a sheet, which this form doesn't list when analytics are not
    // offered; the card takes its place.
    if (!offer && Choice > rcMaterial) Choice = rcCard;
  }
  bool BuildControls() override {
    TStrNode* items = nullptr;
    if (OfferAnalytics) items = NewStrNodeRes(15119, NewStrNodeRes(15120, nullptr));
    // Each new node goes in front of the list, so the texts are given backwards: 14467 ends up
    // first, and the two sheets, put in before the loop, come last.
    for (uint16_t t : {14471, 14470, 14469, 14468, 14467}) items = NewStrNodeRes(t, items);
    Reports = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 1, items, UiText(14466).c_str(), false);
    if (!AddControl(Reports, nullptr)) return false;
    if (OfferAnalytics) {
      AnalyticsBox = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, OfferAnalytics ? 10 : 8,
                                                               NewStrNodeRes(15116, nullptr), "", false);
      if (!AddControl(AnalyticsBox, nullptr)) return false;
    }
    return AddStdButtons(0x40 | 0x100) && AddButton(UiText(14472).c_str(), kCmdSettings, 0);
  }
  // "Настройка": the settings of the chosen journal-order form, for this account.
  void HandleButton(int command) override {
    if (command != kCmdSettings) return TUiDialog::HandleButton(command);
    int choice = Reports->GetData();
    // Form kinds run one below the rc constants, hence choice - 1 here and in the calls of
    // OpenScetReport. The card and the sheets have no such form and give null.
    TZofForm* form = choice >= rcJournalOrder && choice <= rcMaterial ? ZofDefaultForm(choice - 1) : nullptr;
    if (!form) return;
    if (!ScetCode.empty()) {
      bool analytics = AnalyticsBox && (AnalyticsBox->GetData() & 1);
      form->Accounts = PStr(analytics ? AnalyticsCode(ScetCode) : ScetCode);
    }
    EditZofSettings(this, form, choice - 1, true);
  }
  void AfterShow() override {
    // The data must be set first, because RefreshControls works from what is chosen and ticked.
    Reports->SetData(Choice);
    if (AnalyticsBox) AnalyticsBox->SetData(0);
    RefreshControls();
  }
  // The sheets need the analytics ticked; an analytics account has no card of its own.
  void RefreshControls() override {
    TUiDialog::RefreshControls();
    // A refresh may come before BuildControls has made the group.
    if (!Reports) return;
    uint16_t choice = Reports->GetData();
    EnableButton(kCmdSettings, choice >= rcJournalOrder && choice <= rcMaterial);
    bool ticked = false;
    if (OfferAnalytics && AnalyticsBox) {
      AnalyticsBox->EnableItems(1, AnalyticsExists);
      if (!AnalyticsExists) AnalyticsBox->SetData(0);
      ticked = AnalyticsBox->GetData() & 1;
      // With the box unticked a chosen sheet falls back to the card. With it ticked on an
      // analytics account, the card gives way to the journal order. The choice is moved before the
      // items are switched, so it doesn't stay on a disabled one.
      if (!ticked && choice >= rcTurnoverSheet) choice = rcCard;
      if (ticked && IsAnalytics && choice == rcCard) choice = rcJournalOrder;
      Reports->EnableItems(uint16_t(1 << rcTurnoverSheet | 1 << rcBalanceSheet), ticked);
      Reports->EnableItems(1 << rcCard, !(IsAnalytics && ticked));
      if (choice != Reports->GetData()) Reports->SetData(choice);
    }
  }
  void Ok(TUiMessage& m) override {
    // The values are copied into fields because ChooseScetReport reads them after the dialog has
    // finished running.
    Choice = Reports->GetData();
    Analytics = AnalyticsBox && (AnalyticsBox->GetData() & 1);
    TUiDialog::Ok(m);
  }
};

}  // namespace

int ChooseScetReport(TUiObject* owner, const unsigned char* code, PStr& outCode, bool offerAnalytics, PStr& outCorr) {
  std::string text = Text(code);
  auto* dialog = NewUiDialog<TScetReportChoiceDialog>(owner, text, offerAnalytics);
  if (!dialog) return rcCancelled;
  // The hold tells whether the dialog object outlived its run; its fields are read only if it did.
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (!hold.Alive()) return rcCancelled;
  // These are copied out before Free destroys the dialog.
  int choice = dialog->Choice;
  bool analytics = dialog->Analytics;
  bool isAnalytics = dialog->IsAnalytics;
  TUiObject::Free(dialog);
  if (!ok) return rcCancelled;
  LastScetReportChoice = choice;
  outCode = PStr(text);
  outCorr = PStr();
  // Ticking the box swaps the roles: for "10/5" the report is made on "0/5" with "10/5" as the
  // corresponding account. For "0/5" itself the code comes out empty and "0/5" becomes the
  // corresponding account.
  if (offerAnalytics && analytics) {
    outCode = isAnalytics ? PStr() : PStr(AnalyticsCode(text));
    outCorr = PStr(text);
  }
  return choice;
}

TTableFrame* OpenScetReport(const unsigned char* accounts, const unsigned char* breakdown, DayNum start, DayNum end,
                            int kind, bool ask, bool clearFilterOnClose, bool frozen) {
  TZofForm* form = ZofDefaultForm(kind);
  if (!form) return nullptr;
  // A null or empty list leaves the accounts already in the form; a longer one is cut to
  // kZofMaxAccounts characters.
  if (accounts && accounts[0]) form->Accounts = PStr(Text(accounts).substr(0, kZofMaxAccounts));
  HWND main = UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow->Window : nullptr;
  TUiObject* owner = main ? ObjectFromHandle(main) : nullptr;
  // The settings are edited before the definition is made from the form, so the changes reach the
  // report. Cancelling opens nothing.
  if (ask && !EditZofSettings(owner, form, kind, false)) return nullptr;
  TScetReportDef def;
  MakeScetReportDef(form, def);
  // The caller's period and breakdown are set after MakeScetReportDef so that they stand over
  // whatever it filled in.
  def.PeriodStart = start;
  def.PeriodEnd = end;
  def.Breakdown = PStr(Text(breakdown).substr(0, 50));
  def.ClearFilterOnClose = clearFilterOnClose;
  def.Frozen = frozen;
  return CreateScetReportWindow(def);
}

TTableFrame* OpenReportOfKind(int kind) {
  // No account is passed, so the form's own accounts hold, and its settings are asked for first.
  return OpenScetReport(nullptr, nullptr, ReportPeriodStart(), ReportPeriodEnd(), kind, true, false, false);
}

void SetDvizOpener(TDvizOpener opener) { gDvizOpener = opener; }

TTableFrame* OpenDvizReport(const unsigned char* code, const unsigned char* titleCorr, const unsigned char* corrCode,
                            DayNum start, DayNum end, bool ownFilter, bool noAutoRecalc) {
  // Null until an opener is set, which callers see as a window that did not open.
  return gDvizOpener ? gDvizOpener(code, titleCorr, corrCode, start, end, ownFilter, noAutoRecalc) : nullptr;
}

void NotifyReportFilterReset() { PostAppNotify(kFilterApplied); }

bool IsReportCommandOn(unsigned command) {
  switch (command) {
    case 50010:  // automatic recalculation
    case 50011:  // recount
    case 65310:  // print
    case 65312:  // preview
    case 65313: return true;  // print the block
    default: return false;
  }
}

const char* ReportNotMadeText() { return "Расчет не выполнен или прерван: отчет пуст"_ru; }

void RebuildReport(TTableGrid* grid) {
  PumpMessagesBusy();
  grid->Refresh();
}

namespace {

TTableFrame* OpenChosen(int choice, const unsigned char* code, const unsigned char* corr, DayNum start, DayNum end,
                        bool ownFilter, bool noAutoRecalc) {
  switch (choice) {
    case rcCard: return OpenDvizReport(code, corr, nullptr, start, end, ownFilter, noAutoRecalc);
    case rcJournalOrder:
    case rcStatement:
    case rcLedger:
    // Here ownFilter becomes clearFilterOnClose and noAutoRecalc becomes frozen.
    case rcMaterial: return OpenScetReport(code, corr, start, end, choice - 1, false, ownFilter, noAutoRecalc);
    case rcTurnoverSheet:
    case rcBalanceSheet: {
      // The sheet of the level that holds the account.
      std::string level = Text(code);
      if (!IsGroupScet(code)) {
        // A non-group account is found on its parent's sheet: "10/2/5" opens "10/2", and "41"
        // opens the top level, given as an empty code. A group account opens its own level.
        size_t slash = level.rfind('/');
        level = slash == level.npos ? "" : level.substr(0, slash);
      }
      PStr parent(level);
      return choice == rcTurnoverSheet
                 ? static_cast<TTableFrame*>(OpenObVedEx(parent, corr, false, true, true, ownFilter, noAutoRecalc))
                 : OpenOstVedEx(parent, corr, false, true, true, ownFilter, noAutoRecalc);
    }
    default: return nullptr;
  }
}

}  // namespace

// True means that a window opened with the automatic filter set. False covers a cancelled choice
// and a failed opening, but also a report opened without a filter.
bool OpenReportForAccount(TUiObject* owner, const unsigned char* code, const unsigned char* corrCode, DayNum start,
                          DayNum end) {
  PStr chosenCode, corr;
  std::unique_ptr<TScetRec> account(FindScetIfAny(code));
  bool autoFilter = (ReportFlags() & rfAutoFilter) != 0;
  // The sheets and the analytics box are offered for an existing account with the analytic flag,
  // and just while the automatic filter is on, since they depend on it.
  bool offer = account && (account->Flags & sfAnalytic) && autoFilter;
  int choice = ChooseScetReport(owner, code, chosenCode, offer, corr);
  if (choice == rcCancelled) return false;
  // The corresponding account from the dialog comes first; the caller's is used when the dialog
  // gave none.
  if (corr.Len() == 0 && corrCode) corr = PStr(Text(corrCode));
  bool filter = corr.Len() > 0 && autoFilter;
  // The filter is set before the window opens, so the report can be made under it. Without the
  // automatic filter the corresponding account is dropped.
  if (filter) SetScetAutoFilter(corr);
  else corr = PStr();
  TTableFrame* opened = OpenChosen(choice, chosenCode, corr, start, end, filter, false);
  // A window that did not open owns nothing: the filter goes with the choice.
  if (filter && !opened && HozOpFilter) {
    ResetHozOpFilter(*HozOpFilter);
    NotifyReportFilterReset();
    return false;
  }
  return filter;
}

TTableFrame* OpenScetReportByKind(TUiObject* owner, const unsigned char* code, const unsigned char* kindWord) {
  HWND main = UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow->Window : nullptr;
  // The main window is disabled while a modal dialog is up, and no report is opened then. An
  // unknown account gives null too.
  if ((main && !IsWindowEnabled(main)) || !code || !ScetExists(code)) return nullptr;
  // The first character decides, whatever its case: byte 0 of the word is its length, so the
  // character is at index 1. An empty word gives 0 and leads to the question.
  uint8_t first = kindWord && kindWord[0] ? CharUpper1251(kindWord[1]) : 0;
  int choice;
  switch (first) {
    // Each kind answers to a Latin letter or to the Windows-1251 byte of a Cyrillic one.
    case 'D': case 0xC4: choice = rcCard; break;            // Д
    case 'J': case 0xC6: choice = rcJournalOrder; break;    // Ж
    case 'V': case 0xC2: choice = rcStatement; break;       // В
    case 'G': case 0xC3: choice = rcLedger; break;          // Г
    case 'M': case 0xCC: choice = rcMaterial; break;        // М
    case 'O': case 0xCE: choice = rcTurnoverSheet; break;   // О
    case 'S': case 0xD1: choice = rcBalanceSheet; break;    // С
    default: {
      PStr chosen, corr;
      // Analytics are not offered here, so the code comes back unchanged, the corresponding
      // account is empty and both can be ignored.
      choice = ChooseScetReport(owner, code, chosen, false, corr);
      if (choice == rcCancelled) return nullptr;
    }
  }
  DayNum start = ReportPeriodStart(), end = ReportPeriodEnd();
  if (choice == rcCard) return OpenDvizReport(code, nullptr, nullptr, start, end, false, true);
  // These forms are opened here and not through OpenChosen, whose last argument would make them
  // frozen.
  if (choice >= rcJournalOrder && choice <= rcMaterial)
    return OpenScetReport(code, nullptr, start, end, choice - 1, false, false, false);
  return OpenChosen(choice, code, nullptr, start, end, false, true);
}

int ExportScetReport(TUiObject* owner, const unsigned char* code, const unsigned char* kindWord,
                     const unsigned char* format, const unsigned char* fileName) {
  TTableFrame* frame = OpenScetReportByKind(owner, code, kindWord);
  // -1 means that no report was opened; otherwise the result is that of the export.
  if (!frame) return -1;
  // The table is made at its first refresh; the export reads it as it stands.
  PumpMessagesBusy();
  int result = ExportGridToFile(frame->Grid, format, fileName);
  // The window was opened just for the export, so it is closed whatever the result.
  TUiObject::Free(frame);
  return result;
}
