// The status line: pane placement and height.
#include "WinframeTest.h"
#include <vector>
#include "winframe/TStatusBarWindow.h"

using trw::TPaneSize;
using trw::TPaneSpan;

TEST(StatusBar, PanesArePlacedInListOrderFromTheirEnds) {
  // A pane is as wide as the larger of its text and its characters times kAvg, plus 5. With {40,
  // 2} that is max(40, 12) + 5 = 45, so 1 to 46; {5, 2} gives 12 + 5 = 17, so 47 to 64. One pixel
  // separates neighbours.
  constexpr int32_t kAvg = 6, kLeft = 1, kRight = 300;
  using Spans = std::vector<std::vector<int32_t>>;  // left, right; {} for a pane not drawn
  struct Case {
    const char* name;
    std::vector<TPaneSize> panes;
    Spans expected;
    // The space left between the two groups. Right panes move freeRight down: 300, then 282, then
    // 264.
    int32_t freeLeft, freeRight;
  } cases[] = {
      {"a text wider than its characters takes the text's width",
       {{40, 2}, {5, 2}}, {{1, 46}, {47, 64}}, 65, 300},
      {"panes that do not fit narrow, then drop; earlier ones keep their places",
       {{200, 0}, {200, 0}, {50, 0}}, {{1, 206}, {207, 296}, {}}, 297, 300},
      {"the first right pane stands rightmost",
       {{10, 2 | kPaneRight}, {10, 2 | kPaneRight}, {10, 2}}, {{282, 299}, {264, 281}, {1, 18}}, 19, 264},
      {"a bitmap that could not be loaded takes no space",
       {{-1, kPaneBitmap}, {16, 10 | kPaneBitmap}}, {{}, {1, 22}}, 23, 300},
      {"the filling pane takes what is left but four pixels",
       {{5, 200 | kPaneFill}}, {{1, 296}}, 297, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t freeLeft = kLeft, freeRight = kRight;
    std::vector<TPaneSpan> spans = trw::LayoutStatusPanes(c.panes, kAvg, freeLeft, freeRight);
    Spans got;
    // An undrawn pane becomes an empty list, so its left and right are not compared.
    for (const TPaneSpan& s : spans) got.push_back(s.drawn ? std::vector<int32_t>{s.left, s.right} : std::vector<int32_t>{});
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(freeLeft, c.freeLeft);
    EXPECT_EQ(freeRight, c.freeRight);
  }
}

namespace {
// An owner that counts as a frame with an MDI client.
class FrameWithClient : public TUiWindow {
 public:
  FrameWithClient() : TUiWindow(nullptr, "") {}
  // A non-null client is enough to make the bar flat.
  TUiObject* ClientWindow() override { return this; }
};
}  // namespace

TEST(StatusBar, HeightIsTheFontHeightPlusItsFrame) {
  auto plainOwner = new TUiWindow(nullptr, "");
  auto frameOwner = new FrameWithClient;
  auto raised = new TStatusBarWindow(plainOwner);
  auto flat = new TStatusBarWindow(frameOwner);
  EXPECT_FALSE(raised->Flat);
  EXPECT_TRUE(flat->Flat);
  // The flat bar is measured against a floor, since the font height depends on the system; the
  // raised one is compared only with it.
  EXPECT_GE(flat->GetHeight(), 16);
  EXPECT_EQ(raised->GetHeight() - flat->GetHeight(), 4);  // the raised frame
  TUiObject::Free(plainOwner);
  TUiObject::Free(frameOwner);
}
