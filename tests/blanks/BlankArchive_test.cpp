// The archive of filled copies: both forms walked, appended, deleted, merged
// and converted with their index kept right after each change, damaged files,
// two workstations appending at once, and a rewrite killed midway.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "HostCommand.h"
#include "blanks/BlankArchive.h"
#include "core/CodePage.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"

namespace {
// The folder is made on each call. When it already exists CreateDirectoryA only fails, so its
// result is ignored.
std::string TempPath(const std::string& name) {
  CreateDirectoryA("Z:\\tmp\\trw-archive", nullptr);
  return "Z:\\tmp\\trw-archive\\" + name;
}
// A file that cannot be opened reads as "", the same as an empty one. Binary mode keeps line-end
// bytes as they are on disk.
std::string FileBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void PutFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}
// Removes what an earlier run left under this name, so Create starts without a file and the
// expected counts hold.
std::string Fresh(const std::string& name) {
  std::string p = TempPath(name);
  DeleteFileA(p.c_str());
  return p;
}

TFieldValue Text(const std::string& name, std::vector<std::string> lines) {
  TFieldValue v;
  v.Type = 0, v.Name = name, v.Lines = std::move(lines);
  return v;
}
// Real is optional: emplace() has to make its bytes before ExtendedToBytes can write into them.
TFieldValue Number(const std::string& name, long double x) {
  TFieldValue v;
  v.Type = 3, v.Name = name;
  v.Real.emplace();
  trw::ExtendedToBytes(x, v.Real->data());
  return v;
}
TFieldValue Simple(uint8_t type, const std::string& name, int32_t value) {
  TFieldValue v;
  v.Type = type, v.Name = name, v.Value = value;
  return v;
}
TArchiveRecord Record(DayNum date, TimeSecs time, std::vector<TFieldValue> values) {
  TArchiveRecord r;
  r.Date = date, r.Time = time, r.Values = std::move(values), r.IdentIndex = 0;
  return r;
}
// Date, time and first value all follow n, so sorting by date sorts by n, and two calls with the
// same n give equal records. Numbered(5) has date 40005, time 5 and first value 5.
TArchiveRecord Numbered(int n) {
  return Record(DayNum(40000 + n), n, {Simple(4, "НОМЕР"_ru, n), Text("ИМЯ"_ru, {"Копия "_ru + std::to_string(n)})});
}

// The number values of the records in order, read by walking from the start.
std::vector<int32_t> Walk(TBlankArchive& a) {
  std::vector<int32_t> out;
  if (a.GoTo(0)) return out;
  do {
    auto r = a.ReadCurrent();
    if (!r) break;
    out.push_back(r->Values.empty() ? -1 : r->Values[0].Value);
  } while (!a.Next());
  return out;
}

// A DOS archive made by hand: names and texts in code page 866.
std::string DosFile(const std::vector<std::pair<std::string, std::string>>& records) {
  // The file starts with a two-byte count, low byte first. Only the low byte is filled, so at most
  // 255 records can be given.
  std::string b{char(records.size()), 0};
  for (auto& [name, text] : records) {
    // The length 8 is passed because the literal holds zero bytes, at the first of which the
    // string would otherwise end.
    b += std::string("\x10\x9C\x00\x00\x10\x0E\x00\x00", 8);  // date, time, value count (set below)
    // The count is the last two bytes, low byte first. It is 2 for the text and the DAY value
    // added below, and must change if another value is added.
    b[b.size() - 2] = 2;
    std::string n = name, t = text;
    for (char& c : n) c = char(CharWinToDos(uint8_t(c)));
    for (char& c : t) c = char(CharWinToDos(uint8_t(c)));
    // Name and text each follow a one-byte length, so neither may be longer than 255 bytes. The
    // conversion above goes byte for byte and leaves the lengths unchanged.
    b += char(n.size()) + n + char(kTypeString) + char(t.size()) + t;
    // The length byte stands apart from the name because in "\x03DAY" the letters D and A would be
    // read as further hex digits. The date bytes 40 9C, low byte first, are 0x9C40, day 40000.
    b += std::string("\x03", 1) + "DAY" + char(kTypeDate) + std::string("\x40\x9C", 2);
  }
  return b;
}
}  // namespace

TEST(BlankArchive, WindowsFormWalkedAppendedDeletedCleared) {
  std::string file = Fresh("win.bar");
  auto a = TBlankArchive::Create(file);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->IsDos());
  EXPECT_TRUE(a->Last());  // empty
  // The text has an empty line in the middle, which must survive writing and reading like the
  // others.
  TArchiveRecord full = Record(45000, 3600, {Text("ИМЯ"_ru, {"a", "", "в"}), Number("СУММА"_ru, 12.5L),
                                             Simple(4, "ДАТА"_ru, 0xFFFF), Simple(6, "ФЛАГ"_ru, 1),
                                             Simple(7, "ВРЕМЯ"_ru, 3723)});
  ASSERT_TRUE(a->Append(full, false));
  for (int n = 1; n <= 4; ++n) ASSERT_TRUE(a->Append(Numbered(n), false));
  // The leading 0 belongs to the full record: its first value is a text, for which Text() leaves
  // Value unset.
  EXPECT_EQ(Walk(*a), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  ASSERT_FALSE(a->GoTo(0));
  auto first = a->ReadCurrent();
  ASSERT_TRUE(first);
  EXPECT_TRUE(*first == full);
  EXPECT_EQ(first->Values[1].ToText(), "12.5");
  // A date value of 0xFFFF is shown as a dash.
  EXPECT_EQ(first->Values[2].ToText(), "-");
  // 3723 seconds are 1 * 3600 + 2 * 60 + 3.
  EXPECT_EQ(first->Values[4].ToText(), "01:02:03");
  ASSERT_FALSE(a->Last());
  EXPECT_EQ(a->ReadCurrent()->Values[0].Value, 4);
  // Delete the middle, the first and the last: the walk and the file agree after each.
  struct Step {
    int at;
    std::vector<int32_t> left;
  } steps[] = {{2, {0, 1, 3, 4}}, {0, {1, 3, 4}}, {2, {1, 3}}};
  for (const Step& s : steps) {
    ASSERT_FALSE(a->GoTo(s.at));
    ASSERT_TRUE(a->DeleteCurrent()) << s.at;
    EXPECT_EQ(Walk(*a), s.left) << s.at;
    // A second object builds its view from the disk alone, so a change made only in the memory of
    // the first would show here.
    auto again = TBlankArchive::Create(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(Walk(*again), s.left) << s.at;
  }
  ASSERT_TRUE(a->Clear());
  EXPECT_TRUE(Walk(*a).empty());
  EXPECT_EQ(FileBytes(file), "");
}

// The two lines differ by one character but the records by five bytes: 32742 + 21 = 32763, while
// 32743 + 25 = 32768. The other four bytes come from the size field, which grows from two bytes to
// six.
TEST(BlankArchive, ShortAndLongSizeFields) {
  for (auto [line, size, longForm] : {std::tuple(32742u, 32763u, false), std::tuple(32743u, 32768u, true)}) {
    std::string bytes = EncodeArchiveRecord(Record(1, 1, {Text("A", {std::string(line, 'x')})}));
    EXPECT_EQ(bytes.size(), size);
    if (longForm) {
      // A zero word marks the long form. The four bytes after it, low byte first, are 0x00008000 =
      // 32768, the size of the whole record with this field included.
      EXPECT_EQ(bytes.substr(0, 6), std::string("\0\0\0\x80\0\0", 6));
    } else {
      EXPECT_EQ(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8, int(size));
    }
    TArchiveRecord back;
    ASSERT_TRUE(DecodeArchiveRecord(bytes, 0, back));
    EXPECT_EQ((*back.Values[0].Lines)[0].size(), line);
  }
}

TEST(BlankArchive, DamagedFilesStopTheWalkOrAreRefused) {
  std::string good;
  for (int n = 1; n <= 3; ++n) good += EncodeArchiveRecord(Numbered(n));
  // Kept for its length only: good.size() - third.size() is where the last record starts.
  std::string third = EncodeArchiveRecord(Numbered(3));
  struct Case {
    const char* what;
    std::string bytes;
    // Whether Create gives an archive at all. It does when whole records come before the damage,
    // and refuses bytes that do not begin as an archive.
    bool made;
    std::vector<int32_t> walk;
    bool appends = false;  // a record whose size is right can be stepped over
  } cases[] = {
      {"cut in the last record", good.substr(0, good.size() - 5), true, {1, 2}},
      {"a size past the end", good.substr(0, good.size() - third.size()) + std::string("\xFF\x7F", 2) + "xxxx", true,
       {1, 2}},
      {"a value of an unknown type", [&] {
         std::string d = good;
         // Only the type byte of the record's first value changes. The size stays right, so the
         // record cannot be read but the next one can still be found, and appending is allowed.
         d[good.size() - third.size() + 12] = 9;
         return d;
       }(), true, {1, 2}, true},
      {"not an archive", "garbage that is no archive at all", false, {}},
  };
  for (const Case& c : cases) {
    std::string file = TempPath("damaged.bar");
    PutFile(file, c.bytes);
    auto a = TBlankArchive::Create(file);
    EXPECT_EQ(a != nullptr, c.made) << c.what;
    if (!a) continue;
    std::vector<int32_t> walked;
    a->GoTo(0);
    do {
      auto r = a->ReadCurrent();
      if (!r) break;
      walked.push_back(r->Values[0].Value);
    } while (!a->Next());
    EXPECT_EQ(walked, c.walk) << c.what;
    // Nothing is appended behind a record that cannot be passed: it could never be found.
    EXPECT_EQ(a->Append(Numbered(9), false), c.appends) << c.what;
    // A refused append must leave the file byte for byte as it was.
    if (!c.appends) EXPECT_EQ(FileBytes(file), c.bytes) << c.what;
  }
  BindLangLibrary();
  // The message names the archive, so the extension .DAT of the given path is replaced by .BAR.
  EXPECT_EQ(ArchiveLoadErrorText("C:\\A\\AKT.DAT"), trw::UiText(10203) + "C:\\A\\AKT.BAR.");
}

TEST(BlankArchive, DosFormReadAppendedDeletedConverted) {
  DosConvSwitch = true;
  std::string file = Fresh("ARCH.BAR");
  // A copy left by an earlier run would satisfy the check after the conversion even if none had
  // been made.
  DeleteFileA(TempPath("ARCH.BA_").c_str());
  // A carriage return separates the lines inside one DOS text, so the first text must come back as
  // three lines.
  PutFile(file, DosFile({{"ИМЯ"_ru, "Иванов\rИван\rИванович"_ru}, {"ИМЯ"_ru, "Пётр"_ru}}));
  auto a = TBlankArchive::Create(file);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->IsDos());
  ASSERT_FALSE(a->GoTo(0));
  auto r = a->ReadCurrent();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Values[0].Name, "ИМЯ"_ru);
  EXPECT_EQ(*r->Values[0].Lines, (std::vector<std::string>{"Иванов"_ru, "Иван"_ru, "Иванович"_ru}));
  // The record has two values, at 0 and 1, so 2 is one past the last of them.
  EXPECT_EQ(r->IdentIndex, 2);
  // Appending stamps the time of appending; the three lines come back.
  TArchiveRecord add = Record(1, 1, {Text("ЖЁЛТЫЙ"_ru, {"один"_ru, "два"_ru, "три"_ru}), Simple(6, "Ф", 1)});
  ASSERT_TRUE(a->Append(add, false));
  ASSERT_FALSE(a->Last());
  auto last = a->ReadCurrent();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->Date, TodayDayNum());
  EXPECT_EQ(*last->Values[0].Lines, *add.Values[0].Lines);
  EXPECT_EQ(last->Values[0].Name, "ЖЁЛТЫЙ"_ru);
  ASSERT_FALSE(a->GoTo(1));
  ASSERT_TRUE(a->DeleteCurrent());
  auto names = [&](TBlankArchive& x) {
    std::vector<std::string> out;
    for (const TArchiveRecord& rec : x.ReadAll()) out.push_back((*rec.Values[0].Lines)[0]);
    return out;
  };
  EXPECT_EQ(names(*a), (std::vector<std::string>{"Иванов"_ru, "один"_ru}));
  // The count went from 2 to 3 with the append and back to 2 with the deletion.
  EXPECT_EQ(uint8_t(FileBytes(file)[0]), 2);  // the count at the start
  std::vector<TArchiveRecord> before = a->ReadAll();
  ASSERT_TRUE(a->ConvertToWindowsForm());
  EXPECT_FALSE(a->IsDos());
  EXPECT_FALSE(FileBytes(TempPath("ARCH.BA_")).empty());
  auto converted = TBlankArchive::Create(file);
  ASSERT_TRUE(converted);
  EXPECT_FALSE(converted->IsDos());
  std::vector<TArchiveRecord> after = converted->ReadAll();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].Values, before[i].Values) << i;
    EXPECT_EQ(std::tuple(after[i].Date, after[i].Time), std::tuple(before[i].Date, before[i].Time)) << i;
  }
}

TEST(BlankArchive, MergeSortsAndDropsOnlyEqualCopies) {
  std::string mine = Fresh("merge-a.bar"), theirs = Fresh("merge-b.bar");
  auto a = TBlankArchive::Create(mine);
  auto b = TBlankArchive::Create(theirs);
  ASSERT_TRUE(a && b);
  TArchiveRecord same = Numbered(5);
  TArchiveRecord sameSecond = Numbered(5);
  // Same date, time and number as the other copy but another text. Only records equal in full are
  // dropped, so this one must stay.
  sameSecond.Values[1] = Text("ИМЯ"_ru, {"другая копия"_ru});
  for (const TArchiveRecord& r : {Numbered(7), same, Numbered(1)}) ASSERT_TRUE(a->Append(r, false));
  for (const TArchiveRecord& r : {same, Numbered(3), sameSecond}) ASSERT_TRUE(b->Append(r, false));
  ASSERT_TRUE(a->MergeFile(theirs));
  std::vector<TArchiveRecord> all = a->ReadAll();
  std::vector<std::string> got;
  for (auto& r : all) got.push_back((*r.Values[1].Lines)[0]);
  // Six records go in, 7 5 1 and 5 3 5, and five come out in order of date, the shared copy once.
  EXPECT_EQ(got, (std::vector<std::string>{"Копия 1"_ru, "Копия 3"_ru, "Копия 5"_ru, "другая копия"_ru,
                                           "Копия 7"_ru}));
  // The path leads through a folder that does not exist, so the file can be neither opened nor
  // made. The failed merge must leave the five records alone.
  EXPECT_FALSE(a->MergeFile(TempPath("no-such.bar") + "\\x"));
  EXPECT_EQ(a->ReadAll().size(), 5u);
}

//--- two workstations and a rewrite killed midway

namespace {
// Set by the tests below for the copies of this program they start.
const char* Worker() { return getenv("TRW_ARCHIVE_WORKER"); }
}  // namespace

// Work for a child process, described by the environment variable. In an ordinary run the variable
// is missing and the test is skipped.
TEST(BlankArchiveWorker, AppendsOrDeletes) {
  const char* w = Worker();
  if (!w) GTEST_SKIP() << "started by the tests below only";
  std::string spec = w;  // file|id|count|mode
  // The separator cannot occur in a Windows file name, so the first one found ends the path. atoi
  // below stops at the next one by itself.
  size_t p1 = spec.find('|'), p2 = spec.find('|', p1 + 1), p3 = spec.find('|', p2 + 1);
  std::string file = spec.substr(0, p1);
  int id = atoi(spec.substr(p1 + 1).c_str()), count = atoi(spec.substr(p2 + 1).c_str());
  bool deleting = spec.substr(p3 + 1) == "delete";
  TBlankArchive::LockWaitMs = 20000;
  auto a = TBlankArchive::Create(file);
  ASSERT_TRUE(a);
  for (int i = 0; i < count; ++i) {
    if (deleting) {
      // The first record is taken each time, so those left are always the newest. An emptied
      // archive ends the work early.
      if (a->GoTo(0)) break;
      ASSERT_TRUE(a->DeleteCurrent()) << a->LastError();
    } else {
      // The id keeps the workers' numbers apart: worker 1 writes 10000 to 10149 and worker 2
      // writes 20000 to 20149 when the count is 150.
      ASSERT_TRUE(a->Append(Record(1, i, {Simple(4, "W", id * 10000 + i), Text("T", {std::string(200, 'x')})}), false))
          << a->LastError();
    }
  }
}

TEST(BlankArchive, TwoWorkstationsAppendingLoseNothing) {
  const char* bin = getenv("TRW_BIN");
  if (!bin || Worker()) GTEST_SKIP() << "needs TRW_BIN";
  std::string file = Fresh("shared.bar");
  // With TRW_BIN as /a/build/bin, the build folder is /a/build and the script is
  // /a/tools/isolated.sh.
  std::string build = std::string(bin).substr(0, std::string(bin).rfind('/'));
  std::string tools = build.substr(0, build.rfind('/')) + "/tools/isolated.sh";
  std::string exe = std::string(bin) + "/blanks_tests.exe";
  std::string unixFile = trwtest::UnixPath(file);
  // Only single quotes are used, because the whole command is later put between double quotes for
  // sh -c. They also keep the shell from acting on the backslashes and separators of the path.
  auto worker = [&](int id) {
    return "TRW_BUILD='" + build + "' TRW_ARCHIVE_WORKER='" + file + "|" + std::to_string(id) +
           "|150|append' bash '" + tools + "' b81-arch-" + std::to_string(id) + " wine '" + exe +
           "' --gtest_filter=BlankArchiveWorker.* >/dev/null 2>&1";
  };
  std::string done = TempPath("workers.done");
  DeleteFileA(done.c_str());
  std::string cmd = "( " + worker(1) + " & " + worker(2) + " & wait; echo finished )";
  const std::string out = trwtest::UnixPath(done);
  // The output goes to a .part file that is renamed only after both workers have ended, so the
  // name waited for below never appears early.
  std::string shell = "Z:\\bin\\sh -c \"" + cmd + " > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, shell.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Waits up to 2400 * 100 ms, four minutes.
  for (int i = 0; i < 2400 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  ASSERT_NE(GetFileAttributesA(done.c_str()), INVALID_FILE_ATTRIBUTES) << "the workers did not finish";
  auto a = TBlankArchive::Create(file);
  ASSERT_TRUE(a);
  // A set counts a number written twice once, so 300 means that 2 * 150 different records are
  // there.
  std::set<int32_t> seen;
  for (const TArchiveRecord& r : a->ReadAll()) seen.insert(r.Values[0].Value);
  EXPECT_EQ(seen.size(), 300u);
  for (int id : {1, 2})
    for (int i = 0; i < 150; ++i) EXPECT_TRUE(seen.count(id * 10000 + i)) << id << " " << i;
}

TEST(BlankArchive, RewriteKilledMidwayLeavesTheArchiveReadable) {
  if (Worker()) GTEST_SKIP();
  std::string file = Fresh("killed.bar");
  auto a = TBlankArchive::Create(file);
  ASSERT_TRUE(a);
  // 400 records of over 2000 bytes make a file of more than 800000 bytes to be rewritten.
  for (int n = 0; n < 400; ++n) ASSERT_TRUE(a->Append(Record(1, n, {Simple(4, "W", n), Text("T", {std::string(2000, 'y')})}), false));
  // The archive is let go before another process starts changing the file.
  a.reset();
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  for (int round = 0; round < 3; ++round) {
    std::string env = "TRW_ARCHIVE_WORKER=" + file + "|0|1000|delete";
    // A child gets a copy of the environment when it is created, so the variable is set just
    // before and removed right after. The 1000 deletions are more than the 400 records.
    SetEnvironmentVariableA("TRW_ARCHIVE_WORKER", (file + "|0|1000|delete").c_str());
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=BlankArchiveWorker.*";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnvironmentVariableA("TRW_ARCHIVE_WORKER", nullptr);
    // Killed once the worker has rewritten the archive at least once: a
    // loaded machine may take seconds just to start it. The size is asked of
    // the folder, never by opening the file, which would hinder its replacing.
    auto size = [&] {
      WIN32_FILE_ATTRIBUTE_DATA d{};
      return GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &d) ? d.nFileSizeLow : 0u;
    };
    const DWORD before = size();
    for (int i = 0; i < 3000; ++i) {
      DWORD now = size();
      if (now != before && now != 0) break;
      Sleep(20);
    }
    // Waits 100, 300 and 500 ms in the three rounds, so the kill falls at different moments. Each
    // round goes on with the file the last one left.
    Sleep(DWORD(100 + 200 * round));
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess returns before the process is gone, and until then it may still hold the
    // file.
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Whatever was cut off: a whole archive, each record readable, the walk ending at the end.
    auto b = TBlankArchive::Create(file);
    ASSERT_TRUE(b) << round;
    EXPECT_FALSE(b->IsDos());
    std::vector<TArchiveRecord> all = b->ReadAll();
    // The Windows form has nothing besides its records, so their encoded sizes must add up to the
    // file's size. Any half-written rest would make the file longer.
    size_t bytes = 0;
    for (const TArchiveRecord& r : all) bytes += EncodeArchiveRecord(r).size();
    EXPECT_EQ(bytes, FileBytes(file).size()) << round;
    EXPECT_LT(all.size(), 400u) << round;
    ASSERT_FALSE(all.empty()) << round;
    EXPECT_EQ(all.back().Values[0].Value, 399) << round;  // the deletions took the first ones only
  }
}
