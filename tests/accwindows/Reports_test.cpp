// The turnover and balance sheets and the account report window under an MDI
// main window of the test's own: the figures against the turnover
// computation, levels, the total row, and a failed computation.
#include <gtest/gtest.h>

#include "JournalFixture.h"
#include "accounting/ReportJournal.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/ReportSettings.h"
#include "accwindows/DvizCard.h"
#include "accwindows/HozOpFilter.h"
#include "accounting/THozOpFilter.h"
#include "accwindows/ScetReportWindow.h"
#include "accwindows/TurnoverSheet.h"
#include "accwindows/ZofDialogs.h"
#include "accwindows/ZofWindow.h"
#include "accounting/ZofList.h"
#include "tables/GridExport.h"
#include "core/OfficeExport.h"
#include "tables/GridSpreadsheet.h"
#include "tables/LawSupportGrid.h"
#include "tables/TRecordDialog.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiInputLine.h"
#include "accounting/ConfigFile.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiChoiceGroup.h"

namespace {

using journaltest::CellOf;
using journaltest::Pump;
using reporttest::D;

// The user's form list with the form objects' makers, for one test.
struct TestFormList {
  TConfigObjectMakers saved = ConfigObjectMakers();
  TestFormList() {
    TConfigObjectMakers makers;
    SetZofFormMakers(makers);
    SetConfigObjectMakers(makers);
    ZofFormList = new TZofList();
  }
  ~TestFormList() {
    FreeObjNil(ZofFormList);
    SetConfigObjectMakers(saved);
  }
  static void Add(const char* name, int kind) {
    auto* form = new TZofForm(kind);
    form->Name = PStr(name);
    ASSERT_TRUE(ZofFormList->Insert(form));
  }
};

class ReportsTest : public reporttest::ReportJournal {
 protected:
  void SetUp() override {
    ReportJournal::SetUp();
    SetDefaultAppFonts();
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
    main = new journaltest::NoticeFrame("main", bar);
    main->X = main->Y = 0;
    main->W = 1000;
    main->H = 720;
    bool refused;
    ASSERT_TRUE(app.CreateChecked(main, refused));
    app.MainWindow = main;
    ShowWindow(main->Window, SW_SHOW);
    Pump();
  }
  void TearDown() override {
    if (main) TUiObject::Free(main);
    main = nullptr;
    app.MainWindow = nullptr;
    Pump();
    ReportJournal::TearDown();
  }
  // Each data row as code -> the texts of its cells after the code.
  static std::vector<std::vector<std::string>> Texts(TTableGrid* grid) {
    std::vector<std::vector<std::string>> out;
    int32_t columns = grid->ColumnCount();
    for (int32_t r = 0; r < grid->RowCount(); ++r) {
      std::vector<std::string> row;
      for (int32_t c = 0; c < columns; ++c) row.push_back(CellOf(grid, c, r));
      out.push_back(row);
    }
    return out;
  }
  FrameApp app;
  journaltest::NoticeFrame* main = nullptr;
};

// The turnover sheet of March: the hand-computed figures, the collapsed group
// netted, both sides of the total equal; one level down and back.
TEST_F(ReportsTest, TurnoverSheetShowsTheHandComputedFigures) {
  HandJournal();
  TObVedFrame* frame = OpenObVed(nullptr, true);
  ASSERT_TRUE(frame);
  Pump();
  TObVedGrid* sheet = frame->Sheet();
  ASSERT_EQ(sheet->ColumnCount(), 8);  // code, name, six amounts
  // A zero amount shows as "-"; the side an account lacks stays empty.
  std::vector<std::vector<std::string>> expected = {
      {"10", "name 10", "1 000.00", "-", "-", "350.00", "650.00", "-"},
      {"50", "name 50", "-", "", "300.00", "-", "300.00", ""},
      {"51", "name 51", "-", "", "200.00", "400.00", "-200.00", ""},
      {"60", "name 60", "", "1 000.00", "400.00", "-", "", "600.00"},
      {"62", "name 62", "-", "-", "150.00", "300.00", "-", "150.00"},
      {"Итого"_ru, "", "1 000.00", "1 000.00", "1 050.00", "1 050.00", "750.00", "750.00"},
  };
  std::vector<std::vector<std::string>> texts = Texts(sheet);
  // Amount texts as the number format writes them.
  for (auto& row : expected)
    for (size_t c = 2; c < row.size(); ++c)
      if (row[c].size() > 1) {
        std::string digits;
        for (char ch : row[c])
          if (ch != ' ') digits += ch;
        PStr t;
        FormatKopecks(t, Kopecks(std::llround(std::stod(digits) * 100)));
        row[c] = std::string(t.View());
      }
  EXPECT_EQ(texts, expected);
  SaveScreenShot("turnover_sheet", journaltest::WindowRect(main->Window));
  // Every row is the turnover computation's record of its account.
  for (int32_t i = 0; i < sheet->DataRowCount(); ++i) {
    const TObVedRow& row = *sheet->SheetRow(i);
    TBalanceRec api = ApiTotals(std::string(row.Code.View()).c_str(), D(1, 3), D(1, 4));
    EXPECT_EQ(memcmp(&api, &row.Totals, sizeof api), 0) << row.Code.View();
  }
  // Enter on the group opens its level; Escape goes back.
  ASSERT_TRUE(sheet->EnterLevel(0));
  Pump();
  std::vector<std::vector<std::string>> level = Texts(sheet);
  ASSERT_EQ(level.size(), 3u);
  EXPECT_EQ(level[0][0], "10/1");
  EXPECT_EQ(level[1][0], "10/2");
  PStr t;
  FormatKopecks(t, 85000);
  EXPECT_EQ(level[0][6], std::string(t.View()));
  FormatKopecks(t, 20000);
  EXPECT_EQ(level[1][7], std::string(t.View()));
  sheet->LeaveLevel();
  Pump();
  EXPECT_EQ(Texts(sheet).size(), 6u);
}

// The balance sheet shows only the closing balances; a second command brings
// the same window forward.
TEST_F(ReportsTest, BalanceSheetShowsClosingBalances) {
  HandJournal();
  TObVedFrame* frame = OpenOstVed(nullptr, true);
  ASSERT_TRUE(frame);
  Pump();
  EXPECT_EQ(OpenOstVed(nullptr, true), frame);
  TObVedGrid* sheet = frame->Sheet();
  ASSERT_EQ(sheet->ColumnCount(), 4);
  std::vector<std::vector<std::string>> texts = Texts(sheet);
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[0][0], "10");
  EXPECT_EQ(texts[5][2], texts[5][3]);  // 750.00 on both sides
  // A row dragged out gives its account's name from any cell; the total row none.
  EXPECT_FALSE(sheet->DragText(2, 0).empty());
  EXPECT_EQ(sheet->DragText(2, 0), sheet->DragText(0, 0));
  EXPECT_EQ(sheet->DragText(0, 5), "");
}

// On a generated journal every row of both sheets, at the top and one level
// down, is the turnover computation's, and the total row sums the level.
TEST_F(ReportsTest, SheetsAgreeWithTheTurnoverComputation) {
  GeneratedJournal(400);
  SetPeriod(D(1, 2), D(1, 5));
  for (bool balance : {false, true}) {
    TObVedFrame* frame = balance ? OpenOstVed(nullptr, true) : OpenObVed(nullptr, true);
    ASSERT_TRUE(frame);
    Pump();
    TObVedGrid* sheet = frame->Sheet();
    for (int depth = 0; depth < 2; ++depth) {
      TBalanceRec sum;
      ASSERT_GT(sheet->DataRowCount(), 0);
      for (int32_t i = 0; i < sheet->DataRowCount(); ++i) {
        const TObVedRow& row = *sheet->SheetRow(i);
        TBalanceRec api = ApiTotals(std::string(row.Code.View()).c_str(), D(1, 2), D(1, 5));
        EXPECT_EQ(memcmp(&api, &row.Totals, sizeof api), 0) << row.Code.View();
        AddBalanceRecord(sum, row.Totals);
      }
      EXPECT_EQ(memcmp(&sum, &sheet->Totals, sizeof sum), 0);
      if (depth == 0) {
        TBalanceRec all = ApiTotals("", D(1, 2), D(1, 5));
        EXPECT_EQ(all.CloseDebit, sheet->Totals.CloseDebit);
        EXPECT_EQ(all.CloseCredit, sheet->Totals.CloseCredit);
        int32_t group = -1;
        for (int32_t i = 0; i < sheet->DataRowCount(); ++i)
          if (sheet->SheetRow(i)->Code.View() == "10") group = i;
        ASSERT_GE(group, 0);
        ASSERT_TRUE(sheet->EnterLevel(group));
        Pump();
      }
    }
    TUiObject::Free(frame);
    Pump();
  }
}

// A computation that fails leaves the sheet empty, never with the figures of
// before; the next good one fills it again.
TEST_F(ReportsTest, FailedComputationShowsNoStaleFigures) {
  HandJournal();
  TObVedFrame* frame = OpenObVed(nullptr, true);
  ASSERT_TRUE(frame);
  Pump();
  TObVedGrid* sheet = frame->Sheet();
  ASSERT_EQ(sheet->RowCount(), 6);
  THozOpTable* ops = HozOpDb;
  HozOpDb = nullptr;
  ResetTurnoverCaches(true);
  sheet->Refresh();
  EXPECT_EQ(sheet->RowCount(), 0);
  EXPECT_EQ(sheet->DataRowCount(), 0);
  EXPECT_NE(journaltest::StatusOf(sheet).find(ReportNotMadeText()), std::string::npos);
  HozOpDb = ops;
  uint16_t recount = 50011;
  sheet->DoCommand(recount);
  EXPECT_EQ(sheet->RowCount(), 6);
  EXPECT_EQ(journaltest::StatusOf(sheet).find(ReportNotMadeText()), std::string::npos);
  // An account report whose account the chart lacks: the message, then an empty table that says so.
  TModalRecorder boxes;
  TScetReportDef def;
  def.Accounts = PStr("99");
  def.Options = zoDebitTotal;
  def.Detail = 4;
  def.PeriodStart = D(1, 3);
  def.PeriodEnd = D(1, 4);
  TScetReportFrame* report = CreateScetReportWindow(def);
  ASSERT_TRUE(report);
  Pump();
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(report->Grid->RowCount(), 0);
  EXPECT_NE(journaltest::StatusOf(report->Grid).find(ReportNotMadeText()), std::string::npos);
}

// A new reporting period reaches a sheet as 50053 and, with reports
// recalculated on changes, as 50010 after it: the sheet is made on 50010 only,
// so once. (The journal taken away shows whether a command made it again.)
TEST_F(ReportsTest, NewPeriodMakesTheSheetOnce) {
  HandJournal();
  uint16_t savedFlags = SettingsWord(ReportingBlock, kReportFlagsByte);
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(savedFlags | rfAutoRecalc));
  TObVedFrame* frame = OpenObVed(nullptr, true);
  ASSERT_TRUE(frame);
  Pump();
  TObVedGrid* sheet = frame->Sheet();
  ASSERT_EQ(sheet->RowCount(), 6);
  THozOpTable* ops = HozOpDb;
  HozOpDb = nullptr;
  ResetTurnoverCaches(true);
  uint16_t command = 50053;
  sheet->DoCommand(command);
  EXPECT_EQ(command, 0) << "the notice is not taken";
  EXPECT_EQ(sheet->RowCount(), 6) << "the sheet was made on the period's notice";
  command = 50010;
  sheet->DoCommand(command);
  EXPECT_EQ(sheet->RowCount(), 0) << "the sheet was not made on the recalculation";
  HozOpDb = ops;
  SetSettingsWord(ReportingBlock, kReportFlagsByte, savedFlags);
}

// The account report window: the general ledger of 51 by operation, its
// running balance in the rows and the closing balance in the pinned total row.
TEST_F(ReportsTest, ReportWindowShowsTheLedgerWithItsRunningBalance) {
  HandJournal();
  TScetReportDef def;
  def.Name = PStr("Главная книга"_ru);
  def.Accounts = PStr("51");
  def.Options = 0x0067;
  def.Detail = 0;
  def.PeriodStart = D(1, 3);
  def.PeriodEnd = D(1, 4);
  def.CorrLevel = 1;
  def.NamesMode = 1;
  TScetReportFrame* frame = CreateScetReportWindow(def);
  ASSERT_TRUE(frame);
  Pump();
  TScetReportGrid* grid = frame->ReportGrid();
  ASSERT_TRUE(grid->Report);
  // Number, date, content, then "с кредита 10/2", debit total, credit total, balance debit.
  ASSERT_EQ(grid->ColumnCount(), 7);
  EXPECT_EQ(CellOf(grid, 3, kHeaderRow), ("с кредита"_ru + std::string("\r10/2")));
  PStr t;
  FormatKopecks(t, 20000);
  EXPECT_EQ(CellOf(grid, 6, 1), std::string(t.View()));
  EXPECT_EQ(CellOf(grid, 0, 1), "3");
  EXPECT_EQ(CellOf(grid, 2, 1), "two entries");
  FormatKopecks(t, -20000);
  EXPECT_EQ(CellOf(grid, 6, 2), std::string(t.View()));
  EXPECT_EQ(CellOf(grid, 6, 3), std::string(t.View()));
  EXPECT_EQ(CellOf(grid, 1, 3), "Итого"_ru);
  std::string title;
  {
    PStr text;
    grid->GetTitle(text);
    title = std::string(text.View());
  }
  EXPECT_EQ(title, "Главная книга (сч. 51)"_ru);
  SaveScreenShot("account_card", journaltest::WindowRect(main->Window));
}

// The printed titles of the turnover sheet, the account report and the cash
// movement card of one period name it alike: from its first to its last day.
TEST_F(ReportsTest, ReportTitlesNameTheirPeriodFromItsFirstToItsLastDay) {
  HandJournal();
  PStr first, last;
  DayNumToText(D(1, 3), first);
  DayNumToText(D(31, 3), last);
  const std::string period = "с "_ru + std::string(first.View()) + " по "_ru + std::string(last.View());
  TScetReportDef def;
  def.Name = PStr("Главная книга"_ru);
  def.Accounts = PStr("51");
  def.Options = 0x0067;
  def.PeriodStart = D(1, 3);
  def.PeriodEnd = D(1, 4);
  def.CorrLevel = 1;
  def.NamesMode = 1;
  std::vector<std::pair<const char*, TTableFrame*>> reports = {
      {"sheet", OpenObVed(nullptr, true)},
      {"report", CreateScetReportWindow(def)},
      {"card", OpenDviz("50", "", "", D(1, 3), D(1, 4), false, false)},
  };
  Pump();
  for (auto& [name, frame] : reports) {
    ASSERT_TRUE(frame) << name;
    PStr title;
    frame->Grid->GetReportTitle(title);
    const std::string text(title.View());
    ASSERT_GE(text.size(), period.size()) << name;
    EXPECT_EQ(text.substr(text.size() - period.size()), period) << name << ": " << text;
  }
}

// The journal-order settings: turning a side's total off clears and disables
// its expanded box, on again enables it cleared; OK renames the form to the
// kind's name and sets the subaccount order to 10; Cancel changes nothing.
TEST_F(ReportsTest, JournalOrderSettingsDialogStoresItsAnswers) {
  TZofForm form(kFormJournalOrder);
  form.Name = PStr("mine");
  form.MaxSubOrder = 3;
  TModalRecorder recorder;
  bool seen = false;
  recorder.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TZofSettingsDialog*>(static_cast<TUiObject*>(r.dialog));
    if (!d) return;
    ASSERT_TRUE(d->OpenForScript());
    Pump();
    seen = true;
    d->Accounts->SetText(PStr("51"));
    TUiCheckBox* creditTotal = d->Show->Items[2];
    TUiCheckBox* creditExpanded = d->Show->Items[3];
    EXPECT_TRUE(IsWindowEnabled(creditExpanded->Window));
    SendMessageA(creditTotal->Window, BM_CLICK, 0, 0);
    Pump();
    EXPECT_FALSE(IsWindowEnabled(creditExpanded->Window));
    EXPECT_EQ(d->Show->GetData() & 0x0C, 0);
    SendMessageA(creditTotal->Window, BM_CLICK, 0, 0);
    Pump();
    EXPECT_TRUE(IsWindowEnabled(creditExpanded->Window));
    EXPECT_EQ(d->Show->GetData() & 0x0C, 0x04);
    journaltest::Click(d, IDOK);
  };
  ASSERT_TRUE(EditZofSettings(nullptr, &form, kFormJournalOrder, false));
  ASSERT_TRUE(seen);
  EXPECT_EQ(form.Accounts.View(), "51");
  EXPECT_EQ(form.Options, zoCreditTotal);
  EXPECT_EQ(form.Name.View(), "Журнал-ордер"_ru);
  EXPECT_EQ(form.MaxSubOrder, 10);
  recorder.onShow = nullptr;
  form.Accounts = PStr("60");
  EXPECT_FALSE(EditZofSettings(nullptr, &form, kFormJournalOrder, false));  // cancelled
  EXPECT_EQ(form.Accounts.View(), "60");
}

// The forms window: groups that hold forms, a group's forms by name with
// equal names side by side, a form added through the form dialog into the
// group chosen there, a form deleted after its question.
TEST_F(ReportsTest, FormsWindowListsAddsAndDeletesForms) {
  TestFormList forms;
  auto add = TestFormList::Add;
  TZofFrame* frame = OpenZofList();
  ASSERT_TRUE(frame);
  Pump();
  TZofGrid* grid = frame->Forms();
  EXPECT_EQ(grid->RowCount(), 0);
  add("B", 0);
  add("A", 0);
  add("A", 0);
  add("X", 4);
  grid->Refresh();
  ASSERT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(CellOf(grid, 0, 0), "Журналы-ордера"_ru);
  EXPECT_EQ(CellOf(grid, 0, 1), "Шахматки"_ru);
  ASSERT_TRUE(grid->EnterLevel(0));
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(CellOf(grid, 0, 0) + CellOf(grid, 0, 1) + CellOf(grid, 0, 2), "AAB");
  EXPECT_EQ(CellOf(grid, 1, 0), "Декада"_ru);

  TModalRecorder recorder;
  recorder.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TZofFormDialog*>(static_cast<TUiObject*>(r.dialog));
    if (!d) return;
    ASSERT_TRUE(d->OpenForScript());
    Pump();
    PStr name;
    d->Name->GetText(name);
    EXPECT_EQ(name.View(), "Журнал-ордер"_ru);  // a new form of the group's kind
    d->Name->SetText(PStr("C"));
    d->Group->SetData(4);
    journaltest::Click(d, IDOK);
  };
  uint16_t command = CmdAddRow;
  grid->DoCommand(command);
  Pump();
  ASSERT_EQ(ZofFormList->Count, 5);
  EXPECT_TRUE(ZofFormList->Changed);
  EXPECT_EQ(grid->RowCount(), 3);  // the new form went to the chess sheets
  recorder.onShow = nullptr;
  recorder.Push(IDYES);
  grid->CurrentRow = 2;
  command = 24323;
  grid->DoCommand(command);
  ASSERT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(CellOf(grid, 0, 0) + CellOf(grid, 0, 1), "AA");
  grid->LeaveLevel();
  EXPECT_EQ(grid->RowCount(), 2);
  TUiObject::Free(frame);
  Pump();
}

// Отчеты → Журнально-ордерные формы: the form chosen in the selection dialog
// makes its report over the reporting period.
TEST_F(ReportsTest, ChosenFormMakesItsReport) {
  HandJournal();
  TestFormList forms;
  auto* form = new TZofForm(2);
  form->Name = PStr("mine");
  form->Accounts = PStr("51");
  form->Detail = 0;
  ASSERT_TRUE(ZofFormList->Insert(form));
  TModalRecorder recorder;
  std::string row;
  recorder.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TSelectDialog*>(static_cast<TUiObject*>(r.dialog));
    if (!d) return;
    ASSERT_TRUE(d->OpenForScript());
    Pump();
    TTableGrid* grid = d->Table();
    ASSERT_TRUE(grid->EnterLevel(0));
    row = CellOf(grid, 0, 0);
    journaltest::Click(d, IDOK);
  };
  TTableFrame* frame = RunZofForm();
  ASSERT_TRUE(frame);
  EXPECT_EQ(row, "mine (сч. 51)"_ru);
  auto* grid = dynamic_cast<TScetReportGrid*>(frame->Grid);
  ASSERT_TRUE(grid && grid->Report);
  EXPECT_EQ(grid->Report->Rows.size(), 4u);  // opening, two operations, total
  TUiObject::Free(frame);
  Pump();
}

// Kind words: О or O the turnover sheet of the level holding the account, С
// or S the balance sheet; another word asks, and Cancel opens nothing; an
// account the chart lacks opens nothing without asking.
TEST_F(ReportsTest, KindWordsOpenTheirReports) {
  HandJournal();
  TModalRecorder recorder;  // every dialog cancelled
  for (const char* word : {"оборотная"_ru, "Obved"}) {
    auto* frame = dynamic_cast<TObVedFrame*>(OpenScetReportByKind(nullptr, PStr("10/1"), PStr(word)));
    ASSERT_TRUE(frame) << word;
    EXPECT_EQ(frame->Sheet()->Params.Mode, 0);
    EXPECT_EQ(frame->Sheet()->ParentCode.View(), "10");
    EXPECT_TRUE(frame->Sheet()->Params.NoAutoRecalc);
    TUiObject::Free(frame);
  }
  auto* balances = dynamic_cast<TObVedFrame*>(OpenScetReportByKind(nullptr, PStr("10"), PStr("СТАРТ"_ru)));
  ASSERT_TRUE(balances);
  EXPECT_EQ(balances->Sheet()->Params.Mode, 1);
  EXPECT_EQ(balances->Sheet()->ParentCode.View(), "10");  // a group shows its own level
  TUiObject::Free(balances);
  EXPECT_TRUE(recorder.Shown().empty());
  EXPECT_EQ(OpenScetReportByKind(nullptr, PStr("51"), PStr("?")), nullptr);
  ASSERT_EQ(recorder.Shown().size(), 1u);
  EXPECT_EQ(recorder.Last().caption, "Счет 51"_ru);
  EXPECT_EQ(OpenScetReportByKind(nullptr, PStr("99"), PStr("?")), nullptr);
  EXPECT_EQ(recorder.Shown().size(), 1u);
  Pump();
}

// A correspondent code wider than every amount widens only its own column
// with "Разная ширина суммовых столбцов", every sum column without it.
TEST_F(ReportsTest, OwnWidthsOfExpandedColumns) {
  HandJournal();
  AddAll({"10/3333333333333333"}, 2);
  Append(D(12, 3), {{"51", "10/3333333333333333", 500}}, "long code");
  auto widths = [&](uint16_t options) {
    TScetReportDef def;
    def.Accounts = PStr("51");
    def.Options = options;
    def.Detail = 5;
    def.PeriodStart = D(1, 3);
    def.PeriodEnd = D(1, 4);
    def.CorrLevel = 1;
    TScetReportFrame* frame = CreateScetReportWindow(def);
    std::vector<int32_t> out;
    if (!frame) return out;
    TScetReportGrid* grid = frame->ReportGrid();
    for (int32_t c = 1; c < grid->ColumnCount(); ++c) {
      TTaggedStrNode* cell = grid->GetCellText(c, kHeaderRow);
      out.push_back(cell ? cell->Tag & 0xFFFF : -1);
      ListFreeAll(cell);
    }
    TUiObject::Free(frame);
    return out;
  };
  // Columns: "с кредита" 10/2, "с кредита" 10/333..., debit total.
  std::vector<int32_t> common = widths(zoDebitTotal | zoDebitExpanded);
  std::vector<int32_t> own = widths(zoDebitTotal | zoDebitExpanded | zoOwnWidths);
  ASSERT_EQ(common.size(), 3u);
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(common[0], 20);
  EXPECT_EQ(common[2], 20);
  EXPECT_EQ(own[1], 20);
  EXPECT_LT(own[0], 20);
  EXPECT_EQ(own[0], own[2]);
}

// The material report (accounts by rows): the row of an account kept in kg
// shows the quantity and unit beside each sum; what is exported, printed and
// summed in a block reads the same cells.
TEST_F(ReportsTest, MaterialReportRowsShowTheirQuantities) {
  HandJournal();
  TScetRec* goods = NewScetRec(PStr("41"), 1 | sfQuantity, PStr("goods"));
  goods->Unit = PStr("kg");
  ASSERT_EQ(PlScetDb->Insert(goods), 0);
  delete goods;
  Append(D(11, 3), {{"41", "60", 100000, 0, 2.5}}, "goods in");
  ResetTurnoverCaches(true);
  TZofForm form(kFormMaterial);
  form.Accounts = PStr("41");
  TScetReportDef def;
  MakeScetReportDef(&form, def);
  def.PeriodStart = D(1, 3);
  def.PeriodEnd = D(1, 4);
  TScetReportFrame* frame = CreateScetReportWindow(def);
  ASSERT_TRUE(frame);
  Pump();
  TScetReportGrid* grid = frame->ReportGrid();
  ASSERT_TRUE(grid->Report && grid->Report->QtyMode);
  ASSERT_EQ(CellOf(grid, 0, 0), "41");
  int32_t debitTotal = -1;
  for (int32_t c = 0; c < grid->ColumnCount(); ++c)
    if (CellOf(grid, c, kHeaderRow) == "Итого\rДебет"_ru) debitTotal = c;
  ASSERT_GE(debitTotal, 0);
  std::string cell = CellOf(grid, debitTotal, 0);
  EXPECT_NE(cell.find("2.5"), std::string::npos) << cell;
  EXPECT_NE(cell.find("kg"), std::string::npos) << cell;
  long double values[2] = {0, 0};
  EXPECT_EQ(grid->GetCellNumbers(debitTotal, 0, values), 2);
  EXPECT_EQ(double(values[1]), 2.5);
  static std::string exported;
  exported.clear();
  SetGridFileExport([](TTableGrid* g, const unsigned char*, const unsigned char*) {
    for (int32_t c = 0; c < g->ColumnCount(); ++c) exported += CellOf(g, c, 0) + "|";
    return 0;
  });
  EXPECT_EQ(ExportGridToFile(grid, PStr("XML"), PStr("out.xml")), 0);
  SetGridFileExport(nullptr);
  EXPECT_NE(exported.find("kg"), std::string::npos) << exported;
}

// The quiet export through the office-export library: the workbook is
// written without a message, and a file that cannot be written answers the
// library's result, no box and no file.
TEST_F(ReportsTest, QuietExportWritesTheWorkbook) {
  HandJournal();
  InstallGridSpreadsheetExport();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "quiet" + std::to_string(GetCurrentProcessId()) + ".xlsx";
  EXPECT_EQ(ExportScetReport(nullptr, PStr("10/1"), PStr("O"), PStr("EXCEL"), PStr(path)), 0);
  std::string bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    fclose(f);
  }
  DeleteFileA(path.c_str());
  EXPECT_EQ(bytes.compare(0, 2, "PK"), 0);
  // Entries are stored: the sheet's cells stand in the file as written.
  EXPECT_NE(bytes.find("xl/worksheets/sheet1.xml"), std::string::npos);
  EXPECT_NE(bytes.find("\xD0\x9E\xD0\xB1\xD0\xBE\xD1\x80\xD0\xBE\xD1\x82"), std::string::npos);  // "Оборот" in UTF-8
  std::string missing = std::string(temp) + "no such folder\\x.xlsx";
  EXPECT_EQ(ExportScetReport(nullptr, PStr("10/1"), PStr("O"), PStr("EXCEL"), PStr(missing)), kOexpWriteFailed);
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  SetGridFileExport(nullptr);
}

// Inside an active account that keeps quantities, names off: the code, then
// quantity and sum of the opening debit, both turnovers and the closing debit.
TEST_F(ReportsTest, QuantityColumnsInsideAnActiveQuantityAccount) {
  HandJournal();
  SetSettingsWord(ReportingBlock, kReportFlagsByte, 0);
  AddAll({"41"}, 1 | sfQuantity);
  TScetRec* goods = NewScetRec(PStr("41/1"), 1 | sfQuantity, PStr("goods"));
  goods->Unit = PStr("kg");
  ASSERT_EQ(PlScetDb->Insert(goods), 0);
  delete goods;
  Append(D(11, 3), {{"41/1", "60", 100000, 0, 2.5}}, "goods in");
  ResetTurnoverCaches(true);
  TObVedFrame* frame = OpenObVedEx(PStr("41"), nullptr, false, true, false, false, false);
  ASSERT_TRUE(frame);
  Pump();
  TObVedGrid* sheet = frame->Sheet();
  ASSERT_EQ(sheet->ColumnCount(), 9);
  ASSERT_EQ(sheet->RowCount(), 2);
  EXPECT_EQ(CellOf(sheet, 0, 0), "41/1");
  EXPECT_NE(CellOf(sheet, 3, 0).find("kg"), std::string::npos) << CellOf(sheet, 3, 0);
  EXPECT_TRUE(CellOf(sheet, 3, 1).empty());  // the total row's compact quantity stays empty
  PStr t;
  FormatKopecks(t, 100000);
  EXPECT_EQ(CellOf(sheet, 4, 0), std::string(t.View()));
  EXPECT_EQ(sheet->GetHeaderLineCount(), 3);
}

}  // namespace

namespace {

// "Развернутые столбцы кол. учета": unit, quantity, price and sum in columns of
// their own. A table of the layouts: the column count and what each column shows.
TEST_F(ReportsTest, ExpandedQuantityColumns) {
  HandJournal();
  uint16_t savedFurther = SettingsWord(OptionsBlock, kGeneralFurtherFlagsByte);
  SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, uint16_t(savedFurther | rfExpandedQtyColumns));
  AddAll({"41"}, 1 | sfQuantity);
  AddAll({"43"}, 2 | sfQuantity);
  for (const char* code : {"41/1", "43/1"}) {
    TScetRec* goods = NewScetRec(PStr(code), uint16_t((code[1] == '1' ? 1 : 2) | sfQuantity), PStr("goods"));
    goods->Unit = PStr("kg");
    ASSERT_EQ(PlScetDb->Insert(goods), 0);
    delete goods;
  }
  Append(D(11, 3), {{"41/1", "60", 100000, 0, 2.5}}, "goods in");
  Append(D(12, 3), {{"60", "43/1", 60000, 0, 3}}, "goods credited");
  ResetTurnoverCaches(true);
  auto text = [](Kopecks k) {
    PStr t;
    FormatKopecks(t, k);
    return std::string(t.View());
  };
  auto qty = [](double q) {
    PStr t;
    FormatQty(t, q);
    return std::string(t.View());
  };
  auto price = [](double p) {
    PStr t;
    FormatPrice(t, p);
    return std::string(t.View());
  };
  struct Case {
    uint16_t names;  // report flags' names mode
    bool balance;
    const char* parent;
    std::vector<std::string> header3;  // third header line of each column, "" for none
    std::vector<std::string> row;      // the account's cells
  };
  std::vector<Case> cases = {
      // Turnover sheet inside an active account, names off: code, unit, then
      // quantity, price and sum of the opening debit, both turnovers and the closing debit.
      {0, false, "41",
       {"", "", "Кол-во"_ru, "Цена"_ru, "Сумма"_ru, "Кол-во"_ru, "Цена"_ru, "Сумма"_ru, "Кол-во"_ru, "Цена"_ru,
        "Сумма"_ru, "Кол-во"_ru, "Цена"_ru, "Сумма"_ru},
       {"41/1", "kg", "-", "", "-", qty(2.5), price(400), text(100000), "-", "", "-", qty(2.5), price(400),
        text(100000)}},
      // Balance sheet inside a passive parent, names on: code, name, unit and the closing credit.
      {1, true, "43",
       {"", "", "", "Кол-во"_ru, "Цена"_ru, "Сумма"_ru},
       {"43/1", "goods", "kg", qty(3), price(200), text(60000)}},
  };
  for (const Case& c : cases) {
    SetSettingsWord(ReportingBlock, kReportFlagsByte, c.names);
    TObVedFrame* frame = c.balance ? OpenOstVedEx(PStr(c.parent), nullptr, false, true, false, false, false)
                                   : OpenObVedEx(PStr(c.parent), nullptr, false, true, false, false, false);
    ASSERT_TRUE(frame);
    Pump();
    TObVedGrid* sheet = frame->Sheet();
    ASSERT_EQ(sheet->ColumnCount(), int32_t(c.row.size())) << c.parent;
    ASSERT_EQ(sheet->RowCount(), 2);
    EXPECT_EQ(sheet->GetHeaderLineCount(), 3);
    if (!c.balance) SaveScreenShot("turnover_expanded", journaltest::WindowRect(main->Window));
    for (int32_t col = 0; col < sheet->ColumnCount(); ++col) {
      EXPECT_EQ(CellOf(sheet, col, 0), c.row[size_t(col)]) << c.parent << " column " << col;
      std::string head = CellOf(sheet, col, kHeaderRow);
      size_t second = head.find('\r') == head.npos ? head.npos : head.find('\r', head.find('\r') + 1);
      EXPECT_EQ(second == head.npos ? "" : head.substr(second + 1), c.header3[size_t(col)]) << col;
      // Quantity, price and sum columns count as numbers, code, name and unit do not.
      EXPECT_EQ(sheet->GetColumnKind(col), c.header3[size_t(col)].empty() ? 0 : 1) << col;
    }
    // The total row: "Итого", the parent's unit, and quantities because the parent keeps them.
    int32_t last = sheet->RowCount() - 1;
    EXPECT_EQ(CellOf(sheet, 0, last), "Итого"_ru);
    EXPECT_EQ(CellOf(sheet, int32_t(c.row.size()) - 3, last), c.row[c.row.size() - 3]) << c.parent;
    EXPECT_EQ(CellOf(sheet, int32_t(c.row.size()) - 1, last), c.row.back());
    TUiObject::Free(frame);
    Pump();
  }
  SetSettingsWord(OptionsBlock, kGeneralFurtherFlagsByte, savedFurther);
}

}  // namespace

namespace {

// A sheet made "в разрезе" of an account with "Автофильтр" on: the report of
// a row sets the automatic filter for that account, the new window owns it
// and the sheet goes; the filter is reset exactly when the new window closes.
// Without "Автофильтр" nothing is filtered and the sheet stays.
TEST_F(ReportsTest, AutomaticFilterGoesToTheNewReport) {
  HandJournal();
  // The default forms the reports are made from.
  TestFormList forms;
  TConfigObjectMakers makers = ConfigObjectMakers();
  makers.NewFilter = []() -> TBaseObj* { return new TBaseObj; };
  SetConfigObjectMakers(makers);
  DoneDataPaths();
  ASSERT_TRUE(InitDataPaths());
  SetPeriod(D(1, 3), D(1, 4));
  THozOpFilter filter;
  ResetHozOpFilter(filter);
  HozOpFilter = &filter;
  struct Reset {
    ~Reset() { HozOpFilter = nullptr; }
  } reset;
  int savedChoice = LastScetReportChoice;
  LastScetReportChoice = rcLedger;
  for (bool autoFilter : {false, true}) {
    SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(1 | (autoFilter ? rfAutoFilter : 0)));
    TObVedFrame* sheet = OpenObVedEx(nullptr, PStr("10"), true, true, false, false, false);
    ASSERT_TRUE(sheet);
    Pump();
    HWND sheetWindow = sheet->Window;
    TObVedGrid* grid = sheet->Sheet();
    int32_t row51 = -1;
    for (int32_t i = 0; i < grid->DataRowCount(); ++i)
      if (grid->SheetRow(i)->Code.View() == "51") row51 = i;
    ASSERT_GE(row51, 0);
    grid->CurrentRow = row51;
    TModalRecorder recorder;
    recorder.Push(IDOK);  // the choice dialog: the general ledger, chosen last time
    grid->EditOrAdd(false);
    Pump();
    ASSERT_EQ(recorder.Shown().size(), 1u);
    auto* report = FindOpenFrame<TScetReportFrame>(kScetReportWindowKind);
    ASSERT_TRUE(report) << autoFilter;
    EXPECT_EQ(report->Def.ClearFilterOnClose, autoFilter);
    EXPECT_EQ(report->Def.Breakdown.View(), autoFilter ? "10" : "");
    EXPECT_EQ(filter.IsOn(), autoFilter);
    EXPECT_EQ(IsWindow(sheetWindow) != 0, !autoFilter) << "the sheet goes when it hands the filter over";
    if (autoFilter) EXPECT_EQ(filter.CorrPattern.View(), "10*");
    TUiObject::Free(report);
    Pump();
    EXPECT_FALSE(filter.IsOn());
    if (IsWindow(sheetWindow)) TUiObject::Free(sheet);
    Pump();
  }
  LastScetReportChoice = savedChoice;
  DoneDataPaths();
}

}  // namespace

namespace {

// The form dialog of the forms window steps through the group's forms with
// its buttons, storing the shown form before each step; a new form has
// "С&ледующий" instead of the steps.
TEST_F(ReportsTest, FormDialogStepsThroughTheFormsOfTheWindow) {
  TestFormList forms;
  for (const char* name : {"A", "B", "C"}) forms.Add(name, 0);
  TZofFrame* frame = OpenZofList();
  ASSERT_TRUE(frame);
  Pump();
  TZofGrid* grid = frame->Forms();
  ASSERT_TRUE(grid->EnterLevel(0));
  ASSERT_EQ(grid->RowCount(), 3);
  auto name = [](TZofFormDialog* d) {
    PStr text;
    d->Name->GetText(text);
    return std::string(text.View());
  };
  TModalRecorder recorder;
  std::vector<std::string> seen;
  recorder.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TZofFormDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    Pump();
    EXPECT_FALSE(d->ButtonOfCommand(CmdRecordNextNew));
    seen.push_back(name(d));
    d->Accounts->SetText(PStr("51"));
    journaltest::Click(d, CmdRecordNext);
    seen.push_back(name(d));
    d->Name->SetText(PStr("BB"));
    journaltest::Click(d, CmdRecordNext);
    seen.push_back(name(d));
    journaltest::Click(d, CmdRecordFirst);
    seen.push_back(name(d));
    journaltest::Click(d, IDCANCEL);
  };
  grid->CurrentRow = 0;
  uint16_t command = CmdEditRow;
  grid->DoCommand(command);
  Pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "A"}));
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(CellOf(grid, 0, 0) + CellOf(grid, 0, 1) + CellOf(grid, 0, 2), "ABBC");
  EXPECT_EQ(grid->RowForm(0)->Accounts.View(), "51");  // stored before the first step
  EXPECT_TRUE(ZofFormList->Changed);
  // A new form: "С&ледующий" stores it and starts another.
  recorder.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TZofFormDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    Pump();
    EXPECT_FALSE(d->ButtonOfCommand(CmdRecordNext));
    d->Name->SetText(PStr("D"));
    journaltest::Click(d, CmdRecordNextNew);
    EXPECT_EQ(name(d), "Журнал-ордер"_ru);
    d->Name->SetText(PStr("E"));
    journaltest::Click(d, IDOK);
  };
  command = CmdAddRow;
  grid->DoCommand(command);
  Pump();
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(ZofFormList->Count, 5);
  TUiObject::Free(frame);
  Pump();
}

}  // namespace

namespace {

// A report exported by a kind word: the exporter gets the made table with the
// format and file name, the window closes again; without an exporter -1.
TEST_F(ReportsTest, ExportedReportIsMadeHandedToTheExportAndClosed) {
  HandJournal();
  static std::vector<std::string> calls;
  calls.clear();
  SetGridFileExport([](TTableGrid* grid, const unsigned char* format, const unsigned char* fileName) {
    auto* sheet = dynamic_cast<TObVedGrid*>(grid);
    PStr title;
    if (sheet) sheet->GetTitle(title);
    calls.push_back(std::string(title.View()) + "|" + std::to_string(grid->RowCount()) + "|" +
                    std::string(reinterpret_cast<const char*>(format + 1), format[0]) + "|" +
                    std::string(reinterpret_cast<const char*>(fileName + 1), fileName[0]));
    return 0;
  });
  EXPECT_EQ(ExportScetReport(nullptr, PStr("10/1"), PStr("O"), PStr("XML"), PStr("out.xml")), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "Оборотная ведомость/Счет 10 \"name 10\"|3|XML|out.xml"_ru);
  EXPECT_FALSE(FindOpenFrame<TObVedFrame>(kTurnoverSheetKind));
  EXPECT_EQ(ExportScetReport(nullptr, PStr("99"), PStr("O"), PStr("XML"), PStr("out.xml")), -1);
  SetGridFileExport(nullptr);
  EXPECT_EQ(ExportScetReport(nullptr, PStr("10"), PStr("С"_ru), PStr("XML"), PStr("out.xml")), -1);
  EXPECT_FALSE(FindOpenFrame<TObVedFrame>(kBalanceSheetKind));
  EXPECT_EQ(calls.size(), 1u);
  Pump();
}

}  // namespace

namespace {

// The legal reference link of the report and forms windows: 50016 is on only
// with a link and calls it for the grid; a new caption goes to the reference.
TEST_F(ReportsTest, LegalReferenceGoesThroughItsLink) {
  HandJournal();
  TestFormList forms;
  TScetReportDef def;
  def.Accounts = PStr("51");
  def.Options = zoDebitTotal;
  def.Detail = 4;
  def.PeriodStart = D(1, 3);
  def.PeriodEnd = D(1, 4);
  TTableFrame* frames[] = {CreateScetReportWindow(def), OpenZofList()};
  static TTableGrid* called = nullptr;
  static std::string presented;
  for (TTableFrame* frame : frames) {
    ASSERT_TRUE(frame);
    Pump();
    TTableGrid* grid = frame->Grid;
    EXPECT_FALSE(grid->IsCommandEnabled(CmdLawSupportContext));
    EXPECT_FALSE(grid->CaptionChanged(PStr("Закон"_ru)));
    SetLawSupportGridCall([](TTableGrid* g) {
      called = g;
      return true;
    });
    SetLawSupportPresentRef([](const unsigned char* text) {
      presented.assign(reinterpret_cast<const char*>(text + 1), text[0]);
      return true;
    });
    EXPECT_TRUE(grid->IsCommandEnabled(CmdLawSupportContext));
    uint16_t command = CmdLawSupportContext;
    grid->DoCommand(command);
    EXPECT_EQ(command, 0);
    EXPECT_EQ(called, grid);
    EXPECT_TRUE(grid->CaptionChanged(PStr("Закон"_ru)));
    EXPECT_EQ(presented, "Закон"_ru);
    SetLawSupportGridCall(nullptr);
    SetLawSupportPresentRef(nullptr);
    called = nullptr;
    TUiObject::Free(frame);
    Pump();
  }
}

// A sheet "в разрезе" of an account names it in its title with its name.
TEST_F(ReportsTest, SheetTitleNamesTheAccountInBreakdown) {
  HandJournal();
  TObVedFrame* frame = OpenObVedEx(nullptr, PStr("62"), true, true, false, false, false);
  ASSERT_TRUE(frame);
  Pump();
  PStr title;
  frame->Sheet()->GetTitle(title);
  EXPECT_EQ(title.View(), "Оборотная ведомость в разрезе 62 \"name 62\""_ru);
  TUiObject::Free(frame);
  Pump();
}

}  // namespace
