// File dialogs through the modal seam: start names, filters, the chosen name
// and the current folder kept across the dialog.
#include "WinframeTest.h"

#include "ModalScript.h"
#include "winframe/FileDialog.h"

// Runs ChooseFile against a scripted dialog instead of a real one. The script's onShow callback
// gets the OPENFILENAMEA the code prepared, so a test can read the filter, start folder and name
// field, then write an answer as a user would. Cwd gives the folder before and after, to show that
// a walk inside the dialog leaves no trace.
static std::string Cwd() {
  char d[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof d, d);
  return d;
}

TEST(FileDialog, FiltersAndMasks) {
  EXPECT_EQ(ExtensionMasks("TXT;TRL"), "*.TXT;*.TRL");
  EXPECT_EQ(ExtensionMasks(""), "");
  TFilterNode* list = AddFileFilter("All", "*", AddFileFilter("Texts", "TXT;TRL", nullptr));
  // The lengths are spelled out because the text holds a null: 3 + 1 + 3 = 7, and below 5 + 1 + 11
  // = 17.
  EXPECT_EQ(list->Text, std::string("All\0*.*", 7));
  EXPECT_EQ(list->Next->Text, std::string("Texts\0*.TXT;*.TRL", 17));

  TModalRecorder script;
  std::string filter, defExt;
  script.onShow = [&](const TModalRequest& r) {
    auto ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    // Copied by count, since a plain assignment would stop at the first null: 7 + 1 + 17 + 1, and
    // one more null that ends the list, make 27.
    filter.assign(ofn->lpstrFilter, 27);
    defExt = ofn->lpstrDefExt;
  };
  int index = 1;
  PStr name;
  EXPECT_FALSE(ChooseFile(nullptr, "Open", list, index, 1, name));
  EXPECT_EQ(filter, std::string("All\0*.*\0Texts\0*.TXT;*.TRL\0\0", 27));
  EXPECT_EQ(defExt, "*");
}

TEST(FileDialog, ChosenNameComesBackAndTheCurrentFolderStays) {
  const std::string start = Cwd();  // the test starts in its own folder
  struct Case {
    const char* what;
    std::string startName, chosen;
    std::string initialDir, nameField, result;
  } cases[] = {
      {"relative", "report.txt", start + "\\report.txt", start, start + "\\report.txt", "report.txt"},
      {"folder only", "C:\\windows\\!", "C:\\windows\\win.ini", "C:\\windows", "", "C:\\windows\\win.ini"},
  };
  for (const Case& c : cases) {
    TModalRecorder script{IDOK};
    std::string initialDir, nameField;
    script.onShow = [&](const TModalRequest& r) {
      auto ofn = static_cast<OPENFILENAMEA*>(r.dialog);
      initialDir = ofn->lpstrInitialDir;
      nameField = ofn->lpstrFile;
      SetCurrentDirectoryA("C:\\");  // the user walked to another folder
      strcpy(ofn->lpstrFile, c.chosen.c_str());
      ofn->nFilterIndex = 2;
    };
    int index = 1;
    PStr name(c.startName);
    EXPECT_TRUE(ChooseFile(nullptr, "t", AddFileFilter("All", "*", nullptr), index, 2, name)) << c.what;
    EXPECT_EQ(initialDir, c.initialDir) << c.what;
    EXPECT_EQ(nameField, c.nameField) << c.what;
    // A file in the current folder comes back as its bare name, one elsewhere with its full path.
    EXPECT_EQ(std::string(name.View()), c.result) << c.what;
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Cwd(), start) << c.what;
    EXPECT_FALSE(IsFileDialogOpen());
  }

  // Cancelled: nothing changes; a kind the program does not know shows nothing.
  TModalRecorder script;
  int index = 1;
  PStr name("keep.txt");
  EXPECT_FALSE(ChooseFile(nullptr, "t", nullptr, index, 1, name));
  EXPECT_EQ(name.View(), "keep.txt");
  EXPECT_FALSE(ChooseFile(nullptr, "t", AddFileFilter("All", "*", nullptr), index, 4, name));
  // Only the cancelled call reached the dialog; kind 4 was turned down before it.
  EXPECT_EQ(script.Shown().size(), 1u);
}
