// The backup library's copies: a copy holds the tables and the other data
// files and nothing of the engine's own, the oldest copies go beyond the
// number kept, a restore is refused while another process has the folder
// open and otherwise swaps the copy in, putting aside a journal the old file
// left; the dispatch entry answers the queries and joins nothing itself.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "TempFolder.h"
#include "dbengine/DbEngine.h"
#include "outside/trw8bk/Copies.h"
#include "outside/trw8bk/trw8bk.h"

namespace {

using namespace trw8bk;

// A data folder with one table of n rows, written through the engine.
void MakeTable(const std::string& folder, const char* name, int rows) {
  // ASSERT macros return from this helper alone, which is why it is void. After a failure here the
  // calling test is marked failed but runs on.
  ASSERT_EQ(DbeInit(), kDbeOk);
  DbeDatabase* db = nullptr;
  ASSERT_EQ(DbeOpenDatabase(false, &db), kDbeOk);
  ASSERT_EQ(DbeSetDirectory(db, folder.c_str()), kDbeOk);
  DbeTableDesc d;
  d.name = name;
  DbeFieldDesc f;
  strcpy(f.name, "ID");
  f.type = kFldInt32;
  d.fields = {f};
  // Tests make the same table twice: one writes 4 rows, then 7, and later counts 7 rather than 11.
  // The creation therefore has to replace an existing table, not fail on it or add to it.
  ASSERT_EQ(DbeCreateTable(db, true, d), kDbeOk);
  DbeCursor* c = nullptr;
  ASSERT_EQ(DbeOpenTable(db, name, DbeOpenArgs{}, &c), kDbeOk);
  DbeCursorProps props;
  DbeGetCursorProps(c, &props);
  std::vector<uint8_t> buf(props.recordSize);
  // Field numbers start at 1, and ID is the sole field, so the rows carry the IDs 1 to rows.
  for (int32_t i = 1; i <= rows; i++) {
    DbeInitRecord(c, buf.data());
    DbePutField(c, 1, buf.data(), &i);
    ASSERT_EQ(DbeInsertRecord(c, false, buf.data()), kDbeOk);
  }
  // Cursor, database and engine are closed in this order before returning, so the copy or restore
  // that follows does not meet a table still held open by the test itself.
  DbeCloseCursor(c);
  DbeCloseDatabase(db);
  DbeExit();
}

// A table that cannot be opened counts as 0 rows, so a lost table shows up as a wrong count in the
// caller's comparison.
uint32_t Rows(const std::string& folder, const char* name) {
  DbeInit();
  DbeDatabase* db = nullptr;
  DbeOpenDatabase(true, &db);
  DbeSetDirectory(db, folder.c_str());
  DbeCursor* c = nullptr;
  uint32_t n = 0;
  if (DbeOpenTable(db, name, DbeOpenArgs{}, &c) == kDbeOk) {
    DbeGetRecordCount(c, &n);
    DbeCloseCursor(c);
  }
  DbeCloseDatabase(db);
  DbeExit();
  return n;
}

// The names are sorted because the order FindFirstFile gives depends on the file system, and
// callers compare whole lists. Names beginning with a dot are left out; a folder that cannot be
// searched gives an empty list.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    if (fd.cFileName[0] != '.') out.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Trw8bk, ACopyHoldsTheDataAndKeepsTheNewestCopies) {
  TempFolder t;
  std::string data = t.Ansi("DATA"), backups = t.Ansi("BK");
  CreateDirectoryA(data.c_str(), nullptr);
  MakeTable(data, "HOZOP", 5);
  t.Write(L"DATA\\NOTES.TXT", "notes");
  t.Write(L"DATA\\TRWLOCK.LCK", "");
  t.Write(L"DATA\\~TRW1.SES", "");
  t.Write(L"DATA\\HOZOP.DB-journal", "");
  std::vector<std::string> errors, made;
  // Three copies are made with 2 to be kept, so the third has to push out the first, made[0].
  for (int i = 0; i < 3; i++) {
    std::string folder;
    ASSERT_TRUE(MakeCopy(data, backups, "IVANOV", 2, &folder, &errors)) << (errors.empty() ? "" : errors[0]);
    made.push_back(folder);
  }
  // The whole list is compared, so a lock, session or journal file that slipped into the copy
  // would fail here. BACKUP.INF is not in the data folder; the copy adds it.
  EXPECT_EQ(Names(made[2]), (std::vector<std::string>{"BACKUP.INF", "HOZOP.DB", "NOTES.TXT"}));
  EXPECT_EQ(Rows(made[2], "HOZOP"), 5u);
  std::vector<CopyInfo> copies = ListCopies(backups);
  ASSERT_EQ(copies.size(), 2u);
  // ListCopies gives the newest copy first.
  EXPECT_EQ(copies[0].folder, made[2]);
  EXPECT_EQ(copies[1].folder, made[1]);
  EXPECT_EQ(copies[0].user, "IVANOV");
  EXPECT_EQ(GetFileAttributesA(made[0].c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Trw8bk, AFailedCopyTellsWhatAndWhyAndLeavesNoCopy) {
  TempFolder t;
  std::string data = t.Ansi("DATA");
  CreateDirectoryA(data.c_str(), nullptr);
  t.Write(L"FILE", "a file where the backup folder should be");
  std::vector<std::string> errors;
  // The backup path is taken by a plain file, so no folder can be made there. The errors come as a
  // pair: the first names the path, the second gives the reason.
  EXPECT_FALSE(MakeCopy(data, t.Ansi("FILE"), "", 3, nullptr, &errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find(t.Ansi("FILE")), std::string::npos);
  EXPECT_FALSE(errors[1].empty());
}

TEST(Trw8bk, RestoreSwapsTheCopyInAndPutsTheOldJournalAside) {
  TempFolder t;
  std::string data = t.Ansi("DATA"), backups = t.Ansi("BK");
  CreateDirectoryA(data.c_str(), nullptr);
  MakeTable(data, "HOZOP", 4);
  std::vector<std::string> errors;
  std::string copy;
  ASSERT_TRUE(MakeCopy(data, backups, "", 5, &copy, &errors));
  // The table now has 9 rows against the copy's 4, so the count after the restore tells which file
  // is in place.
  MakeTable(data, "HOZOP", 9);
  MakeTable(data, "PROVOD", 2);  // made after the copy: stays
  t.Write(L"DATA\\HOZOP.DB-journal", "a journal of the file being replaced");
  ASSERT_TRUE(RestoreCopy(copy, data, &errors)) << (errors.empty() ? "" : errors[0] + " " + errors[1]);
  EXPECT_EQ(Rows(data, "HOZOP"), 4u);
  EXPECT_EQ(Rows(data, "PROVOD"), 2u);
  for (const std::string& name : Names(data)) EXPECT_TRUE(name != "HOZOP.DB-journal" && name[0] != '~') << name;
}

TEST(Trw8bk, RestoreIsRefusedNamingTheOtherSessions) {
  TempFolder t;
  std::string data = t.Ansi("DATA"), backups = t.Ansi("BK");
  CreateDirectoryA(data.c_str(), nullptr);
  MakeTable(data, "HOZOP", 4);
  std::vector<std::string> errors;
  std::string copy;
  ASSERT_TRUE(MakeCopy(data, backups, "", 5, &copy, &errors));
  MakeTable(data, "HOZOP", 7);
  // Another workstation: the engine's helper holding the table open.
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string bin = std::string(exe).substr(0, std::string(exe).find_last_of('\\'));
  std::string cmd = "\"" + bin + "\\dbengine_helper.exe\" openplain \"" + data + "\" PETROV HOZOP";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  std::string ready = data + "\\ready_PETROV";
  // The helper signals through this file that it is ready. The wait lasts at most about 10 seconds
  // (500 times 20 ms); if the file does not appear, the checks on the users below fail.
  for (int i = 0; i < 500 && GetFileAttributesA(ready.c_str()) == INVALID_FILE_ATTRIBUTES; i++) Sleep(20);
  DeleteFileA(ready.c_str());
  // Both answers are taken while the helper runs but checked only after it has ended, because a
  // failed ASSERT would return from the test and leave the process running.
  std::vector<std::string> users = OtherUsers(data);
  bool refused = !RestoreCopy(copy, data, &errors);
  TerminateProcess(pi.hProcess, 1);
  // TerminateProcess does not wait for the end. The helper's handles must be closed before the
  // table is opened again and the folder removed.
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  ASSERT_EQ(users.size(), 1u);
  EXPECT_NE(users[0].find("PETROV"), std::string::npos);
  EXPECT_TRUE(refused);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("PETROV"), std::string::npos);
  EXPECT_EQ(Rows(data, "HOZOP"), 7u);
}

TEST(Trw8bk, DispatchAnswersQueriesAndHandsOutItsErrors) {
  HMODULE lib = LoadLibraryA("trw8bk.dll");
  ASSERT_TRUE(lib);
  // The entry is fetched from the loaded library, while decltype takes its signature from the
  // header, so the two cannot drift apart unnoticed in the source.
  auto dispatch = reinterpret_cast<decltype(&bkDispatch)>(reinterpret_cast<void*>(GetProcAddress(lib, "bkDispatch")));
  auto lastError = reinterpret_cast<decltype(&bkLastError)>(reinterpret_cast<void*>(GetProcAddress(lib, "bkLastError")));
  ASSERT_TRUE(dispatch && lastError);
  for (int request = 1; request <= 4; request++) EXPECT_EQ(dispatch(request, nullptr, 4, nullptr, nullptr), 0);
  // No data folder named: a failure with its text.
  EXPECT_EQ(dispatch(1, nullptr, 1, nullptr, nullptr), 2);
  EXPECT_EQ(lastError(-1, nullptr, 0), 1);
  char text[8] = {};
  // The capacity does not count the closing zero: 7 characters and the zero fill the 8 bytes.
  EXPECT_EQ(lastError(0, text, 7), 7);  // cut to the capacity
  EXPECT_EQ(strlen(text), 7u);
  FreeLibrary(lib);
}

namespace {
// The callback has no context argument, so the folder it answers with is kept in a global.
std::string gCatalogue;
int __stdcall TestEnv(const char* key, char* buffer, int capacity) {
  std::string answer = std::string(key) == "db_path" ? gCatalogue : "";
  // The length is returned even when the answer does not fit and nothing is written. An answer as
  // long as the capacity is still copied, with its zero one byte beyond.
  if (int(answer.size()) <= capacity) memcpy(buffer, answer.c_str(), answer.size() + 1);
  return int(answer.size());
}
}  // namespace

// Start, exit and timer backups are made only when the settings ask for them.
TEST(Trw8bk, EventBackupsFollowTheSettings) {
  TempFolder t;
  gCatalogue = t.Ansi();
  MakeTable(gCatalogue, "HOZOP", 3);
  HMODULE lib = LoadLibraryA("trw8bk.dll");
  ASSERT_TRUE(lib);
  auto dispatch = reinterpret_cast<decltype(&bkDispatch)>(reinterpret_cast<void*>(GetProcAddress(lib, "bkDispatch")));
  Settings s = ReadSettings(gCatalogue);
  EXPECT_EQ(s.folder, gCatalogue + "\\BACKUP");
  s.onTimer = true;
  s.onExit = true;
  // The settings must be on disk before the calls below: dispatch gets only the folder, through
  // TestEnv.
  ASSERT_TRUE(WriteSettings(gCatalogue, s));
  struct {
    uint32_t flags;
    int result;
  } cases[] = {{0x1000002, 0}, {0x2000002, 1}, {0x300000A, 0}, {0x2000012, 1}};
  // Result 0 must add one copy and result 1 none, so the expected counts after the four calls are
  // 1, 1, 2 and 2.
  size_t copies = 0;
  for (auto& c : cases) {
    EXPECT_EQ(dispatch(1, nullptr, c.flags, TestEnv, nullptr), c.result) << std::hex << c.flags;
    if (c.result == 0) copies++;
    EXPECT_EQ(ListCopies(s.folder).size(), copies) << std::hex << c.flags;
  }
  FreeLibrary(lib);
}
