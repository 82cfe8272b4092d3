// Table grids as DDE topics: the table kind read from the caption, the topic
// names and what the DDE server parses back, and the topic's life with the
// window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "GridFixture.h"
#include "core/Text1251.h"
#include "tables/TDdeTableGrid.h"
#include "winframe/TUiApp.h"

namespace {

// Two of these captions begin with the same word yet answer 2 and 8, so the longer beginning has
// to be told from the shorter one. A caption in capitals still answers its kind, and an unknown
// beginning answers 0 just as an empty caption does.
TEST(DdeTopics, TheCaptionsBeginningTellsTheTableKind) {
  struct Case {
    const char* caption;
    int kind;
  } cases[] = {
      {"Журнал-ордер по счету 51 за январь"_ru, 4},
      {"Ведомость"_ru, 2},  // kind 1 differs over that length, kind 2 agrees
      {"ОБОРОТНАЯ ВЕДОМОСТЬ"_ru, 1},
      {"Ведомость к ж.о. N 3"_ru, 8},
      {"Хозяйственные Операции"_ru, 3},
      {"Движение средств"_ru, 7},
      {"План счетов"_ru, 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TableKindOfCaption(c.caption), c.kind) << c.caption;
}

// A round trip: one set of parts goes through DdeTopicName, and the parsers must get the same days
// and accounts back. The kind decides which parts are used: 7 takes the days, the account and the
// second account in parentheses, 4 leaves out the second, 1 takes the period's text, and 3 and 0
// take none of them but still end with a blank.
TEST(DdeTopics, TopicNamesParseBackToTheirDaysAndAccounts) {
  TDdeReportParts parts;
  parts.First = EncodeDayNum(1, 1, 2024);
  parts.Last = EncodeDayNum(31, 12, 2024);
  parts.Account = "51";
  parts.Second = "касса"_ru;
  parts.Period = "за 2024 год"_ru;
  struct Case {
    int kind;
    std::string topic;
  } cases[] = {
      {7, "Движение средств <01:01:24-31:12:24> 51(касса)"_ru},
      {4, "Журнал-ордер <01:01:24-31:12:24> 51"_ru},
      {1, "Оборотная ведомость за 2024 год"_ru},
      {3, "Хозяйственные Операции "_ru},
      {0, " "},
  };
  for (const Case& c : cases) EXPECT_EQ(DdeTopicName(c.kind, parts), c.topic) << c.kind;

  const std::string cash = DdeTopicName(7, parts);
  // The flag picks the side of the dash: true reads 01:01:24 before it, false reads 31:12:24 after
  // it.
  EXPECT_EQ(DdeTopicDate(cash, true), parts.First);
  EXPECT_EQ(DdeTopicDate(cash, false), parts.Last);
  // Here the flag picks the account: false gives what stands before the parenthesis, true what
  // stands inside it.
  EXPECT_EQ(DdeTopicAccount(cash, false), "51");
  EXPECT_EQ(DdeTopicAccount(cash, true), "касса"_ru);
  const std::string journal = DdeTopicName(4, parts);
  EXPECT_EQ(DdeTopicAccount(journal, false), "51");
  EXPECT_EQ(DdeTopicAccount(journal, true), "") << "no parentheses";
  // Without "<" there are no days; without a blank, or ending with one, no account.
  EXPECT_EQ(DdeTopicDate("Журнал-ордер 51"_ru, true), 0);
  EXPECT_EQ(DdeTopicDate("Журнал-ордер 51"_ru, false), 0);
  EXPECT_EQ(DdeTopicAccount("Шахматка"_ru, false), "");
  EXPECT_EQ(DdeTopicAccount("Хозяйственные Операции "_ru, false), "");
}

// A server that keeps its topics by name and writes down what it is asked.
class FakeServer : public TDdeTopicServer {
 public:
  std::vector<std::string> names;  // nil-free slots: "" when removed
  std::vector<std::string> log;
  // Answers the slot's number, counted from 1, dressed as a pointer. It is never null for an added
  // topic and must not be dereferenced; null is kept for a refused name.
  TDdeTopic* AddTopic(const std::string& name) override {
    for (const std::string& n : names)
      if (n == name) {
        log.push_back("refused " + name);
        return nullptr;
      }
    names.push_back(name);
    log.push_back("add " + name);
    return reinterpret_cast<TDdeTopic*>(names.size());
  }
  void RemoveTopic(TDdeTopic* topic) override {
    if (!topic) return;
    // Back from the 1-based handle to the slot; at() throws on a handle this server never gave
    // out.
    std::string& n = names.at(reinterpret_cast<size_t>(topic) - 1);
    log.push_back("remove " + n);
    // The slot is emptied rather than erased, so later handles keep their numbers and the name can
    // be added again.
    n.clear();
  }
  void PostAdvise(TDdeTopic* topic) override { log.push_back("advise " + std::to_string(reinterpret_cast<size_t>(topic))); }
};

class ReportGrid : public TDdeTableGrid {
 public:
  TDdeReportParts parts;
  using TDdeTableGrid::TDdeTableGrid;
  int32_t RowCount() override { return 3; }
  // The parts are handed over as they are at the moment of the call, so a test can change them and
  // refresh the grid to get a new topic name.
  void GetDdeReportParts(TDdeReportParts& p) override { p = parts; }
};

// A captioned window on the stage holding one report grid.
struct ReportWindow {
  TUiWindow* frame;
  ReportGrid* grid;
  // The parts are filled in before CreateHandle because the topic is published while the window is
  // created; set later, they would be missing from its name.
  explicit ReportWindow(const std::string& caption) {
    frame = new TUiWindow(TestStage(), caption.c_str());
    frame->Style = WS_CHILD | WS_VISIBLE | WS_CAPTION;
    frame->W = 300;
    frame->H = 200;
    grid = new ReportGrid(frame, 0);
    grid->parts.First = EncodeDayNum(1, 1, 2024);
    grid->parts.Last = EncodeDayNum(31, 1, 2024);
    grid->parts.Account = "51";
    grid->W = 280;
    grid->H = 150;
    frame->CreateHandle();
  }
  ~ReportWindow() { TUiObject::Free(frame); }
};

class StageApp : public TUiApp {
 public:
  StageApp() : TUiApp("stage") { MainWindow = TestStage(); }
  // The stage is only borrowed: this body runs before the base destructor, which then finds no
  // main window.
  ~StageApp() override { MainWindow = nullptr; }
  void CreateMainWindow() override {}
};

}  // namespace

TEST(DdeTopics, AGridIsATopicFromItsWindowsCreationToItsEnd) {
  FakeServer server;
  SetDdeTopicServer(&server);
  const std::string topic = "Журнал-ордер <01:01:24-31:01:24> 51"_ru;
  {
    // Same caption and same parts, hence the same topic name for both windows.
    ReportWindow first("Журнал-ордер по счету 51"_ru);
    ReportWindow second("Журнал-ордер по счету 51"_ru);
    EXPECT_NE(first.grid->Topic, nullptr);
    EXPECT_EQ(second.grid->Topic, nullptr) << "the same name is published once";
    EXPECT_EQ(server.log, (std::vector<std::string>{"add " + topic, "refused " + topic}));

    // A refresh renews the topic under the period of now and tells the linked clients.
    server.log.clear();
    first.grid->parts.Last = EncodeDayNum(29, 2, 2024);
    first.grid->Refresh();
    const std::string renewed = "Журнал-ордер <01:01:24-29:02:24> 51"_ru;
    // The old name leaves slot 1 and the new one is appended as slot 2, so "advise 2" shows that
    // the clients are told about the renewed topic and not the removed one.
    EXPECT_EQ(server.log, (std::vector<std::string>{"remove " + topic, "add " + renewed, "advise 2"}));
    // Now the second finds its name free.
    server.log.clear();
    // Its parts still end on 31 January, and that name was given up by the first grid's refresh.
    second.grid->Refresh();
    EXPECT_NE(second.grid->Topic, nullptr);
    // Cleared so that the count after the block holds just the two removals.
    server.log.clear();
  }
  EXPECT_EQ(server.log.size(), 2u) << "both topics go with their windows";
  SetDdeTopicServer(nullptr);
  // Without a server nothing is published.
  ReportWindow alone("Шахматка"_ru);
  EXPECT_EQ(alone.grid->Topic, nullptr);
}

TEST(DdeTopics, CopyAsksTheMainWindowForALinkedCopyAndCutNeverDeletes) {
  StageApp app;
  ReportWindow report("Главная книга"_ru);
  report.grid->Refresh();
  std::vector<std::pair<WPARAM, LPARAM>> sent;
  // A lambda can become a WNDPROC only if it captures nothing, so the record, the switch and the
  // old procedure reach it through statics.
  static std::vector<std::pair<WPARAM, LPARAM>>* record = nullptr;
  record = &sent;
  static bool takesLinkedCopy = false;
  HWND main = TestStage()->Window;
  static WNDPROC old = nullptr;
  old = WNDPROC(SetWindowLongPtrA(main, GWLP_WNDPROC, LONG_PTR(+[](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    // The linked copy is written down and swallowed; the query below answers with the switch, and
    // other messages go on to the stage's own procedure.
    if (msg == WM_COMMAND && LOWORD(wp) == CmdCopyWithLink) {
      record->emplace_back(wp, lp);
      return 0;
    }
    if (msg == WmUiQueryCommandEnabled && wp == CmdCopyWithLink) return takesLinkedCopy;
    return CallWindowProcA(old, w, msg, wp, lp);
  })));
  static TTableGrid* exported = nullptr;
  SetDdeExportTable([](TTableGrid* grid) { exported = grid; });
  // A main window that does not make linked copies: Copy and Cut are not offered.
  takesLinkedCopy = false;
  EXPECT_FALSE(report.grid->IsCommandEnabled(CmdCopy));
  EXPECT_FALSE(report.grid->IsCommandEnabled(CmdCut));
  EXPECT_FALSE(report.grid->ExecuteCommand(CmdCopy, false));
  EXPECT_TRUE(sent.empty());
  takesLinkedCopy = true;
  EXPECT_TRUE(report.grid->IsCommandEnabled(CmdCopy)) << "the grid has a current row";
  EXPECT_TRUE(report.grid->IsCommandEnabled(CmdCut));
  EXPECT_TRUE(report.grid->IsCommandEnabled(CmdDdeExport));
  EXPECT_TRUE(report.grid->ExecuteCommand(CmdCopy, false));
  EXPECT_TRUE(report.grid->ExecuteCommand(CmdCut, true));
  EXPECT_TRUE(report.grid->ExecuteCommand(CmdDdeExport, false));
  // Put back before the test ends: the stage serves other tests too, and record points at a local
  // vector.
  SetWindowLongPtrA(main, GWLP_WNDPROC, LONG_PTR(old));
  SetDdeExportTable(nullptr);
  const LPARAM grid = reinterpret_cast<LPARAM>(report.grid->Window);
  // Copy and Cut send the same command with the grid's window handle. The Copy tried while the
  // switch was off left no entry, and the export goes through its callback instead of a message.
  EXPECT_EQ(sent, (std::vector<std::pair<WPARAM, LPARAM>>{{CmdCopyWithLink, grid}, {CmdCopyWithLink, grid}}));
  EXPECT_EQ(exported, report.grid);
  EXPECT_EQ(report.grid->Rows, 3) << "nothing was deleted";
}
