// The hint pop-up, the delayed hint on its injected clock, and the toolbar:
// its buttons and their commands, tooltips, separators and embedded controls.
#include "WinframeTest.h"
#include <commctrl.h>
#include <cstdio>
#include <string>
#include <vector>
#include "core/Text1251.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiHintWindow.h"
#include "winframe/TUiToolbar.h"
#include "winframe/UiTimer.h"

namespace {

// Pumps messages until the test holds or about two seconds passed.
template <class Test>
bool PumpUntil(Test test) {
  // The test is tried before each wait, so a condition already met costs no time; 200 rounds of 10
  // ms make the two seconds. A test that stays false turns this into a fixed wait.
  for (int i = 0; i < 200 && !test(); ++i) {
    Drain();
    Sleep(10);
  }
  // Asked once more, because the last round may have pumped the message that was awaited.
  return test();
}

// A real left click at a screen point.
void ClickAt(POINT at) {
  SetCursorPos(at.x, at.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // Press and release go in one call, so no other input can come between them. They carry no
  // position and land where the cursor was just put. SendInput only queues them, so the caller has
  // to pump messages before looking for an effect.
  SendInput(2, in, sizeof(INPUT));
}

// The injected clock: timer requests are recorded, ticks are sent by the test.
struct TimerCall {
  HWND window;
  UINT_PTR id;
  UINT ms;
  // Lets a test compare the whole record of requests, or its last entry, in one expectation.
  bool operator==(const TimerCall&) const = default;
};
std::vector<TimerCall> gTimerCalls;
bool RecordTimer(HWND window, UINT_PTR id, UINT ms) {
  // No system timer is started, yet success is reported, so the caller goes on as if one ran and
  // the test alone decides when a tick comes.
  gTimerCalls.push_back({window, id, ms});
  return true;
}

int32_t DesktopWidth() {
  RECT r;
  GetWindowRect(GetDesktopWindow(), &r);
  return r.right - r.left;
}
int32_t DesktopHeight() {
  RECT r;
  GetWindowRect(GetDesktopWindow(), &r);
  return r.bottom - r.top;
}

// A top-level window that records the commands reaching it and answers the
// command-text query for command 500. Shown only where the test clicks (a
// window shown under Wine without a window manager takes two seconds).
class CommandHost : public TCommandWindow {
 public:
  std::vector<unsigned> commands;
  int resized = 0;
  // The window is a pop-up at a fixed place, big enough for a bar and for hints in its client
  // area. Without the flag it is created but stays hidden, which suffices for tests that only send
  // messages.
  explicit CommandHost(bool visible = false) : TCommandWindow(nullptr, "host") {
    Style = WS_POPUP | (visible ? WS_VISIBLE : 0);
    X = 40;
    Y = 40;
    W = 480;
    H = 200;
  }
  bool Dispatch(TUiMessage& m) override {
    // Noted before the base class handles the message, and passed on in either case, so recording
    // does not change the behaviour under test.
    if (!m.Route && m.Msg == WM_COMMAND) commands.push_back(LOWORD(m.WParam));
    if (!m.Route && m.Msg == WmUiToolbarResized) ++resized;
    return TCommandWindow::Dispatch(m);
  }
  bool GetCommandText(unsigned command, char* buffer) override {
    // Any other command is reported as having no text, which the tooltip test needs for its button
    // 602.
    if (command != 500) return false;
    snprintf(buffer, kCommandTextSize, "%s", "Открыть документ"_ru);
    return true;
  }
};

// A 20 by 20 picture: a filled square on the transparent magenta.
HBITMAP SquareBitmap(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made to match the screen and not the new memory DC, which starts with a monochrome bitmap and
  // would give a picture without colours.
  HBITMAP b = CreateCompatibleBitmap(screen, 20, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  // FillRect leaves out the right and bottom edges, so the inner square covers pixels 4 to 15 and
  // a border of 4 magenta pixels remains on every side.
  RECT all{0, 0, 20, 20}, inner{4, 4, 16, 16};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255)), fill = CreateSolidBrush(colour);
  FillRect(dc, &all, magenta);
  FillRect(dc, &inner, fill);
  DeleteObject(magenta);
  DeleteObject(fill);
  // The bitmap has to be out of this DC before it is returned, since a bitmap can be selected into
  // only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

int ButtonCount(TUiToolbar* bar) { return int(SendMessageA(bar->Window, TB_BUTTONCOUNT, 0, 0)); }

// The index is the place in the bar, and separators count as places too.
TBBUTTON ButtonAt(TUiToolbar* bar, int index) {
  TBBUTTON b{};
  SendMessageA(bar->Window, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
  return b;
}

POINT ButtonCentre(TUiToolbar* bar, int command) {
  // The item rectangle is asked for by place, not by command, so the command is translated first.
  // The rectangle is in the bar's client coordinates, while ClickAt needs screen ones. The command
  // must be in the bar and the bar's window must exist.
  int index = int(SendMessageA(bar->Window, TB_COMMANDTOINDEX, command, 0));
  RECT r{};
  SendMessageA(bar->Window, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(bar->Window, &p);
  return p;
}

}  // namespace

//--- hint window

TEST(HintWindow, SizeFollowsTheWrappedTextAndStaysOnTheScreen) {
  const int32_t bw = GetSystemMetrics(SM_CXBORDER), bh = GetSystemMetrics(SM_CYBORDER);
  std::string longWord(150, 'W');
  std::string words;
  for (int i = 0; i < 40; ++i) words += "слово "_ru;

  TUiHintWindow* one = TUiHintWindow::Construct(nullptr, "Сумма"_ru, 100, 120);
  ASSERT_NE(one, nullptr);
  // The height of one text line is worked out from a hint known to have a single line: its height
  // less both borders and one pixel. The wrapped hint is measured against it below.
  const int32_t lineHeight = one->H - 2 * bh - 1;
  EXPECT_EQ(one->X, 100);
  EXPECT_EQ(one->Y, 120);
  EXPECT_EQ(one->Title, "Сумма"_ru);

  TUiHintWindow* wide = TUiHintWindow::Construct(nullptr, longWord.c_str(), 0, 0);
  ASSERT_NE(wide, nullptr);
  EXPECT_GT(wide->W, 640 + 2 * bw + 3) << "one word is never broken";
  // The same height as the short hint shows that the long word stayed on one line.
  EXPECT_EQ(wide->H, one->H);

  TUiHintWindow* wrapped = TUiHintWindow::Construct(nullptr, words.c_str(), 0, 0);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_LE(wrapped->W, 640 + 2 * bw + 3);
  EXPECT_GE(wrapped->H, 2 * bh + 1 + 2 * lineHeight);

  TUiHintWindow* corner = TUiHintWindow::Construct(nullptr, "Сумма"_ru, 100000, 100000);
  ASSERT_NE(corner, nullptr);
  // A position far outside is pulled back until the whole window fits, with one pixel left free at
  // the right and bottom.
  EXPECT_EQ(corner->X, DesktopWidth() - corner->W - 1);
  EXPECT_EQ(corner->Y, DesktopHeight() - corner->H - 1);

  std::string tooLong(300, 'a');
  TUiHintWindow* cut = TUiHintWindow::Construct(nullptr, tooLong.c_str(), 0, 0);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Title.size(), 255u);

  EXPECT_EQ(TUiHintWindow::Construct(nullptr, "", 0, 0), nullptr);
  EXPECT_EQ(TUiHintWindow::Construct(nullptr, nullptr, 0, 0), nullptr);

  // The window opens where it was placed, as a disabled pop-up that takes no activation.
  auto host = new CommandHost(true);
  ASSERT_TRUE(host->CreateHandle());
  // The host is made active first, so that the check after Open can tell whether the hint took the
  // activation away.
  SetActiveWindow(host->Window);
  TUiHintWindow* shown = TUiHintWindow::Construct(host, "Сумма"_ru, 200, 210);
  ASSERT_TRUE(shown->Open());
  RECT r;
  GetWindowRect(shown->Window, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 210);
  EXPECT_EQ(r.right - r.left, shown->W);
  EXPECT_TRUE(IsWindowVisible(shown->Window));
  EXPECT_FALSE(IsWindowEnabled(shown->Window));
  EXPECT_EQ(GetActiveWindow(), host->Window);
  char cls[32] = {};
  GetClassNameA(shown->Window, cls, sizeof cls);
  EXPECT_STREQ(cls, "TrHintWindow");

  // The hint in `shown` is not listed, because it belongs to the host and goes with it; the other
  // five have no parent and are freed one by one.
  for (TUiObject* o : {static_cast<TUiObject*>(one), static_cast<TUiObject*>(wide),
                       static_cast<TUiObject*>(wrapped), static_cast<TUiObject*>(corner),
                       static_cast<TUiObject*>(cut), static_cast<TUiObject*>(host)})
    TUiObject::Free(o);
}

// A window that shows cell hints, as the table grids do.
class HintHost : public CommandHost {
 public:
  HintHost() : CommandHost(true) {}
  static constexpr UINT_PTR kTimer = 5376;
  // Held by value, so the hint's life is tied to the window that it gets as its owner.
  TUiDelayedHint hint{this, kTimer};
};

TEST(DelayedHint, OpensAfterTheDelayWhileTheCursorRestsAndDropsWhenItLeaves) {
  constexpr UINT_PTR kTimer = HintHost::kTimer;
  // The record is shared by the whole file, so calls left by an earlier run must not count here.
  gTimerCalls.clear();
  TUiTimerHook saved = SetUiTimerHook(RecordTimer);
  auto host = new HintHost;
  ASSERT_TRUE(host->CreateHandle());
  TUiDelayedHint& hint = host->hint;
  const RECT line{50, 60, 150, 76};
  auto cursorAt = [&](int x, int y) {
    // Rectangles and positions in this test are in the host's client area, but the cursor is set
    // in screen coordinates.
    POINT p{x, y};
    ClientToScreen(host->Window, &p);
    SetCursorPos(p.x, p.y);
  };

  hint.Arm("", line);
  EXPECT_FALSE(hint.IsArmed());
  EXPECT_TRUE(gTimerCalls.empty()) << "an empty text starts no timer";

  // The point lies inside the line, which spans 50 to 150 across and 60 to 76 down.
  cursorAt(60, 65);
  hint.Arm("Остаток на конец"_ru, line);
  ASSERT_EQ(gTimerCalls, (std::vector<TimerCall>{{host->Window, kTimer, 700}}));
  EXPECT_EQ(hint.Window(), nullptr) << "nothing shows before the first tick";
  EXPECT_FALSE(hint.Tick(kTimer + 1, line)) << "another timer";

  ASSERT_TRUE(hint.Tick(kTimer, line));
  ASSERT_NE(hint.Window(), nullptr);
  TUiHintWindow* shown = hint.Window();
  EXPECT_TRUE(IsWindowVisible(shown->Window));
  // The hint opens 10 right of the line's left edge and 5 below its bottom, here at client point
  // (60, 81).
  POINT expected{line.left + 10, line.bottom + 5};
  ClientToScreen(host->Window, &expected);
  RECT r;
  GetWindowRect(shown->Window, &r);
  EXPECT_EQ(r.left, expected.x);
  EXPECT_EQ(r.top, expected.y);
  // After the first delay of 700 ms the timer is set again under the same id with 600 ms, for the
  // ticks that check whether the cursor is still there.
  EXPECT_EQ(gTimerCalls.back(), (TimerCall{host->Window, kTimer, 600}));

  hint.Tick(kTimer, line);
  EXPECT_EQ(hint.Window(), shown) << "the open hint stays while the cursor does";

  // 200 is beyond the line's right edge at 150, but the hint goes only with the next tick, not
  // with the move itself.
  cursorAt(200, 65);
  hint.Tick(kTimer, line);
  EXPECT_EQ(hint.Window(), nullptr);
  EXPECT_FALSE(hint.IsArmed());
  EXPECT_FALSE(hint.TimerRuns());
  // An interval of 0 is how a stop reaches the hook.
  EXPECT_EQ(gTimerCalls.back(), (TimerCall{host->Window, kTimer, 0})) << "the timer stops";

  // A rectangle that moved (the grid scrolled) drops the hint even under the cursor.
  cursorAt(60, 65);
  hint.Arm("Остаток"_ru, line);
  // The line was armed at 60 to 76 and is now reported one row lower, at 76 to 92. This is the
  // first tick since arming, so the hint is dropped before it ever opened.
  hint.Tick(kTimer, RECT{50, 76, 150, 92});
  EXPECT_EQ(hint.Window(), nullptr);
  EXPECT_FALSE(hint.IsArmed());

  // Freed with its owner while open: the hint window goes with the owner's
  // children, and the hint's own drop does not touch it again.
  hint.Arm("Остаток"_ru, line);
  hint.Tick(kTimer, line);
  ASSERT_NE(hint.Window(), nullptr);
  TUiObject::Free(host);
  // The hook is put back only after the host is gone, so timer requests made while it is torn down
  // still go to the recorder.
  SetUiTimerHook(saved);
}

//--- toolbar

TEST(Toolbar, ImageSizeAndHeightBeforeTheWindow) {
  EXPECT_EQ(trw::ToolbarImageSize(96), 20);
  // The size moves in steps and not in strict proportion: 110 would give about 22 but stays at 20,
  // while 120 gives 20 * 120 / 96 = 25.
  EXPECT_EQ(trw::ToolbarImageSize(110), 20);
  EXPECT_EQ(trw::ToolbarImageSize(120), 25);
  EXPECT_EQ(trw::ToolbarImageSize(144), 30);
  auto host = new CommandHost;
  TUiToolbar* bar = TUiToolbar::Construct(host, TUiToolbar::kFlat);
  // No window is created in this test, so the height has to be known from the construction alone.
  EXPECT_EQ(bar->Height(), 33);
  EXPECT_EQ(bar->Id, kToolbarWindowId);
  TUiObject::Free(host);
}

TEST(Toolbar, ButtonsRunTheirCommandsInTheParent) {
  auto host = new CommandHost(true);
  TUiToolbar* bar = TUiToolbar::Construct(host, TUiToolbar::kFlat);
  ASSERT_TRUE(bar->AddButton(500, "TBDEF", 0, ""));
  // Adding succeeds all the same; that the picture is missing shows only in the button count once
  // the bar is built.
  ASSERT_TRUE(bar->AddButton(501, "NO_SUCH_PICTURE", 0, ""));  // left out of the bar
  ASSERT_TRUE(bar->EnsureSeparator());
  ASSERT_TRUE(bar->EnsureSeparator());  // one separator only
  ASSERT_TRUE(bar->AddBitmapButton(0x6001, SquareBitmap(RGB(0, 128, 0)), "Печать"_ru, ""));
  ASSERT_TRUE(host->CreateHandle());
  ASSERT_TRUE(bar->IsBuilt());

  // Five calls succeeded but three places remain: button 500, one separator and button 0x6001.
  ASSERT_EQ(ButtonCount(bar), 3);
  EXPECT_EQ(ButtonAt(bar, 0).idCommand, 500);
  EXPECT_EQ(ButtonAt(bar, 1).fsStyle & BTNS_SEP, BTNS_SEP);
  EXPECT_EQ(ButtonAt(bar, 2).idCommand, 0x6001);
  EXPECT_GE(bar->Height(), 20);
  EXPECT_FALSE(bar->AddButton(502, "TBDEF", 0, "")) << "nothing is added once the bar is built";
  EXPECT_FALSE(bar->EnsureSeparator());

  // Real clicks: the command reaches the bar's parent, a disabled button sends nothing.
  UpdateWindow(host->Window);
  ClickAt(ButtonCentre(bar, 500));
  EXPECT_TRUE(PumpUntil([&] { return !host->commands.empty(); }));
  EXPECT_EQ(host->commands, std::vector<unsigned>{500});
  ClickAt(ButtonCentre(bar, 0x6001));
  EXPECT_TRUE(PumpUntil([&] { return host->commands.size() == 2; }));
  EXPECT_EQ(host->commands.back(), 0x6001u);

  bar->EnableButton(500, false);
  // This message takes the command, unlike TB_GETBUTTON, which takes the place in the bar.
  EXPECT_FALSE(SendMessageA(bar->Window, TB_ISBUTTONENABLED, 500, 0));
  ClickAt(ButtonCentre(bar, 500));
  // The condition never holds, so this waits the full two seconds and gives a command sent by
  // mistake the time to arrive.
  PumpUntil([] { return false; });
  EXPECT_EQ(host->commands.size(), 2u);
  bar->EnableButton(500, true);
  EXPECT_TRUE(SendMessageA(bar->Window, TB_ISBUTTONENABLED, 500, 0));

  // The parent hears of every size change.
  int before = host->resized;
  SetWindowPos(bar->Window, nullptr, 0, 0, 300, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_GT(host->resized, before);
  TUiObject::Free(host);
}

TEST(Toolbar, TooltipsComeFromTheBarOrItsParent) {
  // The host stays hidden: the tooltip requests are built by hand and passed straight to the bar,
  // with no mouse involved.
  auto host = new CommandHost;
  TUiToolbar* bar = TUiToolbar::Construct(host, 0);
  std::string longTip(120, 'x');
  bar->AddBitmapButton(600, SquareBitmap(RGB(200, 0, 0)), "Печать"_ru, "");
  bar->AddBitmapButton(601, SquareBitmap(RGB(0, 0, 200)), longTip.c_str(), "");
  bar->AddBitmapButton(602, SquareBitmap(RGB(0, 0, 200)), "", "");
  bar->AddButton(500, "TBDEF", 0, "");
  ASSERT_TRUE(host->CreateHandle());

  struct Case {
    UINT_PTR id;
    bool given;
    std::string text;
  } cases[] = {
      {600, true, "Печать"_ru},
      {601, true, std::string(79, 'x')},  // the record's own buffer holds 79 characters
      {500, true, "Открыть документ"_ru},  // from the parent's command text
      {602, false, ""},                    // nothing registered, the parent has no text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_GETDISPINFOA;
    info.hdr.idFrom = c.id;
    EXPECT_EQ(bar->ToolTipNeedText(&info.hdr), c.given);
    if (c.given) {
      EXPECT_EQ(std::string(info.szText), c.text);
    }
  }
  std::string text;
  EXPECT_TRUE(bar->GetTooltipText(600, text));
  // The bar's own lookup knows only texts registered with a button. The text for 500 comes from
  // the parent, and only ToolTipNeedText asks there.
  EXPECT_FALSE(bar->GetTooltipText(500, text));

  // An id that is a window stands for that window's id.
  HWND child = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 1, 1, host->Window, HMENU(600), nullptr, nullptr);
  NMTTDISPINFOA byWindow{};
  byWindow.hdr.code = TTN_GETDISPINFOA;
  byWindow.hdr.idFrom = reinterpret_cast<UINT_PTR>(child);
  byWindow.uFlags = TTF_IDISHWND;
  EXPECT_TRUE(bar->ToolTipNeedText(&byWindow.hdr));
  EXPECT_EQ(std::string(byWindow.szText), "Печать"_ru);

  NMHDR other{};
  other.code = NM_CLICK;
  EXPECT_FALSE(bar->ToolTipNeedText(&other));
  TUiObject::Free(host);
}

TEST(Toolbar, OptionsDecideWhatTheBarHolds) {
  struct Case {
    const char* name;
    uint16_t options;
    int buttons;  // in the bar after: image, image with text, separator, text button, separator, image
  } cases[] = {
      {"plain: all of them", 0, 6},
      {"flat texts: no separators, image buttons without text left out",
       TUiToolbar::kFlat | TUiToolbar::kTexts, 2},
      {"texts alone keep the separators", TUiToolbar::kTexts, 4},
      {"mixed texts keep image buttons without text", TUiToolbar::kFlat | TUiToolbar::kTexts | TUiToolbar::kMixed, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = new CommandHost;
    TUiToolbar* bar = TUiToolbar::Construct(host, c.options);
    bar->AddButton(700, "TBDEF", 0, "");
    bar->AddButton(701, "TBDEF", 0, "Печать"_ru);
    bar->EnsureSeparator();
    bar->AddButton(702, nullptr, 0, "Найти"_ru);
    // A separator is added again here because a button was added since the last one. With kTexts
    // alone it stays as the bar's last place, as the picture button after it is left out.
    bar->EnsureSeparator();
    bar->AddBitmapButton(703, SquareBitmap(RGB(0, 0, 0)), "", "");
    ASSERT_TRUE(host->CreateHandle());
    // With kFlat and kTexts only 701 and 702 remain. With kTexts alone the two separators join
    // them, and with kMixed the two image buttons do instead, so both give 4.
    EXPECT_EQ(ButtonCount(bar), c.buttons);
    TUiObject::Free(host);
  }
}

TEST(Toolbar, EmbeddedControlsSitInTheirPlaces) {
  auto host = new CommandHost;
  TUiToolbar* bar = TUiToolbar::Construct(host, TUiToolbar::kFlat | TUiToolbar::kEmbedded);
  auto combo = new ControlWindow(bar, "ComboBox", 0, CBS_DROPDOWNLIST | WS_VSCROLL);
  combo->W = 90;
  // For a drop-down combo box the height includes the opened list, so it is far greater than the
  // bar's.
  combo->H = 120;
  bar->AddButton(800, "TBDEF", 0, "");
  // A missing control is refused and takes no place, so the count of 3 below holds.
  EXPECT_FALSE(bar->AddControl(801, nullptr, 0));
  ASSERT_TRUE(bar->AddControl(801, combo, 0));
  bar->AddButton(802, "TBDEF", 0, "");
  ASSERT_TRUE(host->CreateHandle());

  ASSERT_EQ(ButtonCount(bar), 3);
  TBBUTTON place = ButtonAt(bar, 1);
  EXPECT_EQ(place.idCommand, 801);
  EXPECT_EQ(place.fsStyle & BTNS_SEP, BTNS_SEP);
  // For a separator the toolbar reads iBitmap as a width in pixels, not as a picture index.
  EXPECT_EQ(place.iBitmap, 90) << "the place is as wide as the control";
  // The control was made with id 0 and took over the id it was added under.
  EXPECT_EQ(GetDlgCtrlID(combo->Window), 801);
  RECT item{}, at{};
  SendMessageA(bar->Window, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  GetWindowRect(combo->Window, &at);
  // A RECT is converted as two points, its top left and bottom right corners, from screen to bar
  // coordinates.
  MapWindowPoints(nullptr, bar->Window, reinterpret_cast<POINT*>(&at), 2);
  EXPECT_EQ(at.left, item.left);
  EXPECT_EQ(at.top, item.top + 2);

  // A combo box closing its list hands the focus back to the window.
  SetFocus(combo->Window);
  // This is the notification a combo box sends to its parent, with id and code in one word pair
  // and its window beside them, so no list has to be opened.
  SendMessageA(bar->Window, WM_COMMAND, MAKEWPARAM(801, CBN_CLOSEUP), reinterpret_cast<LPARAM>(combo->Window));
  EXPECT_EQ(GetFocus(), host->Window);

  // Without the embedding option the control takes no place in the bar.
  auto host2 = new CommandHost;
  TUiToolbar* bar2 = TUiToolbar::Construct(host2, 0);
  auto combo2 = new ControlWindow(bar2, "ComboBox", 0, CBS_DROPDOWNLIST);
  bar2->AddControl(801, combo2, 0);
  bar2->AddButton(802, "TBDEF", 0, "");
  ASSERT_TRUE(host2->CreateHandle());
  // Only button 802 is left.
  EXPECT_EQ(ButtonCount(bar2), 1);
  TUiObject::Free(host);
  TUiObject::Free(host2);
}

TEST(Toolbar, PicturesLoadFromFilesOrFallBackToTheDefault) {
  HBITMAP fallback = LoadToolbarBitmap("Z:\\no\\such\\picture.bmp");
  ASSERT_NE(fallback, nullptr);
  BITMAP bm{};
  GetObjectA(fallback, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 20);
  // The bitmap is the caller's to delete, the default picture as well as a loaded one.
  DeleteObject(fallback);

  // A picture file of 32 by 16 pixels written here.
  char folder[MAX_PATH], name[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // With 0 as its number the function picks a free name and creates the empty file at once; it is
  // overwritten below and deleted at the end.
  GetTempFileNameA(folder, "tb", 0, name);
  {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = 32;
    ih.biHeight = 16;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    // Rows of a bitmap file are padded to 4 bytes; 32 * 3 = 96 already divides by 4, so the plain
    // product of 1536 bytes is the exact size.
    std::vector<char> pixels(32 * 3 * 16, char(0x40));
    // The letters "BM" as a little-endian word, the mark every bitmap file starts with.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = DWORD(fh.bfOffBits + pixels.size());
    FILE* f = fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&ih, sizeof ih, 1, f);
    fwrite(pixels.data(), 1, pixels.size(), f);
    // Closed before loading, so that the buffered bytes are in the file when it is read.
    fclose(f);
  }
  HBITMAP loaded = LoadToolbarBitmap(name);
  ASSERT_NE(loaded, nullptr);
  GetObjectA(loaded, sizeof bm, &bm);
  // The picture keeps the size it has in the file and is not brought to the default's width of 20.
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 16);
  DeleteObject(loaded);
  DeleteFileA(name);
}
