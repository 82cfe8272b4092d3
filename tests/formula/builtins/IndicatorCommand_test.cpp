// КОМАНДА_ИНДИКАТОРА run both ways over a registry of the test's own: what
// reaches the registry, and every refusal with its message and no change.
#include <map>

#include "LangRunFixture.h"
#include "core/AppFonts.h"
#include "formula/builtins/IndicatorCommand.h"

namespace {

// One entry of the registry the hooks keep. The tests read it to see what the command passed on.
struct Made {
  uint8_t kind;
  TIndicatorSettings settings;  // as made, then changed
  // Counts calls of Change only. Creation leaves it at 0, so a refused UPDATE can be told from one
  // that went through.
  int changes = 0;
};
// Keyed by the name as the command passes it, in the 1251 code page, so lookups from the tests go
// through Name().
std::map<std::string, Made> gMade;

void InstallTestHooks() {
  TIndicatorHooks h;
  // Kind 0 is the answer for a name that is not there. The lookup uses find because operator[]
  // would add the name just by asking.
  h.KindOf = [](const std::string& name) -> uint8_t {
    auto at = gMade.find(name);
    return at == gMade.end() ? 0 : at->second.kind;
  };
  h.Create = [](const std::string& name, uint8_t kind, const TIndicatorSettings& s) {
    gMade[name] = {kind, s};
    return true;
  };
  // The settings are replaced whole, Mask included, so after an UPDATE the Mask shows what that
  // one command gave and not what has gathered since the CREATE. An unknown name would gain an
  // entry here, which the size check in RefusalsChangeNothing would show.
  h.Change = [](const std::string& name, const TIndicatorSettings& s) {
    Made& m = gMade[name];
    m.settings = s;
    ++m.changes;
  };
  h.Remove = [](const std::string& name) { gMade.erase(name); };
  SetIndicatorHooks(h);
}

class IndicatorCommandTest : public LangRunFixture {
 protected:
  void SetUp() override {
    LangRunFixture::SetUp();
    gMade.clear();
    InstallTestHooks();
  }
  // The hooks come off before the base fixture is torn down, so that later tests do not reach this
  // registry.
  void TearDown() override {
    SetIndicatorHooks({});
    LangRunFixture::TearDown();
  }
  // The statement with a list of the items; "" when it ran, else its messages.
  std::string Command(bool compile, const std::string& command, const std::string& name,
                      const std::vector<std::string>& items, bool withList = true) {
    std::string text = "СОЗДАТЬ(Л, ТИП_СПИСОК)\n";
    // Items go between the quotes unescaped, so an item must not hold a double quote itself.
    for (const std::string& i : items) text += "Л.ДОБАВИТЬ(\"" + i + "\")\n";
    // Without the list the call ends after the name, as in КОМАНДА_ИНДИКАТОРА("DESTROY", "Т").
    text += "КОМАНДА_ИНДИКАТОРА(\"" + command + "\", \"" + name + "\"" + (withList ? ", Л" : "") + ")";
    return Run(text, compile) ? "" : AllMessages();
  }
  static std::string Name(const char* utf8) { return trw::Utf8ToAnsi(utf8); }
};

// The word ends at the first "=", so "font=Arial=2" keeps "Arial=2" as its value. Spaces around
// word and value are dropped and the case of the word is ignored. An unknown word gives code 0 and
// no value, even when one was written.
TEST_F(IndicatorCommandTest, ParameterWords) {
  struct Case {
    const char* text;
    uint8_t code;
    bool hasValue;
    const char* value;
  } cases[] = {
      {"  text =  a b  ", kPropText, true, "a b"},
      {"Width", kPropWidth, false, ""},
      {"STRETCH", kPropStretch, false, ""},
      {"font=Arial=2", kPropFont, true, "Arial=2"},
      {"colour=1,2,3", 0, false, ""},
      {"", 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TIndicatorProp p;
    EXPECT_EQ(ParseIndicatorProp(c.text, p), c.code);
    EXPECT_EQ(p.HasValue, c.hasValue);
    EXPECT_EQ(p.Value, c.value);
  }
  EXPECT_EQ(IndicatorPropWord(kPropColor), "color");
  EXPECT_EQ(IndicatorPropMask(kPropFont), 0x40u);
  EXPECT_EQ(IndicatorPropKind(kPropStretch), kPropLogical);
  // Codes and kinds out of range give 0 or an empty word, here 9 and 0 as codes and 4 as a kind.
  EXPECT_EQ(IndicatorPropKind(9), 0);
  EXPECT_EQ(IndicatorPropWord(0), "");
  // The bits tell which parameters a kind takes: 0x79 contains the font's 0x40 and 0x17 does not,
  // so kind 3 takes no font.
  EXPECT_EQ(IndicatorSettingsMask(1), 0x79u);
  EXPECT_EQ(IndicatorSettingsMask(3), 0x17u);
  EXPECT_EQ(IndicatorSettingsMask(4), 0u);
}

// The parts are name, points, style and character set, and a part left out or empty takes its
// default. The same f is filled again and again, so the parser has to write the defaults too: the
// character set goes from 204 to 0 and back to 204.
TEST_F(IndicatorCommandTest, FontTexts) {
  LOGFONTA f;
  ASSERT_TRUE(ParseIndicatorFont("Arial", f));
  EXPECT_STREQ(f.lfFaceName, "Arial");
  EXPECT_EQ(f.lfHeight, FontHeightFromPoints(80));
  EXPECT_EQ(f.lfWeight, FW_BOLD);
  EXPECT_EQ(f.lfCharSet, 204);
  ASSERT_TRUE(ParseIndicatorFont("Arial, 10, I", f));
  // 10 * 96 / 72 is 13.33, which gives 13. In a LOGFONT a negative height means the height of the
  // characters without the internal leading.
  EXPECT_EQ(f.lfHeight, -13);  // 10 points at 96 dots per inch
  // The style "I" adds italic and leaves the default bold in place.
  EXPECT_EQ(f.lfWeight, FW_BOLD);
  EXPECT_EQ(f.lfItalic, 1);
  ASSERT_TRUE(ParseIndicatorFont(", , , 0", f));
  EXPECT_STREQ(f.lfFaceName, "MS Shell Dlg");
  EXPECT_EQ(f.lfCharSet, 0);
  // A character set of -1 counts as not given, while the 0 above is taken as written.
  ASSERT_TRUE(ParseIndicatorFont("Arial,,,-1", f));
  EXPECT_EQ(f.lfCharSet, 204);
  for (const char* bad : {"", "Arial, big", "Arial, 10, B, x"}) EXPECT_FALSE(ParseIndicatorFont(bad, f)) << bad;
}

TEST_F(IndicatorCommandTest, MadeChangedAndRemoved) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // The pass before leaves "С" behind, and creating it again would be refused as a name already
    // in use.
    gMade.clear();
    ASSERT_EQ(Command(compile, "create", "Т",
                      {"kind=TOOLBAR", "period=100", "text = Склад", "color=255, 0, 0", "alignment=center",
                       "font=Arial,10,I", "period=250"}),
              "");
    // The reference stays good while "С" is added, since a std::map does not move its entries.
    // DESTROY ends it, so the checks after the updates look the entry up anew.
    const Made& t = gMade[Name("Т")];
    EXPECT_EQ(t.kind, kIndicatorToolbar);
    // Five different settings were given, period twice, and five bits are set: 0x40 + 0x20 + 0x10
    // + 0x08 + 0x01. The kind has no bit here.
    EXPECT_EQ(t.settings.Mask, 0x79u);
    EXPECT_EQ(t.settings.Period, 250);  // the later entry counts
    EXPECT_EQ(t.settings.Text, Name("Склад"));
    // A COLORREF holds red in its lowest byte, so "255, 0, 0" becomes 0x0000FF.
    EXPECT_EQ(t.settings.Colour, 0x0000FFu);
    EXPECT_EQ(t.settings.Alignment, 2);
    EXPECT_EQ(t.settings.Font.lfItalic, 1);

    ASSERT_EQ(Command(compile, "CREATE", "С", {"kind=statusbar1", "width=0", "stretch", "text=ABC"}), "");
    const Made& s = gMade[Name("С")];
    EXPECT_EQ(s.kind, kIndicatorStatus1);
    // Three bits for width, stretch and text. A width of 0 still counts as given.
    EXPECT_EQ(s.settings.Mask, 0x16u);
    // A logical parameter named without "=" means yes.
    EXPECT_EQ(s.settings.Stretch, 1);

    // Only what is given changes; the kind may be named in any case.
    ASSERT_EQ(Command(compile, "Update", "Т", {"kind=toolbar", "color=0,128,0"}), "");
    EXPECT_EQ(gMade[Name("Т")].settings.Mask, 0x20u);
    EXPECT_EQ(gMade[Name("Т")].changes, 1);
    ASSERT_EQ(Command(compile, "UPDATE", "С", {"stretch=нет"}), "");
    EXPECT_EQ(gMade[Name("С")].settings.Stretch, 0);
    ASSERT_EQ(Command(compile, "DESTROY", "Т", {}, false), "");
    EXPECT_EQ(gMade.count(Name("Т")), 0u);
    EXPECT_EQ(gMade.size(), 1u);
  }
}

// The cases lean on two indicators made before them: "Т", a toolbar, and "С", a second status bar.
// "Т2" and "Нет" must stay unknown, or the expected messages would be different ones.
TEST_F(IndicatorCommandTest, RefusalsChangeNothing) {
  struct Case {
    const char* command;
    const char* name;
    std::vector<std::string> items;
    const char* message;
  } cases[] = {
      {"CREATE", "Т2", {"kind=TOOLBAR", "width=5"}, "\"width\": параметр не поддерживается для индикатора такого типа."},
      {"CREATE", "Т2", {"kind=STATUSBAR2", "font=Arial"}, "\"font\": параметр не поддерживается для индикатора такого типа."},
      {"UPDATE", "С", {"color=1,2,3"}, "\"color\": параметр не поддерживается для индикатора такого типа."},
      {"MAKE", "Т2", {}, "\"MAKE\": недопустимая команда индикатора."},
      {"CREATE", "Т2", {"kind=TOOLBAR", "size=5"}, "\"size=5\": неверный параметр индикатора."},
      {"CREATE", "Т", {"kind=TOOLBAR"}, "\"Т\": индикатор с таким именем уже существует."},
      {"CREATE", "Т2", {"text=x"}, "\"Т2\": не указан тип индикатора."},
      {"CREATE", "Т2", {"kind=STATUSBAR"}, "\"STATUSBAR\": неправильный тип индикатора."},
      {"CREATE", "Т2", {"kind=TOOLBAR", "period=сто"}, "\"period\": ожидалось целочисленное значение параметра индикатора."},
      {"CREATE", "Т2", {"kind=STATUSBAR1", "stretch=может"}, "\"stretch\": ожидалось логическое значение параметра индикатора."},
      {"CREATE", "Т2", {"kind=TOOLBAR", "font=Arial,x"}, "\"Arial,x\": неправильное представление шрифта индикатора."},
      {"UPDATE", "С", {"kind=toolbar"}, "\"toolbar\": тип индикатора не соответствует."},
      {"UPDATE", "Т", {"kind=TOOL"}, "\"TOOL\": тип индикатора не соответствует."},
      {"UPDATE", "Нет", {"text=x"}, "\"Нет\": индикатор не найден."},
      {"DESTROY", "Нет", {}, "\"Нет\": индикатор не найден."},
  };
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    gMade.clear();
    ASSERT_EQ(Command(compile, "CREATE", "Т", {"kind=TOOLBAR"}), "");
    ASSERT_EQ(Command(compile, "CREATE", "С", {"kind=STATUSBAR2"}), "");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.message);
      // Cases with no items still pass a list, an empty one.
      std::string m = Command(compile, c.command, c.name, c.items);
      // The message is searched for within the text, because one refusal can leave several
      // messages, as ColourTexts shows.
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
    // The size is checked first, since gMade[] in the next check would add a missing name. A
    // wrongly made or removed indicator shows in the size, a wrongly changed one in the counters.
    EXPECT_EQ(gMade.size(), 2u);
    EXPECT_EQ(gMade[Name("Т")].changes + gMade[Name("С")].changes, 0);
  }
}

TEST_F(IndicatorCommandTest, ColourTexts) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    gMade.clear();
    // The plain form is accepted first, so the refusals below come from the text of the colour and
    // not from the indicator.
    ASSERT_EQ(Command(compile, "CREATE", "Т", {"kind=TOOLBAR", "color=255,0,0"}), "");
    EXPECT_EQ(gMade[Name("Т")].settings.Colour, 0x0000FFu);
    // Brackets are refused although the message writes the form as (R,G,B). Two messages are left:
    // one on the syntax of the colour and one that quotes the parameter's value.
    std::string m = Command(compile, "UPDATE", "Т", {"color=(255,0,0)"});
    EXPECT_NE(m.find("Недопустимый синтаксис цвета (R,G,B):"), std::string::npos) << m;
    EXPECT_NE(m.find("\"(255,0,0)\": неправильное представление цвета индикатора."), std::string::npos) << m;
    // 256 is the first value past the range of a colour part.
    m = Command(compile, "UPDATE", "Т", {"color=0,256,0"});
    EXPECT_NE(m.find("Ожидалось значение в диапазоне от 0 до 255"), std::string::npos) << m;
    EXPECT_EQ(gMade[Name("Т")].changes, 0);
  }
}

}  // namespace
