// Source programs: their text read as the loader reads it, compiled to code of
// their own kind and run by name, compiled only when out of date, once even
// when another copy holds the compile.
#include <windows.h>

#include <thread>

#include "CompileFixture.h"
#include "TestFolders.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/compiler/UpToDate.h"

namespace {

class SourceProgramTest : public CompileFixture {
 protected:
  std::string dir, savedSource, savedCode;
  void SetUp() override {
    CompileFixture::SetUp();
    dir = trwtest::FreshTempFolder("trwsrc" + trwtest::Pid());
    savedSource = FolderSettings().sourceDir;
    savedCode = FolderSettings().codeDir;
    FolderSettings().sourceDir = dir;
    FolderSettings().codeDir = dir;
  }
  void TearDown() override {
    FolderSettings().sourceDir = savedSource;
    FolderSettings().codeDir = savedCode;
    trwtest::RemoveTree(dir);
    CompileFixture::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    FILE* f = fopen((dir + "\\" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  // The file's time moved back by an hour, so that new code is plainly newer.
  void Age(const std::string& name) {
    HANDLE h = CreateFileA((dir + "\\" + name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
    u.QuadPart -= 3600ull * 10000000ull;
    t = {u.LowPart, u.HighPart};
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
};

}  // namespace

TEST_F(SourceProgramTest, TheTextIsReadAsTheLoaderReadsIt) {
  // 866 on disk: "А" is 0x80; trailing blanks go; a line of one zero character is skipped.
  Write("P.SRC", std::string("A = \"\x80\"   \r\n", 12) + std::string("\0\r\nB = 2\r\n", 10));
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("M"), 0, nullptr);
  ASSERT_TRUE(LoadSourceText(m, dir + "\\P.SRC"));
  ASSERT_EQ(m->LineCount(), 3);
  auto line = [&](int i) {
    PStr t;
    PStrFromHeap(m->Text->ItemAt(i)->Text, t);
    return std::string(t.View());
  };
  EXPECT_EQ(line(0), "A = \"\xC0\"");
  EXPECT_EQ(line(1), "B = 2");
  EXPECT_EQ(line(2), trw::Utf8ToAnsi("КОНЕЦ"));
  delete m;
  EXPECT_FALSE(LoadSourceText(m = TFormulaModule::Create(nullptr, PStr("M"), 0, nullptr), dir + "\\NONE.SRC"));
  delete m;
}

TEST_F(SourceProgramTest, RunByNameCompilesOnlyWhenTheCodeIsOutOfDate) {
  Write("P.SRC", "A = 1\r\nB = A + 1\r\n");
  Age("P.SRC");
  std::string code = GetCodeFileName(dir + "\\P.SRC");
  // No code yet: compiled, then run.
  ASSERT_TRUE(RunProgramByName(nullptr, "P", PStr("P"))) << Messages();
  TCodeFile* file = NewObj<TCodeFile>();
  EXPECT_EQ(file->Load(code, kCodeKindSource), kCodeLoaded);
  delete file;
  std::string ignored;
  EXPECT_FALSE(NeedsCompile(dir + "\\P.SRC", ignored, true));
  // Unchanged: the same code runs.
  uint32_t before = 0, after = 0;
  FileDateStamp(code, &before);
  ASSERT_TRUE(RunProgramByName(nullptr, "P", PStr("P"))) << Messages();
  FileDateStamp(code, &after);
  EXPECT_EQ(before, after);
  // A changed source: made again.
  Age(FileNamePart(code));
  FileDateStamp(code, &before);
  Write("P.SRC", "A = 2\r\n");
  ASSERT_TRUE(RunProgramByName(nullptr, "P", PStr("P"))) << Messages();
  FileDateStamp(code, &after);
  EXPECT_NE(before, after);
}

TEST_F(SourceProgramTest, ACopyThatWaitsForAnotherCompileFindsTheCodeMade) {
  Write("P.SRC", "A = 1\r\n");
  Age("P.SRC");
  std::string code = GetCodeFileName(dir + "\\P.SRC");
  // The other copy holds the lock beside the code file while it compiles.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    HANDLE lock = CreateFileA((code + ".LCK").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, 0,
                              nullptr);
    OVERLAPPED at = {};
    LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
    SetEvent(ready);
    Sleep(200);
    TCodeFile* file = NewObj<TCodeFile>();
    file->Save(code, kCodeKindSource);
    delete file;
    UnlockFileEx(lock, 0, 1, 0, &at);
    CloseHandle(lock);
  });
  WaitForSingleObject(ready, INFINITE);
  int compiles = 0;
  bool compiled = true;
  EXPECT_TRUE(CompileWhenNeeded(dir + "\\P.SRC", true,
                                [](void* n) {
                                  ++*static_cast<int*>(n);
                                  return true;
                                },
                                &compiles, compiled));
  other.join();
  CloseHandle(ready);
  EXPECT_EQ(compiles, 0);
  EXPECT_FALSE(compiled);
}
