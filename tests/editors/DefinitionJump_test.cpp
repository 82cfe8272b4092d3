// The jump to a definition when it is not where the reference points: the
// search in all the libraries as the fallback, the three warnings, and the
// recent places that bring the user back.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <memory>
#include <string>

#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "core/TempFolder.h"
#include "editors/DefinitionJump.h"
#include "editors/FindInFilesRequest.h"
#include "editors/LangCommands.h"
#include "editors/RecentPlaces.h"

namespace {
std::string Cp(const char* utf8) { return trw::Utf8ToAnsi(utf8); }

std::string gPattern;
HWND gOwner = nullptr;
bool gSearchStarts = true;
bool Search(HWND owner, const std::string& pattern) {
  gOwner = owner, gPattern = pattern;
  return gSearchStarts;
}

TEST(DefinitionJump, FallbackSearchAndWarnings) {
  TTempFolder dir;
  std::string lib = dir.path + "\\LIB.TRL";
  std::ofstream(lib, std::ios::binary) << Cp("ФУНКЦИЯ Sum(a)\r\n");
  TEditorServiceHooks saved = EditorServiceHooks(), hooks = saved;
  hooks.FindFunctionInLibrary = [](const std::string&, const std::string&) -> int32_t { return 0; };
  SetEditorServiceHooks(hooks);
  SetLibrarySearch(Search);
  HWND owner = reinterpret_cast<HWND>(0x1234);
  const struct {
    const char* name;
    std::string library;
    bool variable, fallback, starts;
    const char* pattern;  // empty: no search asked
    const char* warning;  // empty: none shown
  } cases[] = {
      {"function, fallback", lib, false, true, true, "*ФУНКЦИЯ*Nope*", ""},
      {"variable, fallback", lib, true, true, true, "*ПЕРЕМ*Nope*", ""},
      {"function without fallback", lib, false, false, true, "", "Не найдена функция: \"Nope\"."},
      {"variable without fallback", lib, true, false, true, "", "Не найдена переменная: \"Nope\"."},
      {"fallback without the panes", lib, false, true, false, "*ФУНКЦИЯ*Nope*", "Не найдена функция: \"Nope\"."},
      {"missing library", dir.path + "\\NONE.TRL", false, true, true, "",
       "Не найден файл: \"<dir>\\NONE.TRL\"."},
  };
  for (auto& c : cases) {
    TModalRecorder boxes;
    gPattern.clear(), gOwner = nullptr, gSearchStarts = c.starts;
    if (c.variable) GoToVariableDefinition(owner, c.library, "Nope", c.fallback);
    else GoToFunctionDefinition(owner, c.library, "Nope", c.fallback);
    EXPECT_EQ(gPattern, Cp(c.pattern)) << c.name;
    if (!gPattern.empty()) EXPECT_EQ(gOwner, owner) << c.name;
    std::string warning = Cp(c.warning);
    if (size_t p = warning.find("<dir>"); p != std::string::npos) warning.replace(p, 5, dir.path);
    if (warning.empty()) {
      EXPECT_TRUE(boxes.Shown().empty()) << c.name;
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.name;
      EXPECT_EQ(boxes.Last().text, warning) << c.name;
    }
  }
  SetLibrarySearch(nullptr);
  SetEditorServiceHooks(saved);
}

// A reference into a typical-operations file: the file as given or in the
// folder of typical operations, "*.TOP" for all of them; found, it opens in the
// typical-operations editor at the header line.
TEST(DefinitionJump, TypicalOperationsOpenInTheirEditor) {
  TTempFolder dir;
  std::string top = dir.path + "\\OPS.TOP";
  std::ofstream(top, std::ios::binary) << "x\r\n";
  static std::string gFile, gEdited;
  static int32_t gLine;
  TEditorServiceHooks saved = EditorServiceHooks(), hooks = saved;
  hooks.FindOperationInTop = [](std::string& file, const std::string& name) -> int32_t {
    gFile = file;
    if (name != "Pay") return 0;
    if (file.empty()) file = "C:\\ALL\\FOUND.TOP";
    return 7;
  };
  hooks.EditTipOpFile = [](const std::string& file, const TGotoPosition* pos) {
    gEdited = file, gLine = pos ? pos->Line : -1;
    return true;
  };
  SetEditorServiceHooks(hooks);
  SetLibrarySearch(nullptr);
  const struct {
    const char* name;
    std::string library, operation;
    const char* asked;   // the file handed to the lookup
    const char* edited;  // empty: the editor not opened
    const char* warning;
  } cases[] = {
      {"found in the file", top, "Pay", top.c_str(), top.c_str(), ""},
      {"every file", "*.top", "Pay", "", "C:\\ALL\\FOUND.TOP", ""},
      {"not found", top, "Nope", top.c_str(), "", "Не найдена функция: \"Nope\"."},
      {"missing file", dir.path + "\\NONE.TOP", "Pay", "", "", "Не найден файл: \"<dir>\\NONE.TOP\"."},
  };
  for (auto& c : cases) {
    TModalRecorder boxes;
    gFile.clear(), gEdited.clear(), gLine = 0;
    GoToFunctionDefinition(nullptr, c.library, c.operation, true);
    if (*c.edited) {
      EXPECT_EQ(gFile, c.asked) << c.name;
      EXPECT_EQ(gEdited, c.edited) << c.name;
      EXPECT_EQ(gLine, 7) << c.name;
    } else {
      EXPECT_TRUE(gEdited.empty()) << c.name;
    }
    std::string warning = Cp(c.warning);
    if (size_t p = warning.find("<dir>"); p != std::string::npos) warning.replace(p, 5, dir.path);
    if (warning.empty()) {
      EXPECT_TRUE(boxes.Shown().empty()) << c.name;
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.name;
      EXPECT_EQ(boxes.Last().text, warning) << c.name;
    }
  }
  SetEditorServiceHooks(saved);
}

TEST(DefinitionJump, TheRequestOfBlankObjectsKeepsShortStrings) {
  std::unique_ptr<TDefinitionJump> jump(TDefinitionJump::Create(std::string(300, 'L'), std::string(300, 'n')));
  EXPECT_EQ(jump->Library.size(), 255u);
  EXPECT_EQ(jump->Name.size(), 255u);
  TModalRecorder boxes;
  jump->Execute();  // no such library: the file warning
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text.rfind(Cp("Не найден файл: "), 0), 0u);
}

std::string gOpened;
TEST(RecentPlaces, RequestsReachTheLibraryAndItsCallbackOpensThePlace) {
  TEditorServiceHooks saved = EditorServiceHooks(), hooks = saved;
  hooks.OpenFileByTypeAt = [](const std::string& file, const TGotoPosition* pos) {
    gOpened = file + " " + std::to_string(pos->Line) + ":" + std::to_string(pos->Column);
    return true;
  };
  SetEditorServiceHooks(hooks);
  // Without the library nothing is enabled and nothing happens.
  FreeEnvLibrary();  // another test may have bound it
  EXPECT_FALSE(RecentPlacesAny());
  EXPECT_FALSE(RecentPlaceCommandState(1041, {}, nullptr));
  EXPECT_FALSE(RecentPlaceCommandState(1040, {"F.TRL", 1, 1, ""}, nullptr));
  ASSERT_TRUE(LoadEnvLibrary());
  RecentPlacesClear();
  EXPECT_FALSE(RecentPlaceCommandState(1041, {}, nullptr));
  for (int i = 1; i <= 3; ++i) RunRecentPlaceCommand(1040, {"F" + std::to_string(i) + ".TRL", 10 * i, i, ""});
  EXPECT_TRUE(RecentPlaceCommandState(1041, {}, nullptr));
  EXPECT_TRUE(RecentPlaceCommandState(1040, {"F4.TRL", 1, 1, ""}, nullptr));
  EXPECT_FALSE(RecentPlaceCommandState(1040, {}, nullptr));  // no file to remember
  EXPECT_TRUE(RecentPlaceCommandState(1053, {}, nullptr));   // the third place
  EXPECT_FALSE(RecentPlaceCommandState(1054, {}, nullptr));
  EXPECT_FALSE(RecentPlaceCommandState(1042, {}, nullptr));  // the newest is the current one
  EXPECT_TRUE(RecentPlaceCommandState(1043, {}, nullptr));
  RunRecentPlaceCommand(1052, {"F3.TRL", 30, 3, ""});  // the second entry of the submenu: index 1
  EXPECT_EQ(gOpened, "F2.TRL 20:2");
  char text[256] = {};
  BOOL mark = FALSE;
  ASSERT_TRUE(EnvRPGet(1, text, &mark));
  EXPECT_TRUE(mark);
  EXPECT_TRUE(RecentPlaceKey(true, true, false, {}));  // Ctrl+Shift+*: the previous one
  EXPECT_EQ(gOpened, "F1.TRL 10:1");
  EXPECT_TRUE(RecentPlaceKey(true, false, false, {}));  // Ctrl+*: the next one
  EXPECT_EQ(gOpened, "F2.TRL 20:2");
  EXPECT_FALSE(RecentPlaceKey(true, false, true, {}));  // Ctrl+Alt: not ours
  EXPECT_FALSE(RecentPlaceKey(false, false, false, {}));
  RunRecentPlaceCommand(1041, {});
  EXPECT_EQ(EnvRPCount(), 0);
  FreeEnvLibrary();
  SetEditorServiceHooks(saved);
}
}  // namespace
