// The chooser's maintenance of the blank files: the search by title and by
// file name (and its dialog's two OK presses), a new blank at the top level,
// a header rewrite that renames the file (the replace question before any
// write, a held file refused), a middle section level renamed below it only,
// a failed rename put back whole, and a blank taken off the list.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "BlankFixtureFiles.h"
#include "KeyDrive.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blankwin/chooser/BlankMaintenance.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiListView.h"

namespace {

using blankfiles::Bytes;

class BlankMaintenance : public ::testing::Test {
 protected:
  std::string root, dir, saved;
  void SetUp() override {
    BindLangLibrary();
    ASSERT_TRUE(LoadEnvLibrary());
    root = trwtest::FreshTempFolder("trwblankmaint" + trwtest::Pid());
    dir = root + "\\B";
    CreateDirectoryA(dir.c_str(), nullptr);
    saved = GetBlankDirList();
    SetBlankDirList(dir);
    RebuildDirLists();
    FreeBlankListCache();
  }
  void TearDown() override {
    FreeBlankListCache();
    SetBlankDirList(saved);
    RebuildDirLists();
    FreeEnvLibrary();
    trwtest::RemoveTree(root);
  }
  std::string At(const std::string& name) const { return dir + "\\" + name; }
  void Write(const std::string& name, const std::string& title, const std::string& part) {
    ASSERT_TRUE(blankfiles::WriteBlank(At(name), title, {"строка"_ru}, kBlankFormatVersion, part));
  }
  TBlankHeader Header(const std::string& name) {
    auto item = ReadBlankItem(At(name));
    return item ? item->Header : TBlankHeader(nullptr, "<none>", "<none>");
  }
};

std::vector<std::string> Files(const std::vector<TBlankSearchHit>& hits) {
  std::vector<std::string> out;
  for (const auto& h : hits) out.push_back(h.File);
  return out;
}

TEST_F(BlankMaintenance, SearchByTitleAndByFileName) {
  Write("PLAT.BLW", "Платежное поручение~Платёжка"_ru, "Банк"_ru);
  Write("KASSA.BLW", "Приходный ордер"_ru, "Касса"_ru);
  Write("AKT.BLW", "Акт сверки с платежами"_ru, "");
  const TBlankList* list = EnsureBlankList();
  ASSERT_TRUE(list);
  struct TCase {
    std::string text;
    int kind;
    std::vector<std::string> files;
  } cases[] = {
      {"ПЛАТ"_ru, kSearchByTitle, {"AKT.BLW", "PLAT.BLW"}},  // any case, inside the title
      {"платёжка"_ru, kSearchByTitle, {"PLAT.BLW"}},          // the second variant too
      {"Акт*"_ru, kSearchByTitle, {"AKT.BLW"}},               // a "*" is the mask itself
      {"ордер*"_ru, kSearchByTitle, {}},
      {"*ордер;Акт*"_ru, kSearchByTitle, {"AKT.BLW", "KASSA.BLW"}},
      {"kas", kSearchByFile, {"KASSA.BLW"}},
      {"*.blw", kSearchByFile, {"AKT.BLW", "KASSA.BLW", "PLAT.BLW"}},
      {"Касса"_ru, kSearchByFile, {}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> got = Files(FindBlanks(*list, c.text, c.kind));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.files) << c.text;
  }
  std::vector<TBlankSearchHit> hits = FindBlanks(*list, "plat", kSearchByFile);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Title, "Платежное поручение~Платёжка"_ru);  // as stored
  EXPECT_EQ(hits[0].Section, "Банк"_ru);
}

// The first OK searches and selects the first row; the second takes it.
TEST_F(BlankMaintenance, TheSearchDialogTakesTheRowAtTheSecondOk) {
  Write("ONE.BLW", "Первый отчёт"_ru, "Отчёты"_ru);
  Write("TWO.BLW", "Второй отчёт"_ru, "Отчёты"_ru);
  Write("THREE.BLW", "Письмо"_ru, "");
  TModalRecorder script;
  int rowsAfterFirst = -1, selected = -1, boxes = 0;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      ++boxes;
      return;
    }
    auto* d = dynamic_cast<TBlankSearchDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d);
    EXPECT_EQ(r.caption, "Поиск бланка"_ru);
    ASSERT_TRUE(d->OpenForScript());
    d->Text->SetText(PStr("отчёт"_ru));
    d->RefreshControls();
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    PumpUntil([&] { return !d->Hits.empty(); }, 2000);
    rowsAfterFirst = int(SendMessageA(d->List->Window, LVM_GETITEMCOUNT, 0, 0));
    selected = d->List->SelectedIndex();
    ASSERT_TRUE(d->Window);  // still open after the search
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    PumpUntil([&] { return !d->Window; }, 2000);
  };
  TBlankSearchHit hit;
  ASSERT_TRUE(TBlankSearchDialog::Run(nullptr, hit));
  EXPECT_EQ(rowsAfterFirst, 2);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(hit.Section, "Отчёты"_ru);
  EXPECT_TRUE(hit.File == "ONE.BLW" || hit.File == "TWO.BLW") << hit.File;

  // Nothing found: the error box, and the dialog stays until Cancel.
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      EXPECT_EQ(r.text, "Бланк не найден"_ru);
      ++boxes;
      return;
    }
    auto* d = dynamic_cast<TBlankSearchDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    d->Text->SetText(PStr("нет такого"_ru));
    d->RefreshControls();
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(d->Window);
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
    PumpUntil([&] { return !d->Window; }, 2000);
  };
  EXPECT_FALSE(TBlankSearchDialog::Run(nullptr, hit));
  EXPECT_EQ(boxes, 1);
}

// A new blank at the top level is in "Временный раздел" and reads back as a blank.
TEST_F(BlankMaintenance, ANewBlankAtTheTopGoesToTheTemporarySection) {
  TBlankParamsData data;
  FillNewBlankParams("", data);
  EXPECT_EQ(ParamText(data.Part), "Временный раздел"_ru);
  EXPECT_EQ(ParamText(data.Title), "Без имени"_ru);
  EXPECT_EQ(ParamText(data.FileName), "NONAME.BLW");
  EXPECT_EQ(ParamText(data.MainIdent), "НОМЕР"_ru);
  EXPECT_EQ(data.IdentSwitches, 3);
  SetParamText(data.FileName, "new");
  SetParamText(data.Archive, "new.arc");
  NormalizeParamsNames(data);
  EXPECT_EQ(ParamText(data.FileName), "new.BLW");
  EXPECT_EQ(ParamText(data.Archive), "NEW.ARC");
  ASSERT_TRUE(WriteNewBlankFile(At("NEW.BLW"), data));
  TBlankHeader h = Header("NEW.BLW");
  EXPECT_EQ(h.Part, "Временный раздел"_ru);
  EXPECT_EQ(h.Title, "Без имени"_ru);
  EXPECT_EQ(h.Archive, "NEW.ARC");
  // The whole file loads as a blank the editor opens.
  TBlankHeader whole(nullptr, "", "");
  TUniEditor* page = blankfiles::TPage::Make();
  ASSERT_TRUE(page);
  TBlankFileParts parts;
  std::string message;
  EXPECT_EQ(ReadBlankFile(At("NEW.BLW"), whole, *page, parts, message), kBlankLoaded) << message;
  TUiObject::Free(page);
  FillNewBlankParams("Касса:Ордера~Cash"_ru, data);
  EXPECT_EQ(ParamText(data.Part), "Касса:Ордера"_ru);
  EXPECT_EQ(ParamText(data.AltPart), "Cash");
}

// Parameters that rename the file: the old name is kept as ".BAK", the page
// is carried whole; the replace question comes before anything is written.
TEST_F(BlankMaintenance, ARenameKeepsThePageAndAsksBeforeWriting) {
  Write("OLD.BLW", "Старый"_ru, "Раздел"_ru);
  const std::string before = Bytes(At("OLD.BLW"));
  auto retitle = [](TBlankHeader& h) { h.Title = "Новый"_ru; };
  ASSERT_TRUE(RewriteBlankHeader(At("OLD.BLW"), At("NEW.BLW"), retitle));
  EXPECT_FALSE(FileExistsFF(At("OLD.BLW")));
  EXPECT_EQ(Bytes(At("OLD.BAK")), before);
  EXPECT_EQ(Header("NEW.BLW").Title, "Новый"_ru);
  // Only the title changed: the rest of the header and the file stay.
  const std::string after = Bytes(At("NEW.BLW"));
  const std::string tail = before.substr(before.find("строка"_ru) - 40);
  EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
  EXPECT_EQ(after.size() - before.size(), std::string("Новый"_ru).size() - std::string("Старый"_ru).size());

  // Onto an existing file: No writes nothing at all; Yes keeps the replaced one.
  Write("OTHER.BLW", "Другой"_ru, "Раздел"_ru);
  const std::string other = Bytes(At("OTHER.BLW")), renamed = Bytes(At("NEW.BLW"));
  {
    TModalRecorder answers{IDNO};
    EXPECT_FALSE(RewriteBlankHeader(At("NEW.BLW"), At("OTHER.BLW"), [](TBlankHeader& h) { h.Title = "X"; }));
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Last().text, trw::UiText(10120) + At("OTHER.BLW") + trw::UiText(10121));
  }
  EXPECT_EQ(Bytes(At("NEW.BLW")), renamed);
  EXPECT_EQ(Bytes(At("OTHER.BLW")), other);
  // Yes, but the file cannot be put in place (a reader holds it): the retry
  // question is given up and both files stay as they were.
  HANDLE reader = CreateFileA(At("OTHER.BLW").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  {
    TModalRecorder answers{IDYES, IDCANCEL, IDOK};
    EXPECT_FALSE(RewriteBlankHeader(At("NEW.BLW"), At("OTHER.BLW"), [](TBlankHeader& h) { h.Title = "X"; }));
  }
  CloseHandle(reader);
  EXPECT_EQ(Bytes(At("NEW.BLW")), renamed);
  EXPECT_EQ(Bytes(At("OTHER.BLW")), other);
  {
    TModalRecorder answers{IDYES};
    EXPECT_TRUE(RewriteBlankHeader(At("NEW.BLW"), At("OTHER.BLW"), [](TBlankHeader& h) { h.Title = "X"; }));
  }
  EXPECT_EQ(Bytes(At("OTHER.BAK")), other);  // the replaced file kept
  EXPECT_EQ(Header("OTHER.BLW").Title, "X");
  EXPECT_FALSE(FileExistsFF(At("NEW.BLW")));
}

// A blank held for writing (its editor, here or elsewhere) is refused with
// the sharing message; the file stays as it was.
TEST_F(BlankMaintenance, AHeldBlankIsRefusedAndStaysAsItWas) {
  Write("HELD.BLW", "Занят"_ru, "Раздел"_ru);
  const std::string before = Bytes(At("HELD.BLW"));
  HANDLE held = CreateFileA(At("HELD.BLW").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  TModalRecorder boxes;
  for (const char* target : {"HELD.BLW", "FREE.BLW"})
    EXPECT_FALSE(RewriteBlankHeader(At("HELD.BLW"), At(target), [](TBlankHeader& h) { h.Title = "X"; })) << target;
  CloseHandle(held);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Last().text.find(trw::UiText(12027)), std::string::npos) << boxes.Last().text;
  EXPECT_EQ(Bytes(At("HELD.BLW")), before);
  EXPECT_FALSE(FileExistsFF(At("FREE.BLW")));
  EXPECT_FALSE(FileExistsFF(At("HELD.BAK")));
}

TEST_F(BlankMaintenance, ASectionLevelIsReplacedInTheVariantInUse) {
  struct TCase {
    bool alt;
    std::string part, want;
  } cases[] = {
      {false, "A:B:C", "A:Q:C"},        {false, "A:B", "A:Q"},
      {false, "A", "A"},                {false, "A:B~X:Y:Z", "A:Q~X:Y:Z"},
      {true, "A:B~X:Y:Z", "A:B~X:Q:Z"}, {true, "A:B:C", "A:Q:C"},
  };
  for (const TCase& c : cases) {
    gUseAltBlankTitles = c.alt;
    EXPECT_EQ(ReplaceSectionLevel(c.part, 2, "Q"), c.want) << c.part << " " << c.alt;
  }
  gUseAltBlankTitles = false;
}

// Renaming the middle level of a three-level section changes the blanks below
// it only; a blank that cannot be written puts back the ones already written.
TEST_F(BlankMaintenance, AMiddleSectionIsRenamedBelowItOnly) {
  struct TBlank {
    const char* file;
    std::string part, renamed;
  } blanks[] = {
      {"B1.BLW", "Отчёты:Банк:Выписки"_ru, "Отчёты:Банки:Выписки"_ru},
      {"B2.BLW", "Отчёты:Банк"_ru, "Отчёты:Банки"_ru},
      {"B3.BLW", "Отчёты:Банковские"_ru, "Отчёты:Банковские"_ru},  // a sibling with the same start
      {"B4.BLW", "Отчёты:Касса:Банк"_ru, "Отчёты:Касса:Банк"_ru},
      {"B5.BLW", "Банк"_ru, "Банк"_ru},
  };
  for (const TBlank& b : blanks) Write(b.file, b.file, b.part);
  std::vector<std::string> bytes;
  for (const TBlank& b : blanks) bytes.push_back(Bytes(At(b.file)));

  // B2 held: nothing of the section changes.
  HANDLE held = CreateFileA(At("B2.BLW").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  {
    TModalRecorder boxes;
    EXPECT_FALSE(RenameSectionOfBlanks(*EnsureBlankList(), "Отчёты:Банк"_ru, "Банки"_ru));
  }
  CloseHandle(held);
  for (size_t i = 0; i < std::size(blanks); ++i) EXPECT_EQ(Bytes(At(blanks[i].file)), bytes[i]) << blanks[i].file;

  ASSERT_TRUE(RenameSectionOfBlanks(*EnsureBlankList(), "Отчёты:Банк"_ru, "Банки"_ru));
  for (const TBlank& b : blanks) {
    EXPECT_EQ(Header(b.file).Part, b.renamed) << b.file;
    if (b.part == b.renamed) {
      EXPECT_EQ(Bytes(At(b.file)), bytes[size_t(&b - blanks)]) << b.file;
    }
  }
}

// Taking a blank off the list renames it to its backup name; nothing is deleted.
TEST_F(BlankMaintenance, ARemovedBlankEndsInAnUnderscore) {
  Write("GONE.BLW", "Ушёл"_ru, "Раздел"_ru);
  const std::string before = Bytes(At("GONE.BLW"));
  ASSERT_TRUE(RemoveBlankFile(At("GONE.BLW")));
  EXPECT_FALSE(FileExistsFF(At("GONE.BLW")));
  EXPECT_EQ(Bytes(At("GONE.BL_")), before);
  FreeBlankListCache();
  EXPECT_EQ(EnsureBlankList()->size(), 0u);
}

}  // namespace
