// The blank windows joined to the shell: a program's list query names a blank
// file and gets its properties from the list of all blanks; blank files by
// type are found in the blank folders; the list's refresh drops the cache.
#include <gtest/gtest.h>

#include "TestFolders.h"
#include "blankwin/blankedit/BlankFixtureFiles.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/RunItems.h"
#include "shell/BlankWiring.h"
#include "shell/OpenByType.h"

namespace {

std::string ItemText(TStrCollection& list, int32_t i) {
  const unsigned char* t = list.ItemAt(i)->Text;
  return t ? std::string(reinterpret_cast<const char*>(t + 1), t[0]) : "";
}

TEST(BlankWiring, AProgramReadsAnotherBlanksPropertiesByItsFileName) {
  BindLangLibrary();
  ASSERT_TRUE(LoadEnvLibrary());
  std::string dir = trwtest::FreshTempFolder("trwblankwiring" + trwtest::Pid());
  std::string savedDirs = GetBlankDirList();
  SetBlankDirList(dir);
  FreeBlankListCache();
  ASSERT_TRUE(blankfiles::WriteBlank(dir + "\\ACT.BLW", "Акт сверки~Сверка"_ru, {"x"}));
  TOpenByTypeHooks savedHooks = OpenByTypeHooks();
  TSysParamHooks params;
  InstallBlankEditors(params);
  SetSysParamHooks(params);

  TStrCollection list(10, 10);
  ASSERT_TRUE(GetModuleAttrList(nullptr, PStr("act.blw").b, &list));
  ASSERT_EQ(list.Count, 10);
  EXPECT_EQ(ItemText(list, 1), "8.900");
  EXPECT_EQ(ItemText(list, 2), "Акт сверки"_ru);
  EXPECT_EQ(ItemText(list, 3), "Сверка"_ru);
  TStrCollection none(10, 10);
  EXPECT_FALSE(GetModuleAttrList(nullptr, PStr("OTHER.BLW").b, &none));
  EXPECT_EQ(trw::Upper(OpenByTypeHooks().FindBlankFile("ACT.BLW")), trw::Upper(dir + "\\ACT.BLW"));
  EXPECT_EQ(OpenByTypeHooks().FindBlankFile("OTHER.BLW"), "");

  // A blank written later is known after the refresh a program asks for.
  ASSERT_TRUE(blankfiles::WriteBlank(dir + "\\OTHER.BLW", "Другой"_ru, {"x"}));
  EXPECT_FALSE(GetModuleAttrList(nullptr, PStr("OTHER.BLW").b, &none));
  params.RefreshBlankList();
  EXPECT_TRUE(GetModuleAttrList(nullptr, PStr("OTHER.BLW").b, &none));

  SetSysParamHooks(TSysParamHooks());
  SetOpenByTypeHooks(savedHooks);
  FreeBlankListCache();
  SetBlankDirList(savedDirs);
  FreeEnvLibrary();
  trwtest::RemoveTree(dir);
}

}  // namespace
