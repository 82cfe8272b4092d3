// The database catalogue: the name in "TRW.DCF", and the folder choice of
// opening and creating a database, played at the environment library's
// chooser and the name dialog, both through the modal seam.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "DbTestTable.h"
#include "FolderChooser.h"
#include "ModalScript.h"
#include "core/EnvLib.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "datawin/database/NewDatabaseDialog.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadEnvLibrary());
    root = dbtest::TempDir("trwcat");
    current = root + "\\current";
    CreateDirectoryA(current.c_str(), nullptr);
    currentDesc = DescFileOfFolder(current);
    ASSERT_TRUE(WriteDatabaseName(currentDesc, "Текущая"_ru));
  }
  void TearDown() override { trwtest::RemoveTree(root); }

  std::string Folder(const char* name) {
    std::string f = root + "\\" + name;
    CreateDirectoryA(f.c_str(), nullptr);
    return f;
  }

  std::string root, current, currentDesc;
};

// Types a name into the name dialog and presses OK.
void NameTheDatabase(TModalRecorder& script, const char* name) {
  script.onShow = [name](const TModalRequest& r) {
    if (r.kind != TModalKind::Dialog) return;
    auto* d = dynamic_cast<TNewDatabaseDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->OpenForScript());
    d->NameInput->SetText(PStr(name));
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  };
}

}  // namespace

TEST_F(CatalogueTest, TheNameIsKeyNameOfSectionBase) {
  EXPECT_EQ(ReadDatabaseName(currentDesc), "Текущая"_ru);
  EXPECT_EQ(ReadDatabaseNameAt(current), "Текущая"_ru);
  EXPECT_EQ(IniReadString(currentDesc, "Base", "Name", ""), "Текущая"_ru);
  EXPECT_EQ(ReadDatabaseNameAt(Folder("empty")), "");
  EXPECT_EQ(ReadDatabaseName(""), "");
  // A drive's root keeps its backslash as the database folder.
  std::string saved = DatabaseDescFile();
  SetDatabaseDescFile("C:\\TRW.DCF");
  EXPECT_EQ(DatabaseFolder(), "C:\\");
  SetDatabaseDescFile(currentDesc);
  EXPECT_EQ(DatabaseFolder(), current);
  SetDatabaseDescFile(saved);
}

TEST_F(CatalogueTest, CreatingWhereADatabaseIsRefusesAndOffersTheChoiceAgain) {
  std::string taken = Folder("taken");
  WriteDatabaseName(DescFileOfFolder(taken), "Занятая"_ru);
  TModalRecorder script;
  TFolderChooserUser user(UiText(11019));
  user.Answer(taken);
  user.Answer("");  // then Cancel
  user.Start();
  std::string desc = currentDesc;
  bool readOnly = false;
  EXPECT_FALSE(ChooseDatabaseFolder(true, desc, readOnly));
  user.Stop();
  EXPECT_EQ(user.Shown(), 2);
  ASSERT_EQ(script.Shown().size(), 1u);
  EXPECT_NE(script.Last().text.find(trw::Upper(taken)), std::string::npos);
  EXPECT_NE(script.Last().text.find("\"Занятая\""_ru), std::string::npos);
  EXPECT_EQ(desc, currentDesc);
}

TEST_F(CatalogueTest, ANewDatabaseGetsItsNameOrWithoutOneBezImeni) {
  struct {
    const char* typed;
    std::string expected;
  } cases[] = {{"  Склад  "_ru, "Склад"_ru}, {"", UiText(11018)}};
  int n = 0;
  for (const auto& c : cases) {
    std::string folder = Folder(("new" + std::to_string(++n)).c_str());
    TModalRecorder script;
    NameTheDatabase(script, c.typed);
    TFolderChooserUser user(UiText(11019));
    user.Answer(folder);
    user.Start();
    std::string desc = currentDesc;
    bool readOnly = false;
    EXPECT_TRUE(ChooseDatabaseFolder(true, desc, readOnly));
    user.Stop();
    EXPECT_EQ(desc, DescFileOfFolder(folder));
    EXPECT_EQ(ReadDatabaseName(desc), c.expected);
  }
  EXPECT_EQ(UiText(11018), "Без имени"_ru);
}

TEST_F(CatalogueTest, OpeningTakesAFoundDatabaseWithTheReadOnlyBoxAndNamesAnEmptyFolder) {
  std::string other = Folder("other");
  WriteDatabaseName(DescFileOfFolder(other), "Другая"_ru);
  {
    TModalRecorder script;
    TFolderChooserUser user(UiText(11009));
    user.Answer(other, true);
    user.Start();
    std::string desc = currentDesc;
    bool readOnly = false;
    EXPECT_TRUE(ChooseDatabaseFolder(false, desc, readOnly));
    user.Stop();
    EXPECT_EQ(desc, DescFileOfFolder(other));
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(script.Shown().empty());
  }
  // An empty folder chosen for opening becomes a database once named; the
  // current database's name is offered first.
  std::string empty = Folder("empty");
  TModalRecorder script;
  std::string offered;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TNewDatabaseDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    PStr text;
    d->NameInput->GetText(text);
    offered = std::string(text.View());
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  };
  TFolderChooserUser user(UiText(11009));
  user.Answer(empty);
  user.Start();
  std::string desc = currentDesc;
  bool readOnly = true;
  EXPECT_TRUE(ChooseDatabaseFolder(false, desc, readOnly));
  user.Stop();
  EXPECT_FALSE(readOnly);
  EXPECT_EQ(offered, "Текущая"_ru);
  EXPECT_EQ(ReadDatabaseNameAt(empty), "Текущая"_ru);
}

// A folder typed in the chooser that is not there is named in a question: No
// offers the choice again, Yes makes it, and the empty folder is named as a
// new database. One that cannot be made is reported with the reason.
TEST_F(CatalogueTest, ATypedFolderThatIsNotThereIsNamedAndMadeOnYes) {
  std::string missing = root + "\\missing\\base";
  TModalRecorder script({IDNO, IDYES});
  NameTheDatabase(script, "Новая"_ru);
  TFolderChooserUser user(UiText(11009));
  user.Answer(missing);
  user.Answer(missing);
  user.Start();
  std::string desc = currentDesc;
  bool readOnly = false;
  EXPECT_TRUE(ChooseDatabaseFolder(false, desc, readOnly));
  user.Stop();
  EXPECT_EQ(user.Shown(), 2);
  const std::string question = "Папка \""_ru + missing + "\" не найдена. Создать"_ru;
  int asked = 0;
  for (const TModalRequest& r : script.Shown()) asked += r.kind == TModalKind::Box && r.text.rfind(question, 0) == 0;
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(desc, DescFileOfFolder(missing));
  EXPECT_EQ(ReadDatabaseName(desc), "Новая"_ru);

  // Under a file no folder can be made: the box says so, the choice comes again.
  std::string file = root + "\\plain.txt";
  FILE* f = fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  fclose(f);
  TModalRecorder boxes({IDYES});
  TFolderChooserUser again(UiText(11009));
  again.Answer(file + "\\base");
  again.Answer("");
  again.Start();
  desc = currentDesc;
  EXPECT_FALSE(ChooseDatabaseFolder(false, desc, readOnly));
  again.Stop();
  EXPECT_EQ(again.Shown(), 2);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[1].text.find(file), std::string::npos) << boxes.Shown()[1].text;
  EXPECT_EQ(desc, currentDesc);
}
