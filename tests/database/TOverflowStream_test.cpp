/*
 * Checks how a stream that holds its bytes in memory or in a temporary file picks, changes and
 * gives up that store, and how the record array and the cell grid lay out their bytes. The buffer
 * mode byte and the memory cap are process-wide, so a test that depends on them sets them before
 * it calls Create, and the fixture restores them. FileOf tells from outside which kind of store is
 * in use, and WriteAll pushes enough data through to cross the cap.
 */
#include "database/TOverflowStream.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "core/FileUtils.h"
#include "core/TBufferedFile.h"
#include "core/ExitCleanup.h"
#include "core/Text1251.h"
#include "database/ProgramSettings.h"

namespace {

// The initialisers read both globals before the test body runs, and TearDown restores them even
// when an ASSERT has left the body early, so no test inherits another's mode or cap.
struct Scratch : testing::Test {
  uint8_t savedMode = ProgramSettingsBlock[kBufferModeByte];
  int32_t savedCap = trw::gOverflowMemoryCap;
  void TearDown() override {
    ProgramSettingsBlock[kBufferModeByte] = savedMode;
    trw::gOverflowMemoryCap = savedCap;
  }
};

// The values repeat every 251 bytes, which does not divide the 1000-byte chunks: chunk 0 starts
// with 0 and chunk 1 with 7000 % 251 = 223, so swapped or lost chunks show up in a comparison.
std::vector<unsigned char> Pattern(size_t n) {
  std::vector<unsigned char> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i * 7 % 251);
  return bytes;
}

// The temporary file behind a stream; empty for a memory store.
std::string FileOf(TOverflowStream& stream) {
  // A null Store() also casts to null, so a stream that has lost its store gives the empty name
  // too.
  auto* file = dynamic_cast<TBufferedFile*>(stream.Store());
  return file ? file->FullName() : std::string();
}

// Write takes a 16-bit count, so 100000 bytes cannot go in one call. Status is not looked at
// between chunks; the caller checks it afterwards.
void WriteAll(TDataStream& stream, const std::vector<unsigned char>& bytes) {
  for (size_t at = 0; at < bytes.size(); at += 1000)
    stream.Write(bytes.data() + at, static_cast<uint16_t>(std::min<size_t>(1000, bytes.size() - at)));
}

TEST_F(Scratch, StoreFollowsTheBufferSettingAndKeepsTheBytes) {
  struct Case {
    uint8_t mode;
    bool fileAtStart, fileAtEnd;
    int32_t status;
  } cases[] = {
      {0, false, false, stWriteError},  // memory only: stays full
      {1, false, true, stOk},           // moves to a temporary file
      {3, false, true, stOk},
      {2, true, true, stOk},            // a file from the start
  };
  const auto bytes = Pattern(100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TModalRecorder boxes;
    ProgramSettingsBlock[kBufferModeByte] = c.mode;
    // At most 40 chunks fit under this cap, so the store must change or fail in the middle of the
    // writing.
    trw::gOverflowMemoryCap = 40000;
    TOverflowStream* stream = TOverflowStream::Create(1000, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(!FileOf(*stream).empty(), c.fileAtStart);
    WriteAll(*stream, bytes);
    EXPECT_EQ(stream->Status, c.status);
    // Taken while the stream lives, because the check after delete needs the path.
    std::string name = FileOf(*stream);
    EXPECT_EQ(!name.empty(), c.fileAtEnd);
    if (c.status == stOk) {
      EXPECT_EQ(stream->GetSize(), 100000);
      std::vector<unsigned char> back(bytes.size());
      stream->Seek(0);
      for (size_t at = 0; at < back.size(); at += 1000) stream->Read(back.data() + at, 1000);
      EXPECT_EQ(stream->Status, 0);
      EXPECT_TRUE(back == bytes);
      EXPECT_TRUE(PathExists(name));
      EXPECT_TRUE(boxes.Shown().empty());
    } else {
      EXPECT_FALSE(boxes.Shown().empty());  // no room anywhere
      // A failed stream reports -1 as its size until ClearStreamStatus resets both the stream's
      // status and its store's.
      EXPECT_EQ(stream->GetSize(), -1);
      ClearStreamStatus(*stream);
      EXPECT_EQ(stream->Status, 0);
      EXPECT_EQ(stream->Store()->Status, 0);
      EXPECT_LE(stream->GetSize(), 40000);
    }
    delete stream;
    if (!name.empty()) {
      EXPECT_FALSE(PathExists(name)) << name;
    }
  }
}

TEST_F(Scratch, NoStoreShowsTheSizeAndGivesNil) {
  TModalRecorder boxes;
  ProgramSettingsBlock[kBufferModeByte] = 0;
  trw::gOverflowMemoryCap = 1000;
  // With mode 0 there is no file to fall back on, and 1234567 is above the cap of 1000, so Create
  // shows one box and returns null.
  EXPECT_EQ(TOverflowStream::Create(1234567, 0), nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text,
            "Невозможно разместить буфер 1,234,567\nПроверьте пункт меню Установка/Разное"_ru);
}

TEST_F(Scratch, FileBufferFollowsTheOptions) {
  ProgramSettingsBlock[kBufferModeByte] = 2;
  for (uint16_t options : {0, 0x100}) {
    TOverflowStream* stream = TOverflowStream::Create(10, options);
    ASSERT_NE(stream, nullptr);
    auto* file = dynamic_cast<TBufferedFile*>(stream->Store());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->BufSize, options ? 32768 : 4096);
    delete stream;
  }
}

TEST_F(Scratch, ExitCleanupClosesTheFileOfALiveStream) {
  ProgramSettingsBlock[kBufferModeByte] = 2;
  TOverflowStream* stream = TOverflowStream::Create(10, 0);
  ASSERT_NE(stream, nullptr);
  std::string name = FileOf(*stream);
  ASSERT_TRUE(PathExists(name));
  ExitCleanupRun();
  EXPECT_FALSE(PathExists(name));
  // Cleanup drops the store but not the stream object, so a later Write must report an error
  // through Status and the test still has to delete the stream.
  EXPECT_EQ(stream->Store(), nullptr);
  stream->Write("x", 1);
  EXPECT_NE(stream->Status, 0);
  delete stream;
}

// Run in a child process that dies without any cleanup; the parent checks that
// Windows removed the file.
constexpr const char* kChildVar = "TRW_OVERFLOW_CHILD";

TEST_F(Scratch, TemporaryFileGoesWithAKilledProcess) {
  // The variable splits one test body into two roles: the child takes this branch and ends at
  // TerminateProcess, while the parent skips it.
  if (const char* out = std::getenv(kChildVar)) {
    ProgramSettingsBlock[kBufferModeByte] = 2;
    TOverflowStream* stream = TOverflowStream::Create(10, 0);
    if (stream) WriteAll(*stream, Pattern(50000));
    std::string name = stream ? FileOf(*stream) : std::string();
    if (FILE* f = std::fopen(out, "wb")) {
      if (PathExists(name)) std::fputs(name.c_str(), f);
      // Closed before the kill, since TerminateProcess does not flush the C library's buffers.
      std::fclose(f);
    }
    TerminateProcess(GetCurrentProcess(), 3);
  }
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // Named by this process: test programs running side by side share the folder.
  std::string out = std::string(temp) + "trw_overflow_child" + std::to_string(GetCurrentProcessId()) + ".txt";
  DeleteFileA(out.c_str());
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string cmd = std::string("\"") + exe + "\" --gtest_filter=Scratch.TemporaryFileGoesWithAKilledProcess";
  SetEnvironmentVariableA(kChildVar, out.c_str());
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &si, &pi);
  // Read at once, because the next API call may replace the last error.
  DWORD startError = started ? 0 : GetLastError();
  SetEnvironmentVariableA(kChildVar, nullptr);
  ASSERT_TRUE(started) << "CreateProcess failed, error " << startError;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Code 3 comes from the child's TerminateProcess; a child still running after 60 seconds gives
  // STILL_ACTIVE and fails here.
  EXPECT_EQ(code, 3u);
  char name[MAX_PATH + 1] = {};
  if (FILE* f = std::fopen(out.c_str(), "rb")) {
    size_t n = std::fread(name, 1, MAX_PATH, f);
    name[n] = 0;
    std::fclose(f);
  }
  DeleteFileA(out.c_str());
  ASSERT_NE(name[0], 0) << "the child made no temporary file";
  EXPECT_FALSE(PathExists(name)) << name;
}

TEST_F(Scratch, RecordArrayAddsGetsAndPutsPastTheCount) {
  TRecordArray* array = TRecordArray::Create(2, 6);
  ASSERT_NE(array, nullptr);
  const char* records[] = {"alpha", "betaa", "gamma"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array->Add(records[i]), i);
  char got[6];
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(array->Get(i, got));
    EXPECT_EQ(std::memcmp(got, records[i], 6), 0);
  }
  int32_t pos = array->Stream->GetPos();
  EXPECT_FALSE(array->Get(3, got));
  EXPECT_FALSE(array->Get(-1, got));
  // A Get outside 0..2 must leave position and status as they were.
  EXPECT_EQ(array->Stream->GetPos(), pos);
  EXPECT_EQ(array->Stream->Status, 0);

  // Element 6 lands at its own offset, past a zero-filled gap.
  ASSERT_TRUE(array->Put(6, "delta"));
  EXPECT_EQ(array->Count, 3);
  // Element 6 ends at (6 + 1) * 6 = 42, although Count stays 3.
  EXPECT_EQ(array->Stream->GetSize(), 42);
  char raw[6];
  array->Stream->Seek(36);
  array->Stream->Read(raw, 6);
  EXPECT_EQ(std::memcmp(raw, "delta", 6), 0);
  array->Stream->Seek(18);
  array->Stream->Read(raw, 6);
  EXPECT_EQ(std::memcmp(raw, "\0\0\0\0\0\0", 6), 0);
  delete array;
}

TEST_F(Scratch, RecordArrayFailuresClearTheStatus) {
  TModalRecorder boxes;
  ProgramSettingsBlock[kBufferModeByte] = 0;
  // Two records of 8 bytes take 16; the third would need 24, above 20.
  trw::gOverflowMemoryCap = 20;
  TRecordArray* array = TRecordArray::Create(1, 8);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->Add("12345678"), 0);
  EXPECT_EQ(array->Add("12345678"), 1);
  EXPECT_EQ(array->Add("12345678"), -1);  // past the memory cap
  EXPECT_EQ(array->Stream->Status, 0);
  EXPECT_EQ(array->Count, 2);
  delete array;
}

TEST_F(Scratch, GridStoresCellsInTheOrderFirstWritten) {
  TGridStore* grid = TGridStore::Create(3, 2, 4);
  ASSERT_NE(grid, nullptr);
  // 3 columns * 2 rows * 4 bytes per entry; the cells follow the index.
  EXPECT_EQ(grid->IndexSize, 24);
  int32_t cell = 99;
  EXPECT_TRUE(grid->Get(0, 0, &cell));
  EXPECT_EQ(cell, 0);

  int32_t a = 0x11111111, b = 0x22222222, c = 0x33333333;
  ASSERT_TRUE(grid->Put(2, 1, &a));
  ASSERT_TRUE(grid->Put(0, 0, &b));
  ASSERT_TRUE(grid->Put(2, 1, &c));  // rewritten in its own slot
  EXPECT_EQ(grid->Stream->GetSize(), 24 + 2 * 4);

  grid->Stream->Seek(20);  // entry of (2, 1)
  EXPECT_EQ(StreamReadU32(*grid->Stream), 0u);
  EXPECT_EQ(StreamReadU32(*grid->Stream), static_cast<uint32_t>(c));  // cell 0 right after
  grid->Stream->Seek(0);
  EXPECT_EQ(StreamReadU32(*grid->Stream), 1u);

  // A negative column or row reads as zero and succeeds, one past the end fails, and Put refuses
  // both.
  struct Case {
    int32_t column, row;
    bool ok;
    int32_t value;
  } cases[] = {{2, 1, true, c}, {0, 0, true, b}, {1, 1, true, 0}, {-1, 0, true, 0},
               {0, -1, true, 0}, {3, 0, false, 0}, {0, 2, false, 0}};
  for (const Case& k : cases) {
    int32_t got = 77;
    EXPECT_EQ(grid->Get(k.column, k.row, &got), k.ok) << k.column << "," << k.row;
    if (k.ok) {
      EXPECT_EQ(got, k.value) << k.column << "," << k.row;
    }
  }
  EXPECT_FALSE(grid->Put(3, 0, &a));
  EXPECT_FALSE(grid->Put(-1, 0, &a));
  delete grid;
}

}  // namespace
