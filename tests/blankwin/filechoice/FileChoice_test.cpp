// The choice dialogs of the language's file built-ins as the modal seam sees
// them: the open-file dialog's title, types and initial file, the folder
// dialog's caption and offered folder, and what comes back.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

#include "blankwin/filechoice/FileChoice.h"
#include "core/CodePage.h"
#include "core/ModalSeam.h"
#include "formula/builtins/FileBuiltins.h"

namespace {

std::string A(const char* utf8) { return trw::Utf8ToAnsi(utf8); }

TEST(FileChoice, TheOpenDialogShowsTheTypesInTheirOrder) {
  InstallFileChoice();
  ASSERT_NE(FileChoiceHooks().ChooseFile, nullptr);
  std::string title, filters, initial;
  DWORD index = 0;
  SetModalScript([&](const TModalRequest& r) {
    EXPECT_EQ(r.kind, TModalKind::FileDialog);
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    title = ofn->lpstrTitle;
    const char* f = ofn->lpstrFilter;
    while (*f) {
      filters += std::string(f) + "|";
      f += std::strlen(f) + 1;
    }
    initial = ofn->lpstrFile;
    index = ofn->nFilterIndex;
    std::strcpy(ofn->lpstrFile, "C:\\windows\\win.ini");
    return IDOK;
  });
  std::string name = "C:\\a.txt";
  ASSERT_TRUE(FileChoiceHooks().ChooseFile(nullptr, A("Открыть"), {{A("Все файлы"), "*"}, {A("Тексты"), "*.txt"}},
                                           name));
  EXPECT_EQ(name, "C:\\windows\\win.ini");
  EXPECT_EQ(title, A("Открыть"));
  EXPECT_EQ(filters, A("Все файлы|*|Тексты|*.txt|"));
  EXPECT_EQ(initial, "C:\\a.txt");
  EXPECT_EQ(index, 1u);
  // Cancelled, nothing is chosen.
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });
  EXPECT_FALSE(FileChoiceHooks().ChooseFile(nullptr, "t", {{"x", "*"}}, name));
  SetModalScript({});
}

TEST(FileChoice, TheFolderDialogOffersAFolderAndGivesTheChosenOne) {
  InstallFileChoice();
  std::string caption, offered;
  SetModalScript([&](const TModalRequest& r) {
    EXPECT_EQ(r.kind, TModalKind::FolderDialog);
    caption = r.caption;
    auto* choice = static_cast<TFolderChoice*>(r.dialog);
    offered = choice->folder;
    choice->folder = "C:\\windows";
    return IDOK;
  });
  std::string folder = "C:\\users";
  ASSERT_TRUE(FileChoiceHooks().ChooseFolder(nullptr, A("Выбор папки"), folder));
  EXPECT_EQ(folder, "C:\\windows");
  EXPECT_EQ(caption, A("Выбор папки"));
  EXPECT_EQ(offered, "C:\\users");
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });
  folder = "C:\\users";
  EXPECT_FALSE(FileChoiceHooks().ChooseFolder(nullptr, "x", folder));
  EXPECT_EQ(folder, "C:\\users");
  SetModalScript({});
}

}  // namespace
