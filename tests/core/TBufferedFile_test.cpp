// File streams: opening and its messages, what a writer leaves behind, the
// buffer against a model of the file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <random>

#include "ModalScript.h"
#include "TempFolder.h"
#include "core/Text1251.h"
#include "core/FileUtils.h"
#include "core/TBufferedFile.h"

namespace {

// Counts files and skips folders, which also leaves out the "." and ".." entries. A failed search
// counts as 0.
int FilesIn(const std::string& folder) {
  int n = 0;
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do n += !(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  while (FindNextFileA(h, &f));
  FindClose(h);
  return n;
}

// Write takes a 16-bit count, so a text must stay below 65536 bytes or its size would wrap.
void Put(TBufferedFile* f, const std::string& s) {
  f->Write(s.data(), static_cast<uint16_t>(s.size()));
}

// Gives each test a folder of its own. The name is built from dir, so dir must stay declared
// before it.
class FileStreamTest : public testing::Test {
 protected:
  TTempFolder dir;
  std::string name = dir / "data.bin";
};

TEST_F(FileStreamTest, OpeningMissingFileReportsOrStaysQuiet) {
  {
    TModalRecorder boxes;
    EXPECT_EQ(TBufferedFile::Create(name, fmRead), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text, std::string("Не найден файл"_ru) + " " + name);
    EXPECT_EQ(boxes.Last().caption, "Ошибка"_ru);
  }
  TModalRecorder none;
  // With fmOpenOrCreate a missing file is an ordinary outcome: reading still gives null, but
  // without a box, and with fmWrite below the file is made.
  EXPECT_EQ(TBufferedFile::Create(name, fmRead | fmOpenOrCreate), nullptr);
  EXPECT_EQ(TBufferedFile::Create(name, 0x3D05), nullptr);  // unknown mode
  EXPECT_EQ(TBufferedFile::Create("", fmCreate), nullptr);
  TBufferedFile* f = TBufferedFile::Create(name, fmWrite | fmOpenOrCreate);
  ASSERT_NE(f, nullptr);
  Put(f, "abc");
  // FreeBufferedFile writes out the buffer and clears the pointer, whereas a plain delete drops
  // what was not written.
  FreeBufferedFile(f);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(ReadWholeFile(name), "abc");
  EXPECT_TRUE(none.Shown().empty());

  DWORD error = 0;
  // CreateEx hands the error code to the caller instead of showing a box. The folder itself is
  // missing, hence "path not found" and not "file not found".
  EXPECT_EQ(TBufferedFile::CreateEx(dir / "no\\such", GENERIC_READ, 0, OPEN_EXISTING, 0, false,
                                    &error),
            nullptr);
  EXPECT_EQ(error, DWORD(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(none.Shown().empty());
}

TEST_F(FileStreamTest, WriterLeavesWholeFileOrNothingAndOldFileIntact) {
  WriteWholeFile(name, "old contents");
  // The three ways a writer can end: closed properly, deleted without closing, or closed after an
  // error. The old contents give way in the first case alone.
  enum End { kClose, kAbandon, kFailThenClose };
  struct Case {
    End end;
    const char* after;
  } cases[] = {{kAbandon, "old contents"}, {kFailThenClose, "old contents"}, {kClose, "new"}};
  for (const Case& c : cases) {
    TModalRecorder boxes;
    TBufferedFile* f = TBufferedFile::Create(name, fmCreate);
    ASSERT_NE(f, nullptr);
    Put(f, std::string(5000, 'x'));  // more than a buffer: part of it is on disk
    // Going back and truncating must also remove the part already on disk, or the finished file
    // would hold "new" followed by x's.
    f->Seek(0);
    f->Truncate();
    Put(f, "new");
    EXPECT_EQ(ReadWholeFile(name), "old contents");  // nothing shows while writing
    // An error set earlier makes Close answer false and keep the old file, even though the last
    // writes went well.
    if (c.end == kFailThenClose) f->Error(stWriteError, 0);
    if (c.end == kAbandon) {
      delete f;
    } else {
      EXPECT_EQ(f->Close(), c.end == kClose);
      delete f;
    }
    EXPECT_EQ(ReadWholeFile(name), c.after);
    // A single file in the folder shows that the file written on the side was renamed or deleted.
    EXPECT_EQ(FilesIn(dir.path), 1) << "no file is left beside it";
    WriteWholeFile(name, "old contents");
  }
  // With no old file to keep, an abandoned writer must leave no file at all under the name.
  TBufferedFile* fresh = TBufferedFile::Create(dir / "new.bin", fmCreate);
  Put(fresh, "x");
  delete fresh;
  EXPECT_FALSE(FileIsThere(dir / "new.bin"));
}

// Finishing a whole file for a target, from a writer on the target itself or
// on a name of its own: the old file becomes the backup only when the new one
// is whole, and the target is never left without a file.
TEST_F(FileStreamTest, AFinishedFileKeepsTheOldOneAsBakOnlyWhenWhole) {
  std::string bak = dir / "data.BAK", own = dir / "data.NXT";
  struct Case {
    bool onTarget, written, hadOld;
    const char *target, *backup;
  } cases[] = {
      {true, true, true, "new", "old"},    {false, true, true, "new", "old"},
      {true, false, true, "old", nullptr}, {false, false, true, "old", nullptr},
      {true, true, false, "new", nullptr}, {false, true, false, "new", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onTarget << c.written << c.hadOld);
    // Files of the previous case would pass for an old file or a backup, so both go first.
    DeleteFileA(name.c_str());
    DeleteFileA(bak.c_str());
    if (c.hadOld) WriteWholeFile(name, "old");
    // The writer is either on the target itself or on data.NXT, which then has to be moved over
    // the target.
    TBufferedFile* f = TBufferedFile::Create(c.onTarget ? name : own, fmCreate);
    ASSERT_NE(f, nullptr);
    Put(f, "new");
    // The flag tells whether the contents are complete, and the result repeats it. When it is
    // false the new file is dropped, the old one stays in place and no backup is made.
    EXPECT_EQ(FinishFileKeepingBak(f, name, c.written), c.written);
    EXPECT_EQ(ReadWholeFile(name), c.target);
    if (c.backup) {
      EXPECT_EQ(ReadWholeFile(bak), c.backup);
    } else {
      EXPECT_FALSE(FileIsThere(bak));
    }
    EXPECT_FALSE(FileIsThere(own));
    EXPECT_EQ(FilesIn(dir.path), (c.target ? 1 : 0) + (c.backup ? 1 : 0));
  }
}

TEST_F(FileStreamTest, ReadersInPlaceAndTemporaryFilesDeleteNothingByName) {
  WriteWholeFile(name, "0123456789");
  for (uint16_t mode : {fmRead, fmReadWrite, fmWrite, uint16_t(fmReadWrite | fmOpenOrCreate)}) {
    TBufferedFile* f = TBufferedFile::Create(name, mode);
    ASSERT_NE(f, nullptr) << mode;
    // Two bytes stay in the buffer, so deleting the stream must leave the file as it was in the
    // writing modes too.
    if (mode != fmRead) Put(f, "zz");  // dropped: Discard does not write the buffer
    delete f;
    EXPECT_EQ(ReadWholeFile(name), "0123456789") << mode;
  }
  // A temporary file disappears at the end whether it was closed or abandoned.
  for (bool close : {false, true}) {
    std::string temp = dir / "temp.tmp";
    TBufferedFile* f = TBufferedFile::Create(temp, fmCreate | fmTemporary);
    ASSERT_NE(f, nullptr);
    Put(f, "t");
    if (close) {
      FreeBufferedFile(f);
    } else {
      delete f;
    }
    EXPECT_FALSE(FileIsThere(temp));
  }
}

TEST_F(FileStreamTest, DiscardDeletesByThePathTakenAtOpening) {
  MakeDir(dir / "a");
  MakeDir(dir / "b");
  WriteWholeFile(dir / "b\\rel.dat", "keep");
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  // The stream is opened by a relative name while "a" is the current folder, and deleted while "b"
  // is. Resolving the name again at that point would delete the file in "b", which has the same
  // name.
  SetCurrentDirectoryA((dir / "a").c_str());
  TBufferedFile* f = TBufferedFile::CreateEx("rel.dat", GENERIC_READ | GENERIC_WRITE, 0,
                                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, false, nullptr);
  ASSERT_NE(f, nullptr);
  SetCurrentDirectoryA((dir / "b").c_str());
  delete f;
  // The old folder is restored before the checks, and also because Windows does not remove a
  // folder that is the current one.
  SetCurrentDirectoryA(saved);
  EXPECT_FALSE(FileIsThere(dir / "a\\rel.dat"));
  EXPECT_EQ(ReadWholeFile(dir / "b\\rel.dat"), "keep");
}

TEST_F(FileStreamTest, ReadPastTheEndFailsWithZeros) {
  WriteWholeFile(name, "0123456789ABCDEFGHIJ");
  TBufferedFile* f = TBufferedFile::Create(name, fmRead, 128);
  f->Seek(15);
  char buf[10];
  std::memset(buf, 'q', sizeof buf);
  // Five of the ten bytes exist, from 15 to 19, yet the whole buffer comes back as zeros: a failed
  // read delivers no partial data and leaves none of the q's.
  f->Read(buf, 10);
  EXPECT_EQ(f->Status, stReadError);
  EXPECT_EQ(std::string(buf, 10), std::string(10, '\0'));
  delete f;
}

TEST_F(FileStreamTest, GapsAfterASeekNeverHoldStaleBytes) {
  // In the second case "ab" is written and then z at 6, so bytes 2 to 5 must be zeros. In the
  // third the file is cut to 2 bytes and z goes to 8: bytes 2 to 7 must be zeros and not the old
  // digits 3 to 8, which the buffer may still hold.
  struct Case {
    const char* before;
    std::function<void(TBufferedFile*)> edit;
    std::string after;
  } cases[] = {
      {"ABCDEFGHIJ", [](TBufferedFile* f) { f->Seek(4); Put(f, "x"); }, "ABCDxFGHIJ"},
      {"", [](TBufferedFile* f) { Put(f, "ab"); f->Seek(6); Put(f, "z"); },
       std::string("ab\0\0\0\0z", 7)},
      {"", [](TBufferedFile* f) {
         Put(f, "1234567890");
         f->Seek(2);
         f->Truncate();
         f->Seek(8);
         Put(f, "z");
       },
       std::string("12\0\0\0\0\0\0z", 9)},
  };
  for (const Case& c : cases) {
    WriteWholeFile(name, c.before);
    TBufferedFile* f = TBufferedFile::Create(name, fmReadWrite, 128);
    c.edit(f);
    // The size is asked before closing, so it must include bytes that are still in the buffer.
    EXPECT_EQ(f->GetSize(), int32_t(c.after.size()));
    EXPECT_TRUE(f->Close());
    delete f;
    EXPECT_EQ(ReadWholeFile(name), c.after) << c.before;
  }
}

// Random seeks, writes, reads and truncations against a string holding what
// the file must hold, with a small buffer so that every path of it is taken.
TEST_F(FileStreamTest, BufferAgreesWithAModelOfTheFile) {
  // The fixed seed repeats the same run, so the step number printed by a failure can be reached
  // again.
  std::mt19937 rng(7);
  std::string model;
  TBufferedFile* f = TBufferedFile::Create(name, fmCreate, 128);
  int32_t pos = 0;
  for (int step = 0; step < 3000; ++step) {
    // Of ten values, four write, three seek, two read and one truncates.
    int op = rng() % 10;
    if (op < 4) {
      // Up to 300 bytes, more than two buffers of 128, so one write can cross several buffer
      // edges. The letter changes with the step, which makes misplaced data visible.
      std::string s(1 + rng() % 300, char('a' + step % 26));
      Put(f, s);
      // A write beyond the end fills the gap with zeros, as the file must.
      if (size_t(pos) > model.size()) model.resize(pos, '\0');
      // Overwrites what lies under the text and appends the rest: with 10 bytes in the model, 5
      // bytes at position 8 replace 2 and leave 13.
      model.replace(pos, std::min(s.size(), model.size() - pos), s);
      pos += s.size();
    } else if (op < 7) {
      // The target may lie up to 199 bytes beyond the end, which prepares gaps for later writes.
      pos = rng() % (model.size() + 200);
      f->Seek(pos);
    } else if (op < 9) {
      uint16_t n = rng() % 200;
      // A read past the end would set the error status, which the checks below do not allow; that
      // case has its own test.
      if (size_t(pos) + n > model.size()) continue;
      std::string got(n, '\0');
      f->Read(got.data(), n);
      ASSERT_EQ(got, model.substr(pos, n)) << step;
      // Both positions move on together, so a wrong step here would shift all later comparisons.
      pos += n;
    } else if (size_t(pos) <= model.size()) {
      f->Truncate();
      model.resize(pos);
    }
    ASSERT_EQ(f->Status, 0) << step;
    ASSERT_EQ(f->GetPos(), pos) << step;
  }
  EXPECT_TRUE(f->Close());
  delete f;
  EXPECT_EQ(ReadWholeFile(name), model);
}

TEST_F(FileStreamTest, FailuresAreShownWithTheirKind) {
  WriteWholeFile(name, "0123456789");
  TModalRecorder boxes;
  TBufferedFile* f = TBufferedFile::Create(name, fmRead);
  Put(f, "zz");
  // Put may merely fill the buffer, so the refusal is sure to show when Flush sends the bytes to
  // the read-only handle.
  f->Flush();  // the handle may not write
  EXPECT_EQ(f->Status, stWriteError);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text, std::string("Закрыт доступ к"_ru) + " " + name);
  f->Reset();
  // After Reset the stream reports a fresh error of another kind, with the text for a damaged file
  // in place of the one for denied access.
  f->ReportDamaged();
  EXPECT_EQ(f->Status, stReadError);
  EXPECT_EQ(boxes.Last().text, std::string("Файл"_ru) + " " + name + " " + "поврежден"_ru);
  delete f;
  EXPECT_EQ(ReadWholeFile(name), "0123456789");
}

TEST(SysErrors, TextsAndRetryQuestions) {
  // The text names what the error concerns: the file, its folder for code 3, or the drive for 21
  // and 112. The question to retry is put for codes 21 and 30; the others get a plain OK box.
  struct Case {
    DWORD code;
    const char* text;
    bool asks;
  } cases[] = {
      {2, "Не найден файл C:\\DIR\\F.TXT"_ru, false},
      {3, "Не найдена папка C:\\DIR"_ru, false},
      {5, "Закрыт доступ к C:\\DIR\\F.TXT"_ru, false},
      {112, "Диск C: переполнен"_ru, false},
      {21, "Дисковод C: не готов"_ru, true},
      {30, "Ошибка чтения C:\\DIR\\F.TXT"_ru, true},
  };
  for (const Case& c : cases) {
    // The texts are made from this shared variable, so it must be set before the call and not
    // changed in between.
    LastIoError = c.code;
    EXPECT_EQ(SysErrorText("C:\\DIR\\F.TXT"), std::string(c.text)) << c.code;
    TModalRecorder boxes{IDYES};
    // The scripted answer is Yes, but a box without a question still returns false, so a caller
    // does not retry.
    EXPECT_EQ(AskRetrySysError("C:\\DIR\\F.TXT"), c.asks) << c.code;
    ASSERT_EQ(boxes.Shown().size(), 1u);
    std::string shown = c.asks ? std::string(c.text) + "\r" + "Повторить попытку ?"_ru : std::string(c.text);
    EXPECT_EQ(boxes.Last().text, shown);
    // The mask keeps the button bits; the style may carry an icon as well.
    EXPECT_EQ(boxes.Last().style & MB_TYPEMASK, unsigned(c.asks ? MB_YESNO : MB_OK));
  }
  // A code without a text of its own is shown by number, together with the file.
  LastIoError = 99999;
  EXPECT_EQ(SysErrorText("C:\\F"), "Системная ошибка #99999\rФайл: C:\\F"_ru);
  EXPECT_EQ(SysErrorKind("C:\\F"), 16);
}

// A box holds 255 characters: a long network path gives way in its middle and
// the retry question after it stays whole.
TEST(SysErrors, LongPathsLeaveTheRetryQuestionWhole) {
  // The path alone has 321 characters, so it cannot fit even without the text around it.
  std::string path = "\\\\server\\share\\" + std::string(300, 'p') + "\\F.TXT";
  std::string question = std::string("\r") + "Повторить попытку ?"_ru;
  LastIoError = 30;  // a read fault: the box asks
  TModalRecorder boxes{IDNO};
  EXPECT_FALSE(AskRetrySysError(path));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string& shown = boxes.Last().text;
  EXPECT_LE(shown.size(), 255u);
  ASSERT_GT(shown.size(), question.size());
  EXPECT_EQ(shown.substr(shown.size() - question.size()), question);
  // Searching backwards from position 0 can match at the start alone, so this checks how the text
  // begins.
  EXPECT_EQ(shown.rfind(std::string("Ошибка чтения \\\\server\\share\\ppp"_ru), 0), 0u) << shown;
  EXPECT_NE(shown.find("ppp...ppp"), std::string::npos) << shown;  // cut inside the path
  EXPECT_NE(shown.find("ppp\\F.TXT\r"), std::string::npos) << shown;
}

// Positions are 32-bit: a file of 2 GB or more is refused with a message, never
// read through a wrapped size (sparse files, so nothing is written).
TEST_F(FileStreamTest, FilesOf2GbAndMoreAreRefusedWithAMessage) {
  struct Case {
    // The largest size that fits in 32 signed bits opens. Eleven bytes more would read as a
    // negative size, and 4 GB plus 100 would look like a file of 100 bytes if the upper half were
    // dropped.
    int64_t size;
    bool opens;
  } cases[] = {{INT32_MAX, true}, {int64_t(INT32_MAX) + 11, false}, {(int64_t(1) << 32) + 100, false}};
  for (const Case& c : cases) {
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = c.size;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);

    TModalRecorder boxes;
    TBufferedFile* f = TBufferedFile::Create(name, fmRead);
    EXPECT_EQ(f != nullptr, c.opens) << c.size;
    if (f) {
      EXPECT_EQ(f->GetSize(), INT32_MAX);
      // Up to the last 32-bit position reads work; past it they fail.
      f->Seek(INT32_MAX - 2);
      char bytes[4] = {};
      // These two bytes end exactly at the limit. The next read of 4 would carry the position past
      // INT32_MAX, so it must fail and not wrap.
      f->Read(bytes, 2);
      EXPECT_EQ(f->Status, 0);
      f->Read(bytes, 4);
      EXPECT_NE(f->Status, 0);
      delete f;
    } else {
      ASSERT_EQ(boxes.Shown().size(), 1u) << c.size;
      EXPECT_NE(boxes.Last().text.find(name), std::string::npos) << boxes.Last().text;
    }
  }
  DeleteFileA(name.c_str());
}

// A name longer than 255 characters is refused: its first 255 name another file.
TEST_F(FileStreamTest, NamesThatDoNotFitAreRefused) {
  std::string other = dir / std::string(200, 'o');
  // The name has 300 characters, and its first 255 are the name of the file written next. Cutting
  // the name silently would open that file, or replace it in the creating mode.
  std::string longName = other + std::string(300 - other.size(), 'x');
  WriteWholeFile(longName.substr(0, 255), "another file");
  TModalRecorder boxes;
  EXPECT_EQ(TBufferedFile::Create(longName, fmRead), nullptr);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(TBufferedFile::Create(longName, fmCreate | fmOpenOrCreate), nullptr);
  DWORD error = 0;
  EXPECT_EQ(TBufferedFile::CreateEx(longName, GENERIC_READ, 0, OPEN_EXISTING, 0, false, &error), nullptr);
  // CreateEx reports the reason as a code, as it does for a missing path.
  EXPECT_EQ(error, DWORD(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_EQ(ReadWholeFile(longName.substr(0, 255)), "another file");
}

}  // namespace
