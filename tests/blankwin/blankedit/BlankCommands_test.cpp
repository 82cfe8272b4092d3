// The blank editor's test run and formula section: the test run stores a
// changed blank and keeps a copy that No at closing puts back whole (and a
// save makes stale); the formula window's text becomes the blank's when it
// closes; the control's text exchange; the states of the editor's commands
// and the jump to a named object.
#include <gtest/gtest.h>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankedit/BlankFormulae.h"
#include "core/FileUtils.h"
#include "core/UiText.h"
#include "editmenus/BlankMenus.h"
#include "winframe/TCommandWindow.h"

namespace {

// Stands for the formula window's link as the editor's F5 makes it.
struct TLink : TFormulaLink {
  // The link only points at the formula editor. OpenFormula creates the two together, and nothing
  // here deletes the editor.
  TBlankFormulaeEditor* v;
  TLink(TBlankEditor* o, TBlankFormulaeEditor* v) : TFormulaLink(o), v(v) {}
  // No window handle is given, Open reports success and Close does nothing. What passes through
  // this link is just the text and the Modified flag, both taken straight from the formula editor.
  HWND GetWindow() override { return nullptr; }
  bool Open() override { return true; }
  void Close() override {}
  // The whole line list replaces the blank's formula. The blank's own Modified is not touched
  // here, although the closing test expects it set once the window is freed.
  void ApplyText() override { Owner->Parts.Formula = v->TextLines(); }
  bool IsModified() override { return v->Modified; }
  void SetModified(bool on) override { v->Modified = on; }
};

// The view hook below captures nothing, so it reports through these two globals. SetUp resets the
// count for each test.
int gViewsOpened = 0;
std::string gViewedBytes;

class BlankCommands : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir, file;
  // The hooks are program-wide. TearDown puts these back so that the stub view does not outlive
  // the test.
  TBlankEditorHooks saved;
  void SetUp() override {
    BindLangLibrary();
    dir = trwtest::FreshTempFolder("trwblankcmd" + trwtest::Pid());
    file = dir + "\\ACT.BLW";
    ASSERT_TRUE(blankfiles::WriteBlank(file, "Акт"_ru, {"first line", "second line"}));
    saved = BlankEditorHooks();
    // A fresh set replaces all the hooks, not just the view's, so whatever was installed before
    // the test is out of play while it runs.
    TBlankEditorHooks hooks;
    // The view reads the file as the test run left it.
    hooks.OpenTestView = [](const std::string& name, int) {
      ++gViewsOpened;
      gViewedBytes = blankfiles::Bytes(name);
      return 1;
    };
    SetBlankEditorHooks(hooks);
    gViewsOpened = 0;
  }
  void TearDown() override {
    SetBlankEditorHooks(saved);
    trwtest::RemoveTree(dir);
  }
  // A null frame means that no window was made. The reason in refused is dropped, so callers check
  // the pointer, and they free the frame themselves.
  TBlankEditorFrame* Open() {
    bool refused = false;
    return static_cast<TBlankEditorFrame*>(app.CreateChecked(TBlankEditorFrame::Construct(nullptr, file), refused));
  }
  // The program's own formula window of the editor, linked to it.
  TBlankFormulaeFrame* OpenFormula(TBlankEditor* e) {
    // The editor exists only after the window is created, so the link comes last. On any failure
    // null is returned before a link is made, and e keeps the link it had.
    TBlankFormulaeFrame* formula = TBlankFormulaeFrame::Construct(nullptr, e);
    bool refused = false;
    if (!formula || !app.CreateChecked(formula, refused) || !formula->Editor()) return nullptr;
    e->FormulaLink = new TLink(e, formula->Editor());
    return formula;
  }
};

TEST_F(BlankCommands, TestRunStoresAndNoAtClosingPutsTheFirstFileBack) {
  // One answer is scripted, No, for the question that QueryClose asks near the end. The test runs
  // themselves must ask nothing, as exactly one box is counted.
  TModalRecorder boxes({IDNO});
  TBlankEditorFrame* frame = Open();
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  const std::string first = blankfiles::Bytes(file);

  // Unchanged: nothing stored, no copy.
  ASSERT_TRUE(e->OpenForView(0));
  EXPECT_TRUE(e->TempCopy.empty());
  EXPECT_EQ(blankfiles::Bytes(file), first);

  e->TypeChar('X');
  ASSERT_TRUE(e->OpenForView(0));
  EXPECT_NE(gViewedBytes, first) << "the view read the blank before the change";
  EXPECT_EQ(blankfiles::Bytes(dir + "\\ACT.BAK"), first);
  EXPECT_TRUE(e->Modified) << "closing must still ask";
  ASSERT_FALSE(e->TempCopy.empty());
  // The name is kept because closing removes the file, and the check after QueryClose still has to
  // look for it.
  const std::string copy = e->TempCopy;
  EXPECT_EQ(blankfiles::Bytes(copy), first);

  // A second run keeps the copy of the state before the first.
  e->TypeChar('Y');
  // If this run made a new copy, it would hold the blank with the X already stored, and No could
  // no longer bring back the first file.
  ASSERT_TRUE(e->OpenForView(1));
  EXPECT_EQ(e->TempCopy, copy);
  EXPECT_EQ(blankfiles::Bytes(copy), first);

  // No still lets the window close: QueryClose answers true after the first bytes are back in the
  // file.
  EXPECT_TRUE(e->QueryClose());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, trw::UiText(10006) + file + trw::UiText(10007));
  EXPECT_EQ(blankfiles::Bytes(file), first);
  EXPECT_FALSE(FileExistsFF(copy));
  EXPECT_EQ(gViewsOpened, 3);
  TUiObject::Free(frame);
}

TEST_F(BlankCommands, ASaveAfterTheTestRunIsWhatNoKeeps) {
  TModalRecorder boxes({IDNO});
  TBlankEditorFrame* frame = Open();
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  e->TypeChar('X');
  ASSERT_TRUE(e->OpenForView(0));
  const std::string copy = e->TempCopy;
  // The save accepts the X, so the copy from before the test run must go. Otherwise No at closing
  // would undo a save the user asked for.
  ASSERT_TRUE(e->SaveAll(false));
  EXPECT_FALSE(FileExistsFF(copy));
  const std::string saved = blankfiles::Bytes(file);
  // Only this Z comes after the save. No drops it and the file stays as saved, with the X in it.
  e->TypeChar('Z');
  EXPECT_TRUE(e->QueryClose());
  EXPECT_EQ(blankfiles::Bytes(file), saved);
  TUiObject::Free(frame);
}

TEST_F(BlankCommands, TheOwnFormulaWindowHandsItsTextToTheBlankWhenItCloses) {
  TModalRecorder boxes;
  TBlankEditorFrame* frame = Open();
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  // The lines go in before the formula window opens, because the window takes its text from the
  // blank at opening.
  e->Parts.Formula = {"A = 1;", "B = 2;"};
  TBlankFormulaeFrame* formula = OpenFormula(e);
  ASSERT_TRUE(formula);
  TBlankFormulaeEditor* view = formula->Editor();
  EXPECT_EQ(view->TextLines(), (std::vector<std::string>{"A = 1;", "B = 2;"}));
  EXPECT_EQ(std::string(formula->Title), trw::UiText(10085) + "Акт"_ru);

  view->GotoPos(1, 2, 0, false);
  view->TypeChar('C');
  EXPECT_FALSE(e->Modified);
  // The formula window is freed before the blank's frame, since its text is handed to an editor
  // that must still exist.
  TUiObject::Free(formula);
  EXPECT_EQ(e->FormulaLink, nullptr);
  EXPECT_EQ(e->Parts.Formula, (std::vector<std::string>{"A = 1;", "CB = 2;"}));
  EXPECT_TRUE(e->Modified);
  TUiObject::Free(frame);
}

TEST_F(BlankCommands, AChangeOnlyInTheFormulaWindowIsSaved) {
  TModalRecorder boxes;
  TBlankEditorFrame* frame = Open();
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  TBlankFormulaeFrame* formula = OpenFormula(e);
  ASSERT_TRUE(formula);
  // The blank itself stays unmodified, so SaveAll has to notice the change through the link's
  // IsModified.
  formula->Editor()->TypeChar('Q');
  ASSERT_FALSE(e->Modified);
  EXPECT_TRUE(e->SaveAll(false));
  EXPECT_FALSE(formula->Editor()->Modified);
  TUiObject::Free(formula);
  TUiObject::Free(frame);
  // A new window reads the blank from the disk, which shows that the Q reached the file and not
  // just the open editor.
  frame = Open();
  ASSERT_TRUE(frame);
  ASSERT_FALSE(frame->Editor()->Parts.Formula.empty());
  // Only the first character is compared, so any formula text that was in the blank before does
  // not matter.
  EXPECT_EQ(frame->Editor()->Parts.Formula[0].substr(0, 1), "Q");
  TUiObject::Free(frame);
}

TEST(FormulaControlText, EveryLineEndsInALineFeedAndComesBackTheSame) {
  struct TCase {
    std::vector<std::string> lines;
    std::string text;
  } cases[] = {
      {{"A = 1;"}, "A = 1;\n"},
      {{""}, "\n"},
      {{"A = 1;", "", "B = 2;"}, "A = 1;\n\nB = 2;\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FormulaControlText(c.lines), c.text);
    // The control shows an empty line after the last line feed.
    std::vector<std::string> shown;
    // The text is split at each line feed and the rest is added as a last line: "A = 1;\n" is
    // shown as "A = 1;" and an empty line. That extra line must not come back as a formula line.
    size_t at = 0;
    for (size_t nl; (nl = c.text.find('\n', at)) != std::string::npos; at = nl + 1) shown.push_back(c.text.substr(at, nl - at));
    shown.push_back(c.text.substr(at));
    EXPECT_EQ(FormulaLinesOfControl(shown), c.lines) << c.text;
  }
  // A line longer than 255 characters is cut to 255.
  EXPECT_EQ(FormulaLinesOfControl({std::string(300, 'x')}), std::vector<std::string>{std::string(255, 'x')});
  // A control with no lines still gives one empty line, so the formula is never without a line.
  EXPECT_EQ(FormulaLinesOfControl({}), std::vector<std::string>{""});
}

TEST_F(BlankCommands, CommandStatesAndTheJumpToANamedObject) {
  TModalRecorder boxes;
  TBlankEditorFrame* frame = Open();
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  // The first two numbers are the object's column and line, the same ones the jumps below expect
  // for the caret.
  auto* field = new TFieldObject(e, 5, 1, 6, 1);
  field->Text = "СУММА"_ru;
  e->AddObject(field);
  auto* button = new TButtonObject(e, 20, 2, 6, 1);
  button->Name = "КНОПКА"_ru;
  e->AddObject(button);
  e->AddObject(new TFrameObject(e, 30, 1, 5, 2));
  // Asks the editor window as a menu would; a nonzero answer means that the command is enabled.
  auto state = [&](unsigned id) { return SendMessageA(e->Window, WmUiQueryCommandEnabled, id, 0) != 0; };

  struct TCase {
    int32_t col, line;
    bool readOnly;
    unsigned command;
    bool enabled;
  } cases[] = {
      {5, 1, false, kCmdRenameFields, true},   {1, 2, false, kCmdRenameFields, false},
      {5, 1, true, kCmdRenameFields, false},   {1, 2, false, 65310, false},
      {1, 2, false, 65313, false},             {1, 2, false, 65311, true},
      {1, 2, true, 65311, false},              {1, 2, false, 47450, true},
      {1, 2, false, 50011, true},              {1, 2, false, 50016, false},
  };
  // The caret at 5,1 is on the field and at 1,2 on no object. Renaming fields needs both the field
  // under the caret and a blank that can be written.
  for (const TCase& c : cases) {
    e->ReadOnly = c.readOnly;
    e->GotoPos(c.col, c.line, 0, false);
    EXPECT_EQ(state(c.command), c.enabled) << c.command << " at " << c.col << "," << c.line << " ro " << c.readOnly;
  }
  e->ReadOnly = 0;

  // A field is found by its Text and a button by its Name. The whole name must match in the same
  // case: "сумма" and the shortened "СУММ" find nothing.
  struct TJump {
    std::string name;
    bool found;
    int32_t col, line;
  } jumps[] = {{"КНОПКА"_ru, true, 20, 2}, {"СУММА"_ru, true, 5, 1}, {"сумма"_ru, false, 0, 0}, {"СУММ"_ru, false, 0, 0}};
  for (const TJump& j : jumps) {
    e->GotoPos(1, 3, 0, false);
    EXPECT_EQ(e->GotoObjectByName(j.name), j.found) << j.name;
    if (j.found) EXPECT_EQ(std::make_pair(e->CaretCol, e->CaretLine), std::make_pair(j.col, j.line)) << j.name;
  }
  TUiObject::Free(frame);
}

}  // namespace
