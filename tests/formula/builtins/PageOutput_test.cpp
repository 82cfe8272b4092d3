// The output statements of a blank's program: what each hands the running
// blank view, with their rounding, defaults, checks and messages, and what
// they do when no view runs the program. Both engines give the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LangRunFixture.h"
#include "core/AppFonts.h"
#include "formula/builtins/FieldAccess.h"
#include "formula/builtins/PageOutput.h"

namespace {

// Runs small output programs through the interpreter and the compiler and compares the page calls
// they make with expected text. The fixture installs fake page hooks that write what they receive
// into gCalls as one line of UTF-8 text per call, while gView and gLines play the part of the view
// and its page. A test sets these globals, calls Run, then checks the result, the recorded calls
// in their order and the messages. The globals outlive a run, so they have to be reset before the
// next one.
std::vector<std::string> gCalls;
bool gView = true;
int32_t gLines = 5;  // the fake page's lines

std::string Utf(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }
std::string N(int32_t n) { return std::to_string(n); }
// Value is a bare pointer that ValueType gives a meaning: for string kinds it is the heap string
// itself, otherwise it points to a typed value that is turned into text.
std::string Shown(const TPageField& f) {
  PStr text;
  if (IsStringKind(f.ValueType)) PStrFromHeap(static_cast<const unsigned char*>(f.Value), text);
  else TypedValueToText(f.Value, f.ValueType, text);
  return Utf(std::string(text.View()));
}
// Orientation and the colours are written only when set, so an expected line without o, b or t
// also checks that they are absent. In the cases below r is 1 for a logical ДА, 2 for a font, and
// 5 for ДА together with the h option.
std::string Field(const char* kind, const TPageField& f) {
  std::string s = std::string(kind) + " " + N(f.Column) + "," + N(f.Row) + " " + N(f.Width) + "x" + N(f.Height) +
                  " w" + N(f.FormatWidth) + " d" + N(f.Decimals) + " r" + N(f.Request) + " " + Shown(f);
  if (f.Orientation) s += " o" + N(f.Orientation);
  // Colours print as one number with red in the lowest byte: (255,255,0) is 255 + 255 × 256 =
  // 65535, and (0,0,255) is 255 × 65536 = 16711680.
  if (f.HasBackColor) s += " b" + N(int32_t(f.BackColor));
  if (f.HasTextColor) s += " t" + N(int32_t(f.TextColor));
  return s;
}

class PageOutput : public LangRunFixture {
 protected:
  void SetUp() override {
    LangRunFixture::SetUp();
    SetDefaultAppFonts();
    gCalls.clear();
    gView = true;
    gLines = 5;
    TFieldAccessHooks fields;
    fields.HasView = [](TModuleBase*) { return gView; };
    SetViewFieldHooks(fields);
    TPageHooks h;
    // A line past the end is recorded as the one just after the last. With 5 lines, three inserts
    // at 9 give 6, 7 and 8, because the page grows each time.
    h.InsertLine = [](TModuleBase*, int32_t line) {
      if (!gView || line < 1) return false;
      gCalls.push_back("insert " + N(std::min(line, gLines + 1)));
      ++gLines;
      return true;
    };
    h.DeleteLine = [](TModuleBase*, int32_t line) {
      if (!gView || line < 1 || line > gLines) return false;
      gCalls.push_back("delete " + N(line));
      --gLines;
      return true;
    };
    // The comma expression records the call and yields true; without a view && stops before it, so
    // nothing is recorded and the hook reports failure.
    h.AddOutputField = [](TModuleBase*, const TPageField& f) {
      return gView && (gCalls.push_back(Field("output", f)), true);
    };
    h.AddFormattedField = [](TModuleBase*, const TPageField& f) {
      return gView && (gCalls.push_back(Field("formatted", f)), true);
    };
    // The line width comes before the height and width here, while the record prints width x
    // height first and the line width last.
    h.AddFrame = [](TModuleBase*, int32_t c, int32_t r, int32_t lw, int32_t hgt, int32_t w) {
      return gView && (gCalls.push_back("frame " + N(c) + "," + N(r) + " " + N(w) + "x" + N(hgt) + " l" + N(lw)), true);
    };
    h.AddPageBreak = [](TModuleBase*, int32_t r) { return gView && (gCalls.push_back("break " + N(r)), true); };
    // Switches packs the three logicals as bits: ДА, НЕТ, ДА gives 1 + 4 = 5. The angle is
    // recorded in quarter turns, so 270 becomes 3.
    h.AddPicture = [](TModuleBase*, const TPagePicture& p) {
      return gView && (gCalls.push_back("picture " + N(p.Column) + "," + N(p.Row) + " " + N(p.Width) + "x" +
                                        N(p.Height) + " s" + N(p.Switches) + " o" + N(p.Orientation) + " " + p.File),
                       true);
    };
    // Returns nothing, so a missing view cannot be reported from here; the button statement still
    // succeeds in the test without a view.
    h.AddButton = [](TModuleBase*, const TPageButton& b) {
      if (gView)
        gCalls.push_back("button " + Utf(b.Name) + " [" + Utf(b.Text) + "] pic=" + b.Picture + (b.Vertical ? " above" : "") +
                         " " + Utf(b.Event) + (b.HasFont ? " font" : ""));
    };
    // Names arrive in ANSI with the extension already added: the program says ЧАСТЬ, the hook sees
    // ЧАСТЬ.BLW. An empty result means there is no such blank.
    h.FindBlank = [](const std::string& name) {
      return name == trw::Utf8ToAnsi("ЧАСТЬ.BLW") ? trw::Utf8ToAnsi("C:\\B\\ЧАСТЬ.BLW") : std::string();
    };
    // Does not look at gView, so a copy that got this far without a view would show up in gCalls.
    h.CopyBlank = [](TModuleBase*, const std::string& file, int32_t first, int32_t count, int32_t number,
                     int32_t copies, int32_t target) {
      gCalls.push_back("copy [" + Utf(file) + "] " + N(first) + "+" + N(count) + " #" + N(number) + " x" + N(copies) +
                       " after " + N(target));
      return true;
    };
    // Gives fixed sizes whatever the font and text, so the test can expect exact values in the
    // program's variables.
    h.MeasureText = [](TModuleBase*, const LOGFONTA& f, const std::string& text, double& w, double& hgt) {
      gCalls.push_back("measure " + Utf(text) + " " + f.lfFaceName);
      w = 2.5, hgt = 1.25;
      return true;
    };
    SetPageHooks(h);
  }
  // Empties both hook sets before the base fixture goes down, so that tests run later in the same
  // process do not reach these fakes.
  void TearDown() override {
    SetPageHooks({});
    SetViewFieldHooks({});
    LangRunFixture::TearDown();
  }
};

TEST_F(PageOutput, StatementsOnTheView) {
  struct Case {
    const char* program;
    bool ok;
    std::vector<std::string> calls;
    const char* message;  // part of the run's messages; empty: none
  } cases[] = {
      // Lines (the page has 5): three inserted past the end are appended; a
      // missing line names the step's line.
      {"ВСТАВИТЬ_СТРОКУ(9, 3)", true, {"insert 6", "insert 7", "insert 8"}, ""},
      {"ВСТАВИТЬ_СТРОКУ(5, 2)", true, {"insert 5", "insert 5"}, ""},
      {"ВСТАВИТЬ_СТРОКУ(2.5)", true, {"insert 2"}, ""},
      {"ВСТАВИТЬ_СТРОКУ(3, 0)", true, {}, ""},
      {"УДАЛИТЬ_СТРОКУ(10)", false, {}, "Ошибка доступа к строке номер 10"},
      {"УДАЛИТЬ_СТРОКУ(4, 3)", false, {"delete 4", "delete 4"}, "Ошибка доступа к строке номер 6"},
      // ВЫВЕСТИ: width 0 places nothing; decimals must be a byte; a logical is bold.
      {"ВЫВЕСТИ(3, 4, 12.5)", true, {"output 3,4 1x1 w255 d255 r0 12.5"}, ""},
      {"ВЫВЕСТИ(3, 4, \"а\" + СИМВ(9) + \"б\", 20, 3, ДА)", true, {"output 3,4 1x1 w20 d3 r1 а б"}, ""},
      {"ВЫВЕСТИ(1, 1, 7, 0)", true, {}, ""},
      {"ВЫВЕСТИ(1, 1, 7, 10, -1)", false, {}, "Ожидалось значение в диапазоне от 0 до 255"},
      {"ВЫВЕСТИ(1, 1, 7, 10, 2, \"x\")", false, {}, "Возможный тип здесь"},
      // ВСТАВИТЬ_ГРАФУ: decimals −1 is none; the angle turns; options colour and hide.
      {"ВСТАВИТЬ_ГРАФУ(2, 3, 10, 2, 5, 0, -1, 90)", true, {"formatted 2,3 10x2 w255 d255 r0 5 o1"}, ""},
      {"ВСТАВИТЬ_ГРАФУ(0, 0, 0, 0, \"x\", 8, 2, 45, \" h ; B:(255,255,0); t:(0,0,255)\", ДА)",
       true,
       {"formatted 1,1 1x1 w8 d2 r5 x b65535 t16711680"},
       ""},
      {"ВСТАВИТЬ_ГРАФУ(1, 1, 5, 1, \"x\", 8, 2, 0, \"B(1,2,3)\")", false, {}, "Ожидалось \":\""},
      // Frames and page breaks: a frame is one wider than asked; the line width defaults to 1.
      {"ВСТАВИТЬ_РАМКУ(1, 1, 0, 0)", true, {"frame 1,1 1x0 l1"}, ""},
      {"ВСТАВИТЬ_РАМКУ(-2, 3, 10, 4, 2)", true, {"frame 1,3 11x4 l2"}, ""},
      {"КОНЕЦ_СТРАНИЦЫ(0)", true, {"break 1"}, ""},
      {"ВСТАВИТЬ_КАРТИНКУ(2, 2, 0, 3, \"a.bmp\", ДА, НЕТ, ДА, 270)", true, {"picture 2,2 1x3 s5 o3 a.bmp"}, ""},
      // Buttons: "*^file*caption" puts the picture above the caption.
      {"ВСТАВИТЬ_КНОПКУ(1, 1, 10, 2, \"К1\", \"*^ok.bmp*Готово\", \"\", \"Нажатие\")",
       true,
       {"button К1 [Готово] pic=ok.bmp above Нажатие"},
       ""},
      {"ВСТАВИТЬ_КНОПКУ(1, 1, 10, 2, \"К2\", \"*ok.bmp*Да\", \"\", \"Е\")", true, {"button К2 [Да] pic=ok.bmp Е"}, ""},
      {"ВСТАВИТЬ_КНОПКУ(1, 1, 10, 2, \"К3\", \"Раз|Два\", \"\", \"Е\")", true, {"button К3 [Раз|Два] pic= Е"}, ""},
      // Copies: the page itself, another blank by name, a blank that is not there.
      {"КОПИРОВАТЬ_БЛАНК(\"\", 3, 2, 4, 10)", true, {"copy [] 3+2 #1 x4 after 10"}, ""},
      {"КОПИРОВАТЬ_БЛАНК(\"ЧАСТЬ\", 0, 5, 2, 0, 7)", true, {"copy [C:\\B\\ЧАСТЬ.BLW] 1+5 #7 x2 after 1"}, ""},
      {"КОПИРОВАТЬ_БЛАНК(\"нет\", 1, 1, 1, 1)", false, {}, "Не найден бланк \"нет\""},
  };
  for (const Case& c : cases) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.program) + (compile ? " compiled" : " interpreted"));
      gCalls.clear();
      // The first engine's run has changed the page. Without this reset, the second run of three
      // inserts at 9 would start from 8 lines and record 9 each time.
      gLines = 5;
      EXPECT_EQ(Run(c.program, compile), c.ok) << AllMessages();
      // Compared for failing programs too: steps done before the failure stay recorded, such as
      // the two deletes before the third is refused.
      EXPECT_EQ(gCalls, c.calls);
      if (*c.message) EXPECT_NE(AllMessages().find(c.message), std::string::npos) << AllMessages();
    }
  }
}

TEST_F(PageOutput, FontsSizeTheFieldAndMeasureText) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "interpreted");
    gCalls.clear();
    std::string program =
        "Ш.название = \"Arial\"\nШ.размер = 24\n"
        "ВЫВЕСТИ(1, 2, \"abcd\", Ш)\n"
        "ВСТАВИТЬ_ГРАФУ(1, 5, 10, 2, 3, 5, 0, 0, Ш)\n"
        "РАЗМЕР_ТЕКСТА(Ш, \"Итого\", Ш1, В1)";
    ASSERT_TRUE(Run(program, compile, {{"Ш", kTypeFont}})) << AllMessages();
    // 24 points: two lines high, 24 × 4 × 1.1 / 12 + 1 cells wide.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"output 1,2 9x2 w255 d255 r2 abcd", "formatted 1,5 10x2 w5 d0 r2 3",
                                                "measure Итого Arial"}));
    EXPECT_EQ(Var("Ш1"), "2.5");
    EXPECT_EQ(Var("В1"), "1.25");
  }
}

// Inserting, deleting, frames, page breaks and blank copies fail here, while output fields,
// pictures and buttons are passed over and the program goes on.
TEST_F(PageOutput, WithoutAViewEachDoesWhatItMust) {
  struct Case {
    const char* program;
    bool ok;
    const char* message;
  } cases[] = {
      {"ВСТАВИТЬ_СТРОКУ(1)", false, "Ошибка доступа к строке номер 1"},
      {"УДАЛИТЬ_СТРОКУ(2)", false, "Ошибка доступа к строке номер 2"},
      {"ВЫВЕСТИ(1, 1, 5)\nВСТАВИТЬ_ГРАФУ(1, 1, 5, 1, 5, 3, 0, 0)\nВСТАВИТЬ_КАРТИНКУ(1, 1, 1, 1, \"\", ДА, ДА, ДА, 0)\n"
       "ВСТАВИТЬ_КНОПКУ(1, 1, 1, 1, \"К\", \"\", \"\", \"\")",
       true, ""},
      {"ВСТАВИТЬ_РАМКУ(1, 1, 2, 2)", false, "Ошибка размещения рамки"},
      {"КОНЕЦ_СТРАНИЦЫ(3)", false, "Ошибка размещения конца страницы"},
      {"КОПИРОВАТЬ_БЛАНК(\"нет\", 1, 1, 1, 1)", false, ""},
  };
  for (const Case& c : cases) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.program) + (compile ? " compiled" : " interpreted"));
      // SetUp turns the view on, so it is switched off here before the run.
      gView = false;
      gCalls.clear();
      EXPECT_EQ(Run(c.program, compile), c.ok) << AllMessages();
      EXPECT_TRUE(gCalls.empty());
      if (*c.message) EXPECT_NE(AllMessages().find(c.message), std::string::npos) << AllMessages();
      else EXPECT_EQ(AllMessages().find("Не найден"), std::string::npos) << AllMessages();
    }
  }
}

}  // namespace
