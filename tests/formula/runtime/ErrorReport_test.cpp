// Error reporting: levels, quiet mode, the runs' messages and the position column.
#include "RuntimeFixture.h"
#include "core/Text1251.h"
#include "formula/runtime/Module.h"

using ErrorReportTest = RuntimeFixture;

TEST_F(ErrorReportTest, QuietModeMarksAndLeavesTheListAlone) {
  BeginQuietErrors();
  ReportError(nullptr, "x", kMsgRunError);
  // The mark is the only trace of an error in quiet mode. It has to be read before EndQuietErrors,
  // which clears it.
  EXPECT_TRUE(QuietErrorMark());
  EXPECT_EQ(list->Count(), 0);
  EndQuietErrors();
  EXPECT_FALSE(QuietErrorMark());
  ReportError(nullptr, "y", kMsgRunError);
  EXPECT_EQ(list->Count(), 1);
}

TEST_F(ErrorReportTest, OnlyErrorLevelsMakeARunFail) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("PROG"), 0, nullptr);
  ClearModuleErrors(m);
  ReportWarning(m, PStr("warn"));
  ReportMessage(m, PStr("note"), kMsgMessage);
  EXPECT_FALSE(ShowRunErrors(m));
  for (uint8_t level : {kMsgSyntaxError, kMsgFatalError, kMsgRunError}) {
    // Cleared for each level, or the error of the previous level would make the next check pass by
    // itself.
    ClearModuleErrors(m);
    ReportMessage(m, PStr("bad"), level);
    EXPECT_TRUE(ShowRunErrors(m)) << int(level);
    EXPECT_EQ(list->Title, "PROG");
    EXPECT_EQ(list->EngineLabel, 1);
  }
  delete m;
}

TEST_F(ErrorReportTest, KeepingEarlierRunsCountsOnlyTheCurrentRun) {
  // The first setting keeps earlier messages. ClearModuleErrors then only starts a new run, so the
  // old error stays listed but no longer counts for the title or the result.
  SetErrorSettings(true, false, false);
  ReportError(nullptr, "old error", kMsgRunError);
  ClearModuleErrors(nullptr);
  EXPECT_EQ(list->Count(), 1);
  PStr title;
  GetErrorTitle(title);
  EXPECT_EQ(title.View(), "Ошибка"_ru);
  EXPECT_FALSE(ShowRunErrors(nullptr));
  ReportError(nullptr, "new error", kMsgFatalError);
  GetErrorTitle(title);
  EXPECT_EQ(title.View(), "new error");
  SetErrorSettings(false, false, false);
  ClearModuleErrors(nullptr);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(ErrorReportTest, WithoutMainWindowTheMessageIsLost) {
  SetUiHooks({});
  ReportError(nullptr, "lost", kMsgRunError);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(ErrorReportTest, PositionColumnText) {
  struct Case {
    const char* position;
    int line, column;
    const char* expected;
  } cases[] = {
      {"", 0, 0, ""},
      {"", 3, 0, "TITLE"},
      {"c:\\forms\\akt.blw;", 4, 0, "AKT.BLW"},  // no column: no suffix even with a line
      {"c:\\forms\\akt.blw;", 4, 7, "AKT.BLW :(7,4)"},
      {"akt.blw;SUMMA", 0, 2, "AKT.BLW :(2-SUMMA)"},
  };
  list->Title = "TITLE";
  for (const Case& c : cases) {
    // This message is never put into the list, so the test deletes it itself.
    TErrorMessage* m = TErrorMessage::Create("t", kMsgRunError);
    m->AppendPosition(c.position);
    m->Line = c.line;
    m->Column = c.column;
    EXPECT_EQ(list->PositionColumnText(*m), c.expected) << c.position;
    delete m;
  }
}

TEST_F(ErrorReportTest, ModulePositionGoesIntoTheMessage) {
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("P"), 0, nullptr);
  SetSourceName(m, PStr("A.BLW"));
  SetGraphName(m, PStr("SUMMA"));
  // No text position is set yet, so this error is placed at the graph; the next one is placed by
  // line and column, without the graph.
  ReportRunError(m, PStr("e1"));
  m->AddLine(PStr("x = 1"));
  m->AddLine(PStr("y = 2"));
  ASSERT_TRUE(m->SetTextPos(2, 5));
  EXPECT_FALSE(m->SetTextPos(3, 1));
  ReportRunError(m, PStr("e2"));
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(list->At(0)->PositionText(), "A.BLW;SUMMA");
  EXPECT_EQ(list->At(1)->PositionText(), "A.BLW");
  EXPECT_EQ(list->At(1)->Line, 2);
  EXPECT_EQ(list->At(1)->Column, 5);
  char buf[8];
  // Lines count from 1, and the text with its closing zero fits the eight bytes.
  EXPECT_TRUE(m->GetLine(buf, sizeof buf, false, 2));
  EXPECT_STREQ(buf, "y = 2");
  delete m;
}
