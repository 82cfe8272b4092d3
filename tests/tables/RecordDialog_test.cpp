// Record dialogs over a table's rows, driven by real keys and button clicks:
// PageDown and the navigation buttons save and move, a failed save stays,
// "С&ледующий" starts another new record, a read-only record greys OK, Cancel
// never saves; the record editor and its dialog free each other exactly once;
// a selection dialog over a tree does not close on a folder. With
// TRW_SHOT_DIR set, the record dialog is saved as record.bmp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "ModalScript.h"
#include "winframe/Shot.h"
#include "core/Text1251.h"
#include "tables/TRecordDialog.h"
#include "tables/TRecordEditor.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiInputLine.h"

namespace {

// RunDialog returns only once the dialog has closed, so the checks run inside it, from a callback
// that TModalRecorder calls when a dialog is shown. WhileShown wraps this for a given dialog class
// and hands back the closing code. The test dialogs and editors override the load, store and
// validate hooks and write to a journal or vector owned by the test, which can still be read after
// they are gone. Input is followed by Pump, so that its messages are handled before the next
// expectation. Two global counters follow the lives of the editors.
void Pump() { PumpMessagesNow(); }

std::string TextOf(TUiInputLine* input) {
  PStr t;
  input->GetText(t);
  return std::string(t.View());
}

// A button that is absent or has no window counts as disabled, so true proves that it exists and
// can be pressed.
bool Enabled(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  return b && b->Window && IsWindowEnabled(b->Window);
}

void Click(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  // A failed ASSERT leaves only this function; the calling test goes on.
  ASSERT_TRUE(b && b->Window) << command;
  // The button notifies its dialog as it would for a mouse click, and SendMessage returns after
  // that was handled; Pump then runs what was posted meanwhile.
  SendMessageA(b->Window, BM_CLICK, 0, 0);
  Pump();
}

// What the dialogs did, kept across the dialog's life.
struct Journal {
  // The row is the one current at the moment of saving, so "0:edited" after a move to row 1 proves
  // that the save came first.
  std::vector<std::string> stored;  // "row:text"
  int prepared = 0;
  bool failStore = false;
  bool valid = true;
  // -1 equals no row, so by default every record can be edited.
  int readOnlyRow = -1;
};

// One input line showing "row N" of the table's current row.
class RowDialog : public TTableRecordDialog {
 public:
  // Held by reference: the journal must outlive the dialog, so the tests declare it first.
  Journal& j;
  // Null until BuildRecordControls has run; the load and store hooks use it without a check.
  TUiInputLine* field = nullptr;
  RowDialog(TTableGrid* table, bool newRecord, Journal& journal)
      : TTableRecordDialog(nullptr, "Запись"_ru, 1, newRecord, table), j(journal) {}
  bool BuildRecordControls() override {
    field = TUiInputLine::ConstructText(this, 12, 2, 20);
    return AddControlEx(field, "Содержание"_ru, true, 0, true) && AddStdButtons(0x40 | 0x100);
  }
  bool LoadRecord() override {
    field->SetText(PStr("row " + std::to_string(Table->CurrentRow)));
    // Set while loading, so that a move onto this row changes the buttons too.
    if (Table->CurrentRow == j.readOnlyRow) ReadOnly = 1;
    return true;
  }
  bool PrepareNewRecord() override {
    ++j.prepared;
    field->SetText(PStr(""));
    return true;
  }
  bool StoreRecord() override {
    // Leaves before the journal is written, so a failed save adds no entry.
    if (j.failStore) return false;
    j.stored.push_back(std::to_string(Table->CurrentRow) + ":" + TextOf(field));
    return true;
  }
  bool ValidateInput() override { return j.valid; }
  void GetCaption(bool newRecord, std::string& text) override {
    // Rows count from 0 and captions from 1: row 0 is shown as record 1.
    text = newRecord ? std::string("Новая запись"_ru) : "Запись "_ru + std::to_string(Table->CurrentRow + 1);
  }
};

// Runs a dialog with the body while it shows; false when it never showed.
template <class D>
bool WhileShown(TUiTemplateDialog* dialog, const std::function<void(D*)>& body, int* code = nullptr) {
  TModalRecorder script;
  bool ran = false;
  script.onShow = [&](const TModalRequest& r) {
    // The dynamic_cast checks that the dialog shown really is a D; a wrong one gives null and
    // fails the assertion instead of being misread.
    auto d = dynamic_cast<D*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    // Set only after the assertion, which on failure leaves just the callback; the caller learns
    // of it through the false result.
    ran = true;
    Pump();
    body(d);
  };
  int c = RunDialog(dialog, nullptr);
  if (code) *code = c;
  return ran;
}

TEST(RecordDialog, PageKeysAndButtonsSaveTheRecordThenMove) {
  GridHost host(kGridVLines, 4);
  Journal j;
  auto dialog = NewUiDialog<RowDialog>(host.grid, false, j);
  ASSERT_TRUE(dialog);
  // This button belongs to new records; an existing one has the navigation buttons instead.
  EXPECT_FALSE(dialog->ButtonOfCommand(CmdRecordNextNew));
  TUiHold hold(dialog);
  int code = 0;
  EXPECT_TRUE(WhileShown<RowDialog>(dialog, [&](RowDialog* d) {
    EXPECT_EQ(TextOf(d->field), "row 0");
    EXPECT_EQ(d->GetTitle(), "Запись 1"_ru);
    EXPECT_FALSE(Enabled(d, CmdRecordFirst));
    EXPECT_FALSE(Enabled(d, CmdRecordPrevious));
    EXPECT_TRUE(Enabled(d, CmdRecordNext));
    PressKeys({VK_PRIOR});  // nothing before the first row
    Pump();
    EXPECT_TRUE(j.stored.empty());

    d->field->SetText(PStr("edited"));
    // Keys go to the window with the focus, here the input line inside the dialog.
    SetFocus(d->field->Window);
    PressKeys({VK_NEXT});
    Pump();
    ASSERT_EQ(j.stored, std::vector<std::string>{"0:edited"});
    EXPECT_EQ(host.grid->CurrentRow, 1);
    EXPECT_EQ(TextOf(d->field), "row 1");
    EXPECT_EQ(d->GetTitle(), "Запись 2"_ru);

    SaveScreenShot("record", [&] {
      RECT r;
      GetWindowRect(d->Window, &r);
      return r;
    }());

    Click(d, CmdRecordLast);
    EXPECT_EQ(host.grid->CurrentRow, 3);
    EXPECT_FALSE(Enabled(d, CmdRecordNext));
    EXPECT_FALSE(Enabled(d, CmdRecordLast));
    EXPECT_TRUE(Enabled(d, CmdRecordFirst));

    j.failStore = true;  // a failed save keeps the record and what was typed
    d->field->SetText(PStr("kept"));
    SetFocus(d->field->Window);
    PressKeys({VK_PRIOR});
    Pump();
    EXPECT_EQ(host.grid->CurrentRow, 3);
    EXPECT_EQ(TextOf(d->field), "kept");
    Click(d, IDOK);  // OK cannot close without saving
    EXPECT_TRUE(IsWindow(d->Window));

    j.failStore = false;
    j.valid = false;  // refused input stops moves and OK
    Click(d, CmdRecordFirst);
    EXPECT_EQ(host.grid->CurrentRow, 3);
    j.valid = true;
    Click(d, IDOK);
  }, &code));
  EXPECT_EQ(code, IDOK);
  // The text typed before the failed save survived the refused move, the refused OK and the
  // refused input, and was saved to its own row at last.
  EXPECT_EQ(j.stored.back(), "3:kept");
  // RunDialog does not free the dialog, so the test does.
  TUiObject::Free(dialog);
}

TEST(RecordDialog, CancelNeverSavesAndReadOnlyGreysOnlyOk) {
  GridHost host(kGridVLines, 4);
  // From row 1 one step reaches the read-only row 2, and row 3 still lies beyond it, so both
  // directions stay enabled there.
  host.grid->MoveTo(0, 1);
  Journal j;
  j.readOnlyRow = 2;
  j.valid = false;
  auto dialog = NewUiDialog<RowDialog>(host.grid, false, j);
  ASSERT_TRUE(dialog);
  int code = 0;
  EXPECT_TRUE(WhileShown<RowDialog>(dialog, [&](RowDialog* d) {
    // Input that would be refused does not grey OK; validation counts only when a command is
    // carried out.
    EXPECT_TRUE(Enabled(d, IDOK));
    // The move validates and saves first, so the input has to be accepted here.
    j.valid = true;
    Click(d, CmdRecordNext);
    EXPECT_EQ(host.grid->CurrentRow, 2);
    EXPECT_FALSE(Enabled(d, IDOK));
    EXPECT_TRUE(Enabled(d, CmdRecordNext));
    EXPECT_TRUE(Enabled(d, CmdRecordPrevious));
    // The move has just saved row 1. Clearing that entry makes the final check speak of Cancel
    // alone.
    j.stored.clear();
    j.valid = false;
    Click(d, IDCANCEL);
  }, &code));
  EXPECT_EQ(code, IDCANCEL);
  EXPECT_TRUE(j.stored.empty());
  TUiObject::Free(dialog);
}

TEST(RecordDialog, NextSavesAndStartsAnotherNewRecord) {
  GridHost host(kGridVLines, 4);
  Journal j;
  auto dialog = NewUiDialog<RowDialog>(host.grid, true, j);
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->ButtonOfCommand(CmdRecordNext));
  int code = 0;
  EXPECT_TRUE(WhileShown<RowDialog>(dialog, [&](RowDialog* d) {
    EXPECT_EQ(j.prepared, 1);
    EXPECT_EQ(d->GetTitle(), "Новая запись"_ru);
    d->field->SetText(PStr("first"));
    Click(d, CmdRecordNextNew);
    // Saved under row 0 although another record follows, since starting a new record does not move
    // the table's current row.
    EXPECT_EQ(j.stored, std::vector<std::string>{"0:first"});
    EXPECT_EQ(j.prepared, 2);
    EXPECT_EQ(TextOf(d->field), "");
    EXPECT_TRUE(IsWindow(d->Window));
    EXPECT_TRUE(d->IsNewRecord());
    PressKeys({VK_NEXT});  // no moving from a new record
    Pump();
    EXPECT_EQ(host.grid->CurrentRow, 0);
    d->ReadOnly = 1;
    // Changing ReadOnly by hand needs a Refresh before the buttons show it.
    d->Refresh();
    EXPECT_FALSE(Enabled(d, CmdRecordNextNew));
    d->ReadOnly = 0;
    d->Refresh();
    d->field->SetText(PStr("second"));
    Click(d, IDOK);
  }, &code));
  EXPECT_EQ(code, IDOK);
  EXPECT_EQ(j.stored.back(), "0:second");
  TUiObject::Free(dialog);
}

//--- the record editor in dialog mode

int gEditorsAlive = 0, gEditorsFreed = 0;

class CountedEditor : public TRecordEditor {
 public:
  TUiInputLine* field = nullptr;
  bool inPlace = false;
  std::vector<std::string>* stored = nullptr;
  CountedEditor(TTableGrid* table, bool newRecord, std::vector<std::string>* journal, bool place = false)
      : TRecordEditor(TRecordOwner(static_cast<TUiObject*>(nullptr)), "Редактор"_ru, 1, newRecord, table),
        inPlace(place), stored(journal) {
    ++gEditorsAlive;
  }
  ~CountedEditor() override {
    --gEditorsAlive;
    // Freed grows by one per editor destroyed, so the test can tell one release from none or two,
    // while gEditorsAlive must come back to 0.
    ++gEditorsFreed;
  }
  bool IsInPlace() override { return inPlace; }
  bool BuildControls() override {
    field = TUiInputLine::ConstructText(GetDialog(), 12, 2, 20);
    return AddControlEx(field, "Поле"_ru, true, 0, true) && AddStdButtons(0x40 | 0x100);
  }
  bool LoadRecord() override {
    SetValueText(nullptr, "");  // a nil field is ignored
    field->SetText(PStr("row " + std::to_string(TableWindow->CurrentRow)));
    return true;
  }
  bool StoreRecord() override {
    // The journal is optional: a test that saves nothing passes null.
    if (stored) stored->push_back(TextOf(field));
    return DefaultStoreRecord();
  }
};

TEST(RecordEditor, TheDialogAndItsEditorFreeEachOtherOnce) {
  GridHost host(kGridVLines, 3);
  std::vector<std::string> stored;
  // Reset because the checks below expect the exact totals 1, 2 and 3.
  gEditorsFreed = 0;
  {
    // OK: saves, answers true, and leaves neither behind.
    auto e = NewObj<CountedEditor>(host.grid, false, &stored);
    ASSERT_TRUE(e && e->GetDialog());
    // The hold can tell whether the dialog still exists after it was freed, when the plain pointer
    // may no longer be used.
    TUiHold dialog(e->GetDialog());
    TModalRecorder script;
    script.onShow = [&](const TModalRequest& r) {
      auto d = dynamic_cast<TRecordDialog*>(static_cast<TUiObject*>(r.dialog));
      ASSERT_TRUE(d && d->OpenForScript());
      Pump();
      EXPECT_EQ(d->Editor, e);
      EXPECT_TRUE(d->ButtonOfCommand(CmdRecordNext));  // navigation in the table's rows
      Click(d, CmdRecordNext);
      EXPECT_EQ(TextOf(e->field), "row 1");
      Click(d, IDOK);
    };
    // The editor is gone when this returns, so e must not be touched below; the hold and the
    // counters answer instead.
    EXPECT_TRUE(e->ExecuteAndFree(nullptr));
    // Next saved "row 0" before it loaded row 1, and OK then saved "row 1".
    EXPECT_EQ(stored, (std::vector<std::string>{"row 0", "row 1"}));
    EXPECT_FALSE(dialog.Alive());
    EXPECT_EQ(gEditorsFreed, 1);
  }
  {
    // Cancel: false, both freed.
    auto e = NewObj<CountedEditor>(host.grid, false, &stored);
    ASSERT_TRUE(e);
    TUiHold dialog(e->GetDialog());
    TModalRecorder script;  // the dialog answers Cancel
    EXPECT_FALSE(e->ExecuteAndFree(nullptr));
    EXPECT_FALSE(dialog.Alive());
    EXPECT_EQ(gEditorsFreed, 2);
  }
  {
    // Execute leaves both; freeing the editor frees the dialog.
    auto e = NewObj<CountedEditor>(host.grid, true, nullptr);
    ASSERT_TRUE(e);
    TUiHold dialog(e->GetDialog());
    TModalRecorder script;
    // Unlike ExecuteAndFree, this leaves the editor usable, so the test must delete it itself.
    EXPECT_EQ(e->Execute(nullptr), IDCANCEL);
    EXPECT_TRUE(dialog.Alive());
    EXPECT_TRUE(e->IsNewRecord());
    EXPECT_TRUE(e->GetDialog()->ButtonOfCommand(CmdRecordNextNew));
    delete e;
    EXPECT_FALSE(dialog.Alive());
    EXPECT_EQ(gEditorsFreed, 3);
  }
  EXPECT_EQ(gEditorsAlive, 0);
}

TEST(RecordEditor, AnInPlaceEditorTypeMakesNoDialog) {
  TModalRecorder script;
  auto e = NewObj<CountedEditor>(nullptr, false, nullptr, true);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->GetDialog(), nullptr);
  // With no dialog to show, the answer is Cancel at once, and the recorder sees no request.
  EXPECT_EQ(e->Execute(nullptr), IDCANCEL);
  EXPECT_TRUE(script.Shown().empty());
  EXPECT_FALSE(e->AddControl(nullptr, "x"));
  // Adding a button counts as done even without a dialog, while adding a control is reported as
  // failed.
  EXPECT_TRUE(e->AddButton("x", 1, 0));
  EXPECT_FALSE(e->ExecuteAndFree(nullptr));  // frees the editor all the same
  EXPECT_EQ(gEditorsAlive, 0);
}

//--- the selection dialog

class TreeGrid : public SampleGrid {
 public:
  TreeGrid(TUiObject* parent) : SampleGrid(parent, kGridVLines | kGridLevels) { rows = 6; }
  // Only row 0 of the top level is a folder. Inside it no row is, so OK can close the dialog
  // there.
  bool IsLevelRow(int32_t row) override { return GetLevelDepth() == 0 && row == 0; }
};

class TreeFrame : public TTableFrame {
 public:
  explicit TreeFrame(TUiDialog* d) : TTableFrame(d) {}
  TTableGrid* CreateGrid(void*) override { return new TreeGrid(this); }
};

class TreeSelect : public TSelectDialog {
 public:
  TreeSelect() : TSelectDialog(nullptr, "Выбор"_ru) {}
  // Construct receives a finished TreeFrame, so virtual calls it makes reach the CreateGrid
  // override above.
  TTableFrame* MakeTable(void*) override { return TTableFrame::Construct(new TreeFrame(this), nullptr); }
  int32_t MinTableRows() override { return 3; }  // at least 5 all the same
};

TEST(SelectDialog, OkOnAFolderOpensItInsteadOfClosing) {
  auto d = TSelectDialog::Construct(new TreeSelect(), nullptr, true);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->TableFrame->H, d->TableFrame->GetEmbeddedSize(5).cy);
  int code = 0;
  EXPECT_TRUE(WhileShown<TreeSelect>(d, [&](TreeSelect* s) {
    ASSERT_TRUE(s->ButtonOfCommand(IDOK) && s->ButtonOfCommand(IDCANCEL));  // "&Выбрать" and "Отмена"
    TUiButton* find = s->ButtonOfCommand(CmdFind);
    ASSERT_TRUE(find && find->Window);
    char caption[64];
    GetWindowTextA(find->Window, caption, sizeof caption);
    EXPECT_STREQ(caption, "&Найти"_ru);
    TTableGrid* g = s->Table();
    SetFocus(g->Window);
    // The current row is still 0, the folder, so OK opens it.
    Click(s, IDOK);
    EXPECT_TRUE(IsWindow(s->Window));  // the folder opened
    EXPECT_EQ(g->GetLevelDepth(), 1);
    Click(s, CmdFind);                 // the table's find
    EXPECT_TRUE(g->FindDialogWindow());
    if (g->FindDialogWindow()) SendMessageA(g->FindDialogWindow(), WM_CLOSE, 0, 0);
    Pump();
    // Row 2 inside the level is an ordinary row, so this time OK closes the dialog with IDOK.
    g->MoveTo(0, 2);
    Click(s, IDOK);
  }, &code));
  EXPECT_EQ(code, IDOK);
  TUiObject::Free(d);
}

}  // namespace
