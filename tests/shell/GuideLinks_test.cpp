// The guide's link language: which action each link reaches, with what.
#include <gtest/gtest.h>

#include <string>

#include "shell/GuideLinks.h"
#include "shell/GuideWindow.h"

namespace {

// Runs guide link texts through RunGuideLinkText and RunGuideUrl and compares what they reach as
// one string. Before each test the fixture swaps the real actions for kRecorder, whose entries
// flatten their arguments into gCall, and it puts the defaults back afterwards. A refused link is
// recognised by an empty gCall, so the string has to be empty before such a link is tried. The
// page and address checks at the end run no action and need no fixture.
std::string gCall;  // the last action reached, as "name|arguments"

// Returns true as a successful action would, so a refusal seen in these tests comes from the
// link's text and not from the action.
bool Record(std::string text) {
  gCall = std::move(text);
  return true;
}

// Filled by position, so the entries must keep the member order of TGuideLinkActions. Many share
// one signature: two swapped entries would still compile and show only as a wrong name in gCall.
const TGuideLinkActions kRecorder = {
    [](const std::string& p) { return Record("menu|" + p); },
    [](const std::string& n) { return Record("blanklist|" + n); },
    [](const std::string& n) { return Record("operlist|" + n); },
    [](const std::string& w, const std::string& a) { return Record("window|" + w + "|" + a); },
    [](const std::string& n) { return Record("chart|" + n); },
    [](const std::string& l) { return Record("line|" + l); },
    [](const std::string& n) { return Record("start|" + n); },
    [](const std::string& f, bool archive) { return Record((archive ? "archive|" : "blank|") + f); },
    [](const std::string& n) { return Record("operation|" + n); },
    [](const std::string& t) { return Record("help|" + t); },
    [](const std::string& f) { return Record("open|" + f); },
    [](const std::string& f, uint8_t mode, const TEditPos& p) {
      return Record("at|" + f + "|" + std::to_string(mode) + "|" + std::to_string(p.Line) + "|" +
                    std::to_string(p.Column) + "|" + std::to_string(p.Flags));
    },
};

class GuideLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetGuideLinkActions(kRecorder);
    gCall.clear();
  }
  void TearDown() override { SetGuideLinkActions(DefaultGuideLinkActions()); }
};

TEST_F(GuideLinksTest, EachKindReachesItsAction) {
  struct Case {
    const char* link;
    bool accepted;
    const char* call;  // "" when no action may run
  } cases[] = {
      {"menu(Операции:Журнал)", true, "menu|Операции:Журнал"},
      {"menu Операции:Журнал", false, ""},
      {"menu()", true, "menu|"},
      {"blanklist( Счёт )", true, "blanklist|Счёт"},
      {"operlist(Поступление)", true, "operlist|Поступление"},
      {"account(План Счетов, 50)", true, "window|План Счетов|50"},
      {"account(План Счетов)", false, ""},
      {"chart(Выручка)", true, "chart|Выручка"},
      {"function(util, Hello)", true, "line|[\"util.trl\"].Hello"},
      {"function(util.trl, Say, a, b c)", true, "line|[\"util.trl\"].Say(\"a\",\"b c\")"},
      {"function(util)", false, ""},
      {"start(report)", true, "start|report.trx"},
      {"blank(platej)", true, "blank|platej.blw"},
      {"blanklist(x.blw)", true, "blanklist|x.blw"},
      {"archive(platej.blw)", true, "archive|platej.blw"},
      {"operation(Продажа)", true, "operation|Продажа"},
      {"help(*h8.menu.open)", true, "help|*h8.menu.open"},
      {"edit(a.txt)", true, "open|a.txt"},
      {"edit(a.txt, eof, oem)", true, "at|a.txt|2|0|0|5"},
      {"edit(a.txt, twelve)", true, "open|a.txt"},
      {"edit(a.txt, 12, 3, PASTE)", true, "at|a.txt|0|12|3|6"},
      {"edit(a.txt, 12, ANSI)", true, "at|a.txt|1|12|0|4"},
      {"edit(a.txt, 12, 3, 4)", true, "open|a.txt"},
      {"goto(a)", false, ""},
      {"Menu(Операции:Журнал)", false, ""},
  };
  for (const Case& c : cases) {
    gCall.clear();
    EXPECT_EQ(RunGuideLinkText(c.link), c.accepted) << c.link;
    EXPECT_EQ(gCall, c.call) << c.link;
  }
}

// A quote inside a text stays text of the literal; a function that is not a
// plain name is refused, so a link adds no code of its own.
TEST_F(GuideLinksTest, FunctionTextsStayText) {
  // The text holds three quotes, one before hi and two after it. Each is doubled, so hi is
  // followed by four quotes and then the one that closes the literal.
  EXPECT_TRUE(RunGuideLinkText("function(lib, F, say \"hi\"\", x)"));
  EXPECT_EQ(gCall, "line|[\"lib.trl\"].F(\"say \"\"hi\"\"\"\"\",\"x\")");
  gCall.clear();
  EXPECT_FALSE(RunGuideLinkText("function(lib, F();Stop, a)"));
  EXPECT_EQ(gCall, "");
  // Without arguments the call has no parentheses; a quote in the library's name is doubled too.
  EXPECT_EQ(GuideFunctionLine("a\"b", "G", nullptr, 0), "[\"a\"\"b.trl\"].G");
}

TEST_F(GuideLinksTest, OnlyTrAddressesAreRun) {
  EXPECT_FALSE(RunGuideUrl("file://c:/docs/index.html"));
  EXPECT_EQ(gCall, "");
  EXPECT_TRUE(RunGuideUrl("tr:blank(x)"));
  EXPECT_EQ(gCall, "blank|x.blw");
}

TEST(GuideTarget, PagesAndAddresses) {
  EXPECT_EQ(GuideTarget("http://example.org/a"), "http://example.org/a");
  std::string page = GuideTarget("blank");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(page.rfind("file://", 0), 0u);
  EXPECT_NE(page.find("\\guide\\tr8\\blank.html"), std::string::npos);
  EXPECT_NE(GuideTarget("").find("\\guide\\tr8\\index.html"), std::string::npos);
  EXPECT_NE(GuidePagePath("a.htm").find("\\tr8\\a.htm"), std::string::npos);
}

}  // namespace
