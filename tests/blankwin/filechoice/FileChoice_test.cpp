// The choice dialogs of the language's file built-ins as the modal seam sees
// them: the open-file dialog's title, types and initial file, the folder
// dialog's caption and offered folder, and what comes back.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>
#include <thread>

#include "blankwin/filechoice/FileChoice.h"
#include "core/CodePage.h"
#include "core/ModalSeam.h"
#include "formula/builtins/FileBuiltins.h"
#include "winframe/Shot.h"

namespace {

// The literals are UTF-8, while the dialogs work with ANSI text.
std::string A(const char* utf8) { return trw::Utf8ToAnsi(utf8); }

// The script takes the place of the real dialog: it reads the prepared structure, writes an answer
// into it and returns the button.
TEST(FileChoice, TheOpenDialogShowsTheTypesInTheirOrder) {
  InstallFileChoice();
  ASSERT_NE(FileChoiceHooks().ChooseFile, nullptr);
  std::string title, filters, initial;
  DWORD index = 0;
  SetModalScript([&](const TModalRequest& r) {
    EXPECT_EQ(r.kind, TModalKind::FileDialog);
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    title = ofn->lpstrTitle;
    // The filter is a run of zero-terminated strings closed by an empty one, so each step is the
    // length plus 1. Two types give four strings: name, mask, name, mask.
    const char* f = ofn->lpstrFilter;
    while (*f) {
      filters += std::string(f) + "|";
      f += std::strlen(f) + 1;
    }
    initial = ofn->lpstrFile;
    index = ofn->nFilterIndex;
    // The choice goes into the dialog's own name buffer, where the real one leaves it too.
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
  // The index counts from 1, so the first type is selected although a.txt also fits the second.
  EXPECT_EQ(index, 1u);
  // Cancelled, nothing is chosen.
  SetModalScript([](const TModalRequest&) { return IDCANCEL; });
  EXPECT_FALSE(FileChoiceHooks().ChooseFile(nullptr, "t", {{"x", "*"}}, name));
  // The script outlives the test unless it is emptied.
  SetModalScript({});
}

TEST(FileChoice, TheFolderDialogOffersAFolderAndGivesTheChosenOne) {
  InstallFileChoice();
  std::string caption, offered;
  SetModalScript([&](const TModalRequest& r) {
    EXPECT_EQ(r.kind, TModalKind::FolderDialog);
    caption = r.caption;
    auto* choice = static_cast<TFolderChoice*>(r.dialog);
    // The offered folder is read before the answer overwrites it in the same field.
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
  // Set back to the first folder, so that the check below shows that a cancel leaves it alone.
  folder = "C:\\users";
  EXPECT_FALSE(FileChoiceHooks().ChooseFolder(nullptr, "x", folder));
  EXPECT_EQ(folder, "C:\\users");
  SetModalScript({});
}

// With TRW_SHOT_DIR set the real dialogs are shown and saved as
// filechoice_file.bmp and filechoice_folder.bmp, then cancelled.
TEST(FileChoice, ShotsOfTheRealDialogs) {
  if (!getenv("TRW_SHOT_DIR")) GTEST_SKIP() << "no TRW_SHOT_DIR";
  // An empty value removes the variable from the environment, so the real dialogs can come up.
  _putenv("TRW_NO_MODAL_UI=");
  InstallFileChoice();
  // The dialog call blocks the test's thread, so a second thread waits for the window: 200 tries
  // 100 ms apart, about 20 seconds. If none appears it ends without a picture.
  auto shoot = [](const char* name) {
    return std::thread([name] {
      for (int i = 0; i < 200; ++i, Sleep(100)) {
        HWND d = FindWindowA("#32770", nullptr);
        if (!d) continue;
        // Time for the dialog to fill and paint itself.
        Sleep(1500);
        RECT r;
        GetWindowRect(d, &r);
        SaveScreenShot(name, r);
        // The cancel ends the dialog, and with it the blocked call in the test's thread.
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        return;
      }
    });
  };
  std::thread t = shoot("filechoice_file");
  std::string name = "C:\\windows\\win.ini";
  FileChoiceHooks().ChooseFile(nullptr, A("Выбор файла"), {{A("Все файлы"), "*"}, {A("Тексты"), "*.txt"}}, name);
  // Joined before the next watcher starts, as both look for the same window class.
  t.join();
  t = shoot("filechoice_folder");
  std::string folder = "C:\\windows";
  FileChoiceHooks().ChooseFolder(nullptr, A("Выбор папки"), folder);
  t.join();
}

}  // namespace
