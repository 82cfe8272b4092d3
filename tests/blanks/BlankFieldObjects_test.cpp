// Fields, buttons and options: their records byte for byte, old records read
// with their defaults, their XML elements, the field's normalising rules and
// the names of new objects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "BlankXmlFixture.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"

namespace {
// MemBytes rewinds the stream itself, so the position Store leaves behind does not matter.
std::string Stored(TBlankObject& o) {
  auto s = MemStream();
  o.Store(*s);
  return MemBytes(*s);
}

// Reads one object through the factory, with no editor behind it. The result is null when the
// factory refuses the bytes and also when it builds an object that is not a T, so a test on the
// pointer checks the kind too.
template <class T>
std::unique_ptr<T> Loaded(const std::string& bytes, int* left = nullptr) {
  TBlankElementFactory f;
  auto s = MemStream(bytes);
  std::unique_ptr<TBlankObject> o(f.LoadElement(nullptr, *s, false));
  // Set whether or not the load succeeded. It shows where the reader stopped: a reader that took a
  // part its version does not have would leave fewer bytes than expected.
  if (left) *left = int(s->GetSize() - s->GetPos());
  return std::unique_ptr<T>(dynamic_cast<T*>(o.release()));
}

// Low byte first, whatever the sign: both -1 and 0xFFFF give FF FF, which is how unset decimals
// are spelled below.
std::string U16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// The low word goes first, so RGB(200, 0, 0), which is 0x000000C8, becomes C8 00 00 00.
std::string U32(uint32_t v) { return U16(int(v & 0xFFFF)) + U16(int(v >> 16)); }
// One length byte and no closing zero, so the form holds at most 255 characters.
std::string Short(const std::string& t) { return char(t.size()) + t; }
std::string Counted(const std::string& t) { return U16(int(t.size())) + t; }
// The count leaves out the closing zero: an empty text takes three bytes, all zero.
std::string Stored0(const std::string& t) { return Counted(t) + '\0'; }
// The common part, no extension.
std::string Base(int type, uint8_t a, uint8_t b, uint8_t version, uint8_t flags) {
  // 3, 4, 12 and 1 are column, row, width and height, so an object compared with this must be
  // constructed with the same four numbers. The whole common part is 17 bytes long: five words and
  // seven single bytes.
  return U16(type) + U16(3) + U16(4) + U16(12) + U16(1) + char(a) + char(b) + char(1) + char(version) + char(flags) +
         char(0) + char(1);
}

// The structure is zeroed first because FontBytes copies it whole: the bytes of lfFaceName after
// the name would otherwise be random and the comparisons of records would fail. The name must fit
// the array with its closing zero.
LOGFONTA Font(const char* face, int height) {
  LOGFONTA f{};
  f.lfHeight = height, f.lfWeight = 400, f.lfCharSet = RUSSIAN_CHARSET;
  strcpy(f.lfFaceName, face);
  return f;
}
std::string FontBytes(const LOGFONTA& f) { return std::string(reinterpret_cast<const char*>(&f), sizeof f); }

// An output field with its optional parts filled in: own font, both colours, comment and
// identifier. Normalize comes last, once the kind is set, since its rules depend on the kind. The
// caller owns the result.
TFieldObject* OutputField() {
  auto* f = new TFieldObject(nullptr, 3, 4, 12, 1);
  f->FieldKind = 1, f->Text = "СУММА*2"_ru, f->Decimals = 2, f->Orientation = 3, f->Comment = "итог"_ru;
  f->OwnFont = std::make_unique<LOGFONTA>(Font("Arial", -14));
  f->TextColor = RGB(200, 0, 0), f->BackColor = RGB(0, 0, 255);
  f->SetIdent("ИТОГ"_ru, 3);
  f->Normalize(false);
  return f;
}

// An input field that takes its value from a function. Decimals are not touched, so the record is
// expected to hold the unset value, FF FF. Normalize is not called here.
TFieldObject* FunctionField() {
  auto* f = new TFieldObject(nullptr, 3, 4, 12, 1);
  f->Text = "КОД"_ru, f->InputType = kInputFunction, f->Source = "LIB", f->SourceItem = "ВЫБОР"_ru;
  f->SetParamType(2), f->SetReadOnly(true), f->SetDecl(2);
  f->OptionBits |= kFieldButtonAlways | kFieldNoValidation;
  // The record keeps the opposite of this setting: SetPrinted(false) shows up as the bit
  // kFieldNotPrinted.
  f->SetBit(kFieldRefresh, true), f->SetBit(kFieldReread, true), f->SetPrinted(false);
  return f;
}
}  // namespace

TEST(BlankFieldRecords, NewestFormByteForByte) {
  std::unique_ptr<TFieldObject> out(OutputField());
  // flags: 0 own font, 2 orientation, 3 identifier; kind byte B 0 for output.
  std::string expected = Base(2, kFieldDecimalsSet, 0, 4, 1 | 4 | 8) + Short("СУММА*2"_ru) + char(1) + char(0) +
                         char(3) + U16(2) + Counted("итог"_ru) + U16(0) + FontBytes(*out->OwnFont) + char(3) +
                         Counted("ИТОГ"_ru) + U32(RGB(200, 0, 0)) + U32(RGB(0, 0, 255));
  EXPECT_EQ(Stored(*out), expected);
  std::unique_ptr<TFieldObject> fn(FunctionField());
  // After the common part come the text, three single bytes, the decimals, the comment, the two
  // source texts and last the option word. SetDecl(2) has no byte of its own: it appears there as
  // kFieldDeclCommon.
  std::string fnBytes = Base(2, kFieldDecimalsSet | kFieldNotPrinted | kFieldRefresh | kFieldReread, 1, 4, 2 | 0x20) +
                        Short("КОД"_ru) + char(0) + char(5) + char(0) + U16(0xFFFF) + Counted("") + Short("LIB") +
                        Short("ВЫБОР"_ru) + U16(kFieldDeclCommon | kFieldButtonAlways | kFieldNoValidation);
  EXPECT_EQ(Stored(*fn), fnBytes);
  // Read back and stored again: the same bytes, the identifier's number 0.
  for (const std::string& bytes : {expected, fnBytes}) {
    // Comparing the second record with the first, and not just some members, shows that no stored
    // part is lost or changed by a load.
    auto back = Loaded<TFieldObject>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(Stored(*back), bytes);
  }
  auto back = Loaded<TFieldObject>(expected);
  // The record carries the identifier's name but not its number, so the 3 given in OutputField is
  // gone after loading while the original object still has it.
  EXPECT_EQ(back->Ident->GetText(), "ИТОГ #0"_ru);
  EXPECT_EQ(out->Ident->GetText(), "ИТОГ #3"_ru);
}

TEST(BlankFieldRecords, OldVersionsReadWithTheirDefaults) {
  const std::string font = FontBytes(Font("Courier", -12));
  struct Case {
    const char* what;
    std::string bytes;
    std::string comment;
    uint16_t options;
    bool ownFont;
    int16_t decimals;
    // Bytes expected to stay unread. In the first two cases "TAIL" follows the record and must be
    // left whole, 4 bytes, although flag bit 0 is set: a reader that went by the flag without
    // looking at the version would take it for a font.
    int left;
  } cases[] = {
      // Version 0: no comment, no option bits, no font even with flag bit 0.
      {"v0", Base(2, kFieldDecimalsSet, 1, 0, 1) + Short("A") + char(0) + char(1) + U16(3) + "TAIL", "", 0, false, 3, 4},
      // Version 1: a comment, still no option bits and no font.
      {"v1", Base(2, kFieldDecimalsSet, 1, 1, 1) + Short("A") + char(0) + char(1) + U16(2) + Counted("c") + "TAIL",
       "c", 0, false, 2, 4},
      // Version 2: the font (the option bits still missing).
      {"v2", Base(2, kFieldDecimalsSet, 1, 2, 1) + Short("A") + char(0) + char(1) + U16(2) + Counted("c") + font,
       "c", 0, true, 2, 0},
      // Version 3: option bits; the decimals-set bit clear gives -1 whatever is stored.
      {"v3", Base(2, 0, 1, 3, 0) + Short("A") + char(0) + char(1) + U16(4) + Counted("") + U16(kFieldDeclLocal), "",
       kFieldDeclLocal, false, -1, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects.
    int left = -1;
    auto f = Loaded<TFieldObject>(c.bytes, &left);
    ASSERT_TRUE(f) << c.what;
    EXPECT_EQ(f->Comment, c.comment) << c.what;
    EXPECT_EQ(f->OptionBits, c.options) << c.what;
    EXPECT_EQ(f->OwnFont != nullptr, c.ownFont) << c.what;
    EXPECT_EQ(f->Decimals, c.decimals) << c.what;
    EXPECT_EQ(left, c.left) << c.what;
    // Loading raises the version at once, so the next Store writes the newest layout whatever
    // version was read.
    EXPECT_EQ(f->KindVersion, 4) << c.what;
    // Stored again in the newest form, it reads back the same.
    auto again = Loaded<TFieldObject>(Stored(*f));
    ASSERT_TRUE(again) << c.what;
    EXPECT_EQ(Stored(*again), Stored(*f)) << c.what;
  }
  // A record cut short is refused.
  std::string whole = Stored(*std::unique_ptr<TFieldObject>(OutputField()));
  // 5 bytes end inside the 17-byte common part, 20 inside the field's text (its length byte is at
  // offset 17, its letters start at 18), and the last cut takes only the final byte of the
  // background colour.
  for (size_t n : {size_t(5), size_t(20), whole.size() - 1}) EXPECT_FALSE(Loaded<TFieldObject>(whole.substr(0, n))) << n;
}

TEST(BlankFieldRecords, NormalisingAndNames) {
  BindLangLibrary();
  TFieldObject f(nullptr, 1, 1, 20, 3);
  // The argument of Normalize decides about the height: with false a number field keeps its 3
  // rows, with true it is cut to 1.
  f.InputType = kInputNumber;
  f.Normalize(false);
  EXPECT_EQ(f.Height, 3);
  f.Normalize(true);
  EXPECT_EQ(f.Height, 1);
  TFieldObject s(nullptr, 1, 1, 20, 3);
  s.Normalize(true);
  EXPECT_EQ(s.Height, 3);  // a string field keeps its height
  TFieldObject o(nullptr, 1, 1, 20, 2);
  // An output field has no input side, so even Normalize(false) puts the input type and KindByteB
  // back to 0. Nine decimals are out of range and become -1, meaning not set; they are not lowered
  // to the nearest valid number.
  o.FieldKind = 1, o.InputType = kInputFunction, o.Decimals = 9, o.Source = "LIB";
  o.Normalize(false);
  EXPECT_EQ(std::tuple(int(o.InputType), int(o.KindByteB), int(o.Decimals)), std::tuple(0, 0, -1));
  EXPECT_EQ(Stored(o).find("LIB"), std::string::npos);  // no source texts in its record
  std::string name;
  o.GetKindName(name);
  EXPECT_EQ(name, "Графа   вывод : 20x2"_ru);
  s.InputType = kInputTime;
  s.GetKindName(name);
  EXPECT_EQ(name, "Графа   ввод : время : 20x3"_ru);
  // List places and input types are two different numberings. The loop proves that the two
  // functions undo each other for types 0 to 7, and the line after it that they are not plain
  // copies: type 6 stands at place 3.
  for (int t = 0; t <= 7; ++t) EXPECT_EQ(TFieldObject::ListIndexToInputType(TFieldObject::InputTypeToListIndex(t)), t);
  EXPECT_EQ(TFieldObject::InputTypeToListIndex(6), 3);
}

TEST(BlankButtonOptionRecords, ByteForByteAndOldVersions) {
  BindLangLibrary();
  // The editor is released through TUiObject::Free and not by delete. It is declared before the
  // objects made with it, so it outlives them.
  auto editor = std::unique_ptr<TUniEditor, void (*)(TUniEditor*)>(TBlankTestEditor::Make(nullptr),
                                                                     [](TUniEditor* e) { TUiObject::Free(e); });
  ASSERT_TRUE(editor);
  // The counter holds the last number given out, so the next option gets 5. The button's name ends
  // in 1, so it does not draw on this counter.
  editor->OptionCounter = 4;
  TButtonObject b(editor.get(), 3, 4, 12, 1);
  TOptionObject o(editor.get(), 3, 4, 12, 1);
  EXPECT_EQ(b.Name, trw::UiText(10418) + "1");
  // A new option uses one generated name three times: as its variable, as its identifier and at
  // the end of its event name.
  EXPECT_EQ(std::tuple(o.Variable, o.EventName, o.Ident->Name),
            std::tuple("Опция5"_ru, "ИзменениеОпция5"_ru, "Опция5"_ru));
  b.Caption = "Печать|акта"_ru, b.Comment = "к";
  LOGFONTA f = Font("Arial", -16);
  b.Font.SetDesc(&f);
  b.Image.SetFileName("pics\\print.bmp");
  b.SetPictureAbove(true);
  // The flag byte says which extras follow: bit 0 the font, bit 1 the picture's file name. Both
  // come after the button's name.
  std::string bBytes = Base(7, 0, 1, 1, 1 | 2 | 4) + Stored0(b.Caption) + Stored0(b.EventName) + Stored0("к") +
                       Stored0(b.Name) + FontBytes(f) + Stored0("pics\\print.bmp");
  EXPECT_EQ(Stored(b), bBytes);
  // Declaration 2 is stored as flag value 4, with no byte of its own.
  o.Decl = 2;
  std::string oBytes = Base(8, 0, 1, 1, 4) + Stored0(o.Variable) + Stored0(o.Caption) + Stored0(o.EventName) +
                       Stored0("");
  EXPECT_EQ(Stored(o), oBytes);
  for (const std::string& bytes : {bBytes, oBytes}) {
    // Loaded is not used here because it passes no editor and expects one kind; this loop reads
    // both kinds with the live editor.
    TBlankElementFactory fac;
    auto s = MemStream(bytes);
    std::unique_ptr<TBlankObject> back(fac.LoadElement(editor.get(), *s, false));
    ASSERT_TRUE(back);
    EXPECT_EQ(Stored(*back), bytes);
  }
  // Version 0 of a button: no name and no font even with flag bit 0; the picture still read.
  auto old = Loaded<TButtonObject>(Base(7, 0, 1, 0, 1 | 2) + Stored0("Да") + Stored0("E") + Stored0("") +
                                   Stored0("a.ico"));
  ASSERT_TRUE(old);
  EXPECT_EQ(std::tuple(old->Name, old->Font.HasFont(), old->Image.GetFileName()), std::tuple("", false, "a.ico"));
  // An old option with both declaration bits is common.
  auto both = Loaded<TOptionObject>(Base(8, 0, 1, 0, 2 | 4) + Stored0("V") + Stored0("") + Stored0("") + Stored0(""));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->Decl, 2);
  // The identifier is not stored separately; it is made from the variable on loading.
  EXPECT_EQ(both->Ident->Name, "V");
  // Cut short: refused.
  EXPECT_FALSE(Loaded<TButtonObject>(bBytes.substr(0, bBytes.size() - 3)));
  // The missing byte is only the closing zero of an empty last text, and even that makes the
  // record unacceptable.
  EXPECT_FALSE(Loaded<TOptionObject>(oBytes.substr(0, oBytes.size() - 1)));
}

namespace {
class BlankFieldXml : public BlankXmlTest {};
}  // namespace

TEST_F(BlankFieldXml, EveryKindComesBackFromItsElement) {
  std::unique_ptr<TFieldObject> out(OutputField()), fn(FunctionField());
  // Both were made without an editor, so they get the fixture's one before they are written.
  fn->Owner = out->Owner = editor_;
  TFieldObject number(editor_, 2, 9, 8, 1);
  // Nine is out of range on purpose. The element does not keep it, which is why the original is
  // set to -1 further down, before the records are compared.
  number.InputType = kInputNumber, number.Decimals = 9, number.SetBit(kFieldNullPad, true);
  TFieldObject dbf(editor_, 2, 10, 8, 1);
  dbf.InputType = kInputDbf, dbf.Source = "КЛИЕНТЫ.DBF"_ru, dbf.SourceItem = "ИМЯ"_ru;
  TFieldObject account(editor_, 2, 11, 8, 1);
  account.InputType = kInputAccount, account.SetLastLevel(false), account.OptionBits |= kFieldCommentAsTitle;
  TButtonObject button(editor_, 4, 12, 10, 2);
  button.Caption = "Печать|акта"_ru, button.Image.SetFileName("a & b.ico"), button.SetPictureAbove(true);
  LOGFONTA f = Font("Arial", -16);
  f.lfWeight = 700;
  button.Font.SetDesc(&f);
  TOptionObject option(editor_, 4, 15, 10, 1);
  option.Decl = 1, option.Caption = "Сверх <плана>"_ru, option.Font.SetDesc(&f);
  std::string file = TempFile("fields.xml");
  // Must list the objects in the same order as the call of Write, since the results are matched to
  // them by index.
  TBlankObject* all[] = {out.get(), fn.get(), &number, &dbf, &account, &button, &option};
  ASSERT_TRUE(Write(file, {out.get(), fn.get(), &number, &dbf, &account, &button, &option}));
  std::vector<TBlankObject*> back = Read(file);
  ASSERT_EQ(back.size(), 7u);
  number.Decimals = -1;  // what the element holds
  for (size_t i = 0; i < 7; ++i) {
    ASSERT_TRUE(back[i]) << i;
    // Comparing records covers each stored member at once. The identifier's number is not in the
    // record, so it gets its own check below.
    std::string want = Stored(*all[i]), got = Stored(*back[i]);
    if (i == 0) {  // the identifier comes back with number 0, as any stored one
      EXPECT_EQ(static_cast<TFieldObject*>(back[i])->Ident->GetText(), "ИТОГ #0"_ru);
    }
    EXPECT_EQ(got, want) << i;
    // The objects returned by Read belong to the test.
    delete back[i];
  }
}

TEST_F(BlankFieldXml, ReadingRulesOnEdgeCases) {
  struct Case {
    const char* what;
    const char* element;  // the object's element as it stands in the file
    // False means that the element is refused and the three values after it are not looked at.
    // Faults are not all treated alike: decimals out of range turn into -1 and an unknown
    // declaration word is ignored, but a missing or unknown input type, an unknown object type or
    // a colour part above 255 refuses the whole element.
    bool read;
    int decl, decimals, inputType;
  } cases[] = {
      {"decimals 9 read as -1", R"(<object type="output field" expression="X"><dec_places>9</dec_places></object>)",
       true, 0, -1, 0},
      {"unknown decl word keeps it", R"(<object type="input field" variable="A" decl="other"><input_type>number</input_type><dec_places>2</dec_places></object>)",
       true, 0, 2, 1},
      {"decl common", R"(<object type="input field" variable="A" decl="common"><input_type>time</input_type></object>)",
       true, 2, -1, 6},
      {"input type missing", R"(<object type="input field" variable="A"/>)", false, 0, 0, 0},
      {"input type unknown", R"(<object type="input field" variable="A"><input_type>money</input_type></object>)", false,
       0, 0, 0},
      {"type unknown", R"(<object type="field" variable="A"><input_type>string</input_type></object>)", false, 0, 0, 0},
      {"colour beyond 255", R"(<object type="output field" expression="X"><text_color R="1" G="300" B="2"/></object>)",
       false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::string file = TempFile("edge.xml");
    FILE* out = fopen(("/tmp/trw-blanks/edge.xml"), "wb");
    ASSERT_TRUE(out);
    fprintf(out, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<objects>%s</objects>\n", c.element);
    fclose(out);
    std::vector<TBlankObject*> back = Read(file);
    // A refused element still takes its place in the list, as a null pointer, so the size is 1 in
    // each case.
    ASSERT_EQ(back.size(), 1u) << c.what;
    EXPECT_EQ(back[0] != nullptr, c.read) << c.what;
    if (auto* f = dynamic_cast<TFieldObject*>(back[0])) {
      EXPECT_EQ(std::tuple(f->GetDecl(), int(f->Decimals), int(f->InputType)),
                std::tuple(c.decl, c.decimals, c.inputType))
          << c.what;
    }
    delete back[0];
  }
  // An option's identifier is the variable read; "global" keeps its declaration.
  std::string file = TempFile("option.xml");
  FILE* out = fopen("/tmp/trw-blanks/option.xml", "wb");
  ASSERT_TRUE(out);
  // The prolog names no encoding, which in XML means UTF-8, unlike the file of the cases above.
  fprintf(out, "<?xml version=\"1.0\"?>\n<objects><object type=\"checkbox\" variable=\"ФЛАГ\" decl=\"global\"/>"
               "<object type=\"button\" name=\"K\"><image vert=\"true\">x.bmp</image></object></objects>\n");
  fclose(out);
  std::vector<TBlankObject*> back = Read(file);
  ASSERT_EQ(back.size(), 2u);
  auto* o = dynamic_cast<TOptionObject*>(back[0]);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Decl, 0);
  EXPECT_EQ(o->Ident->Name, "ФЛАГ"_ru);
  auto* b = dynamic_cast<TButtonObject*>(back[1]);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->IsPictureAbove());
  EXPECT_EQ(b->Image.GetFileName(), "x.bmp");
  for (TBlankObject* x : back) delete x;
}

namespace {
// What the dialog was given, copied before gEdit changes it, so a test can check both directions
// of the transfer.
TFieldOptionsData gShown;
// Plays the user's part. It must be set before EditOptions is called, because calling an empty
// std::function throws.
std::function<void(TFieldOptionsData&)> gEdit;
// A plain function cannot capture anything, hence the two globals. Returning true stands for OK.
bool FakeFieldDialog(TUniEditor*, TFieldOptionsData& d) {
  gShown = d;
  gEdit(d);
  return true;
}
}  // namespace

TEST(BlankFieldRecords, ParametersDialogTransfer) {
  BindLangLibrary();
  auto editor = std::unique_ptr<TUniEditor, void (*)(TUniEditor*)>(TBlankTestEditor::Make(nullptr),
                                                                     [](TUniEditor* e) { TUiObject::Free(e); });
  gFieldOptionsDialog = &FakeFieldDialog;
  struct Case {
    const char* what;
    // inputIndex is a place in the dialog's list and not an input type: 3 has to come back as
    // kInputTime.
    uint8_t kind, inputIndex;
    int height, wantHeight, wantType;
    bool ownFontKept, coloursKept;
  } cases[] = {
      {"number input becomes one row", 0, 1, 3, 1, kInputNumber, false, false},
      {"string input keeps its rows", 0, 0, 3, 3, kInputString, false, false},
      {"time from its list place", 0, 3, 1, 1, kInputTime, false, false},
      {"output keeps font and colours", 1, 5, 2, 2, kInputString, true, true},
  };
  for (const Case& c : cases) {
    TFieldObject f(editor.get(), 2, 2, 10, 1);
    f.SetIdent("OLD", 0);
    // The lambda refers to c and so is good only for the current pass; each pass installs a new
    // one.
    gEdit = [&](TFieldOptionsData& d) {
      d.FieldKind = c.kind, d.InputIndex = c.inputIndex, d.Height = c.height, d.Width = 14;
      // The blanks around the name must be trimmed. Decimals travel raised by one, so 3 here means
      // 2 in the field.
      d.IdentName = "  НОВЫЙ  "_ru, d.DecimalsPlus1 = 3, d.Options = 1 | 4;
      d.Font = Font("Times", -20);
      d.HasTextColor = d.HasBackColor = true, d.TextColor = RGB(1, 2, 3);
    };
    RECT r{};
    ASSERT_TRUE(f.EditOptions(r)) << c.what;
    EXPECT_EQ(gShown.IdentName, "OLD") << c.what;
    // The rectangle holds a position and a size, not two corners: right is the new width, 14, and
    // bottom the new height.
    EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(2, 2, 14, c.wantHeight)) << c.what;
    EXPECT_EQ(int(f.InputType), c.wantType) << c.what;
    EXPECT_EQ(f.Ident->Name, "НОВЫЙ"_ru) << c.what;
    EXPECT_EQ(std::tuple(f.Decimals, f.IsPrinted(), f.GetBit(kFieldBold), f.GetBit(kFieldDecimalsSet)),
              std::tuple(int16_t(2), true, true, true))
        << c.what;
    // The dialog hands back a font and colours in each case, but only an output field may keep
    // them.
    EXPECT_EQ(f.OwnFont != nullptr, c.ownFontKept) << c.what;
    EXPECT_EQ(f.TextColor.has_value() && f.BackColor.has_value(), c.coloursKept) << c.what;
  }
  // The owner's bold font chosen for an output field: no font of its own.
  TFieldObject out(editor.get(), 2, 2, 10, 1);
  // BoldFont is filled in before the dialog is shown, so choosing it needs no knowledge of the
  // editor's font here.
  gEdit = [&](TFieldOptionsData& d) { d.FieldKind = 1, d.Height = 1, d.Font = d.BoldFont; };
  RECT r{};
  ASSERT_TRUE(out.EditOptions(r));
  EXPECT_FALSE(out.OwnFont);
  // The hook is global, so it is cleared for the tests that run later; the last check needs it
  // empty as well.
  gFieldOptionsDialog = nullptr;
  EXPECT_FALSE(out.EditOptions(r));  // no dialog installed: Cancel
}
