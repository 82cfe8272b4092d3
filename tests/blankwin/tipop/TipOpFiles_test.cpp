// The reader of typical-operation files: headers with options, unfinished
// and repeated definitions, keywords as whole words, line numbers, code page
// 866 by default and 1251 with TipOpANSI.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "blankwin/tipop/TipOpFiles.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "core/Text1251.h"
#include "formula/compiler/CompileFixture.h"

namespace {

std::string gIni;

class TipOpFiles : public CompileFixture {
 protected:
  std::string dir;
  void SetUp() override {
    CompileFixture::SetUp();
    BindLangLibrary();  // the keywords
    dir = trwtest::FreshTempFolder("trwtipop" + trwtest::Pid());
    // The code page option lives in the user settings file: give the test its own.
    gIni = dir + "\\TRW.INI";
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = gIni;
      return true;
    };
    SetAppIniNames(names);
  }
  void TearDown() override {
    SetAppIniNames(TAppIniNames());
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  // Lines given in UTF-8, written in the code page asked for.
  std::string Write(const std::string& name, const std::vector<std::string>& lines, bool dos = true) {
    std::string path = dir + "\\" + name, text;
    for (const std::string& l : lines) text += trw::Utf8ToAnsi(l) + "\r\n";
    if (dos) CStrWinToDos(text.data());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

std::string U(const std::string& s) { return trw::AnsiToUtf8(s); }

TEST_F(TipOpFiles, HeadersOptionsAndLines) {
  std::string file = Write("A.TOP", {
      "текст вне определений",                          // 1
      "ОПЕРАЦИЯ Банк: Оплата <КОД1, ?тема#5>",          // 2
      "&Сум", "ВЫЧИСЛИТЬ", "КОНЕЦ_ЕСЛИ", "КОНЕЦ",        // 3-6
      "ОПЕРАЦИЯ Имя <>",                                 // 7
      "КОНЕЦ",                                           // 8
      "ОПЕРАЦИЯ Без < скобки",                           // 9
      "КОНЕЦ",                                           // 10
      "ОПЕРАЦИЯХ не начало", "операция не начало",       // 11-12
      "ДИАЛОГ(Окно)",                                    // 13
      "ОПЕРАЦИЯ Незаконченная",                          // 14
      "ОПЕРАЦИЯ Последняя <, ,КОД2>",                    // 15
      "x", "y", "z", "КОНЕЦ",                            // 16-19
  });
  TTipOpList list;
  ReadTipOpFile(&list, file, kTipOpBothKinds);
  struct Expect {
    const char* name;
    int first, last, count, unfinished, kind, interpreted;
    const char* code;
    const char* help;
  } expected[] = {
      {"Банк: Оплата", 2, 6, 4, 0, 0, 0, "КОД1", "тема#5"},
      {"Имя <>", 7, 8, 1, 0, 0, 1, "", ""},
      {"Без < скобки", 9, 10, 1, 0, 0, 1, "", ""},
      {"(Окно)", 13, 13, 0, 1, 1, 1, "", ""},
      {"Незаконченная", 14, 14, 0, 1, 0, 1, "", ""},
      {"Последняя", 15, 19, 4, 0, 0, 0, "КОД2", ""},
  };
  ASSERT_EQ(list.Count, int32_t(std::size(expected)));
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.name);
    TTipOpDef* d = list.Find(trw::Utf8ToAnsi(e.name));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FirstLine, e.first);
    EXPECT_EQ(d->LastLine, e.last);
    EXPECT_EQ(d->LineCount, e.count);
    EXPECT_EQ(d->Unfinished, e.unfinished);
    EXPECT_EQ(d->Kind, e.kind);
    EXPECT_EQ(d->Interpreted, e.interpreted);
    EXPECT_EQ(U(d->CodeText()), e.code);
    EXPECT_EQ(U(d->HelpText()), e.help);
    EXPECT_EQ(d->FileText(), file);
  }
  // Operations only: the dialog is left out.
  TTipOpList ops;
  ReadTipOpFile(&ops, file, kTipOpTakeOperations);
  EXPECT_EQ(ops.Count, list.Count - 1);
  EXPECT_EQ(FindTipOpDefAt(file, 4, &list), list.Find(trw::Utf8ToAnsi("Банк: Оплата")));
  EXPECT_EQ(FindTipOpDefAt(file, 12, &list), nullptr);
}

TEST_F(TipOpFiles, FirstOfRepeatedNamesWins) {
  std::string a = Write("A.TOP", {"ОПЕРАЦИЯ Касса: Выдача", "КОНЕЦ"});
  std::string b = Write("B.TOP", {"", "ОПЕРАЦИЯ Касса: Выдача", "КОНЕЦ"});
  TTipOpList list;
  ReadTipOpFile(&list, a, kTipOpBothKinds);
  ReadTipOpFile(&list, b, kTipOpBothKinds | kTipOpReportRepeated);
  ASSERT_EQ(list.Count, 1);
  EXPECT_EQ(list.Def(0)->FileText(), a);
}

// Without TipOpANSI a file is taken as 866; with it as 1251. A file in the
// other code page has no keywords the reader can see.
TEST_F(TipOpFiles, CodePageFollowsTheOption) {
  const std::vector<std::string> lines = {"ОПЕРАЦИЯ Касса: Выдача под отчет", "&Сумма", "КОНЕЦ"};
  struct Case {
    bool ansi, dosFile;
    int count;
  } cases[] = {{false, true, 1}, {true, false, 1}, {true, true, 0}, {false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ansi ? "TipOpANSI on" : "TipOpANSI off") + (c.dosFile ? ", 866 file" : ", 1251 file"));
    SysIniWriteBool("Options", "TipOpANSI", c.ansi);
    ASSERT_EQ(IsTipOpAnsi(), c.ansi);
    std::string file = Write("C.TOP", lines, c.dosFile);
    TTipOpList list;
    ReadTipOpFile(&list, file, kTipOpBothKinds);
    ASSERT_EQ(list.Count, c.count);
    if (c.count) {
      EXPECT_EQ(U(list.Def(0)->NameText()), "Касса: Выдача под отчет");
      EXPECT_EQ(list.Def(0)->LineCount, 2);
    }
  }
}

TEST_F(TipOpFiles, ReferencesAndMasks) {
  struct Case {
    const char* text;
    const char* name;
    const char* inside;
  } cases[] = {
      {"Оплата <OPS.TOP>", "Оплата", "OPS.TOP"},
      {" Оплата ", "Оплата", ""},
      {"Оплата <>", "Оплата <>", ""},
  };
  for (const Case& c : cases) {
    std::string text = trw::Utf8ToAnsi(c.text);
    std::string inside = SplitTipOpRef(text);
    EXPECT_EQ(U(text), c.name);
    EXPECT_EQ(U(inside), c.inside);
  }
  EXPECT_TRUE(SameFileName("c:\\a\\tr.top", "C:\\A\\TR.TOP"));
}

}  // namespace
