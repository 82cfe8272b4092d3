// The editor control's colouring callback against the language's reader, its
// binding and settings file, and the language services of the editors: the
// "#RUN:" line, the text handed to the compiler, the openers' refusals and a
// blank's symbols through a stand-in blank window.
#include "editors/EditorControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "accounting/ConfigFile.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/EnvLib.h"
#include "database/ProgramSettings.h"
#include "editors/EditorKinds.h"
#include "editors/HighlightText.h"
#include "editors/IdeServices.h"
#include "editors/LangCommands.h"
#include "editors/LibEditor.h"
#include "editors/SyntaxScheme.h"
#include "editors/TextOpeners.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"

namespace {
// The classes of a 1251 line, one number each, as the control gets them back.
std::vector<int> Classes(const std::string& line, bool inComment = false) {
  // Each byte is converted by itself. Code page 1251 has one byte per character, so index i in the
  // wide string is byte i of the line, and callers can compare classes with byte offsets.
  std::wstring wide;
  for (unsigned char c : line) {
    wchar_t w = 0;
    MultiByteToWideChar(1251, 0, reinterpret_cast<const char*>(&c), 1, &w, 1);
    wide += w;
  }
  TColourer colourer;
  // ColourLine writes its answer over the characters it reads: after the call each element of
  // `wide` holds a class number, which is why the string itself is returned as integers.
  ColourLine(&colourer, wide.data(), inComment ? kEdCommentFlag : 0);
  return std::vector<int>(wide.begin(), wide.end());
}
// Prints one character per class so that a whole line compares as a string: 3 becomes '3', while
// classes from 100 up become letters, 100 'a' and 101 'b'.
std::string Digits(const std::vector<int>& classes) {
  std::string out;
  for (int c : classes) out += c >= 100 ? char('a' + c - 100) : char('0' + c);
  return out;
}

// Loads a small syntax file before each test and frees it afterwards. The scheme is shared by the
// whole program rather than held by the fixture, so a test that left it loaded would change the
// word categories seen by later ones.
class ColourTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = trwtest::FreshTempFolder("trwcolour");
    std::string path = dir + "\\t.snx";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ReadSyntaxFile opens it. Words are written in 1251, the encoding in which the
    // coloured lines are compared.
    std::ofstream(path, std::ios::binary) << trw::Utf8ToAnsi(
        "[KEYWORDS]\nЕСЛИ\nТО\nКОНЕЦ_ЕСЛИ\nФУНКЦИЯ\nКОНЕЦ_ФУНКЦИИ\nТИП_ЧИСЛО\n[FUNCTIONS]\nДЛИНА\n"
        "[FIELD]\nСумма\n[SLANG]\nSELECT\n[MACRO]\nОРГ\n");
    ASSERT_TRUE(ReadSyntaxFile(path));
  }
  void TearDown() override {
    FreeSyntaxScheme();
    trwtest::RemoveTree(dir);
  }
};
}  // namespace

// Classes: 1 plain, 2 word, 3 keyword, 4 sign, 5 string, 6 literal, 7 comment,
// 8 Latin and digits in a string, 9 SLANG in a string, a MACRO, b FIELD.
TEST_F(ColourTest, TheClassesOfALine) {
  // Each digit stands for one 1251 character, not one UTF-8 byte of the source. In the first row
  // "ЕСЛИ X > 1 ТО" gives 3333 for the keyword, 1 for blanks and the Latin X, 4 for the sign, 6
  // for the number and 33 for the last keyword: 13 characters, 13 digits.
  const struct {
    const char* text;
    bool inComment;
    const char* classes;
  } cases[] = {
      {"ЕСЛИ X > 1 ТО", false, "3333111416133"},
      {"Сумма = ОРГ + Итог", false, "bbbbb141aaa14122222"},
      // Latin letters of a plain word are 1, its other letters 2.
      {"Xy1 Жx", false, "112121"},
      // A string: its Latin letters and digits 8, a SLANG word 9; "//" in it begins nothing.
      {"S = \"a// SELECT 12 ж\"", false, "114158555999999588555"},
      // A number, a date with a four-digit year, exponents with a sign; a word starting with E.
      {"1.5e3 31.12.2024 1e+5 E1", false, "666661666666666616666112"},
      {"12:30", false, "66666"},
      // A line that starts inside a block comment without its end is all comment.
      {"still a comment", true, "777777777777777"},
      {"end */ x /* open", true, "7777771117777777"},
      {"a // rest", false, "117777777"},
  };
  for (const auto& c : cases) {
    std::string text = trw::Utf8ToAnsi(c.text);
    std::string expected = c.classes;
    // Brings the row to the length of the text. A row that is too short is filled with '?', which
    // none of the listed classes prints as, so the comparison fails at the missing place; a longer
    // row is cut to the text.
    expected.resize(text.size(), '?');
    EXPECT_EQ(Digits(Classes(text, c.inComment)), expected) << c.text;
  }
}

// A word's category is the list's, else 2 for a built-in; both may change
// while the editors run (a new syntax file, a built-in registered late).
TEST_F(ColourTest, AWordFollowsTheListAndTheBuiltinsAsTheyChange) {
  // The test creates and frees the shared built-in tables itself. Had somebody registered them
  // already, the freeing at the end would take them away from the tests that follow, so it is
  // skipped.
  if (BuiltinTablesExist()) GTEST_SKIP() << "the built-ins are registered";
  CreateBuiltinTables();
  EXPECT_EQ(ProgramWordCategory(std::string_view("ЗВОН"_ru)), 0);
  // A statement and a function both count as built-ins. The handlers may be null because the test
  // looks the names up and calls none of them.
  RegisterBuiltinStmt(PStr("ЗВОН"_ru).b, nullptr, 0, 0);
  // ЕСЛИ is now both a keyword of the list and a built-in, which shows the precedence: the list
  // gives 1 while it holds the word, and 2 appears once the second syntax file has dropped it.
  RegisterBuiltinFunc(PStr("ЕСЛИ"_ru).b, nullptr, 0, 0, 0);
  RegisterBuiltinFunc(PStr("ОКРУГЛ"_ru).b, nullptr, 0, 0, 0);
  // `before` is the category under the fixture's file, `after` under the second one. ЗВОН goes
  // from built-in (2) to field (8), ТО from keyword (1) to nothing (0). "сумма" stays 0 beside
  // "Сумма", since field names match by exact case, and "1.2.3" is no number.
  const struct {
    const char* word;
    int before, after;
  } cases[] = {
      {"ЗВОН", 2, 8},  {"ЕСЛИ", 1, 2}, {"ОКРУГЛ", 2, 2}, {"ТО", 1, 0}, {"SELECT", 9, 9},
      {"Сумма", 8, 0}, {"сумма", 0, 0}, {"12.5", 3, 3},   {"1.2.3", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramWordCategory(std::string_view(trw::Utf8ToAnsi(c.word))), c.before) << c.word;
  std::string path = dir + "\\u.snx";
  std::ofstream(path, std::ios::binary) << trw::Utf8ToAnsi("[FIELD]\nЗВОН\n[SLANG]\nSELECT\n");
  // The second file is read without freeing the first. It must replace the old lists, not add to
  // them, or ТО and Сумма would keep their categories below.
  ASSERT_TRUE(ReadSyntaxFile(path));
  for (const auto& c : cases) EXPECT_EQ(ProgramWordCategory(std::string_view(trw::Utf8ToAnsi(c.word))), c.after) << c.word;
  FreeBuiltinFuncTables();
  FreeBuiltinStmtTables();
  // With the tables gone and no keyword list in the second file, ЕСЛИ has no source of a category
  // left.
  EXPECT_EQ(ProgramWordCategory(std::string_view("ЕСЛИ"_ru)), 0);
}

// Every line of the language's sample programs, coloured, agrees with the
// reader: comments, strings, literals and words lie where the reader finds them.
TEST_F(ColourTest, EveryLineOfTheSampleProgramsFollowsTheReader) {
  const char* programs[] = {
      "A = 1 + 2 * 3 - (4 / 5) ^ 2 ^ 3\nБ = A >= 2 И НЕ (A < 1) ИЛИ ДА\nA++\nA--",
      "S = \"стр\" + \"ока\"\nN = ДЛИНА(S + \"x\")\nM = МАКС(N, 5%)\nЗВУК(S)\nСТОП",
      "Д = 01.02.2024 + 3\nР = Д - 01.01.2024\nТ = 12:30 + 01:15\nСОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nБ = Ф = Ф",
      "ВЫЧИСЛИТЬ X = 1; Y = X * -2 КОНЕЦ\nZ = (((X)))\nСБРОС\nПРОДОЛЖИТЬ\nСТОП_ВСЕ",
      "И1!1 = 5\nИ1[\"a\" + \"b\"] = 2\nQ = И1!1 + И1[2]\nW = \"a\" = \"b\" /* комм */ // конец",
      "ЕСЛИ ДА ТО A = 1 ИНАЧЕ ЕСЛИ НЕ ДА ТО A = 2 КОНЕЦ_ЕСЛИ КОНЕЦ_ЕСЛИ\n"
      "ЦИКЛ ПОКА (A < 5) A++ КОНЕЦ_ЦИКЛА\nЦИКЛ ДЛЯ (I = 1, 9, 2, \"т\") СТОП КОНЕЦ_ЦИКЛА",
      "ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X) /* начало\n  второй */ Удв = X * 2.5E-1\nКОНЕЦ_ФУНКЦИИ\n"
      "S = \"с \"\"кавычкой\"\" внутри\" // и после",
  };
  for (const char* program : programs) {
    std::istringstream in(trw::Utf8ToAnsi(program));
    std::string line;
    // Carries an open block comment from one line to the next within a program, as in the last
    // sample, where it begins on the first line and ends on the second. Each program starts
    // outside a comment.
    bool inComment = false;
    while (std::getline(in, line)) {
      bool started = inComment;
      std::vector<int> classes = Classes(line, started);
      // The reader's own walk over the line.
      TLexerState saved;
      // The reader works on shared state, so its text and position are saved before the walk and
      // restored after each line.
      SaveLexerState(saved);
      PStr text{std::string_view(line)};
      SetReaderText(text);
      // Reader positions count from 1 and the classes from 0, hence the `i - 1` in the checks
      // below.
      int pos = 1;
      if (started) {
        size_t end = line.find("*/");
        pos = end == std::string::npos ? int(line.size()) + 1 : int(end) + 3;
        for (int i = 0; i < pos - 1 && i < int(line.size()); ++i) EXPECT_EQ(classes[i], kClsComment) << line;
        inComment = end == std::string::npos;
      }
      SetReaderPos(uint16_t(pos));
      while (ReaderPos() <= int(line.size())) {
        bool atEnd = false;
        int at = ReaderPos();
        // A false result is taken as a block comment left open on this line: the rest must be
        // coloured as comment and the next line starts inside it. Blanks are left out of the
        // check, because those ahead of the comment are not part of it.
        if (!SkipBlanksOrEnd(nullptr, atEnd)) {
          inComment = true;
          for (int i = at; i <= int(line.size()); ++i)
            if (line[i - 1] != ' ') EXPECT_EQ(classes[i - 1], kClsComment) << line << " at " << i;
          break;
        }
        int to = ReaderPos();
        // The reader skips blanks and closed comments in one step, so whatever is not blank
        // between the old and the new position has to be comment. Two comments in a row, as after
        // "b" in the fifth sample, are covered together.
        for (int i = at; i < to && i <= int(line.size()); ++i)
          if (line[i - 1] != ' ') EXPECT_EQ(classes[i - 1], kClsComment) << line << " at " << i;
        if (atEnd || to > int(line.size())) break;
        uint8_t c = uint8_t(line[to - 1]);
        PStr word;
        uint8_t type = 0;
        bool error = false;
        unsigned char value[16];
        // Classes that may appear within the token about to be read. A token can mix them: a
        // string holds plain, Latin and SLANG parts, and a word may have both Latin and other
        // letters.
        std::vector<int> allowed;
        if (c == '"') {
          ParseStringLiteral(nullptr, word, type, error);
          allowed = {kClsString, kClsStringLatin, kClsStringSlang};
        } else if (c >= '0' && c <= '9') {
          if (ParseNumDateTimeText(nullptr, value, type, word, true)) allowed = {kClsLiteral};
          else allowed = {kClsPlain};
          // A failed number may leave the reader where it was; stepping over one byte keeps the
          // loop from running forever.
          if (ReaderPos() == to) SetReaderPos(uint16_t(to + 1));
        } else if (IsIdentStart(c)) {
          ParseSimpleIdent(nullptr, word, 255);
          allowed = {kClsPlain, kClsWord, kClsKeyword, kClsMacro, kClsField, kClsFunctionAlt};
        } else {
          // Signs are taken byte by byte, so a two-character sign such as ">=" is checked in two
          // passes.
          SetReaderPos(uint16_t(to + 1));
          allowed = {kClsSign, kClsPlain};
        }
        for (int i = to; i < ReaderPos() && i <= int(line.size()); ++i)
          EXPECT_NE(std::find(allowed.begin(), allowed.end(), classes[i - 1]), allowed.end())
              << line << " at " << i << ": " << classes[i - 1];
        // After a string error the reader's position is no basis for comparing further, so the
        // rest of the line is left.
        if (error) break;
      }
      RestoreLexerState(saved);
    }
  }
}

TEST(EditorControlBinding, ALibraryWithoutTheEntriesGivesNoBinding) {
  // Drops a control that an earlier test may have loaded, so the last check speaks of the failed
  // bindings alone.
  FreeEditorControl();
  EXPECT_EQ(TEditorControlLib::Create("no_such_control.dll"), nullptr);
  // The environment library has entries, but not the control's.
  EXPECT_EQ(TEditorControlLib::Create("trw8evp.dll"), nullptr);
  EXPECT_FALSE(IsEditorControlAvailable());
}

TEST(EditorControlBinding, TheOptionBitSwitchesALoadedControlOff) {
  LoadEnvLibrary();
  CreateEditorControl();
  if (!GetEditorControl()) GTEST_SKIP() << "tredit3.dll is not beside the tests";
  // The word holds other options too, so one bit is changed at a time and the whole word is put
  // back at the end; the settings block is shared with the other tests.
  uint16_t w = SettingsWord(OptionsBlock, kOptionsWordByte);
  SetSettingsWord(OptionsBlock, kOptionsWordByte, uint16_t(w & ~kNoEditorControlFlag));
  EXPECT_TRUE(IsEditorControlAvailable());
  SetSettingsWord(OptionsBlock, kOptionsWordByte, uint16_t(w | kNoEditorControlFlag));
  EXPECT_FALSE(IsEditorControlAvailable());
  SetSettingsWord(OptionsBlock, kOptionsWordByte, w);
  FreeEditorControl();
}

TEST(EditorControlSettings, TheFileIsKeptUnchangedAndAnEmptyBlobWritesNothing) {
  std::string dir = trwtest::FreshTempFolder("trwadvcfg");
  char old[MAX_PATH];
  // The settings functions are given no path and use "advedit.cfg" in the current folder, so the
  // test moves into a folder of its own and returns before removing it: Windows does not delete a
  // folder that is a process's current one.
  GetCurrentDirectoryA(MAX_PATH, old);
  SetCurrentDirectoryA(dir.c_str());
  // The length is given because the data has a zero byte in it: 3 bytes and the 8 letters of
  // "settings" make 11. Without it the string would end after the first byte.
  std::string blob("\x01\x00\x02settings", 11);
  std::ofstream("advedit.cfg", std::ios::binary) << blob;
  LoadEditorSettings();
  EdSettingsRecord s = GetEditorSettings();
  ASSERT_EQ(s.length, 11);
  EXPECT_EQ(std::string(static_cast<const char*>(s.blob), 11), blob);
  // Deleting the file first proves that the bytes read back were written by the save and are not
  // the ones from the start.
  DeleteFileA("advedit.cfg");
  SaveEditorSettings();
  std::ifstream in("advedit.cfg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), blob);
  in.close();
  // No blob: the file stays as it was.
  std::ofstream("advedit.cfg", std::ios::binary) << "old";
  // The save above has used the blob up, so the next one has nothing to write and must not
  // truncate the file.
  EXPECT_EQ(GetEditorSettings().length, 0);
  SaveEditorSettings();
  std::ifstream again("advedit.cfg", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), "old");
  again.close();
  SetCurrentDirectoryA(old);
  trwtest::RemoveTree(dir);
}

TEST(RunDirective, TheFirstCommentLinesNameTheProgram) {
  // The first row shows most of the rule: the mark may stand anywhere in the comment and in either
  // case, quotes keep the blank inside the name and cut off what follows, and the name comes back
  // in upper case. An empty line or a line of code ends the search, so a later mark is not found.
  const struct {
    std::vector<std::string> lines;
    std::string name;
  } cases[] = {
      {{"// проверка #run: \"my prog\" хвост"}, "MY PROG"},
      {{"//first", "  // #RUN:  calc  "}, "CALC"},
      {{"", "// #RUN: LATER"}, ""},
      {{"A = 1", "// #RUN: LATER"}, ""},
      {{"// #RUN:   "}, ""},
      {{"// nothing"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const std::string& l : c.lines) lines.push_back(trw::Utf8ToAnsi(l));
    // The search asks for lines by number from 0, and false tells it that there are no more.
    std::string name = FindRunDirective([&](int32_t i, std::string& text) {
      if (i >= int32_t(lines.size())) return false;
      text = lines[size_t(i)];
      return true;
    });
    EXPECT_EQ(name, trw::Utf8ToAnsi(c.name)) << c.lines[0];
  }
}

TEST(IdeServices, TheFormulaLinesKeepTheirNumbersAndEndWithКОНЕЦ) {
  TLibEditorView* view = TLibEditorView::Construct(nullptr, "", true, "t");
  ASSERT_NE(view, nullptr);
  const char* text[] = {"ВЫЧИСЛИТЬ", "A = 1", "ВЫЧИСЛИТЬ_Х = 2", "КОНЕЦ // всё"};
  view->Lines->FreeAll();
  for (int i = 0; i < 4; ++i) view->Lines->InsertAt(i, TCStrObj::Create(trw::Utf8ToAnsi(text[i]).c_str()));
  TItemList list(8, 8);
  ASSERT_TRUE(GetFormulaLines(view, &list));
  std::vector<std::string> got;
  for (int32_t i = 0; i < list.Count; ++i) {
    auto* item = static_cast<TStrItem*>(list.Items[i]);
    // The text is a Pascal string, its length in the first byte; an empty line may come as a null
    // pointer.
    got.push_back(item->Text ? std::string(reinterpret_cast<const char*>(item->Text + 1), item->Text[0]) : "");
  }
  std::vector<std::string> expected = {"", "A = 1", trw::Utf8ToAnsi("ВЫЧИСЛИТЬ_Х = 2"), "", trw::Utf8ToAnsi("КОНЕЦ")};
  EXPECT_EQ(got, expected);
  list.FreeAll();
  EXPECT_FALSE(GetFormulaLines(nullptr, &list));
  TUiObject::Free(view);
}

// The library editor writes the lines it shows as a closed library: saved as
// one, and beside the library after a save only where one is there already.
TEST(IdeServices, TheLibraryEditorsLinesMakeItsClosedLibrary) {
  std::string dir = trwtest::FreshTempFolder("trwkcl");
  TLibEditorView* view = TLibEditorView::Construct(nullptr, (dir + "\\F.TRL").c_str(), false, "");
  ASSERT_NE(view, nullptr);
  const std::vector<std::string> text = {trw::Utf8ToAnsi("ФУНКЦИЯ ТИП_ЧИСЛО: Один()"), trw::Utf8ToAnsi("  Один = 1"),
                                         trw::Utf8ToAnsi("КОНЕЦ_ФУНКЦИИ")};
  view->Lines->FreeAll();
  for (size_t i = 0; i < text.size(); ++i) view->Lines->InsertAt(int32_t(i), TCStrObj::Create(text[i].c_str()));
  // A file that cannot be read as a closed library gives an empty list, which differs from `text`
  // and so fails the comparison.
  auto read = [](const std::string& file) {
    TItemList lines(8, 8);
    std::vector<std::string> got;
    if (ReadClosedLibrary(file, &lines))
      for (int32_t i = 0; i < lines.Count; ++i) {
        auto* item = static_cast<TStrItem*>(lines.Items[i]);
        got.emplace_back(reinterpret_cast<const char*>(item->Text + 1), item->Text[0]);
      }
    lines.FreeAll();
    return got;
  };
  ASSERT_TRUE(view->WriteClosedLibrary(dir + "\\S.KCL"));
  EXPECT_EQ(read(dir + "\\S.KCL"), text);
  view->AfterSave();
  EXPECT_EQ(GetFileAttributesA((dir + "\\F.KCL").c_str()), INVALID_FILE_ATTRIBUTES);
  // The content is no closed library, so reading the text back below shows that AfterSave replaced
  // the file rather than merely finding it.
  std::ofstream(dir + "\\F.KCL") << "old";
  view->AfterSave();
  EXPECT_EQ(read(dir + "\\F.KCL"), text);
  TUiObject::Free(view);
  trwtest::RemoveTree(dir);
}

TEST(IdeServices, AClosedLibraryIsNeverOpenedForEditing) {
  EXPECT_FALSE(OpenSourceInEditor("C:\\LIBS\\X.KCL", nullptr, "t"));
  EXPECT_FALSE(OpenSourceInEditor("x.kcl", nullptr, "t"));
  EXPECT_TRUE(OpenLibraryText("x.Kcl", nullptr));
}

namespace {
// A blank window's objects as the symbol services see them.
class StandInBlank : public TBlankSymbolSource {
 public:
  // `objects` and `values` run in parallel, index for index; Add extends both, and the accessors
  // check no range.
  std::vector<TBlankObjectView> objects;
  std::vector<std::string> values;
  std::vector<std::string> modules;
  bool autorun = false;
  bool HasBlank() override { return true; }
  bool Autorun() override { return autorun; }
  std::string FileName() override { return "C:\\BL\\ACT.BLW"; }
  int ObjectCount() override { return int(objects.size()); }
  TBlankObjectView Object(int i) override { return objects[size_t(i)]; }
  bool CurrentValue(int i, std::string& value, uint8_t& type) override {
    value = values[size_t(i)];
    type = objects[size_t(i)].ObjType == TBlankObjectView::kOption ? 4 : 2;
    return true;
  }
  void SetValue(int i, const std::string& value, uint8_t) override { values[size_t(i)] = value; }
  void TakeHolder(int, void*) override {}
  void Refresh(int) override {}
  int ModuleCount() override { return int(modules.size()); }
  std::string ModuleName(int i, void**, void*&) override { return modules[size_t(i)]; }
  void TakeModuleHolder(int, void*) override {}
  void Add(TBlankObjectView::Type type, const std::string& name, const std::string& value, bool bound = true) {
    TBlankObjectView o;
    o.ObjType = type;
    o.Name = name;
    o.Bound = bound;
    objects.push_back(o);
    values.push_back(value);
  }
};

class Names : public TBlankSymbolVisitor {
 public:
  std::vector<std::string> seen;
  int Mode() override { return 0; }
  // Notes each symbol as "kind:name" in the order it arrives. Load and Store lead here too, so the
  // list is the same whichever of the three the enumeration calls.
  bool Declare(TBlankSymbolRecord& s) override {
    seen.push_back(std::to_string(s.Kind) + ":" + s.Name);
    return true;
  }
  bool Load(TBlankSymbolRecord& s) override { return Declare(s); }
  bool Store(TBlankSymbolRecord& s) override { return Declare(s); }
};
}  // namespace

TEST(BlankSymbols, NamesAreExactAndTheLaterFieldWins) {
  StandInBlank b;
  b.Add(TBlankObjectView::kField, "Сумма", "1");
  b.Add(TBlankObjectView::kField, "Сумма", "2");
  std::string value;
  uint8_t type = 0;
  ASSERT_TRUE(GetBlankSymbolValue(&b, "Сумма", value, type));
  EXPECT_EQ(value, "2");
  // Cleared first, so that the empty value below comes from the lookup and not from the "2" read
  // before.
  value.clear();
  GetBlankSymbolValue(&b, "СУММА", value, type);
  EXPECT_EQ(value, "");
  ASSERT_TRUE(SetBlankSymbolValue(&b, "Сумма", "7", 2));
  // Reading takes the later of two fields with one name, but writing reaches both, so they do not
  // drift apart.
  EXPECT_EQ(b.values, (std::vector<std::string>{"7", "7"}));
  EXPECT_FALSE(GetBlankSymbolValue(nullptr, "Сумма", value, type));
}

TEST(BlankSymbols, TheBlanksLibraryComesFirstAndExistingPicturesAreNoSymbols) {
  std::string dir = trwtest::FreshTempFolder("trwsym");
  // A picture object whose name is the path of an existing file is a fixed image and gives no
  // symbol; "Картинка" names no file and does. The file must therefore exist before the
  // enumeration.
  std::string picture = dir + "\\P.BMP";
  std::ofstream(picture) << "x";
  StandInBlank b;
  b.autorun = true;
  b.Add(TBlankObjectView::kField, "Ф", "1");
  b.Add(TBlankObjectView::kField, "Несвязанное", "1", false);
  b.Add(TBlankObjectView::kPicture, picture, "");
  b.Add(TBlankObjectView::kPicture, "Картинка", "");
  b.modules = {"МОД"};
  Names names;
  EXPECT_TRUE(EnumBlankSymbols(&b, names, 0));
  // With autorun on, ACT.BLW yields its library BLANKS\ACT.TRL ahead of everything else; then come
  // the objects in their order, without the unbound field, and the modules last, with "_M:" before
  // the name.
  EXPECT_EQ(names.seen, (std::vector<std::string>{"5:BLANKS\\ACT.TRL", "1:Ф", "2:Картинка", "4:_M:МОД"}));
  trwtest::RemoveTree(dir);
}

TEST(EditorKinds, TitlesCodePagesAndFileReferences) {
  TLibraryKind library;
  EXPECT_EQ(library.GetTitle("C:\\L\\FIN.TRL"), trw::Utf8ToAnsi("Редактор библиотек - FIN.TRL"));
  TSourceKind source;
  EXPECT_EQ(source.GetTitle("C:\\S\\P.SRC"), trw::Utf8ToAnsi("Компилятор - P.SRC"));
  EXPECT_TRUE(library.AskSave());  // no editor: nothing to ask
  EXPECT_EQ(TLogViewKind(true).DefaultCodeMode(), kModeDos866);
  EXPECT_EQ(TLogViewKind(false).DefaultCodeMode(), kModeWin);
  EXPECT_EQ(TPlainTextKind(false, 3).DefaultCodeMode(), kModeUni5);
  TDocViewKind doc("Новости", false);
  EXPECT_TRUE(doc.IsReadOnly());
  EXPECT_FALSE(doc.WantsColouring());
  TLogViewKind log(false);
  int32_t line = 0, column = 0;
  std::string file;
  std::string text = "error in \"C:\\S\\P.SRC\": (12,3) bad";
  // Position 12 lies inside the quoted path, which is joined with the "(12,3)" after it into file,
  // line and column. Position 2, tried below, is in the word "error" and finds nothing.
  ASSERT_TRUE(log.FindFileReference(text, 12, line, column, file));
  EXPECT_EQ(file, "C:\\S\\P.SRC");
  EXPECT_EQ(line, 12);
  EXPECT_EQ(column, 3);
  EXPECT_FALSE(log.FindFileReference(text, 2, line, column, file));
}

// The keys the program texts take before the main menu and the MDI: F9 alone
// (Ctrl+F9 and Shift+F9 stay the menu's), and Ctrl+Tab where there is a table
// of contents (a library, not a source).
TEST(EditorKinds, TheirOwnKeys) {
  TLibraryKind library;
  TSourceKind source;
  TLogViewKind log(false);
  BYTE saved[256], keys[256];
  // WantsKey gets only the key, so the modifiers are set through the thread's keyboard state,
  // which is saved here and restored after the loop.
  GetKeyboardState(saved);
  struct {
    WPARAM key;
    int held;  // 0 none, else VK_CONTROL or VK_SHIFT
    bool library, source;
  } cases[] = {
      {VK_F9, 0, true, true},       {VK_F9, VK_CONTROL, false, false}, {VK_F9, VK_SHIFT, false, false},
      {VK_TAB, VK_CONTROL, true, false}, {VK_TAB, 0, false, false},   {VK_F5, 0, false, false},
  };
  for (auto& c : cases) {
    memcpy(keys, saved, sizeof keys);
    // Clears modifiers that may really be held down while the tests run. The value 0x80 below is
    // the high bit, which marks a key as pressed.
    keys[VK_CONTROL] = keys[VK_SHIFT] = keys[VK_MENU] = 0;
    if (c.held) keys[c.held] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(library.WantsKey(c.key), c.library) << c.key << " " << c.held;
    EXPECT_EQ(source.WantsKey(c.key), c.source) << c.key << " " << c.held;
    EXPECT_FALSE(log.WantsKey(c.key)) << c.key << " " << c.held;
  }
  SetKeyboardState(saved);
}
