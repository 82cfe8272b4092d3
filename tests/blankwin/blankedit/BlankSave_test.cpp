// Saving a blank from its editor: the repeated-name question before anything
// is written, a new name with the blank set and block, the question on closing
// (declining puts back the copy of a test run), and the blank parameters with
// their dialogs, titles in two variants and enabling rules.
#include <gtest/gtest.h>

#include <cstring>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankedit/BlankParams.h"
#include "core/FileUtils.h"
#include "core/UiText.h"
#include "formula/compiler/InputFields.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiInputLine.h"

namespace {

// Runs a blank editor in a real frame over a file written afresh for each case, and judges it by
// three things: the file's bytes, the Modified flag and the modal requests made. A case opens the
// file by path, changes the page, then calls Save, QueryClose, OpenFileIntoBlank or EditParameters
// while a TModalRecorder answers and records. The recorder must exist before the call that asks,
// and its onShow hook plays the user inside a dialog. The cases outside the fixture work on title
// texts and on the parameter record with no editor. The frames are freed in the cases, before
// TearDown removes the folder.
class BlankSaving : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir, file;
  void SetUp() override {
    BindLangLibrary();
    dir = trwtest::FreshTempFolder("trwblanksave" + trwtest::Pid());
    file = dir + "\\ACT.BLW";
    ASSERT_TRUE(blankfiles::WriteBlank(file, "Акт"_ru, {"Первая строка"_ru, "second line"}));
  }
  void TearDown() override {
    // The check is a switch with no editor argument, so it would stay on for the next case if it
    // were not turned off here.
    SetRepeatedFieldCheck(false);
    trwtest::RemoveTree(dir);
  }
  // The refusal flag is dropped, so callers learn of a failed opening from the pointer alone and
  // must assert it before asking for the editor.
  TBlankEditorFrame* Open(const std::string& name) {
    bool refused = false;
    return static_cast<TBlankEditorFrame*>(app.CreateChecked(TBlankEditorFrame::Construct(nullptr, name), refused));
  }
  // Puts a one-line field 8 columns wide at column 20 of line y. The object is handed to the
  // editor and not freed here.
  static void AddInput(TBlankEditor* e, int32_t y, const std::string& name) {
    auto* f = new TFieldObject(e, 20, y, 8, 1);
    f->Text = name, f->FieldKind = 0;
    e->AddObject(f);
  }
};

TEST_F(BlankSaving, ARepeatedFieldNameIsAskedAboutBeforeAnythingIsWritten) {
  TBlankEditorFrame* frame = Open(file);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  AddInput(e, 1, "Сумма1"_ru);
  AddInput(e, 2, "Сумма1"_ru);
  // Modified has to be true going in; otherwise its staying true after a refused save would prove
  // nothing.
  e->SetModified(true, false);
  const std::string before = blankfiles::Bytes(file);
  {
    TModalRecorder off;  // without the check nothing is asked
    SetRepeatedFieldCheck(false);
    // True means the save may go on, here in spite of two fields named Сумма1.
    EXPECT_TRUE(e->CheckRepeatedFields());
    EXPECT_TRUE(off.Shown().empty());
  }
  SetRepeatedFieldCheck(true);
  {
    // Cancel has to stop the save ahead of every file step: the bytes stay the same, no ACT.BAK
    // appears and the blank still counts as changed. The question names the repeated field between
    // two fixed texts.
    TModalRecorder answers({IDCANCEL});
    EXPECT_FALSE(e->Save(false));
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Last().text, trw::UiText(10140) + "Сумма1"_ru + trw::UiText(10141));
    EXPECT_EQ(blankfiles::Bytes(file), before);
    EXPECT_TRUE(e->Modified);
    EXPECT_FALSE(PathExists(dir + "\\ACT.BAK"));
  }
  // OK accepts the repeated name, so the same call now writes the file and clears Modified. The
  // earlier recorders sit in blocks of their own and are gone by the time this one is made.
  TModalRecorder answers({IDOK});
  EXPECT_TRUE(e->Save(false));
  EXPECT_NE(blankfiles::Bytes(file), before);
  EXPECT_FALSE(e->Modified);
  TUiObject::Free(frame);
}

TEST_F(BlankSaving, SaveAsOffersTheTypesOfTheBlanksSetAndBlock) {
  struct TCase {
    int set, block;
    size_t count;
    TSaveAsType first, last;
  };
  // Block 0 opens the choice to all blocks of a set, a block number narrows it to that block. So
  // 2/0 gives the nine types 2/0 to 2/8 and 2/3 gives just itself, while a blank of set 1 is also
  // offered set 2: 1/3 gives 1/3 and 2/3. The 19 types of 1/0 end with 0/0.
  const TCase cases[] = {{1, 0, 19, {1, 0}, {0, 0}}, {2, 0, 9, {2, 0}, {2, 8}}, {2, 3, 1, {2, 3}, {2, 3}},
                         {1, 3, 2, {1, 3}, {2, 3}}};
  for (const TCase& c : cases) {
    std::vector<TSaveAsType> types = SaveAsTypes(c.set, c.block);
    ASSERT_EQ(types.size(), c.count) << c.set << "/" << c.block;
    EXPECT_EQ(types.front().Set, c.first.Set);
    EXPECT_EQ(types.front().Block, c.first.Block);
    EXPECT_EQ(types.back().Set, c.last.Set);
    EXPECT_EQ(types.back().Block, c.last.Block);
  }
  std::string filter = SaveAsFilter(SaveAsTypes(1, 0));
  // The filter is a run of zero-terminated pieces in one string, so the part before the first zero
  // is the description of the first type.
  EXPECT_EQ(filter.substr(0, filter.find('\0')), trw::UiText(10473));
  EXPECT_LT(filter.size(), 2048u);
}

TEST_F(BlankSaving, ANonameBlankIsSavedUnderANewNameInTheChosenSet) {
  const std::string noname = dir + "\\NONAME.BLW", chosen = dir + "\\NEW";
  ASSERT_TRUE(blankfiles::WriteBlank(noname, "Без имени"_ru, {"строка"_ru}));
  TBlankEditorFrame* frame = Open(noname);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  // Typing a character makes the blank differ from its file, which gives Save something to write.
  e->TypeChar('Q');
  {
    TModalRecorder cancelled;  // the file dialog answers Cancel
    // Save is called here exactly as for a named blank; the file name NONAME.BLW is what brings up
    // the file dialog. Cancelling it leaves the blank unsaved and still modified.
    EXPECT_FALSE(e->Save(false));
    ASSERT_EQ(cancelled.Shown().size(), 1u);
    EXPECT_EQ(cancelled.Last().kind, TModalKind::FileDialog);
    EXPECT_TRUE(e->Modified);
  }
  TModalRecorder script({IDOK});
  // For a file dialog the request carries the OPENFILENAMEA itself, so the hook writes its answer
  // into the structure as the user's choice would. The name goes in without an extension, and the
  // editor has to add .BLW.
  script.onShow = [&](const TModalRequest& r) {
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    EXPECT_EQ(ofn->nFilterIndex, 1u);
    std::strcpy(ofn->lpstrFile, chosen.c_str());
    // Filter numbers count from 1. Nine types of set 1 take 1 to 9, set 2 starts at 10 with block
    // 0, and so 13 is set 2, block 3.
    ofn->nFilterIndex = 13;  // the simplified-taxation set, block 3
  };
  EXPECT_TRUE(e->Save(false));
  EXPECT_EQ(e->FileName, chosen + ".BLW");
  EXPECT_FALSE(e->Modified);
  TUiObject::Free(frame);
  // The header is read back from the new file after the frame is gone, so set and block are proved
  // to be stored and not merely held by the editor.
  TBlankHeader h(nullptr, "", "");
  ASSERT_TRUE(ReadBlankHeaderOnly(chosen + ".BLW", h));
  EXPECT_TRUE(h.IsUsnBlank());
  EXPECT_EQ(h.GetBlockNumber(), 3);
}

TEST_F(BlankSaving, ClosingAsksAndNoPutsBackTheTestRunsCopy) {
  TBlankEditorFrame* frame = Open(file);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  {
    // An unchanged blank closes without a question.
    TModalRecorder none;
    EXPECT_TRUE(e->QueryClose());
    EXPECT_TRUE(none.Shown().empty());
  }
  const std::string before = blankfiles::Bytes(file);
  // As a test run leaves it: a copy of the file as it was, then the changed blank stored.
  e->TempCopy = dir + "\\COPY.TMP";
  // The copy has to be taken before the changed blank is stored over the file, or declining would
  // put back the changed text.
  ASSERT_TRUE(CopyFileTo(file, e->TempCopy));
  e->TypeChar('W');
  ASSERT_TRUE(e->StoreContent(true));
  // QueryClose asks about a modified blank, so the flag is raised again after the store.
  e->SetModified(true, false);
  ASSERT_NE(blankfiles::Bytes(file), before);
  {
    // Cancel means the window stays open: QueryClose returns false, having asked once with the
    // file's full path in the text.
    TModalRecorder cancel({IDCANCEL});
    EXPECT_FALSE(e->QueryClose());
    ASSERT_EQ(cancel.Shown().size(), 1u);
    EXPECT_EQ(cancel.Last().text, trw::UiText(10006) + file + trw::UiText(10007));
  }
  // No lets the window close and undoes what is on disk: the file gets its old bytes from the
  // copy, then the copy is deleted and TempCopy emptied, so that a later close finds nothing to
  // put back.
  TModalRecorder no({IDNO});
  EXPECT_TRUE(e->QueryClose());
  EXPECT_EQ(blankfiles::Bytes(file), before);
  EXPECT_FALSE(PathExists(dir + "\\COPY.TMP"));
  EXPECT_TRUE(e->TempCopy.empty());
  TUiObject::Free(frame);
}

TEST_F(BlankSaving, ATextBroughtInBecomesThePageOfABlankUnderANewName) {
  const std::string text = dir + "\\PAGE.TXT", chosen = dir + "\\FROMTEXT.BLW";
  {
    HANDLE h = CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const char dos[] = "\x80\xaa\xe2 1\r\nline 2\r\n";  // "Акт 1" in code page 866
    DWORD written = 0;
    // The array's closing zero is left out of the file by the minus one.
    WriteFile(h, dos, DWORD(sizeof dos - 1), &written, nullptr);
    CloseHandle(h);
  }
  TBlankEditorFrame* frame = Open(file);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  const std::string before = blankfiles::Bytes(file);
  TModalRecorder script({IDOK, IDOK});
  int dialogs = 0;
  // Two file dialogs come in a row, first for the text to read and then for the blank's new name;
  // the counter tells them apart. Requests of another kind are passed over, so that they are not
  // taken for an OPENFILENAMEA.
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::FileDialog) return;
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    std::strcpy(ofn->lpstrFile, (dialogs++ == 0 ? text : chosen).c_str());
  };
  EXPECT_TRUE(e->OpenFileIntoBlank());
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(e->FileName, chosen);
  // Lines count from 1. The text is cut by its stored Length, and the Cyrillic word must arrive
  // recoded from code page 866.
  TCStrObj* first = e->Lines->Line(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string(first->Text, size_t(first->Length)), "Акт 1"_ru);
  EXPECT_EQ(blankfiles::Bytes(file), before);  // the blank it came into stays
  TUiObject::Free(frame);
  // Opening the new file again shows that the page was stored under the chosen name as well as
  // shown in the editor.
  TBlankEditorFrame* reopened = Open(chosen);
  ASSERT_TRUE(reopened);
  TCStrObj* stored = reopened->Editor()->Lines->Line(2);
  ASSERT_TRUE(stored);
  EXPECT_EQ(std::string(stored->Text, size_t(stored->Length)), "line 2");
  TUiObject::Free(reopened);
}

TEST(TitleVariants, TheVariantInUseAndItsParts) {
  struct TCase {
    std::string text, first, second;
  };
  // A tilde parts the first variant from the second. Where the second is empty or the tilde is
  // missing, the first serves for both: "Акт~" gives "Акт" whichever is in use.
  const TCase cases[] = {{"Акт~Act"_ru, "Акт"_ru, "Act"}, {"Акт~"_ru, "Акт"_ru, "Акт"_ru}, {"Акт"_ru, "Акт"_ru, "Акт"_ru},
                         {"", "", ""}};
  for (const TCase& c : cases) {
    gUseAltBlankTitles = false;
    EXPECT_EQ(CurrentTitleVariant(), 1);
    EXPECT_EQ(GetTitleVariantText(c.text), c.first) << c.text;
    gUseAltBlankTitles = true;
    EXPECT_EQ(GetTitleVariantText(c.text), c.second) << c.text;
  }
  // Setting replaces the half in use and keeps the other. The flag is still true from the loop, so
  // the second half changes here; after it is cleared the first half does.
  EXPECT_EQ(SetTitleVariantText("Акт~Act"_ru, "Deed"), "Акт~Deed"_ru);
  gUseAltBlankTitles = false;
  EXPECT_EQ(SetTitleVariantText("Акт~Act"_ru, "Сверка"_ru), "Сверка~Act"_ru);
  // With one side empty the join leaves out the tilde, so a title without a second variant stays
  // plain text.
  EXPECT_EQ(JoinTitleVariants("", "Act"), "Act");
  EXPECT_EQ(JoinTitleVariants("Акт"_ru, ""), "Акт"_ru);
  EXPECT_EQ(JoinTitleVariants("Акт"_ru, "Act"), "Акт~Act"_ru);
}

TEST(BlankParams, TheRecordGoesBackIntoTheHeader) {
  TBlankHeader h(nullptr, "Раздел~Part"_ru, "Акт~Act"_ru);
  h.Ident1 = "НОМЕР"_ru;
  // Idents[1] is left empty on purpose, and the blanks around the first name must be trimmed on
  // the way into the record.
  h.Idents[0] = " Дата "_ru, h.Idents[2] = "Клиент"_ru;
  h.StampOptions = 3;
  h.SetOption(kHdrAutorun, true);
  h.SetOption(kHdrRecalcOnPrint, true);
  TBlankParamsData d;
  FillBlankParams(h, "C:\\B\\ACT.BLW", d);
  EXPECT_EQ(ParamText(d.Title), "Акт"_ru);
  EXPECT_EQ(ParamText(d.AltPart), "Part");
  EXPECT_EQ(ParamText(d.FileName), "ACT.BLW");
  EXPECT_EQ(d.Options, kParAutorun | kParRecalcOnPrint);
  // The summary joins the names that are not empty with " | ", skipping Idents[1], and the stamp
  // options value 3 adds both marks at the end.
  EXPECT_EQ(ParamText(d.IdentSummary), "НОМЕР | Дата | Клиент +Д +Т"_ru);
  EXPECT_EQ(ParamText(d.Idents[0]), "Дата"_ru);

  // Emptying the second title drops the tilde from the header's title, while the untouched part
  // keeps both of its variants.
  SetParamText(d.AltTitle, "");
  SetParamText(d.SetupProgram, "  SETUP.TRX ");
  // A text of blanks counts as empty, so the help option goes off, whereas the trimmed setup
  // program switches its own option on.
  SetParamText(d.HelpFile, " ");
  d.Execution = 1;
  // The options are taken over as a whole: autorun and recalculation on print were set in the
  // header and must be cleared because they are absent here.
  d.Options = kParHidden | kParUseSimilarLib;
  ApplyBlankParams(d, h);
  EXPECT_EQ(h.Title, "Акт"_ru);
  EXPECT_EQ(h.Part, "Раздел~Part"_ru);
  EXPECT_EQ(h.SetupTrx, "SETUP.TRX");
  EXPECT_TRUE(h.GetOption(kHdrSetupTrx));
  EXPECT_FALSE(h.GetOption(kHdrHelp));
  EXPECT_TRUE(h.IsCompiledBlank());
  EXPECT_TRUE(h.GetOption(kHdrHidden));
  EXPECT_TRUE(h.GetOption(kHdrUseSimilarLib));
  EXPECT_FALSE(h.GetOption(kHdrAutorun));
  EXPECT_FALSE(h.GetOption(kHdrRecalcOnPrint));
}

// The bytes the dialog's controls exchange.
uint16_t ExchangedBytes(TUiDialog* d) {
  uint16_t n = 0;
  d->ForEachChild([&](TUiObject* c) {
    // A null buffer with the size request makes a control report its length without moving data.
    // The sum is the size of the record the dialog's controls read and write.
    if (c->HasFlag(UiFlagExchange)) n = uint16_t(n + c->ExchangeData(nullptr, UiExchangeSize));
  });
  return n;
}

// The n-th input line of a dialog.
TUiInputLine* InputOf(TUiDialog* d, int n) {
  // The count goes down on input lines alone, because the cast is tested first. With n = 1 the
  // first line compares 1 with 0 and leaves 0, and the second one matches.
  TUiObject* found = d->FirstChildThat([&](TUiObject* c) { return dynamic_cast<TUiInputLine*>(c) && n-- == 0; });
  return static_cast<TUiInputLine*>(found);
}

TEST_F(BlankSaving, TheParametersDialogsEnablingRules) {
  struct TCase {
    uint16_t options;
    std::string help;
    bool closeEnabled, closeChecked, topicEnabled;
  };
  // The third option can be used only together with autorun, and without autorun its check is
  // removed: the second row goes in hidden and comes out unchecked. The topic line is disabled for
  // a help name beginning with an asterisk and stays enabled for an empty one.
  const TCase cases[] = {
      {kParAutorun | kParHidden, "TR.HLP", true, true, true},
      {kParHidden, "TR.HLP", false, false, true},
      {kParAutorun, "*Гид"_ru, true, false, false},
      {0, "", false, false, true},
  };
  for (const TCase& c : cases) {
    TBlankHeader h(nullptr, "", "");
    TBlankParamsData d;
    FillBlankParams(h, file, d);
    d.Options = c.options;
    SetParamText(d.HelpFile, c.help);
    TModalRecorder script;
    script.onShow = [&](const TModalRequest& r) {
      auto* dialog = static_cast<TBlankParamsDialog*>(static_cast<TUiObject*>(r.dialog));
      ASSERT_TRUE(dialog->OpenForScript());
      if (r.caption != trw::UiText(10038)) return;
      // That makes 2054 bytes, so a control added to or taken from the exchange shows up here.
      EXPECT_EQ(ExchangedBytes(dialog), 7 * 256 + 2 + 2 + 256 + 2);
      // The enabling rules are applied by this call, so the windows are looked at after it.
      dialog->RefreshControls();
      HWND close = dialog->Options->ItemWindow(2);
      EXPECT_EQ(IsWindowEnabled(close) != 0, c.closeEnabled) << c.options;
      EXPECT_EQ(dialog->Options->Items[2]->GetCheck() == BST_CHECKED, c.closeChecked) << c.options;
      EXPECT_EQ(IsWindowEnabled(dialog->Topic->Window) != 0, c.topicEnabled) << c.help;
      EXPECT_FALSE(IsWindowEnabled(dialog->FileName->Window));
      SendMessageA(dialog->Window, WM_COMMAND, IDOK, 0);
    };
    ASSERT_TRUE(TBlankParamsDialog::Run(nullptr, true, d));
    // The rule must reach the record too: an option unchecked by the dialog is cleared in the
    // caller's data after OK.
    EXPECT_EQ((d.Options & kParHidden) != 0, c.closeChecked);
  }
}

TEST_F(BlankSaving, CtrlF5ParametersRetitleTheBlankAndItsIdentifiers) {
  TBlankEditorFrame* frame = Open(file);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  TModalRecorder script;
  // One hook serves both dialogs and is entered again while still running: pressing the button
  // below opens the identifiers inside the first call. The caption tells which of the two is
  // showing.
  script.onShow = [&](const TModalRequest& r) {
    auto* dialog = static_cast<TUiDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(dialog->OpenForScript());
    if (r.caption == trw::UiText(10045)) {  // the identifiers
      EXPECT_EQ(ExchangedBytes(dialog), 5 * 256 + 2);
      // The second input line of this dialog is the one that ends up in Idents[0].
      SetWindowTextA(InputOf(dialog, 1)->Window, "Дата"_ru);
      SendMessageA(dialog->Window, WM_COMMAND, IDOK, 0);
      return;
    }
    SetWindowTextA(InputOf(dialog, 0)->Window, "Акт сверки"_ru);
    SetWindowTextA(InputOf(dialog, 1)->Window, "Reconciliation");
    TUiButton* idents = dialog->ButtonOfCommand(666);  // "Идент"
    ASSERT_TRUE(idents);
    // SendMessage returns after the identifiers dialog has been answered, so its result is in
    // place before OK goes to the parameters.
    SendMessageA(dialog->Window, WM_COMMAND, 666, LPARAM(idents->Window));
    SendMessageA(dialog->Window, WM_COMMAND, IDOK, 0);
  };
  e->EditParameters();
  ASSERT_EQ(script.Shown().size(), 2u);
  // The two title lines come back as one text joined by a tilde, while the window caption checked
  // below shows just the variant in use.
  EXPECT_EQ(e->Header->Title, "Акт сверки~Reconciliation"_ru);
  EXPECT_EQ(e->Header->Idents[0], "Дата"_ru);
  EXPECT_TRUE(e->HeaderChanged);
  EXPECT_TRUE(e->Modified);
  char caption[256] = "";
  GetWindowTextA(frame->Window, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), trw::UiText(10012) + "Акт сверки"_ru);
  TUiObject::Free(frame);
}

}  // namespace
