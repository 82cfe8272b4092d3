// A filled blank written as DOS and Windows text with its frames drawn again
// and read back, the questions of the transfers answered through the modal
// seam, and a page exported as a picture.
#include <gtest/gtest.h>

#include <fstream>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "BlankFixtureFiles.h"
#include "CodePageText.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "RuntimeFixture.h"
#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "blanks/BoxDrawing.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blankwin/blankview/BlankTransfers.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankview/BlankView.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/Module.h"

namespace {

using blankfiles::TPage;

std::string Utf8Of(const std::string& text, unsigned page) { return trwtest::Recode(text, page, CP_UTF8); }

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> LinesOf(const std::string& bytes, unsigned page) {
  std::vector<std::string> lines;
  std::stringstream s(bytes);
  for (std::string l; std::getline(s, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(Utf8Of(l, page));
  }
  return lines;
}

// A frame of 30 columns round the first three rows, a page break at row 4,
// a typed sum and its double.
bool WriteFramedBlank(const std::string& file) {
  TPage* e = TPage::Make();
  if (!e) return false;
  const std::string page = "  Сумма:\r\n  Итого:\r\n\r\n  Конец\r\n"_ru;
  e->SetText(page.c_str(), page.size());
  e->AddObject(new TFrameObject(e, 1, 1, 30, 3));
  e->AddObject(new TPageBreakObject(e, 4));
  for (int i = 0; i < 2; ++i) {
    auto* f = new TFieldObject(e, 12, 1 + i, 10, 1);
    f->Text = i ? "ИТОГО"_ru : "СУММА"_ru, f->FieldKind = uint8_t(i), f->InputType = kInputNumber, f->Decimals = 2;
    if (i) f->KindByteB = 0;
    f->Normalize(false);
    e->AddObject(f);
  }
  TBlankHeader h(e, "Платежи"_ru, "Рамка"_ru);
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula = {"ИТОГО = СУММА * 2"_ru};
  parts.Trailer = std::string(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

class BlankTransfers : public RuntimeFixture {
 protected:
  EditorTestApp app;
  std::string dir, file;
  TBlankViewFrame* frame = nullptr;
  TViewingMachine* view = nullptr;
  std::vector<std::string> asked;  // the titles of the dialogs and the texts of the boxes

  void SetUp() override {
    RuntimeFixture::SetUp();
    BindLangLibrary();
    InitDateSettings();
    InstallDirectInterpreter();
    InitBuiltins();
    InstallEditorTextSource();
    InstallBlankViewServices();
    InstallBlankTransfers();
    dir = trwtest::FreshTempFolder("trwtransfers" + trwtest::Pid());
    file = dir + "\\FRAMED.BLW";
    ASSERT_TRUE(WriteFramedBlank(file));
    bool refused = false;
    frame = static_cast<TBlankViewFrame*>(app.CreateChecked(TBlankViewFrame::Create(nullptr, false, file), refused));
    if (refused) frame = nullptr;
    ASSERT_TRUE(frame);
    view = frame->ViewOf();
    ASSERT_TRUE(view);
    for (int32_t i = 0; i < view->Objects->Count; ++i)
      if (auto* f = dynamic_cast<TFieldEditor*>(view->Objects->Object(i)); f && f->IsInput()) f->SetEditText("5");
    view->RecalcBlank();
    ASSERT_TRUE(view->Calculated);
  }
  void TearDown() override {
    SetModalScript({});
    if (frame) TUiObject::Free(frame);
    SetBlankServices(TBlankServices{});
    gBlankTransfer = nullptr;
    trwtest::RemoveTree(dir);
    RuntimeFixture::TearDown();
  }
  // Dialogs answer with the change given; boxes with the button given.
  void Answer(std::function<void(void*)> dialog, int box = IDYES) {
    SetModalScript([this, dialog, box](const TModalRequest& r) {
      asked.push_back(trw::AnsiToUtf8(r.kind == TModalKind::Dialog ? r.caption : r.text));
      if (r.kind != TModalKind::Dialog) return box;
      if (!dialog) return IDCANCEL;
      dialog(r.dialog);
      return IDOK;
    });
  }
  bool Transfer(const std::string& name, int kind, bool askGraphics, bool windowsText, bool askExisting = false) {
    int code = -1;
    std::unique_ptr<TBlankFileOp> op(
        TBlankFileOp::CreateEx(view, askGraphics, windowsText, askExisting, code, 0x3D02, name.c_str()));
    return op && op->Execute(kind);
  }
};

TEST_F(BlankTransfers, AFilledBlankGoesOutAsDosAndWindowsTextWithItsFrames) {
  const std::string dosFile = dir + "\\OUT.TXT", winFile = dir + "\\OUTW.TXT";
  Answer(nullptr);
  ASSERT_TRUE(Transfer(dosFile, kFileWriteFilled, false, false));
  const std::string bar(28, '-');
  auto repeat = [](const char* s, int n) {
    std::string out;
    while (n--) out += s;
    return out;
  };
  std::vector<std::string> dos = {
      "┌" + repeat("─", 28) + "┐",
      "│  Сумма:        5.00        │",
      "│  Итого:       10.00        │",
      "│" + std::string(28, ' ') + "│",
      "\f",
      "└" + repeat("─", 28) + "┘",
      "  Конец",
      "",  // the page's last, empty row
  };
  EXPECT_EQ(LinesOf(ReadAll(dosFile), 866), dos);

  // The Windows text replaces the box characters unless asked otherwise.
  ASSERT_TRUE(Transfer(winFile, kFileWriteFilled, false, true));
  std::vector<std::string> win = {
      "+" + bar + "+", "|  Сумма:        5.00        |", "|  Итого:       10.00        |",
      "|" + std::string(28, ' ') + "|", "\f", "+" + bar + "+", "  Конец", "",
  };
  EXPECT_EQ(LinesOf(ReadAll(winFile), 1251), win);
  EXPECT_TRUE(asked.empty());

  // Read back as the text editors read DOS text: the lines in the Windows code page.
  TPage* page = TPage::Make();
  ASSERT_TRUE(page);
  int code = -1;
  std::unique_ptr<TBlankFileOp> back(TBlankFileOp::CreateEx(page, false, false, false, code, 0x3D00, dosFile.c_str()));
  ASSERT_TRUE(back && back->Execute(kFileReadDos));
  ASSERT_GE(page->LineCount(), 7);
  const TCStrObj* sum = page->Lines->Line(2);
  EXPECT_EQ(std::string(sum->Text + 1, size_t(sum->Length - 2)), "  Сумма:        5.00        "_ru);
  back.reset();
  TUiObject::Free(page);
}

// The graphics question starts on the code page's own choice; "none" leaves the
// border lines out and blanks the sides. A cancelled question writes nothing.
TEST_F(BlankTransfers, TheGraphicsQuestionChoosesHowFramesAreDrawn) {
  const std::string out = dir + "\\NONE.TXT";
  int offered = -1;
  Answer([&](void* data) {
    auto* d = static_cast<TGraphicsConversionData*>(data);
    offered = d->Mode;
    d->Mode = kFrameCharsNone;
  });
  ASSERT_TRUE(Transfer(out, kFileWriteFilled, true, false));
  EXPECT_EQ(offered, kFrameCharsBox);
  EXPECT_EQ(asked, std::vector<std::string>{"Тип преобразования графики"});
  EXPECT_EQ(LinesOf(ReadAll(out), 866),
            (std::vector<std::string>{"   Сумма:        5.00", "   Итого:       10.00", "", "\f", "  Конец", ""}));
  ASSERT_TRUE(Transfer(out, kFileWriteFilled, true, true));
  EXPECT_EQ(offered, kFrameCharsPlain);

  Answer(nullptr);
  const std::string cancelled = dir + "\\CANCEL.TXT";
  EXPECT_FALSE(Transfer(cancelled, kFileWriteFilled, true, false));
  EXPECT_FALSE(PathExists(cancelled));
}

// An existing file: Yes replaces it, No appends, Cancel makes no transfer.
TEST_F(BlankTransfers, AnExistingFileIsReplacedOrAppendedTo) {
  const std::string out = dir + "\\EXIST.TXT";
  std::ofstream(out, std::ios::binary) << "old\r\n";
  struct Case {
    int answer;
    bool made;
    const char* starts;
  } cases[] = {{IDCANCEL, false, "old\r\n"}, {IDNO, true, "old\r\n+"}, {IDYES, true, "+"}};
  for (const Case& c : cases) {
    asked.clear();
    Answer([](void* d) { static_cast<TGraphicsConversionData*>(d)->Mode = kFrameCharsPlain; }, c.answer);
    EXPECT_EQ(Transfer(out, kFileWriteFilled, false, true, true), c.made) << c.answer;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0], "Файл " + trw::AnsiToUtf8(out) + " существует. Заменить, а не дописать?");
    std::string text = ReadAll(out);
    EXPECT_EQ(text.substr(0, std::string(c.starts).size()), c.starts) << c.answer;
  }
}

// A page goes out as a readable picture at the chosen resolution; a
// cancelled question writes nothing.
TEST_F(BlankTransfers, APageIsExportedAsAPicture) {
  const std::string bmp = dir + "\\PAGE.BMP";
  TPictureExportData offered;
  Answer([&](void* data) {
    auto* d = static_cast<TPictureExportData*>(data);
    offered = *d;
    d->Resolution = 1;
  });
  ASSERT_TRUE(Transfer(bmp, kFilePagePicture, false, false));
  EXPECT_EQ(offered.Page, 1);
  EXPECT_GE(offered.PageCount, 2);  // the page break starts a second page
  EXPECT_FALSE(offered.Colour);
  EXPECT_EQ(offered.Resolution, 0);
  std::string bytes = ReadAll(bmp);
  ASSERT_GT(bytes.size(), 62u);
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  std::memcpy(&fh, bytes.data(), sizeof fh);
  std::memcpy(&ih, bytes.data() + sizeof fh, sizeof ih);
  EXPECT_EQ(fh.bfType, 0x4D42);
  EXPECT_EQ(fh.bfSize, bytes.size());
  EXPECT_EQ(ih.biBitCount, 1);  // black and white unless the switch asks for colour
  // A4 at 72 dots per inch, rows filled to whole words.
  EXPECT_NEAR(ih.biWidth, 210 * 72 / 25.4, 32);
  EXPECT_NEAR(std::abs(ih.biHeight), 297 * 72 / 25.4, 32);
  if (const char* keep = std::getenv("TRW_KEEP_BMP")) CopyFileA(bmp.c_str(), keep, FALSE);

  Answer(nullptr);
  const std::string none = dir + "\\NONE.BMP";
  EXPECT_FALSE(Transfer(none, kFilePagePicture, false, false));
  EXPECT_FALSE(PathExists(none));
  EXPECT_EQ(PictureDpi(0), 36);
  EXPECT_EQ(PictureDpi(4), 600);
}

// The blank editor takes another Windows blank's page, formula section and
// events under its own header once the replacement is confirmed; No keeps it.
class BlankEditorTransfers : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir;
  void SetUp() override {
    BindLangLibrary();
    InstallBlankTransfers();
    dir = trwtest::FreshTempFolder("trweditortransfers" + trwtest::Pid());
  }
  void TearDown() override {
    gBlankTransfer = nullptr;
    trwtest::RemoveTree(dir);
  }
  TBlankEditorFrame* Open(const std::string& name) {
    bool refused = false;
    return static_cast<TBlankEditorFrame*>(app.CreateChecked(TBlankEditorFrame::Construct(nullptr, name), refused));
  }
  bool Transfer(TBlankEditor* e, const std::string& name, int kind) {
    int code = -1;
    std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(e, false, false, false, code, 0x3D00, name.c_str()));
    return op && op->Execute(kind);
  }
};

TEST_F(BlankEditorTransfers, AnotherBlankComesUnderThisBlanksHeader) {
  const std::string own = dir + "\\ACT.BLW", other = dir + "\\FRAMED.BLW";
  ASSERT_TRUE(blankfiles::WriteBlank(own, "Акт сверки"_ru, {"Первая строка"_ru}));
  ASSERT_TRUE(WriteFramedBlank(other));
  TBlankEditorFrame* frame = Open(own);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  {
    TModalRecorder boxes{IDNO};
    EXPECT_FALSE(Transfer(e, other, kFileImportBlank));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text, trw::UiText(10120) + own + trw::UiText(10121));
    EXPECT_EQ(e->Objects->Count, 0);
  }
  TModalRecorder boxes{IDYES};
  ASSERT_TRUE(Transfer(e, other, kFileImportBlank));
  EXPECT_EQ(e->Objects->Count, 4);
  EXPECT_EQ(std::string(e->Lines->Line(1)->Text), "  Сумма:"_ru);
  EXPECT_EQ(e->Parts.Formula, std::vector<std::string>{"ИТОГО = СУММА * 2"_ru});
  EXPECT_EQ(e->Header->Title, "Акт сверки"_ru);
  EXPECT_EQ(e->FileName, own);
  TUiObject::Free(frame);
}

// The import mode converts a DOS blank into a ".BLW" beside it, titled and
// archived by its name, and never shows a window.
TEST_F(BlankEditorTransfers, TheImportModeStoresTheDosBlankAsAWindowsBlank) {
  const std::string dos = dir + "\\SVERKA.BLN";
  std::string text;
  for (const char* l : {"Акт", "┌────┐", "│&А&&│", "└────┘"}) text += trwtest::Recode(l, CP_UTF8, 866) + "\r\n";
  std::ofstream(dos, std::ios::binary) << text;
  gDosImportPart = "Импорт"_ru;
  bool refused = false;
  app.CreateChecked(TBlankEditorFrame::ConstructImport(nullptr, dos), refused);
  gDosImportPart.clear();
  EXPECT_TRUE(refused);
  TBlankHeader header(nullptr, "", "");
  TPage* page = TPage::Make();
  ASSERT_TRUE(page);
  TBlankFileParts parts;
  std::string message;
  ASSERT_EQ(ReadBlankFile(dir + "\\SVERKA.BLW", header, *page, parts, message), kBlankLoaded) << message;
  EXPECT_EQ(header.Title, "SVERKA");
  EXPECT_EQ(header.Archive, "SVERKA.BAR");
  EXPECT_EQ(header.Part, "Импорт"_ru);
  EXPECT_EQ(page->Objects->Count, 2);  // the frame and the field
  EXPECT_EQ(std::string(page->Lines->Line(1)->Text), "Акт"_ru);
  TUiObject::Free(page);
}

// A DOS blank brought into an open blank: refusing to replace the blank file
// of its name changes nothing; accepting makes the window that blank's.
TEST_F(BlankEditorTransfers, ADosBlankReplacesTheBlankOfItsNameOnlyWhenAllowed) {
  const std::string own = dir + "\\ACT.BLW", old = dir + "\\SVERKA.BLW", dos = dir + "\\SVERKA.BLN";
  ASSERT_TRUE(blankfiles::WriteBlank(own, "Акт сверки"_ru, {"Первая строка"_ru}));
  ASSERT_TRUE(blankfiles::WriteBlank(old, "Старый"_ru, {"x"}));
  std::ofstream(dos, std::ios::binary) << trwtest::Recode("Акт\r\n┌────┐\r\n│&А&&│\r\n└────┘\r\n", CP_UTF8, 866);
  TBlankEditorFrame* frame = Open(own);
  ASSERT_TRUE(frame);
  TBlankEditor* e = frame->Editor();
  const std::string before = blankfiles::Bytes(old);
  {
    TModalRecorder boxes{IDNO};
    EXPECT_FALSE(Transfer(e, dos, kFileImportDos));
    EXPECT_EQ(boxes.Shown().size(), 1u);
  }
  EXPECT_EQ(blankfiles::Bytes(old), before);
  EXPECT_EQ(e->FileName, own);
  EXPECT_FALSE(e->ReadOnly);
  EXPECT_EQ(std::string(e->Lines->Line(1)->Text), "Первая строка"_ru);
  {
    TModalRecorder boxes{IDYES};
    ASSERT_TRUE(Transfer(e, dos, kFileImportDos));
  }
  EXPECT_EQ(e->FileName, old);
  EXPECT_EQ(e->Objects->Count, 2);
  EXPECT_NE(blankfiles::Bytes(old), before);
  EXPECT_FALSE(e->Modified);
  TUiObject::Free(frame);
}

}  // namespace
