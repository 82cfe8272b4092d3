// The formula-text reader on a table of texts: every token kind, keywords,
// numbers, dates, times, strings with quotes, comments, and the errors with
// their positions; then the edge cases of names, saved states and hostile input.
#include <cstdio>
#include <cstring>

#include "CompilerFixture.h"
#include "core/Dates.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ObjectNames.h"
#include "formula/runtime/TextReader.h"

using LexerTest = CompilerFixture;

namespace {

// Reads the module's text with the primitives, the way the parsers do, and
// writes each token as kind:value.
std::string Tokens(TFormulaModule* m) {
  std::string out;
  auto add = [&](const std::string& t) { out += (out.empty() ? "" : " ") + t; };
  // The marker is added after the tokens already read, so an expected text such as "id:x BADSTR"
  // checks both what was read before the failure and which reader failed.
  auto fail = [&](const char* why) {
    add(why);
    return out;
  };
  // The bound turns a read that never advances into the word LOOP instead of a hang. A text of
  // 10000 tokens or more would end the same way, so longer texts need a loop of their own.
  for (int guard = 0; guard < 10000; ++guard) {
    bool atEnd = false;
    // A false answer is an error, such as a comment that is not closed; the end of the text is a
    // success with atEnd set. The two are therefore told apart here, failure first.
    if (!SkipBlanksOrEnd(m, atEnd)) return fail("FAIL");
    if (atEnd) return out;
    uint8_t c = ReaderPeek();
    if (IsIdentStart(c)) {
      PStr name;
      if (!ParseSimpleIdent(m, name, 31)) return fail("FAIL");
      add("id:" + std::string(name.View()));
    } else if ((c >= '0' && c <= '9') || c == '.') {
      unsigned char value[16] = {};
      uint8_t type = 0;
      bool begun = false;
      if (!ParseNumDateTimeLiteral(m, value, type, begun)) return fail("BADNUM");
      char buf[64];
      // The type says how many bytes of the value count and how to read them: a 10-byte extended
      // number, a 2-byte day number or, for what is left, a 4-byte time.
      if (type == kTypeNumber) {
        snprintf(buf, sizeof buf, "num:%.6Lg", trw::ExtendedFromBytes(value));
      } else if (type == kTypeDate) {
        int d, mo, y;
        DayNum n;
        memcpy(&n, value, 2);
        DecodeDayNum(n, d, mo, y);
        snprintf(buf, sizeof buf, "date:%d.%d.%d", d, mo, y);
      } else {
        int32_t t;
        memcpy(&t, value, 4);
        // A time is a count of seconds: 12:30 gives 12 * 3600 + 30 * 60 = 45000, and 1:2:3 gives
        // 3600 + 120 + 3 = 3723.
        snprintf(buf, sizeof buf, "time:%d", (int)t);
      }
      add(buf);
    } else if (c == '"') {
      PStr text;
      uint8_t type = 0;
      bool error = false;
      if (!ParseStringLiteral(m, text, type, error)) return fail("BADSTR");
      // The text comes without its outer quotes and with each doubled quote made one, so "a""b"
      // shows as a"b and "" as an empty value after "str:".
      add("str:" + std::string(text.View()));
    } else {
      bool two = false;
      // Pairs are tried before single characters; otherwise "d++" would come out as two op:+
      // tokens. The pairs are of equal length and differ from each other, so their own order does
      // not matter.
      for (const char* op : {"<>", ">=", "<=", "++", "--"})
        if (TryText(m, op)) {
          add(std::string("op:") + op);
          two = true;
          break;
        }
      if (!two) {
        // The byte was only peeked at so far. This consumes it; without that the loop would see
        // the same byte until the guard runs out.
        TryChar(m, char(c));
        add(std::string("op:") + char(c));
      }
    }
  }
  return fail("LOOP");
}

struct LexCase {
  const char* name;
  std::vector<const char*> lines;  // UTF-8, converted to 1251
  // When false, the text ends with its first line: {"a", "b"} gives only id:a. When true, the
  // reader goes on through the following lines, and a block comment may span them.
  bool multi;
  const char* tokens;              // UTF-8
  const char* messages;            // UTF-8, "line:column text"
};

}  // namespace

TEST_F(LexerTest, TableOfTexts) {
  const LexCase cases[] = {
      {"identifiers of every start", {"abc _x ?q Zz9 Перем1 я"}, false,
       "id:abc id:_x id:?q id:Zz9 id:Перем1 id:я", ""},
      {"Ё is no letter", {"Ёлка"}, false, "op:Ё id:лка", ""},
      {"operators", {"a<>b>=c<=d++ --e+(f)*[g]/h^i=j,k;!l"}, false,
       "id:a op:<> id:b op:>= id:c op:<= id:d op:++ op:-- id:e op:+ op:( id:f op:) op:* op:[ "
       "id:g op:] op:/ id:h op:^ id:i op:= id:j op:, id:k op:; op:! id:l",
       ""},
      {"keywords in both cases", {"ЕСЛИ если Если"}, false, "id:ЕСЛИ id:если id:Если", ""},
      {"numbers", {"12 1.5 1.5E-3 2e+2 .5 007"}, false,
       "num:12 num:1.5 num:0.0015 num:200 num:0.5 num:7", ""},
      {"dates and times", {"01.02.03 31.12.2024 12:30 1:2:3"}, false,
       "date:1.2.2003 date:31.12.2024 time:45000 time:3723", ""},
      {"a colon after a number stays", {"12:a"}, false, "num:12 op:: id:a", ""},
      {"strings with quotes", {R"("a""b" "" "/* no comment */" "// nor this")"}, false,
       R"(str:a"b str: str:/* no comment */ str:// nor this)", ""},
      {"line comment", {"A//x", "B"}, true, "id:A id:B", ""},
      {"a slash ending the line is a token", {"a /"}, false, "id:a op:/", ""},
      {"block comment over lines", {"a /* one", "two", "three */ b"}, true, "id:a id:b", ""},
      {"comments do not nest", {"/* a /* b */ c */"}, false, "id:c op:* op:/", ""},
      {"a comment opener inside a string seen later", {R"(x = "/*" /* c */ y)"}, false,
       R"(id:x op:= str:/* id:y)", ""},
      {"single-line text ends at the line", {"a", "b"}, false, "id:a", ""},
      {"unterminated string", {"x \"abc"}, false, "id:x BADSTR",
       "1:7 Незаконченная строка - ожидался символ \""},
      {"unterminated block comment", {"a", "/* never", "closed"}, true, "id:a FAIL",
       "3:7 Незакрытый комментарий"},
      {"unterminated comment on one line", {"a /* b"}, false, "id:a FAIL",
       "1:7 Незакрытый комментарий"},
      {"bad number", {"1.2.3.4"}, false, "BADNUM", ""},
      {"stray bytes are one-character tokens", {"\x01 ~ Ё"}, false, "op:\x01 op:~ op:Ё", ""},
      {"empty and blank lines", {"", "\t  ", ""}, true, "", ""},
  };
  for (const LexCase& c : cases) {
    // Messages pile up in the list, so each case starts with an empty one.
    list->Clear();
    std::vector<std::string> lines;
    for (const char* l : c.lines) lines.push_back(trw::Utf8ToAnsi(l));
    SetText(lines, c.multi);
    EXPECT_EQ(trw::AnsiToUtf8(Tokens(module)), c.tokens) << c.name;
    EXPECT_EQ(Messages(), c.messages) << c.name;
  }
}

TEST_F(LexerTest, KeywordsAndWords) {
  struct Case {
    const char* text;
    bool match;
    // Columns count from 1 and a Cyrillic letter is one byte in 1251: four letters leave the
    // reader at 5, and two blanks before them at 7. It is compared only for rows that match.
    int posAfter;
  } cases[] = {
      {"ЕСЛИ", true, 5},   {"ЕСЛИ(", true, 5},  {"ЕСЛИ?", true, 5}, {"  ЕСЛИ x", true, 7},
      {"ЕСЛИX", false, 1}, {"ЕСЛИ1", false, 1}, {"ЕСЛИ_", false, 1}, {"ЕСЛИя", false, 1},
      {"если", false, 1},  {"ЕСЛ", false, 1},
  };
  for (const Case& c : cases) {
    SetText({trw::Utf8ToAnsi(c.text)}, false);
    // The word must stand in capitals and must not run on into a letter, digit or underscore. A
    // "?" does end it, although "?" can begin an identifier.
    EXPECT_EQ(TryKeyword(module, 17075), c.match) << c.text;
    if (c.match) {
      EXPECT_EQ(ReaderPos(), c.posAfter) << c.text;
    }
  }
}

TEST_F(LexerTest, KeywordsFollowTheLanguageLibraryBoundAfterThem) {
  // The start-up may read keywords before it binds the library: what was read
  // then (from this program's own table, which has no keywords) must not stay.
  struct Rebind {
    // A destructor does the binding again, so that the tests that follow get their keywords back
    // even when an ASSERT leaves this one early.
    ~Rebind() { BindLangLibrary(); }
  } rebind;
  trw::gLangLib = nullptr;  // as before the binding
  const std::string text = trw::Utf8ToAnsi("ЕСЛИ x");
  SetText({text}, false);
  EXPECT_FALSE(TryKeyword(module, 17075));
  // Taken after the failed lookup, so that the growth checked at the end cannot come from that
  // first reading.
  uint32_t generation = KeywordGeneration();
  BindLangLibrary();
  ASSERT_NE(LangLibHandle(), nullptr);
  SetText({text}, false);
  EXPECT_TRUE(TryKeyword(module, 17075));
  EXPECT_EQ(ReaderPos(), 5);
  EXPECT_GT(KeywordGeneration(), generation);
}

TEST_F(LexerTest, RequiredTokenAfterTheLastLine) {
  SetText({"a", "  "}, true);
  PStr name;
  EXPECT_TRUE(ParseSimpleIdent(module, name, 31));
  // In a multi-line text the end itself is the error, reported while looking for the token;
  // ExpectChar then adds no message about the missing bracket.
  EXPECT_FALSE(ExpectChar(module, ')'));
  EXPECT_EQ(Messages(), "2:1 Неожиданный конец формульного раздела");  // one message only
  list->Clear();
  SetText({"a"}, false);
  EXPECT_TRUE(ParseSimpleIdent(module, name, 31));
  EXPECT_FALSE(SkipToToken(module));
  EXPECT_EQ(Messages(), "");  // single line: silent
  // In a single-line text the end was passed over silently, so here ExpectChar names what it
  // wanted, at column 2, just past the "a".
  EXPECT_FALSE(ExpectChar(module, ')'));
  EXPECT_EQ(Messages(), "1:2 Ожидалось \")\"");
  list->Clear();
  SetText({"1"}, false);
  EXPECT_FALSE(ParseSimpleIdent(module, name, 31));
  EXPECT_EQ(Messages(), "1:1 Ожидался простой идентификатор");
}

TEST_F(LexerTest, LongIdentifierIsCutAndFullyConsumed) {
  SetText({std::string(40, 'a') + " b"}, false);
  PStr name;
  ASSERT_TRUE(ParseSimpleIdent(module, name, 31));
  EXPECT_EQ(name.View(), std::string(31, 'a'));
  // All 40 letters are consumed though 31 are kept: 1 + 40 = 41. If the reader stopped at the cut,
  // the remaining nine would be read as a second name.
  EXPECT_EQ(ReaderPos(), 41);
}

TEST_F(LexerTest, HostileInputEndsWithADiagnosticAtItsPosition) {
  // A line of 100,000 characters is cut to 255 when the module takes it; a string
  // it opens has no end there.
  SetText({"x = \"" + std::string(100000, 'y')}, true);
  EXPECT_EQ(Tokens(module), "id:x op:= BADSTR");
  // Column 256 is the place just after the 255 characters that were kept.
  EXPECT_EQ(Messages(), "1:256 Незаконченная строка - ожидался символ \"");
  // A block comment running to the end of a full line.
  list->Clear();
  // 303 characters are cut to 255, so the closing x is lost and the comment fills the line to its
  // end. That has a message of its own, different from the one for an unclosed comment.
  SetText({"/*" + std::string(300, '*') + "x"}, true);
  EXPECT_EQ(Tokens(module), "FAIL");
  EXPECT_EQ(Messages(), "1:255 Слишком длинная строка в блочном комментарии");
  // A file of NUL bytes is blank; a required token is missing at its end.
  list->Clear();
  SetText({std::string(255, '\0'), std::string(255, '\0')}, true);
  EXPECT_FALSE(SkipToToken(module));
  EXPECT_EQ(Messages(), "2:1 Неожиданный конец формульного раздела");
  // Every byte value as a line of its own: each read ends.
  list->Clear();
  std::vector<std::string> lines;
  for (int b = 0; b < 256; ++b) lines.push_back(std::string(3, char(b)));
  SetText(lines, true);
  std::string t = Tokens(module);
  // Only the guard's word is a failure here; a text that ends in FAIL, BADNUM or BADSTR passes,
  // since the point is that reading stops.
  EXPECT_EQ(t.find("LOOP"), std::string::npos);
}

TEST_F(LexerTest, CompositeNamesWithoutAnInterpreter) {
  PStr name;
  EXPECT_TRUE(ParseNameText(PStr("Abc_1 rest"), name));
  EXPECT_EQ(name.View(), "Abc_1");
  EXPECT_FALSE(ParseNameText(PStr("1abc"), name));
  // The name still held "Abc_1" from the call before, so a failed call must empty it.
  EXPECT_EQ(name.Len(), 0);
  // A name of the language's own text is cut to 31 characters.
  EXPECT_TRUE(ParseNameText(PStr(std::string(40, 'q')), name));
  EXPECT_EQ(name.Len(), 31);
}

TEST_F(LexerTest, CompositeNamePartsComeFromTheInterpreter) {
  TCompositeNameHooks hooks;
  // The "interpreter" here reads one number or string literal.
  hooks.EvalPrimary = [](TFormulaModule* m, void* value, uint8_t& type) {
    bool error = false;
    PStr text;
    if (ParseStringLiteral(m, text, type, error)) {
      // A string value is a length byte followed by the text, hence one byte more than its length.
      memcpy(value, text.b, text.Len() + 1);
      return true;
    }
    // False without an error means that no string begins here and a number may be tried; with an
    // error the string was broken and must not be read again as something else.
    if (error) return false;
    bool begun;
    return ParseNumDateTimeLiteral(m, value, type, begun);
  };
  hooks.EvalExpression = hooks.EvalPrimary;
  hooks.IsKnownName = [](TFormulaModule*, const unsigned char* name) {
    // The question is asked about the name before its parts: ROW!1!"b" counts as known although
    // the finished name is ROW1b.
    return std::string_view((const char*)name + 1, name[0]) == "ROW";
  };
  SetCompositeNameHooks(hooks);
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    bool known;
  } cases[] = {
      {"ROW!1!\"b\" x", true, "ROW1b", true},
      {"COL[12]", true, "COL12", false},
      {"A!01.02.03", false, "A", false},
  };
  for (const Case& c : cases) {
    list->Clear();
    SetText({c.text}, false);
    PStr name;
    bool known = false;
    EXPECT_EQ(ParseCompositeName(module, name, 31, known), c.ok) << c.text;
    EXPECT_EQ(name.View(), c.name) << c.text;
    EXPECT_EQ(known, c.known) << c.text;
  }
  // The list was cleared before each case, so this is what the last one left. The date is read
  // whole before its type is refused, which puts the message at column 11, after the ten
  // characters of A!01.02.03.
  EXPECT_EQ(Messages(), "1:11 Возможный тип здесь - число, строка");
  // The hooks are shared by the whole program; left in place they would reach the tests that
  // expect no interpreter.
  SetCompositeNameHooks({});
}

TEST_F(LexerTest, NestedSavedStatesRestoreExactly) {
  SetText({"outer line"}, false);
  SetReaderPos(7);
  TLexerState a, b;
  SaveLexerState(a);
  SetReaderText(PStr("middle"), 12);
  SetReaderPos(3);
  // States nest like a stack, each in a variable of the caller: b holds the middle text while a
  // still holds the outer one, and they are restored in reverse order.
  SaveLexerState(b);
  SetReaderText(PStr("inner"), 99);
  RestoreLexerState(b);
  EXPECT_EQ(std::string_view((const char*)ReaderLine() + 1, ReaderLine()[0]), "middle");
  EXPECT_EQ(ReaderLineNo(), 12);
  EXPECT_EQ(ReaderPos(), 3);
  RestoreLexerState(a);
  EXPECT_EQ(std::string_view((const char*)ReaderLine() + 1, ReaderLine()[0]), "outer line");
  EXPECT_EQ(ReaderLineNo(), 1);
  EXPECT_EQ(ReaderPos(), 7);
  // The reader is moved away once more, so that the next restore has something to undo and shows
  // that the first one did not use up the saved state.
  SetReaderText(PStr("inner"), 99);
  RestoreLexerState(a);  // restored again: the same line and place
  EXPECT_EQ(std::string_view((const char*)ReaderLine() + 1, ReaderLine()[0]), "outer line");
  EXPECT_EQ(ReaderPos(), 7);
}

TEST_F(LexerTest, ATextLongerThan65535LinesIsReadToItsEnd) {
  // 70000 does not fit in 16 bits: a line number of that size would wrap to 70000 - 65536 = 4464.
  std::vector<std::string> lines(70000, "a");
  lines.back() = "last";
  SetText(lines, true);
  PStr name;
  int count = 0;
  bool atEnd = false;
  while (SkipBlanksOrEnd(module, atEnd) && !atEnd && ParseSimpleIdent(module, name, 31)) ++count;
  EXPECT_EQ(count, 70000);
  EXPECT_EQ(name.View(), "last");
  EXPECT_EQ(ReaderLineNo(), 70000);
}

TEST_F(LexerTest, TheRunTimeReadsThroughThisReader) {
  InstallTextReader();
  SetText({trw::Utf8ToAnsi("  ЕСЛИ (x")}, false);
  EXPECT_TRUE(TryKeyword(static_cast<TModuleBase*>(module), 17075));
  EXPECT_TRUE(TextReader().TryChar(module, '('));
  PStr name;
  EXPECT_TRUE(TextReader().ReadSimpleIdent(module, name, 31));
  EXPECT_EQ(name.View(), "x");
  // Nothing there: no message, and the reader stays where it was.
  SetText({"a", "  ", "1"}, true);
  ASSERT_TRUE(TextReader().ReadSimpleIdent(module, name, 31));
  EXPECT_FALSE(TextReader().ReadSimpleIdent(module, name, 31));
  EXPECT_EQ(ReaderLineNo(), 1);
  EXPECT_EQ(ReaderPos(), 2);
  EXPECT_EQ(list->Count(), 0);
  // The parsing form, unlike the trying one above, reports the failure, and at the digit that
  // stands where the name should be.
  EXPECT_FALSE(TextReader().ParseSimpleIdent(module, name, 31));
  EXPECT_EQ(Messages(), "3:1 Ожидался простой идентификатор");
  SetTextReader({});
}
