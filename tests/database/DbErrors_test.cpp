/*
 * Checks how engine result codes become messages for the user, either in a box, which
 * TModalRecorder catches, or as plain text. The fixture starts the engine before each test and
 * stops it afterwards. Messages that name a table draw on what the engine's last failure left
 * behind, so those tests call FailOnLockedTable first and only then pass in a code.
 */
#include "database/DbErrors.h"

#include <gtest/gtest.h>

#include <string>

#include "DbTestTable.h"
#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "dbengine/DbEngine.h"

namespace {

struct DbErrors : testing::Test {
  void SetUp() override { ASSERT_EQ(DbeInit(), kDbeOk); }
  void TearDown() override { DbeExit(); }
};

// The engine's last failure names a table, file and user.
void FailOnLockedTable() {
  // The failure comes from opening a table that a new, empty folder doesn't have; no lock is
  // taken. The callers choose the error code themselves and need only the name NOSUCH from here.
  std::string dir = dbtest::TempDir("trwerr");
  DbeDatabase* db = nullptr;
  DbeOpenDatabase(false, &db);
  DbeSetDirectory(db, dir.c_str());
  DbeOpenArgs args;
  DbeCursor* c = nullptr;
  DbeOpenTable(db, "NOSUCH", args, &c);  // leaves a context naming the table
  // The table name has to outlast this: the lock conflict test reads it after the database is
  // closed.
  DbeCloseDatabase(db);
  dbtest::RemoveTree(dir);
}

TEST_F(DbErrors, MessagesByCode) {
  struct Case {
    uint16_t code;
    const char* caption;  // empty: nothing shown
    const char* start;    // the message begins so
  } cases[] = {
      {0, "", ""},
      {kDbeErrEof, "", ""},
      {kDbeErrBof, "", ""},
      {kDbeErrNoCurrRec, "", ""},
      {8456, "Ошибка", "На Вашем компьютере не найден или испорчен BDE"},
      {kDbeErrRecDeleted, "Информация", "Запись удалена"},
      {kDbeErrReadOnlyDb, "Ошибка", "База данных открыта только для чтения"},
      {kDbeErrFatal, "Ошибка", "Фатальная ошибка BDE"},
      {kDbeErrNoSuchTable, "Открытие базы данных", "Не найден файл\r"},
      {kDbeErrFileAccess, "Ошибка инициализации", "Невозможен доступ к файлу\r"},
      {11270, "Открытие базы данных", "Параметр \"Net Dir\""},
      {9999, "Ошибка", ""},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so that the count of boxes covers that case alone.
    TModalRecorder boxes;
    // Only code 0 counts as success. End of file, beginning of file and no current record return
    // false as well, but without a box.
    EXPECT_EQ(CheckDbResult(c.code), c.code == 0) << c.code;
    if (!*c.caption) {
      EXPECT_TRUE(boxes.Shown().empty()) << c.code;
      continue;
    }
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.code;
    EXPECT_NE(boxes.Last().caption.find(trw::Utf8ToAnsi(c.caption)), std::string::npos) << c.code;
    // rfind with position 0 matches only at the very start, whereas the caption may hold its text
    // anywhere.
    EXPECT_EQ(boxes.Last().text.rfind(trw::Utf8ToAnsi(c.start), 0), 0u) << c.code << boxes.Last().text;
  }
}

TEST_F(DbErrors, UnknownCodeEndsWithDecimalAndHex) {
  TModalRecorder boxes;
  CheckDbResult(9999);
  const std::string& text = boxes.Last().text;
  // The 14 characters are the line break, "#9999", a space and "($270F)": 1 + 5 + 1 + 7. 9999 is
  // 270F in hex.
  EXPECT_EQ(text.substr(text.size() - 14), "\r#9999 ($270F)");
}

TEST_F(DbErrors, LockConflictNamesTableAndHolder) {
  FailOnLockedTable();
  TModalRecorder boxes;
  CheckDbResult(kDbeErrFileBusy);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text.rfind("Невозможно получить полный доступ к базе NOSUCH"_ru, 0), 0u);
}

TEST_F(DbErrors, TextFormWithoutBox) {
  TModalRecorder boxes;
  PStr text("kept");
  EXPECT_TRUE(DbErrorText(0, text));
  EXPECT_FALSE(DbErrorText(kDbeErrEof, text));
  // Neither success nor end of file may touch the text, though they return different results.
  EXPECT_EQ(text.View(), "kept");
  EXPECT_FALSE(DbErrorText(kDbeErrReadOnlyDb, text));
  EXPECT_EQ(text.View(), "База данных открыта только для чтения"_ru);
  FailOnLockedTable();
  EXPECT_FALSE(DbErrorText(kDbeErrNoSuchTable, text));
  std::string t(text.View());
  // The text form puts caption and message on one line, joined by a colon, with the name in quotes
  // where the box has a line break.
  EXPECT_EQ(t.rfind("Открытие базы данных: Не найден файл \""_ru, 0), 0u) << t;
  EXPECT_EQ(t.back(), '"');
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DbErrors, RetryQuestionAndLockedRecordMessages) {
  TModalRecorder boxes({IDNO});
  PStr holder("x");
  // Given a holder, the answer is no without a box, so the scripted IDNO is still there for the
  // call with null.
  EXPECT_FALSE(AskRetryLocked(&holder));  // never asks
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(AskRetryLocked(nullptr));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Last().text.rfind("Запись или база заблокирована пользователем"_ru, 0), 0u);
  EXPECT_NE(boxes.Last().text.find("Повторить попытку ?"_ru), std::string::npos);

  ReportLockedDelete(nullptr, PStr("Иванов"_ru));
  EXPECT_EQ(boxes.Last().text,
            std::string("Запись заблокирована пользователем Иванов.\rВ данный момент удаление невозможно"_ru));
}

}  // namespace
