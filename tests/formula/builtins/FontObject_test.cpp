// The font object: members written and read by programs, and the Windows font
// made of them.
#include "LangRunFixture.h"
#include "core/AppFonts.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FontObject.h"

namespace {

// Checks the font object from two sides: programs that set and read its members, and
// FontObjectToLogFont, which turns those members into a LOGFONTA and a size in points. The second
// test works from a table and sets the fields directly, without a program. SetUp fixes the
// application's dialog font first, because a face or character set left unset is expected to come
// from there.
class FontObjectTest : public LangRunFixture {
 protected:
  void SetUp() override {
    LangRunFixture::SetUp();
    SetDefaultAppFonts();  // the default face "MS Shell Dlg"
    // This must follow SetDefaultAppFonts for the value to stand. The "cleared" row expects it
    // back when the font's own character set is -1.
    AppFonts[kFontDialogs].lfCharSet = 204;
  }
};

TEST_F(FontObjectTest, ProgramsWriteAndReadTheMembers) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // К0 and Н0 are read before anything is assigned, so they show a new font's own values. Adding
    // 1 to the size shows that it reads back as a number.
    std::string program =
        "К0 = Ш.кодировка\nН0 = Ш.название\n"
        "Ш.название = \"Times New Roman\"\nШ.размер = 12\nШ.жирн = ДА\nШ.накл = НЕТ\nШ.кодировка = 204\n"
        "Н = Ш.название\nР = Ш.размер + 1\nЖ = Ш.жирн\nК = Ш.кодировка";
    ASSERT_TRUE(Run(program, compile, {{"Ш", kTypeFont}})) << AllMessages();
    EXPECT_EQ(Var("К0"), "-1");  // a new font leaves the character set to the default
    EXPECT_EQ(Var("Н0"), "\"\"");
    EXPECT_EQ(Var("Н"), "\"Times New Roman\"");
    EXPECT_EQ(Var("Р"), "13");
    EXPECT_EQ(Var("Ж"), "ДА");
    EXPECT_EQ(Var("К"), "204");
  }
}

TEST_F(FontObjectTest, MembersMakeTheWindowsFont) {
  // A size of zero or below falls back to 10 points. The heights fit 96 pixels to the inch: 12
  // points give 12 * 96 / 72 = 16, and 10 give 13.33, cut to 13; the minus sign asks Windows for
  // character height. Halves go to the even neighbour, so 12.5 becomes 12 and 1.5 becomes 2. A
  // face keeps 31 characters because lfFaceName has 32 places with the terminating zero.
  struct Case {
    const char* what;
    const char* face;
    double size, charSet;
    bool bold, italic;
    // expected
    const char* lfFace;
    int points, height, weight, lfCharSet, outPrecision, quality, pitch;
    bool ok;
  } cases[] = {
      {"cleared", "", 0, -1, false, false, "MS Shell Dlg", 10, -13, 400, 204, 0, 0, 0, true},
      {"negative size", "Arial", -5, 0, true, true, "Arial", 10, -13, 700, 0, 0, 0, 0, true},
      {"size rounds halves to even", "Arial", 12.5, 1.5, false, false, "Arial", 12, -16, 400, 2, 0, 0, 0, true},
      {"Courier New draws by strokes", "Courier New", 9, 204, false, false, "Courier New", 9, -12, 400, 204, 3, 1, 49, true},
      {"a size beyond a byte", "Arial", 300, 0, false, false, "", 0, 0, 0, 0, 0, 0, 0, false},
      {"a character set beyond a byte", "Arial", 10, 256, false, false, "", 0, 0, 0, 0, 0, 0, 0, false},
      {"a long face is cut to 31", "Abcdefghijklmnopqrstuvwxyz0123456789", 10, 0, false, false,
       "Abcdefghijklmnopqrstuvwxyz01234", 10, -13, 400, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The refused rows compare the whole message text, so nothing may remain from the row before.
    list->Clear();
    TFormulaObject* font = CreateFormulaObject(PStr("Ш"), kTypeFont);
    ASSERT_NE(font, nullptr);
    // The "cleared" row sets no field at all and so tests the object just as CreateFormulaObject
    // leaves it.
    if (c.size != 0 || c.charSet != -1 || c.face[0]) {
      unsigned char v[10];
      builtins::SetNum(v, c.size);
      ASSERT_TRUE(font->SetField(PStr(A("размер")), v));
      builtins::SetNum(v, c.charSet);
      ASSERT_TRUE(font->SetField(PStr(A("кодировка")), v));
      // SetField takes a bare pointer, and the caller must supply the form that the field expects:
      // a number buffer, a length-prefixed string or a single byte. The temporary PStr lives until
      // the call has returned.
      ASSERT_TRUE(font->SetField(PStr(A("название")), PStr(c.face).b));
      uint8_t b = c.bold, i = c.italic;
      ASSERT_TRUE(font->SetField(PStr(A("жирн")), &b));
      ASSERT_TRUE(font->SetField(PStr(A("накл")), &i));
    }
    LOGFONTA f;
    uint8_t points = 0;
    bool ok = FontObjectToLogFont(module, font, f, points);
    // The results are already in f and points, so the font can go before an assertion ends the
    // test.
    delete font;
    ASSERT_EQ(ok, c.ok) << AllMessages();
    // For a refused font the other expected columns are only fillers and are not compared.
    if (!ok) {
      EXPECT_EQ(AllMessages(), "Ожидалось значение в диапазоне от 0 до 255");
      continue;
    }
    EXPECT_STREQ(f.lfFaceName, c.lfFace);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(f.lfHeight, c.height);
    EXPECT_EQ(f.lfWeight, c.weight);
    EXPECT_EQ(f.lfItalic, c.italic ? 1 : 0);
    EXPECT_EQ(f.lfCharSet, c.lfCharSet);
    EXPECT_EQ(f.lfOutPrecision, c.outPrecision);
    EXPECT_EQ(f.lfClipPrecision, c.outPrecision ? 2 : 0);
    EXPECT_EQ(f.lfQuality, c.quality);
    EXPECT_EQ(f.lfPitchAndFamily, c.pitch);
  }
}

}  // namespace
