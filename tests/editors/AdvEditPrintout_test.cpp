// The advanced editor's printout on the real print path: the control's pages go
// to the prefix's PDF printer and are read back with the host's pdftotext.
#include "editors/AdvEditPrintout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "HostCommand.h"
#include "KeyDrive.h"
#include "PdfJobs.h"
#include "winframe/Shot.h"
#include "core/EnvLib.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/AdvEditor.h"
#include "editors/EditorKinds.h"
#include "editors/TUniEditor.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiClient.h"
#include "winframe/TUiMdiFrame.h"

namespace {

// Opens a text in a real MDI child window, counts the pages the editor control lays out on the
// default printer, then sends the print or preview command and compares the outcome with that
// count. Open writes the text to a temporary file, and the file's unique name later finds the PDF.
// Pages works on its own copy of the print settings, while the commands take the program-wide
// ones, so a test puts its flags there before sending a command.
class PrintApp : public TUiApp {
 public:
  PrintApp() : TUiApp("advprint") {}
  void CreateMainWindow() override {}
};

std::string UniqueName() {
  // Every run's prefix starts its processes with the same ids: the clock tells runs apart.
  static int jobs = 0;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  // The mask keeps the low 28 bits, at most nine digits; the count after the "j" keeps two names
  // in one run apart even if the clock reads the same.
  return "trwadv" + std::to_string(now.QuadPart & 0xFFFFFFF) + "j" + std::to_string(++jobs);
}

class AdvEditPrint : public testing::Test {
 protected:
  void SetUp() override {
    BindLangLibrary();  // the page number's text
    LoadEnvLibrary();
    CreateEditorControl();
    // The skip returns from SetUp here, so main stays null and no printer is chosen.
    if (!GetEditorControl()) GTEST_SKIP() << "tredit3.dll is not beside the tests";
    // These settings are program-wide and two of the tests add kPageShowPages to them, so they are
    // set up anew before each test.
    DefaultPageSetup(DefaultPrintSettings, true);
    PrinterChoiceInit();
    ASSERT_TRUE(PrinterChoice->HasPrinter()) << "the prefix has no default printer";
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
    main = new TUiMdiFrame("main", bar);
    main->X = main->Y = 0;
    main->W = 900;
    main->H = 700;
    bool refused;
    ASSERT_TRUE(app.CreateChecked(main, refused));
    app.MainWindow = main;
    ShowWindow(main->Window, SW_SHOW);
  }
  // Runs after a skipped or failed SetUp too, hence the null checks. The frame goes first because
  // its editor still uses the control that the last call releases.
  void TearDown() override {
    if (main) TUiObject::Free(main);
    app.MainWindow = nullptr;
    if (PrinterChoice) PrinterChoiceDone();
    if (!file.empty()) std::remove(file.c_str());
    FreeEditorControl();
  }

  // The text in a file of its own, shown in an advanced editor.
  TAdvEditFrame* Open(const std::string& text1251) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    name = UniqueName();
    file = std::string(dir) + name + ".txt";
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // editor opens the file.
    std::ofstream(file, std::ios::binary) << text1251;
    if (!OpenAdvancedEditor(new TPlainTextKind(false, 1), file, nullptr)) return nullptr;
    PumpUntilQuiet(nullptr);
    // The new editor is taken to be the active MDI child, which holds only once the messages of
    // its opening have been pumped.
    HWND active = reinterpret_cast<HWND>(SendMessageA(main->Client->Window, WM_MDIGETACTIVE, 0, 0));
    TUiObject* o = ObjectFromHandle(active);
    return IsAdvEditFrame(o) ? static_cast<TAdvEditFrame*>(o) : nullptr;
  }

  // Pages the control lays out on the printer with the settings given.
  int16_t Pages(TAdvEditFrame* f, uint32_t flags) {
    TPageSetup setup = DefaultPrintSettings;
    // Replaces the flags rather than adding to them: 0 means a layout without page numbers
    // whatever the defaults say.
    setup.Flags = flags;
    std::unique_ptr<TAdvEditPrintout> p(
        TAdvEditPrintout::Create(f->Editor->Binding, f->Editor->Ctrl, &setup, "pages"));
    HDC dc = PrinterChoice->CreateDCQuiet(&setup);
    p->SetDC(dc);
    int16_t pages = p->PageCount();
    // The printout was given this DC, so it is destroyed before the DC is deleted.
    p.reset();
    DeleteDC(dc);
    return pages;
  }

  PrintApp app;
  TUiMdiFrame* main = nullptr;
  std::string name, file;
};

// The break comes before each line, so the result continues the caller's first line: "first" +
// Numbered(300) makes 301 lines.
std::string Numbered(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "\r\nline " + std::to_string(i);
  return text;
}

}  // namespace

TEST_F(AdvEditPrint, PrintNowSendsTheControlsPagesWithTheirNumbers) {
  TAdvEditFrame* f = Open("Итог = Сумма // расчет"_ru + Numbered(200));
  ASSERT_NE(f, nullptr);
  int16_t plain = Pages(f, 0), numbered = Pages(f, kPageShowPages);
  // Ten points at the printer's resolution: a page holds dozens of lines, not a handful.
  ASSERT_GE(plain, 2);
  // 201 lines on at most five pages put at least 41 on the fullest one.
  EXPECT_LE(plain, 5);
  EXPECT_GE(numbered, plain);
  EXPECT_TRUE(f->IsCommandEnabled(CmdEditorPrintNow));
  EXPECT_TRUE(f->IsCommandEnabled(CmdEditorPreview));

  // The print command has no settings argument, so the flag must be in the defaults before it is
  // sent.
  DefaultPrintSettings.Flags |= kPageShowPages;
  SendMessageA(f->Window, WM_COMMAND, CmdEditorPrintNow, 0);
  PumpUntilQuiet(nullptr);
  std::string pdf = trwtest::AwaitPdf(name);
  ASSERT_FALSE(pdf.empty()) << "no PDF came out of the queue";
  // With -layout pdftotext keeps the text as placed on the page, and "-" sends it to standard
  // output.
  std::string printed = trwtest::RunHost("pdftotext -layout '" + trwtest::UnixPath(pdf) + "' -", pdf + ".txt");
  EXPECT_NE(printed.find(trwtest::Utf8("Итог = Сумма // расчет"_ru)), std::string::npos) << printed.substr(0, 400);
  EXPECT_NE(printed.find("line 1\n"), std::string::npos);
  EXPECT_NE(printed.find("line 200"), std::string::npos);
  for (int p = 1; p <= numbered; ++p)
    EXPECT_NE(printed.find(trwtest::Utf8("стр."_ru) + std::to_string(p)), std::string::npos) << p;
  // With four pages, for example, a "5" after the page label would mean a page the control did not
  // count.
  EXPECT_EQ(printed.find(trwtest::Utf8("стр."_ru) + std::to_string(numbered + 1)), std::string::npos);
}

TEST_F(AdvEditPrint, WithASelectionOnlyItsLinesArePrinted) {
  TAdvEditFrame* f = Open("first" + Numbered(300));
  ASSERT_NE(f, nullptr);
  int16_t all = Pages(f, 0);
  // The whole text needs several pages, so a single page further down can only come from the
  // selection.
  ASSERT_GE(all, 3);
  // Shift held while the caret goes down ten lines.
  BYTE keys[256];
  GetKeyboardState(keys);
  // The high bit marks a key as held. A sent WM_KEYDOWN does not change the thread's key table, so
  // Shift has to be set there by hand.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  for (int i = 0; i < 10; ++i) SendMessageA(f->Editor->CtrlWindow, WM_KEYDOWN, VK_DOWN, 0);
  // Shift is let go before the caret moves again and before other tests read the key table.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  ASSERT_TRUE(f->Editor->Binding->GetMode(f->Editor->Ctrl, kEdModeSelection));
  EXPECT_EQ(Pages(f, 0), 1);
  // Moving the caret drops the selection, and the full page count must come back.
  f->Editor->MoveCaret(0, 0);
  EXPECT_FALSE(f->Editor->Binding->GetMode(f->Editor->Ctrl, kEdModeSelection));
  EXPECT_EQ(Pages(f, 0), all);
}

TEST_F(AdvEditPrint, ThePreviewShowsTheControlsPages) {
  TAdvEditFrame* f = Open("Итог = Сумма // расчет"_ru + Numbered(200));
  ASSERT_NE(f, nullptr);
  DefaultPrintSettings.Flags |= kPageShowPages;
  // Counted with the same flags the preview will use, or the two page counts could differ.
  int16_t pages = Pages(f, DefaultPrintSettings.Flags);
  SendMessageA(f->Window, WM_COMMAND, CmdEditorPreview, 0);
  PumpUntilQuiet(nullptr);
  TPrintPreview* preview = nullptr;
  // The preview is looked for among the top-level windows; a window with no such object behind it
  // gives null from the cast and is passed over.
  for (HWND w = GetTopWindow(nullptr); w && !preview; w = GetNextWindow(w, GW_HWNDNEXT))
    if (auto* o = dynamic_cast<TPrintPreview*>(ObjectFromHandle(w))) preview = o;
  ASSERT_NE(preview, nullptr);
  ASSERT_NE(preview->Area, nullptr);
  EXPECT_EQ(preview->Area->PageCount, pages);
  ShowWindow(preview->Window, SW_SHOWMAXIMIZED);
  PumpUntilQuiet(nullptr);
  SaveWindowShot("advedit_preview", preview->Window);
  preview->RunCommand(kPreviewNext);
  PumpUntilQuiet(nullptr);
  EXPECT_EQ(preview->Area->CurrentPage, 2);
  // Closed and pumped here, so the preview is gone before TearDown frees the frame.
  preview->RunCommand(kPreviewClose);
  PumpUntilQuiet(nullptr);
}
