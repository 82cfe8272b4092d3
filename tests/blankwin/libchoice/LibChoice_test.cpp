// The library function browser's list: the library's own routines in
// declaration order, filtered by kind, result and parameter pattern, with
// their signatures and parameter lists; an unreadable library gives none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModalScript.h"
#include "TestFolders.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableGrid.h"
#include "blankwin/libchoice/LibChoice.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "formula/LibraryFiles.h"
#include "formula/compiler/CompileFixture.h"

namespace {

class LibChoice : public CompileFixture {
 protected:
  std::string dir, savedProject;
  void SetUp() override {
    CompileFixture::SetUp();
    BindLangLibrary();  // the keywords
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folder.
    dir = trwtest::FreshTempFolder("trwlibchoice" + trwtest::Pid());
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    ASSERT_TRUE(libfiles::WriteSource(dir + "\\FUNCS.TRL",
                                      {"ФУНКЦИЯ Hook(ТИП_ЧИСЛО: N)", "КОНЕЦ_ФУНКЦИИ",
                                       "ФУНКЦИЯ ТИП_ЛОГИКА: Ask(ТИП_СТРОКА: A, B, C)", "КОНЕЦ_ФУНКЦИИ",
                                       "ФУНКЦИЯ Two(ТИП_СТРОКА: A, B)", "КОНЕЦ_ФУНКЦИИ",
                                       "ФУНКЦИЯ Refs(ТИП_СТРОКА: A; ПЕРЕМ ТИП_СТРОКА: B; ТИП_СТРОКА: C)",
                                       "КОНЕЦ_ФУНКЦИИ", "ФУНКЦИЯ None", "КОНЕЦ_ФУНКЦИИ"}));
  }
  // The project folder is a shared setting, so the saved value is put back before the folder is
  // deleted.
  void TearDown() override {
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  // Reduces the loaded list to names in the order given. The error flag is handed out only if
  // asked for, since an empty list alone does not tell a failed load from a filter that nothing
  // passed.
  std::vector<std::string> Names(const std::string& library, uint32_t flags, const std::string& pattern,
                                 bool* error = nullptr) {
    std::vector<TLibFunctionInfo> list;
    bool failed = false;
    LoadLibFunctionList(nullptr, library, pattern, failed, list, flags);
    if (error) *error = failed;
    std::vector<std::string> names;
    for (const TLibFunctionInfo& f : list) names.push_back(f.Name);
    return names;
  }
};

using V = std::vector<std::string>;

TEST_F(LibChoice, RoutinesAreFilteredByKindResultAndPattern) {
  // The pattern counts only with kLibPattern: an empty one with flags 0 lists everything, but with
  // the flag it means no parameters. A small letter is a value and a capital a reference. "#"
  // takes a value, "?" a reference and "*" either, so "s?s" finds Refs (sSs) and not Ask (sss).
  struct TCase {
    const char* name;
    uint32_t flags;
    const char* pattern;
    V expected;
  } cases[] = {
      {"all, in declaration order", 0, "", {"Hook", "Ask", "Two", "Refs", "None"}},
      {"a number hook without answer", kLibOnlyResultT | kLibPattern, "v", {"Hook"}},
      {"a logical answer", kLibOnlyResultT | uint32_t(kTypeLogical), "", {"Ask"}},
      {"no logical answer", kLibNotResultT | uint32_t(kTypeLogical), "", {"Hook", "Two", "Refs", "None"}},
      {"three values: two strings differ in length, a reference differs", kLibPattern, "sss", {"Ask"}},
      {"a reference in the middle by ?", kLibPattern, "s?s", {"Refs"}},
      {"any three", kLibPattern, "***", {"Ask", "Refs"}},
      {"three value parameters", kLibPattern, "###", {"Ask"}},
      {"no parameters", kLibPattern, "", {"None"}},
      {"no plain functions", kLibNoFunctions, "", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Names("FUNCS", c.flags, c.pattern), c.expected) << c.name;
  // The absolute name of a library of the folder and its file name read the same.
  EXPECT_EQ(Names(dir + "\\FUNCS.TRL", 0, "").size(), 5u);
  EXPECT_EQ(Names("FUNCS.TRL", 0, "").size(), 5u);
}

TEST_F(LibChoice, SignaturesAndParameterListsDescribeTheRoutine) {
  std::vector<TLibFunctionInfo> list;
  // Starts as true, so the check below shows that a good load clears it.
  bool error = true;
  ASSERT_TRUE(LoadLibFunctionList(nullptr, "FUNCS", "", error, list, 0));
  ASSERT_EQ(list.size(), 5u);
  EXPECT_FALSE(error);
  // A, B and C stand under one type name, yet each has its own letter.
  EXPECT_EQ(list[1].Signature, "sss");
  EXPECT_EQ(list[1].ResultType, kTypeLogical);
  EXPECT_EQ(list[1].Line, 3);
  // The capital in the middle is B, the one parameter passed by reference.
  EXPECT_EQ(list[3].Signature, "sSs");
  EXPECT_NE(list[3].Params.find("ПЕРЕМ "_ru), std::string::npos) << list[3].Params;
  EXPECT_EQ(list[3].Params.front(), '(');
  EXPECT_EQ(list[3].Params.back(), ')');
  // A routine without parameters has an empty list, not a pair of brackets.
  EXPECT_TRUE(list[4].Params.empty());
}

// The browser over a library named by its file: the routine declared nearest
// before the line is preselected and OK takes it.
TEST_F(LibChoice, TheBrowserPreselectsByLineAndOkTakesTheRow) {
  int32_t rows = -1;
  std::string caption;
  TModalRecorder script({IDOK});
  script.onShow = [&](const TModalRequest& r) {
    // The request holds an untyped pointer, which dynamic_cast does not accept, so it is first
    // cast to the base class.
    auto* d = dynamic_cast<TSelectDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    rows = d->Table()->RowCount();
    caption = r.caption;
  };
  TLibFunctionInfo info;
  ASSERT_TRUE(ChooseLibFunction(nullptr, "FUNCS.TRL", kLibShowLine, info, 6, ""));
  EXPECT_EQ(rows, 5);
  EXPECT_EQ(info.Name, "Two");
  EXPECT_EQ(info.Line, 5);
  EXPECT_EQ(caption, "Выбор функции из библиотеки FUNCS.TRL"_ru);
}

// The definition jump's lookups: a routine by its exact name, a variable of the library.
TEST_F(LibChoice, FunctionsAndVariablesAreFoundByExactName) {
  ASSERT_TRUE(libfiles::WriteSource(dir + "\\VARS.TRL", {"ПЕРЕМ ТИП_ЧИСЛО: Total", "ФУНКЦИЯ Sum(ТИП_ЧИСЛО: N)",
                                                          "КОНЕЦ_ФУНКЦИИ"}));
  TLibFunctionInfo info;
  // The library is found in either letter case, with or without its extension, but the routine's
  // name must match exactly: "two" is not Two. Total is a variable, so the search for functions
  // misses it.
  struct TCase {
    const char* library;
    const char* name;
    bool found;
    uint16_t line;
  } functions[] = {{"FUNCS", "Two", true, 5},      {"funcs.trl", "Refs", true, 7}, {"FUNCS", "two", false, 0},
                   {"VARS", "Sum", true, 2},       {"VARS", "Total", false, 0},    {"MISSING", "Two", false, 0}};
  for (const TCase& c : functions) {
    // A fresh record for each case, or a miss would show the line of the match before it instead
    // of 0.
    info = TLibFunctionInfo();
    EXPECT_EQ(FindLibFunction(c.library, c.name, info), c.found) << c.library << " " << c.name;
    EXPECT_EQ(info.Line, c.line) << c.name;
  }
  std::string found;
  uint8_t type = 0;
  uint16_t line = 0;
  ASSERT_TRUE(FindLibSymbol(dir + "\\VARS.TRL", "Total", found, type, line));
  EXPECT_EQ(found, "Total");
  EXPECT_EQ(line, 1);
  // The reverse of the lookup above: Sum is a function and no variable, and "total" differs in
  // case.
  EXPECT_FALSE(FindLibSymbol("VARS", "Sum", found, type, line));
  EXPECT_FALSE(FindLibSymbol("VARS", "total", found, type, line));
}

// The flag starts as false, so only the failed load can have set it.
TEST_F(LibChoice, AnUnreadableLibraryGivesNoRoutines) {
  bool error = false;
  EXPECT_TRUE(Names("MISSING", 0, "", &error).empty());
  EXPECT_TRUE(error);
}

}  // namespace
