// Service commands and the start-up action "C" reach the batch compilation:
// a folder of source programs with a bad one, compiled without stopping, and
// the options of the request obeyed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "../TestFolders.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "formula/compiler/Batch.h"
#include "shell/CommandLine.h"
#include "shell/CompileCommands.h"
#include "shell/StartupActions.h"

namespace {

class CompileCommandsTest : public testing::Test {
 protected:
  std::string dir, savedSource, savedCode;
  void SetUp() override {
    ASSERT_TRUE(LoadEnvLibrary());
    dir = trwtest::FreshTempFolder("trwcmds" + trwtest::Pid());
    savedSource = FolderSettings().sourceDir;
    savedCode = FolderSettings().codeDir;
    FolderSettings().sourceDir = dir;
    FolderSettings().codeDir = dir;
    Write("BAD.SRC", "A = = 1\r\n");
    Write("GOOD.SRC", "A = 1\r\n");
    SetCompileRunner(RunBatchRequest);
  }
  void TearDown() override {
    SetCompileRunner(nullptr);
    FolderSettings().sourceDir = savedSource;
    FolderSettings().codeDir = savedCode;
    trwtest::RemoveTree(dir);
  }
  void Write(const std::string& name, const std::string& text) {
    FILE* f = fopen((dir + "\\" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
};

}  // namespace

TEST_F(CompileCommandsTest, ServiceCommandsAndTheStartUpActionCompileSources) {
  // No breaking: the good program compiles after the bad one failed.
  EXPECT_TRUE(HandleServiceCommand("_COMPILE_SOURCES_:{nobreak;nostatus}:*"));
  EXPECT_EQ(GetBatchSuccess(), 1);
  EXPECT_EQ(GetBatchErrors(), 1);
  EXPECT_TRUE(FileExistsFF(dir + "\\GOOD.TRX"));
  EXPECT_FALSE(FileExistsFF(dir + "\\BAD.TRX"));
  // Breaking without asking: the good one, after the bad one, is not reached.
  DeleteFileA((dir + "\\GOOD.TRX").c_str());
  EXPECT_TRUE(HandleServiceCommand("_COMPILE_SOURCES_:{NOASK}:*"));
  EXPECT_EQ(GetBatchErrors(), 1);
  EXPECT_EQ(GetBatchSuccess(), 0);
  EXPECT_FALSE(FileExistsFF(dir + "\\GOOD.TRX"));
  // "C" of the command line: one program by its file.
  TCmdOptions saved = CmdOptions;
  CmdOptions = TCmdOptions{};
  CmdOptions.CompileRequests = {"{NOASK}:" + dir + "\\GOOD.SRC"};
  RunStartupActions();
  CmdOptions = saved;
  EXPECT_EQ(GetBatchSuccess(), 1);
  EXPECT_TRUE(FileExistsFF(dir + "\\GOOD.TRX"));
}
