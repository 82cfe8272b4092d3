// In-place editing: the controller opens a cell editor over the current cell,
// posts the row through its record editor under the program-wide edit lock,
// cancels, reopens a refused cell, and finds values and rewrites cell lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "ModalScript.h"
#include "PlainCellEditor.h"
#include "core/Text1251.h"
#include "tables/EditLock.h"
#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableStatusBar.h"
#include "winframe/TUiApp.h"

namespace {

// What the row editors stored, and what they saw while storing.
struct StoreLog {
  // One entry for each StoreRecord call, so the size tells how often a row was stored.
  std::vector<std::string> texts;
  std::vector<bool> lockedWhileStoring;
  // Called from inside StoreRecord, which lets a test act while the edit lock is held.
  std::function<void()> duringStore;
};
// Global because the controllers make the row editors themselves and a test has no chance to hand
// them a log; SetUp empties it.
StoreLog gStores;

// A row of the sample grid: column 0 a text, column 2 a date.
class SampleRowEditor : public TRowRecordEditor {
 public:
  using TRowRecordEditor::TRowRecordEditor;
  // The place in Fields is not the column: place 1 holds column 2. The second argument is the
  // sub-line, where -1 stands for the whole cell. Column 1 gets no value on purpose, so tests have
  // a cell that cannot be edited.
  bool BuildInPlace() override {
    Fields[0] = new TTextCellValue(0, -1, 20);
    Fields[1] = new TDateCellValue(2, -1);
    return true;
  }
  bool LoadRecord() override {
    PStr text(Owner->GetCellLine(0, 0));
    Fields[0]->SetValue(text);
    return true;
  }
  bool StoreRecord() override {
    gStores.texts.push_back(Owner->GetText(0));
    // Records true when the lock is held at this moment, which is what a store must see.
    gStores.lockedWhileStoring.push_back(!IsEditingAllowed());
    // Runs once; taken out first, since it may be replaced while it runs.
    std::function<void()> during = std::move(gStores.duringStore);
    // A moved-from std::function may hold anything, so it is emptied explicitly; otherwise a
    // second store could run the hook again.
    gStores.duringStore = nullptr;
    if (during) during();
    return true;
  }
};

class SampleController : public TEditController {
 public:
  using TEditController::TEditController;
  int32_t DefaultColumn() override { return 0; }
  // The old editor is deleted and the pointer cleared first, so a failure below leaves no record
  // editor rather than a dangling one.
  void BuildRecordEditor() override {
    delete RecordEditor;
    RecordEditor = nullptr;
    SampleRowEditor* e = NewObj<SampleRowEditor>(this, false, nullptr);
    // Only an editor that opened is installed. One that failed to open is deleted here, and
    // deleting null, when NewObj gave nothing, does no harm.
    if (e && e->OpenInPlace()) RecordEditor = e; else delete e;
  }
  // The kind is ignored: text and date cells alike get the plain editor.
  TUiWindow* CreateEditor(int kind) override { return new PlainCellEditor(this); }
};

// An application whose main window is the tests' stage.
class StageApp : public TUiApp {
 public:
  StageApp() : TUiApp("stage") { MainWindow = TestStage(); }
  // Lets go of the borrowed stage before the base destructor runs.
  ~StageApp() override { MainWindow = nullptr; }
  void CreateMainWindow() override {}
};

// Members are destroyed in reverse order, so the host's window goes while the application object
// still exists.
class EditController : public testing::Test {
 protected:
  StageApp app;
  GridHost host{kGridNewRow, 5};
  SampleController* controller = nullptr;
  void SetUp() override {
    gStores = StoreLog{};
    // Starts from an open lock whatever an earlier test left behind; TearDown does the same for
    // the next one.
    ResetEditLock();
    controller = new SampleController(host.grid);
    // The grid owns the controller from here. The fixture's raw pointer is valid only until the
    // grid replaces or frees it.
    host.grid->Controller.reset(controller);
    // Typed keys go to the focused window of the foreground thread, so both are set before a test
    // presses any.
    SetForegroundWindow(TestStage()->Window);
    SetFocus(host.grid->Window);
    host.Settle();
  }
  void TearDown() override { ResetEditLock(); }
  void Type(const char* text) {
    // The low byte of VkKeyScanA is the key and the high byte the shift state, which is dropped.
    // Texts for Type must therefore need no Shift: lower-case letters and digits.
    for (const char* c = text; *c; ++c) PressKeys({WORD(VkKeyScanA(*c) & 0xFF)});
    host.Settle();
  }
  // Reads the window's text, not the stored value; without an editor the answer is an empty
  // string.
  std::string EditorText() {
    char text[256] = {};
    if (controller->Editor) GetWindowTextA(controller->Editor->Window, text, sizeof text);
    return text;
  }
};

}  // namespace

TEST_F(EditController, OpensOverTheCellPostsAndCancels) {
  // MoveTo takes the column first, then the row, so this is row 2 and the editor is expected to
  // start with "r2c0".
  host.grid->MoveTo(0, 2);
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  host.Settle();
  ASSERT_NE(controller->Editor, nullptr);
  HWND editor = controller->Editor->Window;
  EXPECT_TRUE(IsWindowVisible(editor));
  EXPECT_EQ(GetFocus(), editor);
  EXPECT_TRUE(controller->EditorHasFocus());
  EXPECT_EQ(EditorText(), "r2c0") << "the editor starts from the row's text";
  RECT cell{}, placed{};
  ASSERT_TRUE(host.grid->CellLineRect(0, 2, 0, cell));
  GetWindowRect(editor, &placed);
  // The editor's rectangle comes in screen coordinates and the cell's in the grid's client ones; a
  // RECT is mapped as two points so they can be compared.
  MapWindowPoints(nullptr, host.grid->Window, reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, cell.left);
  EXPECT_EQ(placed.top, cell.top);
  EXPECT_EQ(placed.right, cell.right);

  // Typed keys go into the editor; posting stores the row once, under the lock.
  SendMessageA(editor, EM_SETSEL, 0, -1);
  Type("abc");
  EXPECT_EQ(EditorText(), "abc");
  EXPECT_TRUE(controller->Post(false, true));
  EXPECT_EQ(gStores.texts, std::vector<std::string>{"abc"});
  EXPECT_EQ(gStores.lockedWhileStoring, std::vector<bool>{true});
  EXPECT_TRUE(IsEditingAllowed()) << "the lock opens after the store";
  EXPECT_TRUE(IsWindowEnabled(TestStage()->Window));
  EXPECT_EQ(controller->Editor, nullptr);
  EXPECT_TRUE(controller->IsIdle());
  EXPECT_FALSE(controller->IsRowChanged());

  // Cancel drops what was typed: nothing is stored, the grid shows its own text.
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  host.Settle();
  SendMessageA(controller->Editor->Window, EM_SETSEL, 0, -1);
  Type("xyz");
  // Moves the editor's text into the row's value without posting, so the controller shows "xyz"
  // while the store log stays as it was.
  controller->StoreEditorValue();
  EXPECT_TRUE(controller->ShowsEditedTexts());
  EXPECT_EQ(controller->GetCellLine(0, 0), "xyz");
  controller->Cancel();
  // The one entry is from the post above; Cancel added none.
  EXPECT_EQ(gStores.texts.size(), 1u);
  EXPECT_EQ(controller->Editor, nullptr);
  EXPECT_FALSE(controller->ShowsEditedTexts());
  EXPECT_EQ(GetFocus(), host.grid->Window);
  PStr shown;
  host.grid->CellTextAt(0, 2, shown);
  EXPECT_EQ(std::string(shown.View()), "r2c0");
}

TEST_F(EditController, TheLockNestsAndAGridInADialogTakesItOver) {
  host.grid->MoveTo(0, 1);
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  // Nothing is typed in this test, so the row is marked as changed by hand for Post to have
  // something to store.
  controller->SetRowChanged(true);

  // During the store: a second grid of the main window opens no editor, while a
  // grid in a dialog opened now edits and hands the lock back when it goes.
  GridHost other(kGridNewRow, 3, 300, 200);
  auto otherController = new SampleController(other.grid);
  other.grid->Controller.reset(otherController);
  // Each flag starts at the opposite of what is expected below, so the test fails if the hook
  // never runs.
  bool otherOpened = true, dialogOpened = false, lockedAfterDialog = false, lockedNested = false;
  gStores.duringStore = [&] {
    ModalBegin();  // a nested level (a cut inside the store)
    ModalEnd();
    lockedNested = !IsEditingAllowed();
    otherOpened = otherController->BeginEdit(0, 0, false, false);

    // No parent, so the window stands apart from the stage; that is what sets its grid apart from
    // the second one, which is refused.
    auto dialog = new TUiWindow(nullptr, "dialog");
    dialog->Style = WS_POPUP | WS_VISIBLE;
    dialog->X = 500;
    dialog->Y = 400;
    dialog->W = 300;
    dialog->H = 200;
    auto grid = new SampleGrid(dialog, kGridNewRow);
    grid->rows = 3;
    grid->W = 300;
    grid->H = 200;
    auto dialogController = new SampleController(grid);
    // The controller is attached before the dialog's windows are created, and the dialog's grid
    // owns it.
    grid->Controller.reset(dialogController);
    dialog->CreateHandle();
    grid->Refresh();
    UpdateWindow(grid->Window);
    // Asked inside the store: the lock reads open here because the dialog's grid has taken it
    // over.
    dialogOpened = IsEditingAllowed() && dialogController->BeginEdit(0, 0, false, false) &&
                   dialogController->Editor != nullptr;
    // Freed while the row is still being stored, so the check after it can see the lock return to
    // its first holder.
    TUiObject::Free(dialog);
    lockedAfterDialog = !IsEditingAllowed();
  };
  EXPECT_TRUE(controller->Post(false, true));
  EXPECT_TRUE(lockedNested) << "a nested ModalEnd leaves the outer lock held";
  EXPECT_FALSE(otherOpened) << "no editor opens while a row is stored";
  EXPECT_EQ(otherController->Editor, nullptr);
  EXPECT_TRUE(dialogOpened) << "a grid in a dialog made during the store edits";
  EXPECT_TRUE(lockedAfterDialog) << "the dialog's grid gave the lock back";
  EXPECT_TRUE(IsEditingAllowed());
  EXPECT_TRUE(IsWindowEnabled(TestStage()->Window));
  // One entry: the dialog's grid opened an editor but stored no row.
  EXPECT_EQ(gStores.lockedWhileStoring, std::vector<bool>{true});
}

TEST_F(EditController, ARefusedCellOpensAgainAndTheRowIsKept) {
  struct Case {
    const char* name;
    bool withMessages;  // false: the editor lost the focus, or could not be placed
  } cases[] = {{"posted with messages", true}, {"posted quietly", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, so the count of boxes starts from zero.
    TModalRecorder boxes;
    host.grid->MoveTo(0, 3);
    ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
    SendMessageA(controller->Editor->Window, EM_SETSEL, 0, -1);
    Type("kept");
    controller->StoreEditorValue();
    auto date = static_cast<TDateCellValue*>(controller->RecordEditor->Fields[1]);
    // Puts the value into its refused state directly, without typing into a date cell.
    date->Status = -1;  // the user typed something that is no date

    EXPECT_FALSE(controller->Post(false, c.withMessages));
    // Exactly one box is expected in both cases: the refusal is shown even when the row is posted
    // quietly.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text, "Некорректная дата"_ru);
    EXPECT_TRUE(gStores.texts.empty());
    EXPECT_TRUE(controller->IsRowChanged()) << "the row stays pending";
    EXPECT_EQ(controller->ReturnRow(), 3);
    // Editing began in column 0, so this shows the editor being moved to the failing value: place
    // 1, which is column 2.
    EXPECT_EQ(controller->Column(), 2) << "the editor opens on the refused date";
    ASSERT_NE(controller->Editor, nullptr);
    EXPECT_EQ(controller->GetCellLine(0, 0), "kept");
    EXPECT_EQ(host.grid->CurrentRow, 3);

    // Corrected, the row is stored with what was typed before.
    date->Status = 0;
    EXPECT_TRUE(controller->Post(false, true));
    EXPECT_EQ(gStores.texts, std::vector<std::string>{"kept"});
    // -1 means that no row is waiting to be returned to.
    EXPECT_EQ(controller->ReturnRow(), -1);
    // SetUp does not run between the cases, so the log is emptied here; otherwise the next case
    // would find "kept" already stored.
    gStores = StoreLog{};
  }
}

TEST_F(EditController, ReadOnlyAndMissingCellsOpenNoEditor) {
  host.grid->MoveTo(0, 0);
  controller->Options &= ~TEditController::kAutoPost;
  // Column 1 has no value; column 2's date is disabled by the record editor.
  EXPECT_FALSE(controller->BeginEdit(1, 0, false, false));
  EXPECT_EQ(controller->Editor, nullptr);
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  ASSERT_NE(controller->RecordEditor, nullptr);
  // Disabled on the live record editor, so it counts for the row being edited and not for the ones
  // built later.
  controller->RecordEditor->Fields[1]->Enabled = 0;
  int32_t line = 0;
  // 2 means the cell has a value that is read-only; 3 means there is nothing to edit, be it a
  // column without a value or a row below 0.
  EXPECT_EQ(controller->CanEditCell(0, 2, line, false), 2);
  EXPECT_EQ(controller->CanEditCell(0, 9, line, false), 3);
  EXPECT_EQ(controller->CanEditCell(-1, 0, line, false), 3);
  // The answer is true although no editor opens, so callers must look at Editor to learn whether
  // one did.
  EXPECT_TRUE(controller->EditCell(2, 0, false, false, false, false));
  EXPECT_EQ(controller->Editor, nullptr);

  // Skipped downwards, the next row's cell opens instead.
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  controller->RecordEditor->Fields[1]->Enabled = 0;
  // The last argument true allows moving down. Row 0's date is disabled, so row 1 is tried in the
  // same column, where a newly built record editor has its date enabled.
  EXPECT_TRUE(controller->EditCell(2, 0, false, false, false, true));
  EXPECT_EQ(controller->Row(), 1);
  EXPECT_EQ(controller->Column(), 2);
  EXPECT_NE(controller->Editor, nullptr);
  controller->Cancel();

  // While the lock is held nothing opens.
  ModalBegin();
  EXPECT_FALSE(controller->BeginEdit(0, 0, false, false));
  EXPECT_EQ(controller->Editor, nullptr);
  ModalEnd();
  EXPECT_EQ(TestStage()->Window ? IsWindowEnabled(TestStage()->Window) : TRUE, TRUE);
}

TEST(EditControllerLogic, FindValueTakesExactWholeOrNearestLines) {
  GridHost host(0, 2);
  struct Controller : SampleController {
    using SampleController::SampleController;
    // Does nothing, so the record editor put together by hand below is not replaced.
    void BuildRecordEditor() override {}
  } controller(host.grid);
  auto editor = NewObj<SampleRowEditor>(&controller, false, nullptr);
  // Drops the fields the editor may already have, then fills chosen places. Places 5 to 14 stay
  // empty, so the search has to pass over gaps to reach place 15.
  editor->FreeFields();
  editor->Fields[0] = new TTextCellValue(1, 0, 10);
  editor->Fields[1] = new TTextCellValue(1, 2, 10);
  editor->Fields[2] = new TTextCellValue(2, -1, 10);
  editor->Fields[3] = new TTextCellValue(3, 1, 10);
  editor->Fields[4] = new TTextCellValue(3, 3, 10);
  editor->Fields[15] = new TTextCellValue(4, 0, 10);
  controller.RecordEditor = editor;
  struct Case {
    int32_t column, line;
    bool nearest;
    int32_t index, lineAfter;
  } cases[] = {
      {1, 2, false, 1, 2},  {1, 1, false, -1, 1},  // exact only
      {1, 1, true, 0, 0},                          // equally near: the lower place wins
      {2, 0, false, 2, -1}, {2, 2, false, -1, 2},  // the whole cell answers sub-line 0...
      {2, 2, true, 2, -1},                         // ...and any sub-line when nearest
      {3, 0, true, 3, 1},   {3, 5, true, 4, 3},
      {4, 0, false, 15, 0},                        // place 15 counts like the others
      {5, 0, true, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "/" << c.line << (c.nearest ? " nearest" : ""));
    // A copy, because FindValue writes to its argument and the table is const here.
    int32_t line = c.line;
    EXPECT_EQ(controller.FindValue(c.column, line, c.nearest), c.index);
    EXPECT_EQ(line, c.lineAfter);
  }
  controller.SetText(15, "abc");
  EXPECT_EQ(controller.GetText(15), "abc");
  controller.SetText(16, "abc");  // outside the places: nothing
  EXPECT_EQ(controller.GetText(16), "");
  // Sixteen characters go into a value made with width 10, so the last six are lost.
  controller.SetText(0, "0123456789ABCDEF");
  EXPECT_EQ(controller.GetText(0), "0123456789") << "cut to the value's width";
}

TEST(EditControllerLogic, CellLinesAreRewrittenOneAtATime) {
  const std::string cr(1, kCellLineBreak);
  struct Case {
    const char* name;
    std::string cell, text;
    int32_t subLine;
    // The three switches: write only where the line is empty, drop the line if it is the last one,
    // and take the text as the whole cell.
    bool onlyIfEmpty, dropIfLast, whole;
    std::string expected;
  } cases[] = {
      {"third line of a one-line cell", "a", "c", 2, false, false, false, "a" + cr + cr + "c"},
      {"a single line is replaced", "a", "b", 0, false, false, false, "b"},
      {"the middle line", "a" + cr + "b" + cr + "c", "X", 1, false, false, false, "a" + cr + "X" + cr + "c"},
      {"only into an empty line", "a" + cr + "b", "X", 1, true, false, false, "a" + cr + "b"},
      {"into an empty line", "a" + cr, "X", 1, true, false, false, "a" + cr + "X"},
      {"the last line dropped", "a" + cr + "b", "X", 1, false, true, false, "a"},
      {"a lone 0 cuts the cell before the line", "a" + cr + "b" + cr + "c", std::string(1, '\0'), 1, false,
       false, false, "a"},
      {"the whole cell", "a" + cr + "b", "X", 1, false, false, true, "X"},
      {"no sub-line: the whole cell", "a" + cr + "b", "X", -1, false, false, false, "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trw::ReplaceCellLine(c.cell, c.text, c.subLine, c.onlyIfEmpty, c.dropIfLast, c.whole), c.expected);
  }
}

TEST(RecordEditorInPlace, FieldsAreCheckedInOrderAndEditedThroughTheRow) {
  GridHost host(0, 2);
  SampleController controller(host.grid);
  // The order matters: the grid moves to row 1, the controller takes that row over, and then its
  // texts are read, which is where "r1c3" below comes from.
  host.grid->MoveTo(0, 1);
  controller.FollowGridRow(false);
  controller.ReloadRowTexts();

  // An editor of the in-place kind never makes a dialog.
  struct InPlaceEditor : TRecordEditor {
    using TRecordEditor::TRecordEditor;
    // With this true the editor works through the controller's row, so GetDialog stays null.
    bool IsInPlace() override { return true; }
    bool BuildInPlace() override {
      Fields[0] = new TMoneyCellValue(1, -1, 12, 2, -1e15, 1e15, 0, 0);
      Fields[1] = new TTextCellValue(3, -1, 10);
      Fields[2] = new TNumberCellValue(4, -1, 12, 2, -1e15, 1e15, 0, 0);
      return true;
    }
  };
  InPlaceEditor* editor = NewObj<InPlaceEditor>(TRecordOwner(&controller), "", 0, false, host.grid);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetDialog(), nullptr);
  EXPECT_EQ(editor->Controller, &controller);
  // Handed to the controller, because its cell texts and values are looked up through
  // RecordEditor.
  controller.RecordEditor = editor;

  // Money is kept in kopecks: 123456 of them show as 1234.56 in the cell, while GetMoney gives
  // back the whole number.
  Kopecks amount = 123456;
  editor->PutNumber(editor->Fields[0], &amount, 2);
  EXPECT_EQ(controller.GetMoney(0), 123456);
  EXPECT_EQ(controller.GetCellLine(1, 0), "1234.56");
  EXPECT_TRUE(controller.ShowsEditedTexts());
  editor->PutNumber(editor->Fields[1], &amount, 2);  // a text cell: nothing
  EXPECT_EQ(controller.GetCellLine(3, 0), "r1c3");

  // Disabling a value clears its cell's line; the cell becomes read-only.
  editor->EnableField(editor->Fields[1], false);
  EXPECT_EQ(controller.GetCellLine(3, 0), "");
  int32_t line = 0;
  EXPECT_EQ(controller.CanEditCell(1, 3, line, false), 2);
  // A null field is accepted and ignored.
  editor->EnableField(nullptr, false);

  // Validation stops at the first refusal: 0, 2, 1 answers 2 at place 1.
  struct Answering : TCellValue {
    int32_t answer;
    Answering(int32_t a) : TCellValue(0, -1), answer(a) {}
    uint32_t GetSize() const override { return 0; }
    int32_t GetKind() const override { return 2; }
    void SetValue(const void*) override {}
    void GetValue(void*) const override {}
    // The one method that matters here: it answers a fixed code, and the other overrides merely
    // make the class complete.
    int32_t Validate(bool) override { return answer; }
  };
  TRecordEditorBase& base = *editor;
  // Frees the three values made by BuildInPlace before their places are taken again; overwriting
  // the pointers would leak them.
  base.FreeFields();
  base.Fields[0] = new Answering(0);
  base.Fields[1] = new Answering(2);
  base.Fields[2] = new Answering(1);
  EXPECT_EQ(base.CheckFields(true), 2);
  EXPECT_EQ(base.FailingField, 1);
  // The value is deleted by hand, since clearing the place alone would lose it. The empty place is
  // then skipped, so 0 at place 0 passes and place 2 answers 1.
  delete base.Fields[1];
  base.Fields[1] = nullptr;
  EXPECT_EQ(base.CheckFields(true), 1);
}

TEST(RecordEditorInPlace, ARowThatCannotBeLoadedIsEditedAsNew) {
  struct Controller : SampleController {
    using SampleController::SampleController;
  };
  GridHost host(0, 2);
  Controller controller(host.grid);
  struct Failing : TRecordEditor {
    int prepared = 0;
    using TRecordEditor::TRecordEditor;
    bool IsInPlace() override { return true; }
    // The failed load is what sends OpenInPlace on to PrepareNewRecord.
    bool LoadRecord() override { return false; }
    bool PrepareNewRecord() override {
      ++prepared;
      // Notes the lock's state at the moment of the call. The flag starts as true, so the check
      // also fails if this method is never reached.
      lockedWhileLoading = !IsEditingAllowed();
      return true;
    }
    bool lockedWhileLoading = true;
  };
  Failing* editor = NewObj<Failing>(TRecordOwner(&controller), "", 0, false, host.grid);
  ASSERT_TRUE(editor->OpenInPlace());
  // Set by the first opening, and it makes the second one prepare a new record again.
  EXPECT_EQ(editor->InPlaceNew, 1);
  EXPECT_FALSE(editor->lockedWhileLoading) << "a new record is prepared outside the lock";
  ASSERT_TRUE(editor->OpenInPlace());
  EXPECT_EQ(editor->prepared, 2) << "from then on the row is a new record";
  // The editor was never put into the controller's RecordEditor, so the test frees it itself.
  delete editor;
}

TEST_F(EditController, LeavingARefusedRowForAnotherKeepsItAndItsCell) {
  TModalRecorder boxes;
  host.grid->MoveTo(0, 1);
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  SendMessageA(controller->Editor->Window, EM_SETSEL, 0, -1);
  Type("moved");
  controller->StoreEditorValue();
  // The date is what gets refused; the text in column 0 is good and must survive the failed store.
  static_cast<TDateCellValue*>(controller->RecordEditor->Fields[1])->Status = -1;

  // A click on another row tries to store this one first.
  host.grid->MoveTo(0, 4);
  host.Settle();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(gStores.texts.empty());
  EXPECT_TRUE(controller->IsRowChanged()) << "the refused row is kept";
  EXPECT_EQ(controller->Row(), 1);
  EXPECT_EQ(host.grid->CurrentRow, 1) << "the grid stays on the refused row";
  EXPECT_EQ(controller->GetCellLine(0, 0), "moved");
  EXPECT_NE(controller->Editor, nullptr);
}

TEST(TableStatusBar, ShowsItsGridsTextsWhileTheGridLives) {
  GridHost host(kGridBlockSum, 4);
  auto bar = new TTableStatusBar(host.frame, host.grid);
  EXPECT_EQ(host.grid->StatusPanel, bar);
  EXPECT_EQ(bar->Grid(), host.grid);
  // Both calls hand over a list that belongs to the caller, hence the two ListFreeAll below.
  TTaggedStrNode* expected = host.grid->GetStatusTexts();
  TTaggedStrNode* panes = bar->GetPanes();
  // Compares the number of panes, not their texts.
  EXPECT_EQ(ListCount(panes), ListCount(expected));
  ListFreeAll(panes);
  ListFreeAll(expected);

  // The grid goes first while the bar lives on; the bar's link must read null then instead of
  // pointing at the freed grid.
  TUiObject::Free(host.grid);  // the frame keeps the status line
  EXPECT_EQ(bar->Grid(), nullptr);
  EXPECT_EQ(bar->GetPanes(), nullptr);
  auto alone = new TTableStatusBar(host.frame, nullptr);
  EXPECT_EQ(alone->GetPanes(), nullptr);
}

TEST(EditControllerLogic, TabWalksTheSubLinesOfEachColumnAndStaysInTheRow) {
  StageApp app;
  GridHost host(0, 4, 640, 400);
  host.grid->layout = 0x0303;  // three lines in every row
  host.grid->Refresh();
  host.Settle();
  // Four values in three columns: two sub-lines of column 0, the whole of column 1 and one line of
  // column 3. Column 2 has none, so the walk must pass over it.
  struct ThreeLineRow : SampleRowEditor {
    using SampleRowEditor::SampleRowEditor;
    bool BuildInPlace() override {
      Fields[0] = new TTextCellValue(0, 0, 10);
      Fields[1] = new TTextCellValue(0, 2, 10);
      Fields[2] = new TTextCellValue(1, -1, 10);
      Fields[3] = new TTextCellValue(3, 1, 10);
      return true;
    }
    // Nothing is read from the grid: the walk depends on where the values are, not on their texts.
    bool LoadRecord() override { return true; }
  };
  struct Controller : SampleController {
    using SampleController::SampleController;
    // The same steps as in SampleController, repeated so that a ThreeLineRow is made instead of a
    // SampleRowEditor.
    void BuildRecordEditor() override {
      delete RecordEditor;
      RecordEditor = nullptr;
      ThreeLineRow* e = NewObj<ThreeLineRow>(this, false, nullptr);
      if (e && e->OpenInPlace()) RecordEditor = e; else delete e;
    }
  };
  auto controller = new Controller(host.grid);
  host.grid->Controller.reset(controller);
  host.grid->MoveTo(0, 1);
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  std::vector<std::pair<int32_t, int32_t>> walk{{controller->Column(), controller->SubLine()}};
  // Four steps for four values, so the last one has to wrap round to the first cell without
  // leaving the row.
  for (int i = 0; i < 4; ++i) {
    controller->NextCell(true, false, false);
    walk.push_back({controller->Column(), controller->SubLine()});
  }
  // Column 0 lines 0 and 2, the whole of column 1, line 1 of column 3, then back to the start.
  EXPECT_EQ(walk, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 2}, {1, -1}, {3, 1}, {0, 0}}));
  controller->PrevCell();
  EXPECT_EQ(std::make_pair(controller->Column(), controller->SubLine()), std::make_pair(3, 1));
  EXPECT_NE(controller->Editor, nullptr);
}

// The grid is the controller's one owner: a controller it replaces or frees
// with itself is gone for every reference an editor holds, which reads nil
// rather than the freed object.
TEST_F(EditController, AReferenceToAControllerReadsGoneOnceItsGridReplacesOrFreesIt) {
  host.grid->MoveTo(0, 1);
  ASSERT_TRUE(controller->BeginEdit(0, 0, false, false));
  // Taken while a cell editor is open, so the replacement below also has to cope with an edit in
  // progress.
  TEditControllerRef replaced(controller);
  EXPECT_EQ(replaced.Get(), controller);
  // Assigning to the unique_ptr destroys the old controller at once.
  host.grid->Controller = std::make_unique<SampleController>(host.grid);
  // The fixture's pointer would otherwise still name the destroyed controller.
  controller = static_cast<SampleController*>(host.grid->Controller.get());
  EXPECT_FALSE(replaced.Alive());
  EXPECT_EQ(replaced.Get(), nullptr);
  EXPECT_TRUE(TEditControllerRef(controller).Alive());

  // Declared outside the block so that it outlives the grid and can be asked afterwards.
  TEditControllerRef freed;
  {
    GridHost other(kGridNewRow, 3);
    other.grid->Controller = std::make_unique<SampleController>(other.grid);
    freed = TEditControllerRef(other.grid->Controller.get());
    EXPECT_TRUE(freed.Alive());
  }  // the grid's window goes, and its controller with it
  EXPECT_FALSE(freed.Alive());
  EXPECT_EQ(freed.Get(), nullptr);
}
