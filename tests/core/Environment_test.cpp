// The program's texts are 1251 and its DOS files 866: the process must run
// with those code pages or every stored text would be misread.
#include <gtest/gtest.h>
#include <windows.h>
#include "core/CodePage.h"

TEST(Environment, ProcessRunsInRussianCodePages) {
  EXPECT_EQ(GetACP(), trw::kAnsiCodePage);
  EXPECT_EQ(GetOEMCP(), trw::kOemCodePage);
}
