// The journal-order form list file "TR.ZOF".
#include <gtest/gtest.h>

#include "ConfigFixture.h"
#include "core/Text1251.h"

using namespace cfgtest;

namespace {

class ZofListTest : public ConfigTest {
 protected:
  void Add(const char* name) {
    auto* form = new TTestForm;
    form->Name = PStr(name);
    form->Accounts = PStr(std::string("acc ") + name);
    form->Field = 5;
    ASSERT_TRUE(ZofFormList->Insert(form));
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < ZofFormList->Count; ++i)
      names.emplace_back(static_cast<TTestForm*>(ZofFormList->At(i))->Name.View());
    return names;
  }
  void Reload() {
    ZofFormList->FreeAll();
    ZofFormList->Changed = false;
  }
  std::string Zof() { return dir + "\\TR.ZOF"; }
};

std::string HeaderOf(int version) {
  PStr h;
  ProgramFileHeader(version, "Ж.-О. Формы"_ru, h);
  return std::string(1, char(h.Len())) + std::string(h.View());
}

}  // namespace

TEST_F(ZofListTest, AChangedListIsWrittenAndReadBack) {
  Add("Журнал 2"_ru);
  Add("Журнал 1"_ru);
  Add("Журнал 1"_ru);  // equal names are kept
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  EXPECT_FALSE(ZofFormList->Changed);
  std::string bytes = ReadAll(Zof());
  EXPECT_EQ(bytes.substr(0, HeaderOf(5).size()), HeaderOf(5));
  EXPECT_EQ(FindProgramDataFile("ZOF"), Zof());
  Reload();
  ASSERT_TRUE(LoadZofList());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Журнал 1"_ru, "Журнал 1"_ru, "Журнал 2"_ru}));
  EXPECT_EQ(static_cast<TTestForm*>(ZofFormList->At(2))->Accounts.View(), "acc Журнал 2"_ru);
}

TEST_F(ZofListTest, AVersion30FileIsReadAndWrittenBackAs31OnlyWhenChanged) {
  Add("A");
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  std::string bytes = ReadAll(Zof());
  std::string old = HeaderOf(4) + bytes.substr(HeaderOf(5).size());
  WriteAll(Zof(), old);
  Reload();
  ASSERT_TRUE(LoadZofList());
  EXPECT_EQ(Names(), std::vector<std::string>{"A"});
  ASSERT_TRUE(SaveZofList());
  EXPECT_EQ(ReadAll(Zof()), old);  // unchanged: not written
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  EXPECT_EQ(ReadAll(Zof()), bytes);
  EXPECT_EQ(ReadAll(dir + "\\TR.BAK"), old);  // the old file is the backup
  // Another header: ignored without a message, the list stays empty.
  WriteAll(Zof(), HeaderOf(7) + bytes.substr(HeaderOf(5).size()));
  Reload();
  EXPECT_FALSE(LoadZofList());
  EXPECT_EQ(ZofFormList->Count, 0);
  EXPECT_EQ(PendingWarningCount(), 0);
}

TEST_F(ZofListTest, AFileBreakingOffKeepsTheFormsReadBeforeIt) {
  for (const char* name : {"1", "2", "3", "4", "5"}) Add(name);
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  std::string bytes = ReadAll(Zof());
  // Each form here: two texts, a kind and a field byte.
  size_t formSize = 2 + 6 + 1 + 1;
  size_t twoForms = HeaderOf(5).size() + 2 + 2 * formSize;
  WriteAll(Zof(), bytes.substr(0, twoForms + 3));
  Reload();
  EXPECT_FALSE(LoadZofList());
  EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2"}));
}

// What a load could not take in (a form the check refuses, a record that
// breaks off) stays in the file through every save, after the forms; the
// break is named in a warning.
TEST_F(ZofListTest, ASaveKeepsTheRecordsTheLoadCouldNotTakeIn) {
  TConfigObjectMakers makers = TestMakers();
  makers.CheckForm = [](TBaseObj* form) { return static_cast<TTestForm*>(form)->Kind != 9; };
  SetConfigObjectMakers(makers);
  for (const char* name : {"1", "2", "3", "4", "5"}) Add(name);
  static_cast<TTestForm*>(ZofFormList->At(2))->Kind = 9;
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  std::string bytes = ReadAll(Zof());
  size_t formSize = 2 + 6 + 1 + 1, forms = HeaderOf(5).size() + 2;
  std::string refused = bytes.substr(forms + 2 * formSize, formSize);
  std::string broken = bytes.substr(forms + 4 * formSize, 3);
  WriteAll(Zof(), bytes.substr(0, forms + 4 * formSize + 3));
  Reload();
  DiscardPendingWarnings();
  EXPECT_FALSE(LoadZofList());
  EXPECT_EQ(Names(), (std::vector<std::string>{"1", "2", "4"}));
  ASSERT_EQ(PendingWarningCount(), 1);
  PStr warning;
  PendingWarningText(0, warning);
  EXPECT_NE(std::string(warning.View()).find("TR.ZOF"), std::string::npos) << warning.View();
  // A form added and saved: the kept records follow the forms, counted.
  Add("0");
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  std::string saved = ReadAll(Zof());
  EXPECT_EQ(saved.substr(HeaderOf(5).size(), 2), std::string("\x06\x00", 2));
  EXPECT_EQ(saved.substr(forms + 4 * formSize), refused + broken);
  // Loaded and saved again, the file stays as it is.
  Reload();
  EXPECT_FALSE(LoadZofList());
  EXPECT_EQ(Names(), (std::vector<std::string>{"0", "1", "2", "4"}));
  ZofFormList->Changed = true;
  ASSERT_TRUE(SaveZofList());
  EXPECT_EQ(ReadAll(Zof()), saved);
}

TEST_F(ZofListTest, AMissingFileIsOneWarningAndAnUnchangedListIsNeverWritten) {
  EXPECT_FALSE(LoadZofList());
  ASSERT_EQ(PendingWarningCount(), 1);
  PStr text;
  PendingWarningText(0, text);
  EXPECT_EQ(text.View(), "Отсутствует файл журнально-ордерных форм"_ru);
  EXPECT_TRUE(SaveZofList());
  EXPECT_EQ(GetFileAttributesA(Zof().c_str()), INVALID_FILE_ATTRIBUTES);
}
