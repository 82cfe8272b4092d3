// Numbered names of blank objects: which names carry an index and how they
// are written back, the renaming of a row or a column of fields through its
// dialog, and the names objects get when a block is pasted.
#include <gtest/gtest.h>

#include <cstring>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankedit/FieldRename.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TEditorBlock.h"
#include "winframe/TUiDialog.h"

namespace {

// Follows numbered names from plain text to objects on a page. A name is parsed into base, opening
// mark and index, then composed again or advanced to the next one. On a page without a window,
// fields in line with a chosen one are gathered and renumbered, first by direct calls and then
// through the F6 dialog. Finally a name set gives pasted objects free names, called directly and
// then through the editor's paste hook.
TEST(IndexedNames, ParseAndComposeTable) {
  struct TCase {
    std::string text;
    bool ok;
    std::string base;
    char open;
    int32_t index;
    std::string composed;
  };
  // The number of digits is kept, so 007 comes back as 007, and trailing blanks are dropped. A
  // name without digits parses with index 0, but a written 0 is refused, as are an unclosed
  // bracket, a base that is missing, begins with a digit or holds a hyphen, and a number too large
  // for 32 bits.
  const TCase cases[] = {
      {"Сумма007"_ru, true, "Сумма"_ru, 0, 7, "Сумма007"_ru},
      {"Ст!3"_ru, true, "Ст"_ru, '!', 3, "Ст!3"_ru},
      {"Ст!3  "_ru, true, "Ст"_ru, '!', 3, "Ст!3"_ru},
      {"Ст[4]"_ru, true, "Ст"_ru, '[', 4, "Ст[4]"_ru},
      {"Ст[3"_ru, false, "", 0, 0, ""},
      {"Ст[0]"_ru, false, "", 0, 0, ""},
      {"Ст!x"_ru, false, "", 0, 0, ""},
      {"123", false, "", 0, 0, ""},
      {"", false, "", 0, 0, ""},
      {"Сумма"_ru, true, "Сумма"_ru, 0, 0, "Сумма"_ru},
      {"Сумма0"_ru, false, "", 0, 0, ""},
      {"1abc", false, "", 0, 0, ""},
      {"a-b2", false, "", 0, 0, ""},
      {"_x12", true, "_x", 0, 12, "_x12"},
      {"X99999999999", false, "", 0, 0, ""},
  };
  for (const TCase& c : cases) {
    TIndexedName n;
    EXPECT_EQ(ParseIndexedName(c.text, n), c.ok) << c.text;
    EXPECT_EQ(IsIndexableName(c.text), c.ok) << c.text;
    // After a failed parse nothing is claimed about the parts, so they are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(n.Base, c.base) << c.text;
    EXPECT_EQ(n.Open, c.open) << c.text;
    EXPECT_EQ(n.Index, c.index) << c.text;
    EXPECT_EQ(ComposeIndexedName(n), c.composed) << c.text;
  }
  TIndexedName n;
  ASSERT_TRUE(ParseIndexedName("Сумма099"_ru, n));
  // The call moves the parsed name itself forward, which is why the same n gives 100 and then 101.
  // The width of three digits carries over from 099.
  EXPECT_EQ(NextIndexedName(n), "Сумма100"_ru);
  EXPECT_EQ(NextIndexedName(n), "Сумма101"_ru);

  TNumberedName p;
  EXPECT_TRUE(ParseNumberedName("ИД"_ru, p));
  EXPECT_EQ(p.Index, 0);
  // With no digits the index is 0, so the first name handed out is ИД1; a written zero is refused
  // here too.
  EXPECT_EQ(NextNumberedName(p), "ИД1"_ru);
  EXPECT_FALSE(ParseNumberedName("ИД0"_ru, p));
}

class FieldPage : public ::testing::Test {
 protected:
  EditorTestApp app;
  blankfiles::TPage* page = nullptr;
  void SetUp() override {
    BindLangLibrary();
    page = blankfiles::TPage::Make();
    ASSERT_TRUE(page);
    // Twelve lines of 60 blanks leave room for all the objects the cases place.
    std::vector<std::string> lines(12, std::string(60, ' '));
    page->SetLines(lines);
  }
  void TearDown() override { TUiObject::Free(page); }
  // The page receives the object and the caller keeps a plain pointer, good for as long as the
  // page holds the field.
  TFieldObject* Field(int32_t x, int32_t y, const std::string& name, int32_t width = 8) {
    auto* f = new TFieldObject(page, x, y, width, 1);
    f->Text = name;
    page->AddObject(f);
    return f;
  }
  // Direction 1 stands for a column and 0 for a row. Numbering 1 counts up from start, and 0 gives
  // start to every field.
  static TRenameFieldsData Data(uint16_t direction, bool name, const std::string& base, bool index,
                                uint16_t numbering, int32_t start) {
    TRenameFieldsData d;
    d.Direction = direction, d.ChangeName = name, d.ChangeIndex = index, d.Numbering = numbering, d.Start = start;
    // The whole 256-byte Pascal string is copied, with its length byte in front, since that is the
    // form the record holds.
    std::memcpy(d.NewName, PStr(base).b, 256);
    return d;
  }
};

TEST_F(FieldPage, AColumnOrARowIsRenamedFromTheCurrentField) {
  TFieldObject* a = Field(5, 3, "Сумма007"_ru);
  TFieldObject* b = Field(5, 1, "Сумма005"_ru);
  TFieldObject* c = Field(5, 6, "Ст!2"_ru);
  TFieldObject* wide = Field(5, 8, "Сумма009"_ru, 12);  // another width: not in the column
  TFieldObject* plain = Field(5, 10, "Итог"_ru);      // no index: skipped
  TFieldObject* right = Field(20, 3, "Кол1"_ru);      // in the row of a

  // Numbered from 8: the current field first, then the others in page order.
  std::vector<TFieldObject*> column = FieldsInLineWith(*page, a, true);
  // Fields of the same column must also share the width, which is why the one 12 wide is missing.
  // The field without an index is gathered all the same and left for RenameFields to pass over.
  ASSERT_EQ(column, (std::vector<TFieldObject*>{a, b, c, plain}));
  // The result counts the renamed fields, 3 of 4. Numbers go by list order: a gets 8, b 9 and c
  // 10, each keeping its own base, mark and digit width, so c turns from Ст!2 into Ст!10.
  EXPECT_EQ(RenameFields(column, Data(1, false, "", true, 1, 8)), 3);
  EXPECT_EQ(a->Text, "Сумма008"_ru);
  EXPECT_EQ(b->Text, "Сумма009"_ru);
  EXPECT_EQ(c->Text, "Ст!10"_ru);
  EXPECT_EQ(plain->Text, "Итог"_ru);
  EXPECT_EQ(wide->Text, "Сумма009"_ru);

  // The row, one value for all and a new base.
  std::vector<TFieldObject*> row = FieldsInLineWith(*page, a, false);
  ASSERT_EQ(row, (std::vector<TFieldObject*>{a, right}));
  // Both fields get the index 4 under the new base, yet each keeps its width: a had three digits
  // and becomes Р004, the other had one and becomes Р4.
  RenameFields(row, Data(0, true, "Р"_ru, true, 0, 4));
  EXPECT_EQ(a->Text, "Р004"_ru);
  EXPECT_EQ(right->Text, "Р4"_ru);
}

TEST_F(FieldPage, F6AsksThroughItsDialogAndRefusesANameWithoutIndex) {
  TFieldObject* a = Field(5, 2, "Кол1"_ru);
  TFieldObject* b = Field(5, 4, "Кол1"_ru);
  TFieldObject* plain = Field(20, 2, "Итог"_ru);
  {
    TModalRecorder script;
    // The field to rename is found by the caret, so it has to stand on the object before the call.
    page->CaretCol = plain->X, page->CaretLine = plain->Y;
    RenameFieldsAtCaret(page);
    // The one request is the refusal message naming the field; no rename dialog follows it.
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().text, "Итог"_ru + trw::UiText(10436));
  }
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = static_cast<TUiDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(d->GetTitle(), trw::UiText(10437));
    
    // What the dialog was given: the field's base and index.
    TRenameFieldsData shown;
    // Reads the controls into a record of the kind the dialog exchanges, so what is checked is
    // what the user would see.
    d->StoreToBuffer(&shown);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shown.NewName + 1), shown.NewName[0]), "Кол"_ru);
    EXPECT_EQ(shown.Start, 1);
    EXPECT_EQ(shown.ChangeIndex, 1);
    TRenameFieldsData chosen = Data(1, false, "", true, 1, 3);
    // The choice is placed in the controls and taken by OK. A column counted from 3 makes the
    // field at the caret Кол3 and the one below it Кол4, although both began as Кол1.
    d->LoadFromBuffer(&chosen);
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  };
  page->CaretCol = a->X, page->CaretLine = a->Y;
  RenameFieldsAtCaret(page);
  EXPECT_EQ(a->Text, "Кол3"_ru);
  EXPECT_EQ(b->Text, "Кол4"_ru);
  EXPECT_TRUE(page->Modified);
}

// A page whose pastes make names unique, as the blank editor's do.
class NamingPage : public blankfiles::TPage {
 public:
  // Init runs after the constructor has finished, so virtual calls made from it reach this class.
  // A page that fails to start comes back as null.
  static NamingPage* Make() {
    auto* e = new NamingPage;
    if (!e->Init()) return nullptr;
    return e;
  }
  TPasteHook* CreatePasteHook() override { return new TBlankNameSet(this); }

 private:
  NamingPage() : blankfiles::TPage(nullptr) {}
};

TEST_F(FieldPage, PastedObjectsTakeNamesNotOnTheBlank) {
  TFieldObject* kol = Field(2, 1, "Кол1"_ru);
  kol->SetIdent("ИД"_ru, 0);
  Field(12, 1, "Кол2"_ru);
  Field(22, 1, "Ст!3"_ru);
  auto* button = new TButtonObject(page, 32, 1, 8, 1);
  button->Name = "Кнопка1"_ru;
  page->AddObject(button);
  auto* option = new TOptionObject(page, 42, 1, 8, 1);
  option->SetVariable("Опц1"_ru);
  page->AddObject(option);

  // Made after all the objects are on the page, whose names are the ones to be avoided.
  TBlankNameSet names(page);
  struct TCase {
    std::string given, expected;
  };
  // The rows share one name set, so their order matters. Кол1 and Кол2 are on the page, so the
  // first row gets Кол3; that name then counts as taken though its field never joins the page, and
  // the second row gets Кол4. A free name, numbered or not, is kept.
  const TCase fields[] = {{"Кол1"_ru, "Кол3"_ru}, {"Кол1"_ru, "Кол4"_ru}, {"Ст!3"_ru, "Ст!4"_ru}, {"Итог"_ru, "Итог"_ru},
                          {"Кол9"_ru, "Кол9"_ru}};
  for (const TCase& c : fields) {
    TFieldObject f(page, 1, 5, 4, 1);
    f.Text = c.given;
    names.MakeUnique(&f);
    EXPECT_EQ(f.Text, c.expected) << c.given;
  }
  // The other kinds keep their names in other members, the identifier, the button's name and the
  // option's variable, and each has to be made unique where it is kept.
  TFieldObject identified(page, 1, 5, 4, 1);
  identified.SetIdent("ИД"_ru, 0);
  names.MakeUnique(&identified);
  EXPECT_EQ(identified.Ident->Name, "ИД1"_ru);
  TButtonObject b(page, 1, 6, 4, 1);
  b.Name = "Кнопка1"_ru;
  names.MakeUnique(&b);
  EXPECT_EQ(b.Name, "Кнопка2"_ru);
  TOptionObject o(page, 1, 7, 4, 1);
  o.SetVariable("Опц1"_ru);
  names.MakeUnique(&o);
  EXPECT_EQ(o.Variable, "Опц2"_ru);
}

TEST_F(FieldPage, APasteRenamesThroughTheEditorsHookOnce) {
  NamingPage* e = NamingPage::Make();
  ASSERT_TRUE(e);
  e->SetLines(std::vector<std::string>(6, std::string(40, ' ')));
  auto* f = new TFieldObject(e, 3, 1, 6, 1);
  f->Text = "Кол1"_ru;
  e->AddObject(f);
  ASSERT_TRUE(e->Block);
  TBlockData data;
  RECT line{1, 1, 30, 1};
  e->Block->CopyToData(&data, &line, nullptr);
  ASSERT_EQ(data.Objects.Count, 1);
  // The same block is pasted twice and still holds Кол1 each time. The second paste must therefore
  // see the name the first one took, and numbers without a gap show that a paste does not rename
  // twice.
  for (int32_t at : {3, 5}) ASSERT_TRUE(e->Block->PasteAt(&data, 1, at, nullptr));
  std::vector<std::string> names;
  for (int32_t i = 0; i < e->Objects->Count; ++i)
    names.push_back(static_cast<TFieldObject*>(e->Objects->Object(i))->Text);
  EXPECT_EQ(names, (std::vector<std::string>{"Кол1"_ru, "Кол2"_ru, "Кол3"_ru}));
  // This page belongs to the case, apart from the fixture's own, so it is freed here.
  TUiObject::Free(e);
}

}  // namespace
