// The names the editors' name commands find at the caret, and what the
// commands do with them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/Text1251.h"
#include "editmenus/EditorMenus.h"
#include "editors/LangCommands.h"
#include "editors/NameAtCaret.h"
#include "editors/SyntaxScheme.h"
#include "editors/TextReferences.h"

TEST(NameAtCaret, QuotedTextAndTrimmedNames) {
  struct Case {
    std::string line;
    int32_t column;
    std::string quoted;
  } cases[] = {
      {"x = \"lib.trl\" + 1", 6, "lib.trl"},
      {"x = \"lib.trl\" + 1", 4, ""},           // on the opening quote: not inside
      {"x = \"lib.trl\" + 1", 5, "lib.trl"},    // right after it
      {"x = \"lib.trl\" + 1", 15, ""},
      {"a 'b \"c\" d' e", 6, "c"},              // both pairs: the shorter
      {"a 'bb' \"cccc\"", 4, "bb"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuotedAt(c.column, c.line), c.quoted) << c.line << " @" << c.column;

  struct Trim {
    std::string in, out;
  } trims[] = {
      {"\\\\dir\\file.txt\\", "dir\\file.txt"}, {"<file.trl>", "file.trl"}, {"x<in.trl>", "in.trl"},
      {"/", ""},                                 {"//a//", "a"},              {"plain", "plain"},
  };
  for (const Trim& t : trims) {
    std::string name = t.in;
    TrimFileName(name);
    EXPECT_EQ(name, t.out) << t.in;
  }
}

TEST(NameAtCaret, FunctionAndVariableReferences) {
  // The words of the language come from the syntax file shipped beside the program.
  const char* bin = getenv("TRW_BIN");
  ASSERT_TRUE(bin && ReadSyntaxFile(std::string(bin) + "\\TRW.SNX"));
  std::string library, name;
  // Library-qualified: the library named in the brackets.
  ASSERT_TRUE(FindReferenceAt(14, "x = [\"util\"].Sum(a)", library, name));
  EXPECT_EQ(library, "util.TRL");
  EXPECT_EQ(name, "Sum");
  // A plain word: the document itself; the caret just after the word still counts.
  ASSERT_TRUE(FindReferenceAt(7, "x = Sum(a)", library, name));
  EXPECT_EQ(library, "");
  EXPECT_EQ(name, "Sum");
  // A word or built-in of the language is no function; a word in quotes is no reference.
  EXPECT_FALSE(FindReferenceAt(2, "ФУНКЦИЯ f()"_ru, library, name));
  EXPECT_FALSE(FindReferenceAt(2, "СООБЩЕНИЕ(\"a\")"_ru, library, name));
  EXPECT_FALSE(FindReferenceAt(6, "x = \"Sum\"", library, name));
  EXPECT_FALSE(VariableRefAt(6, "x = \"Sum\"", library, name));
  EXPECT_FALSE(VariableRefAt(3, "x = 1", library, name));
  ASSERT_TRUE(VariableRefAt(1, "total = 1", library, name));
  EXPECT_EQ(name, "total");
  FreeSyntaxScheme();
}

namespace {
std::string TempFolder() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string dir = std::string(path) + "nameatcaret" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}
void Write(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::string gOpened;
bool gExplored = false;
}  // namespace

TEST(NameAtCaret, CommandsOnTheNameAtTheCaret) {
  std::string dir = TempFolder();
  std::string lib = dir + "\\LIB.TRL";
  Write(lib, "// library\r\nПЕРЕМ Число:total\r\nПЕРЕМ counter = 0\r\nФУНКЦИЯ Sum(a)\r\n"_ru);
  EXPECT_EQ(FindVariableInLibrary(lib, "total"), 2);
  EXPECT_EQ(FindVariableInLibrary(lib, "counter"), 3);
  EXPECT_EQ(FindVariableInLibrary(lib, "Sum"), 0);

  TEditorServiceHooks saved = EditorServiceHooks(), hooks = saved;
  hooks.OpenNamedFile = [](const std::string& name, bool explore) {
    gOpened = name, gExplored = explore;
    return true;
  };
  SetEditorServiceHooks(hooks);

  std::string item;
  // A closed library whose source is missing is not offered; with the source it opens as the source.
  TCaretText at{"x = \"" + dir + "\\OTHER.KCL\"", 8, lib};
  EXPECT_FALSE(NameCommandState(kCmdOpenNamedFile, at, item));
  at.Line = "x = \"" + dir + "\\LIB.KCL\"";
  ASSERT_TRUE(NameCommandState(kCmdOpenNamedFile, at, item));
  EXPECT_NE(item.find("LIB.KCL\"\tCtrl+O"), std::string::npos) << item;
  RunNameCommand(kCmdOpenNamedFile, at);
  EXPECT_EQ(gOpened, dir + "\\LIB.TRL");
  EXPECT_FALSE(gExplored);
  // Explorer takes the name as it stands.
  ASSERT_TRUE(NameCommandState(kCmdShowFileInExplorer, at, item));
  RunNameCommand(kCmdShowFileInExplorer, at);
  EXPECT_EQ(gOpened, dir + "\\LIB.KCL");
  EXPECT_TRUE(gExplored);
  // Nothing quoted: neither is offered.
  at.Line = "x = 1";
  EXPECT_FALSE(NameCommandState(kCmdOpenNamedFile, at, item));
  EXPECT_FALSE(NameCommandState(kCmdShowFileInExplorer, at, item));

  // A log's reference goes first: its file, at its line and column, a closed library as its source.
  hooks.OpenFileByTypeAt = [](const std::string& file, const TGotoPosition* pos) {
    gOpened = file + (pos ? ":" + std::to_string(pos->Line) + "," + std::to_string(pos->Column) : "");
    return true;
  };
  SetEditorServiceHooks(hooks);
  at = TCaretText{"\"" + dir + "\\OTHER.KCL\" and \"x\"", 3, lib, true, "<" + dir + "\\LIB.KCL>", 7, 2};
  ASSERT_TRUE(NameCommandState(kCmdOpenNamedFile, at, item));
  EXPECT_NE(item.find("LIB.KCL\"\tCtrl+O"), std::string::npos) << item;
  RunNameCommand(kCmdOpenNamedFile, at);
  EXPECT_EQ(gOpened, dir + "\\LIB.TRL:7,2");
  at.ReferenceLine = 0;
  RunNameCommand(kCmdOpenNamedFile, at);
  EXPECT_EQ(gOpened, dir + "\\LIB.TRL");
  at.ReferenceFile = dir + "\\NONE.KCL";
  EXPECT_FALSE(NameCommandState(kCmdOpenNamedFile, at, item));
  // Without one, the quoted name (there "OTHER.KCL", whose source is missing: not offered).
  at.Referenced = false;
  EXPECT_FALSE(NameCommandState(kCmdOpenNamedFile, at, item));

  // References without a library look in the document; a missing library is not offered.
  at = TCaretText{"y = total + Sum(1)", 5, lib};
  ASSERT_TRUE(NameCommandState(kCmdGotoVariable, at, item));
  EXPECT_NE(item.find("\"total\"\tCtrl+Shift+D"), std::string::npos) << item;
  at.Column = 13;
  ASSERT_TRUE(NameCommandState(kCmdGotoFunction, at, item));
  EXPECT_NE(item.find("\"Sum\"\tCtrl+D"), std::string::npos) << item;
  at = TCaretText{"y = [\"" + dir + "\\NONE\"].Sum(1)", int32_t(dir.size()) + 15, lib};
  EXPECT_FALSE(NameCommandState(kCmdGotoFunction, at, item));
  at.Document.clear();
  at.Line = "y = Sum(1)", at.Column = 5;
  EXPECT_FALSE(NameCommandState(kCmdGotoFunction, at, item));

  SetEditorServiceHooks(saved);
  DeleteFileA(lib.c_str());
  RemoveDirectoryA(dir.c_str());
}
