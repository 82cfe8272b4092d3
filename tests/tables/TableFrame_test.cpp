// Table frames: the place of an MDI table window kept between runs, saved
// places that lie off the screen, the command relay to the grids, the split
// frame's limits with a real mouse drag, the embedded frame's size and Tab
// keys, and the selection dialog's buttons. With TRW_SHOT_DIR set, the MDI
// table window is saved as frame.bmp and the selection dialog as select.bmp.
#include "FrameFixture.h"
#include "ModalScript.h"
#include "winframe/Shot.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "winframe/TUiInputLine.h"

namespace {

TEST_F(FrameTest, PlaceMaximisedStateAndWidthsComeBackOnReopening) {
  SampleFrame* f = Open("Frame1");
  ASSERT_TRUE(f);
  EXPECT_STREQ(f->ClassName(), "TrWinTabl1");
  EXPECT_TRUE(GetClassLongPtrA(f->Window, GCLP_HICON));  // the table icon of the resources
  EXPECT_EQ(GetParent(f->Window), main->Client->Window);
  EXPECT_EQ(f->Sample()->refreshes, 1);  // the first refresh came before the window
  MoveWindow(f->Window, 30, 40, 500, 300, TRUE);
  f->Grid->StoredWidths[1] = 120;
  TUiObject::Free(f);
  EXPECT_EQ(SysIniReadString("Frame1", "Coords", ""), "30,40,500,300");
  EXPECT_FALSE(SysIniReadBool("Frame1", "Maximized", true));
  EXPECT_EQ(SysIniReadString("Frame1", "ColsWid", ""), ",120");

  f = Open("Frame1");
  ASSERT_TRUE(f);
  RECT r = PlaceOf(f);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 300);
  EXPECT_EQ(f->Grid->StoredWidths[1], 120);
  // The grid fills the frame above its status line.
  RECT client, grid, status;
  GetClientRect(f->Window, &client);
  GetWindowRect(f->Grid->Window, &grid);
  GetWindowRect(f->StatusLine->Window, &status);
  EXPECT_EQ(grid.bottom, status.top);
  EXPECT_EQ(status.bottom - grid.top, client.bottom);
  EXPECT_EQ(GetFocus(), f->Grid->Window);

  SendMessageA(main->Client->Window, WM_MDIMAXIMIZE, WPARAM(f->Window), 0);
  Settle();
  EXPECT_TRUE(IsZoomed(f->Window));
  TUiObject::Free(f);
  EXPECT_TRUE(SysIniReadBool("Frame1", "Maximized", false));
  EXPECT_EQ(SysIniReadString("Frame1", "Coords", ""), "30,40,500,300");  // the normal place

  // Maximised again only when no other table window is active.
  f = Open("Frame1");
  ASSERT_TRUE(f);
  EXPECT_TRUE(IsZoomed(f->Window));
  if (getenv("TRW_SHOT_DIR")) {
    SendMessageA(main->Client->Window, WM_MDIRESTORE, WPARAM(f->Window), 0);
    f->Grid->MoveTo(1, 3);
    Settle();
    RECT m;
    GetWindowRect(main->Window, &m);
    SaveScreenShot("frame", m);
    SendMessageA(main->Client->Window, WM_MDIMAXIMIZE, WPARAM(f->Window), 0);
  }
  SampleFrame* other = Open("Frame2");
  ASSERT_TRUE(other);
  TUiObject::Free(f);
  SysIniWriteBool("Frame1", "Maximized", true);
  f = Open("Frame1");
  ASSERT_TRUE(f);
  EXPECT_FALSE(IsZoomed(f->Window));
  EXPECT_EQ(PlaceOf(f).left, 30);
  TUiObject::Free(f);
  TUiObject::Free(other);
}

TEST_F(FrameTest, AnOffScreenOrDamagedPlaceIsNotKept) {
  RECT area;
  GetClientRect(main->Client->Window, &area);
  struct Case {
    const char* coords;
    bool kept;       // the saved size is used
    bool onScreen;   // and the window is inside the client area
  } cases[] = {
      {"5000,4000,400,300", true, true},  // off every screen: brought back
      {"-3000,20,400,300", true, true},
      {"10,10,0,300", false, true},       // no width
      {"1,2,3", false, true},             // malformed
      {"a,b,c,d", false, true},
      {"20,30,400,300", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coords);
    SysIniWriteString("Frame3", "Coords", c.coords);
    SampleFrame* f = Open("Frame3");
    ASSERT_TRUE(f);
    RECT r = PlaceOf(f), common;
    EXPECT_EQ(r.right - r.left == 400 && r.bottom - r.top == 300, c.kept);
    EXPECT_TRUE(IntersectRect(&common, &r, &area));
    EXPECT_GE(r.left, area.left);
    EXPECT_GE(r.top, area.top);
    TUiObject::Free(f);
  }
}

TEST_F(FrameTest, AGridThatCannotReadItsRowsMakesNoWindow) {
  auto f = TTableFrame::Construct(new SampleFrame(static_cast<TUiObject*>(nullptr), "Frame4"), nullptr);
  ASSERT_TRUE(f);
  f->Sample()->opens = false;
  bool refused;
  EXPECT_FALSE(app.CreateChecked(f, refused));
  EXPECT_TRUE(refused);  // the grid has said why; nothing more is reported
}

// A split frame over two sample grids.
class SampleSplit : public TSplitTableFrame {
 public:
  explicit SampleSplit(int32_t lowerRows) : TSplitTableFrame("Две таблицы"_ru, lowerRows) {}
  TTableGrid* CreateGrid(void*) override { return new SectionGrid(this, kGridVLines, "SplitUp"); }
  TTableGrid* CreateSecondGrid(void*) override { return new SectionGrid(this, kGridVLines, "SplitDown"); }
  SectionGrid* Upper() { return static_cast<SectionGrid*>(Grid); }
  SectionGrid* Lower() { return static_cast<SectionGrid*>(SecondGrid); }
};

TEST_F(FrameTest, FontCommandsReachEveryGridOtherCommandsStopAtTheFirstTaker) {
  auto f = TTableFrame::Construct(new SampleSplit(5), nullptr);
  ASSERT_TRUE(f);
  bool refused;
  ASSERT_TRUE(app.CreateChecked(f, refused));
  EXPECT_EQ(f->SecondGrid->EmbeddingKind, 1);
  EXPECT_TRUE(f->Grid->ChildOptions & kGridChildPane);
  EXPECT_TRUE(GetWindowLongA(f->SecondGrid->Window, GWL_STYLE) & WS_TABSTOP);
  int32_t up = f->Upper()->refreshes, down = f->Lower()->refreshes;
  EXPECT_EQ(SendMessageA(f->Window, WM_COMMAND, CmdDialogFontsChanged, 0), 0);
  EXPECT_EQ(f->Upper()->refreshes, up + 1);
  EXPECT_EQ(f->Lower()->refreshes, down + 1);
  SendMessageA(f->Window, WM_COMMAND, CmdTableFontsChanged, 0);
  EXPECT_EQ(f->Upper()->refreshes + f->Lower()->refreshes, up + down + 4);

  SendMessageA(f->Window, WM_COMMAND, CmdEditRow, 0);
  EXPECT_EQ(f->Upper()->commands.size() + f->Lower()->commands.size(), 1u);
  // A grid that does not take it passes it on to the next one.
  f->Upper()->takeCommands = f->Lower()->takeCommands = false;
  f->Upper()->commands.clear();
  f->Lower()->commands.clear();
  EXPECT_NE(SendMessageA(f->Window, WM_COMMAND, CmdEditRow, 0), 1);
  EXPECT_EQ(f->Upper()->commands.size(), 1u);
  EXPECT_EQ(f->Lower()->commands.size(), 1u);
  TUiObject::Free(f);
}

TEST_F(FrameTest, TheSplitterIsDraggedWithinItsLimits) {
  auto f = TTableFrame::Construct(new SampleSplit(0), nullptr);
  ASSERT_TRUE(f);
  f->X = 0;
  f->Y = 0;
  f->W = 600;
  f->H = 400;
  bool refused;
  ASSERT_TRUE(app.CreateChecked(f, refused));
  Settle();
  int32_t hl = f->SecondStatusLine->GetHeight(), hu = f->StatusLine->GetHeight();
  EXPECT_EQ(f->LowerHeight, hl);  // only the lower status line below the splitter
  RECT client;
  GetClientRect(f->Window, &client);
  auto drag = [&](int32_t toY) {
    POINT from{client.right / 2, f->SplitterY()}, to{client.right / 2, toY};
    ClientToScreen(f->Window, &from);
    ClientToScreen(f->Window, &to);
    SetCursorPos(from.x, from.y);
    Settle();
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Settle();
    EXPECT_TRUE(f->Drag.Active());  // a press on the line starts the drag before any move
    SetCursorPos(to.x, to.y);
    Settle();
    SendMouse(MOUSEEVENTF_LEFTUP);
    Settle();
    EXPECT_FALSE(f->Drag.Active());
  };
  drag(client.bottom / 2);
  EXPECT_NEAR(f->LowerHeight, client.bottom - client.bottom / 2, 2);
  RECT lower;
  GetWindowRect(f->SecondGrid->Window, &lower);
  EXPECT_GT(lower.bottom - lower.top, 0);
  drag(client.bottom - 1);  // down to the bottom: the lower status line stays
  EXPECT_GE(f->LowerHeight, hl);
  drag(1);                  // up to the top: the upper status line stays in the window
  EXPECT_LE(f->LowerHeight, client.bottom - hu);
  RECT status;
  GetWindowRect(f->StatusLine->Window, &status);
  MapWindowPoints(nullptr, f->Window, reinterpret_cast<POINT*>(&status), 2);
  EXPECT_GE(status.top, 0);

  // A drag that loses the mouse to another window ends where it began.
  const int32_t before = f->LowerHeight;
  POINT from{client.right / 2, f->SplitterY()}, away{client.right / 2, client.bottom / 3};
  ClientToScreen(f->Window, &from);
  ClientToScreen(f->Window, &away);
  SetCursorPos(from.x, from.y);
  Settle();
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  Settle();
  ASSERT_TRUE(f->Drag.Active());
  SetCapture(TestStage()->Window);
  ReleaseCapture();
  Settle();
  EXPECT_FALSE(f->Drag.Active());
  SetCursorPos(away.x, away.y);
  Settle();
  SendMouse(MOUSEEVENTF_LEFTUP);
  Settle();
  EXPECT_EQ(f->LowerHeight, before);
  TUiObject::Free(f);
}

// A dialog with an input line, an embedded table and another input line.
class FrameDialog : public TFramePage<SampleFrame> {
 public:
  FrameDialog() : TFramePage("Таблица в диалоге"_ru, true, 0x40 | 0x100) {}
  SampleFrame* MakeFrame() override { return TTableFrame::Construct(new SampleFrame(this, "Embedded"), nullptr); }
};

TEST_F(FrameTest, AnEmbeddedTableIsSizedForItsRowsAndTabLeavesIt) {
  TModalRecorder script;
  bool ran = false;
  script.onShow = [&](const TModalRequest& r) {
    auto d = dynamic_cast<FrameDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    ran = true;
    SampleFrame* f = d->frame;
    EXPECT_EQ(GetWindowLongA(f->Window, GWL_STYLE) & 0xFFFF0000, LONG(0x52810000));
    EXPECT_TRUE(GetWindowLongA(f->Window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(f->Grid->EmbeddingKind, 2);
    SIZE grid = f->Grid->PreferredSize(6), s = f->GetEmbeddedSize(6);
    int32_t extra = WinVersionCode >= 6 ? 4 : 0;
    EXPECT_EQ(s.cx, grid.cx + GetSystemMetrics(SM_CXBORDER) + extra);
    EXPECT_EQ(s.cy, grid.cy + GetSystemMetrics(SM_CYBORDER) + extra + f->StatusLine->GetHeight());
    SetFocus(f->Grid->Window);
    Settle();
    PressKeys({VK_TAB});
    Settle();
    EXPECT_EQ(GetFocus(), d->after->Window);
    SetFocus(f->Grid->Window);
    Settle();
    PressKeys({VK_SHIFT, VK_TAB});
    Settle();
    EXPECT_EQ(GetFocus(), d->before->Window);
    // A disabled frame disables its grid.
    EnableWindow(f->Window, FALSE);
    EXPECT_FALSE(IsWindowEnabled(f->Grid->Window));
    EnableWindow(f->Window, TRUE);
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  RunDialogAndFree(NewUiDialog<FrameDialog>(), nullptr);
  EXPECT_TRUE(ran);
  EXPECT_EQ(SysIniReadString("EmbeddedDlg", "Coords", "none"), "none");  // a dialog's table keeps no place
}

class SampleSelect : public TFilterSelectDialog {
 public:
  SectionGrid* grid = nullptr;
  SampleSelect() : TFilterSelectDialog(nullptr, "Выбор записи"_ru) {}
  TTableGrid* CreateGrid(TSelectTableFrame* frame, uint32_t, void*) override {
    grid = new SectionGrid(frame, kGridVLines | kGridHLines, "Select");
    grid->rows = 30;
    return grid;
  }
};

TEST_F(FrameTest, TheSelectionDialogsButtonsRunTheTablesCommands) {
  TFilterSelectDialog::TArgs args;
  args.label = "Счета:"_ru;
  args.options = 0x80 | 0x100 | 0x4000 | 0x200;
  args.visibleRows = 8;
  args.initialColumn = 2;
  args.userButtons = {{"Свои"_ru, 47610}};
  TModalRecorder script;
  bool ran = false;
  script.onShow = [&](const TModalRequest& r) {
    auto d = dynamic_cast<SampleSelect*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    ran = true;
    EXPECT_EQ(r.caption, "Выбор записи"_ru);
    EXPECT_EQ(d->Frame->TitleCopy, "Счета:"_ru);
    EXPECT_EQ(d->grid->CurrentColumn, 2);
    for (auto [command, caption] : {std::pair<int, const char*>{175, "&Фильтр"_ru}, {176, "&Сортировка"_ru},
                                    {177, "&Настройка"_ru}, {47610, "Свои"_ru}}) {
      TUiButton* b = d->ButtonOfCommand(command);
      ASSERT_TRUE(b && b->Window) << command;
      char text[64];
      GetWindowTextA(b->Window, text, sizeof text);
      EXPECT_STREQ(text, caption);
      SendMessageA(b->Window, BM_CLICK, 0, 0);
      Settle();
      ASSERT_FALSE(d->grid->commands.empty());
      EXPECT_EQ(d->grid->commands.back(), unsigned(command));
    }
    // The dialog holds the table for the rows it was made for.
    RECT frame;
    GetWindowRect(d->Frame->Window, &frame);
    EXPECT_EQ(frame.bottom - frame.top, d->Frame->GetEmbeddedSize(8).cy);
    UpdateWindow(d->Window);
    RECT w;
    GetWindowRect(d->Window, &w);
    SaveScreenShot("select", w);
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  auto d = TFilterSelectDialog::Construct(new SampleSelect(), args);
  ASSERT_TRUE(d);
  RunDialogAndFree(d, nullptr);
  EXPECT_TRUE(ran);
}

}  // namespace
