// Canvases over window and borrowed contexts, compact font records, their
// comparison and their elements in XML blanks.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "winframe/CompactFont.h"
#include "winframe/TUiCanvas.h"

namespace {
// Starts from a zeroed record, so width, escapement, styles and quality stay 0 unless a test sets
// them. strcpy checks no length: a face may have at most 31 letters before its terminating zero.
LOGFONTA Font(const char* face, int height, int weight) {
  LOGFONTA f{};
  strcpy(f.lfFaceName, face);
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfCharSet = RUSSIAN_CHARSET;
  return f;
}

// An XML tree in memory with the session's cursor.
struct Node {
  std::string name, text;
  // Null marks the root, where ToParent returns false and leaves the cursor alone.
  Node* parent = nullptr;
  // The nodes are held by pointer so that they keep their addresses when the vector grows; the
  // cursor and the parent links are plain pointers to them.
  std::vector<std::unique_ptr<Node>> children;
};
class MemoryXml : public TFontXmlNode {
 public:
  Node root;
  Node* at = &root;
  bool AddChild(const char* name) override {
    at->children.push_back(std::make_unique<Node>());
    at->children.back()->name = name;
    at->children.back()->parent = at;
    at = at->children.back().get();
    return true;
  }
  bool ToParent() override {
    if (!at->parent) return false;
    at = at->parent;
    return true;
  }
  bool PutText(const std::string& text) override {
    at->text = text;
    return true;
  }
  // Looks among the direct children of the cursor and takes the first match. On a miss the cursor
  // stays put, so ToParent belongs after a hit alone.
  bool FindChild(const char* name) override {
    for (auto& c : at->children)
      if (c->name == name) {
        at = c.get();
        return true;
      }
    return false;
  }
  bool GetText(std::string& text) override {
    text = at->text;
    return true;
  }
  // Lists the root's own children. Two elements of one name would fall together and keep the last
  // text, so the size counts distinct names.
  std::map<std::string, std::string> Elements() const {
    std::map<std::string, std::string> m;
    for (auto& c : root.children) m[c->name] = c->text;
    return m;
  }
};
}  // namespace

TEST(CompactFont, PacksTheSizesToSixteenBitsAndStoresFiftyBytes) {
  LOGFONTA f = Font("Arial", -13, 700);
  f.lfWidth = 0x12345;  // only the low 16 bits fit
  f.lfEscapement = -900;
  f.lfItalic = 1;
  f.lfPitchAndFamily = 0x22;
  TCompactFont p;
  PackFont(f, p);
  EXPECT_EQ(p.height, -13);
  EXPECT_EQ(p.width, 0x2345);
  uint8_t stored[kCompactFontSize];
  StoreCompactFont(p, stored);
  // Words lie low byte first: -13 is 0xFFF3 and gives F3 FF, -900 is 0xFC7C and gives 7C FC, 700
  // is 0x02BC and gives BC 02. Five words and eight single bytes make 18, which is where the face
  // begins.
  const uint8_t head[] = {0xF3, 0xFF, 0x45, 0x23, 0x7C, 0xFC, 0, 0, 0xBC, 0x02,
                          1,    0,    0,    RUSSIAN_CHARSET, 0, 0, 0, 0x22};
  EXPECT_EQ(memcmp(stored, head, sizeof head), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(stored + 18), "Arial");
  TCompactFont back;
  LoadCompactFont(stored, back);
  LOGFONTA g{};
  UnpackFont(back, g);
  EXPECT_EQ(g.lfHeight, -13);  // sign-extended
  EXPECT_EQ(g.lfEscapement, -900);
  EXPECT_EQ(g.lfWidth, 0x2345);
  EXPECT_EQ(g.lfPitchAndFamily, 0x22);
  // Holds although the widths now differ, 0x12345 against 0x2345, because SameFont does not look
  // at the width.
  EXPECT_TRUE(SameFont(f, g));
}

TEST(CompactFont, SameFontComparesHeightWeightStylesCharSetAndTheExactFace) {
  LOGFONTA base = Font("Arial", -13, 400);
  struct Case { const char* what; void (*change)(LOGFONTA&); bool same; } cases[] = {
      {"width", [](LOGFONTA& f) { f.lfWidth = 7; }, true},
      {"quality and pitch", [](LOGFONTA& f) { f.lfQuality = 5, f.lfPitchAndFamily = 1, f.lfEscapement = 9; }, true},
      {"face case", [](LOGFONTA& f) { strcpy(f.lfFaceName, "ARIAL"); }, false},
      {"height", [](LOGFONTA& f) { f.lfHeight = -14; }, false},
      {"weight", [](LOGFONTA& f) { f.lfWeight = 700; }, false},
      {"underline", [](LOGFONTA& f) { f.lfUnderline = 1; }, false},
      {"strike-out", [](LOGFONTA& f) { f.lfStrikeOut = 1; }, false},
      {"char set", [](LOGFONTA& f) { f.lfCharSet = ANSI_CHARSET; }, false},
  };
  for (const Case& c : cases) {
    // Each case changes a fresh copy, so one difference can't hide behind another.
    LOGFONTA other = base;
    c.change(other);
    EXPECT_EQ(SameFont(base, other), c.same) << c.what;
  }
}

TEST(CompactFont, XmlElementsKeepTheComparedFieldsAndCutLongFaces) {
  LOGFONTA f = Font("Times New Roman", -16, 700);
  f.lfWidth = 8;
  f.lfUnderline = 1;
  MemoryXml xml;
  ASSERT_TRUE(WriteFontSettings(xml, f));
  // The writer must step back up after its last element: ReadFontSettings below starts from this
  // same cursor.
  EXPECT_EQ(xml.at, &xml.root);
  auto elements = xml.Elements();
  EXPECT_EQ(elements.size(), 7u);
  EXPECT_EQ(elements["lfFaceName"], "Times New Roman");
  EXPECT_EQ(elements["lfHeight"], "-16");
  EXPECT_EQ(elements["lfCharSet"], "204");
  LOGFONTA back;
  // Fills the record with junk so that a field the reader forgets shows up. The width has no
  // element of its own, and must come back as 0, neither 8 nor 0x55555555.
  memset(&back, 0x55, sizeof back);
  ASSERT_TRUE(ReadFontSettings(xml, back));
  EXPECT_TRUE(SameFont(f, back));
  EXPECT_EQ(back.lfWidth, 0);

  // A long face is cut to 31; a weight that is no number stays 0 and reading goes on.
  for (auto& c : xml.root.children) {
    // 40 letters become 31, which leaves the last of the 32 places for the terminating zero.
    if (c->name == "lfFaceName") c->text = std::string(40, 'F');
    if (c->name == "lfWeight") c->text = "heavy";
  }
  TCompactFont packed;
  ASSERT_TRUE(ReadCompactFont(xml, packed));
  EXPECT_EQ(std::string(packed.faceName), std::string(31, 'F'));
  EXPECT_EQ(packed.weight, 0);
  EXPECT_EQ(packed.italic, 0);
  EXPECT_EQ(packed.underline, 1);

  // A face name that cannot be read leaves the caller's record as it was.
  struct Unreadable : MemoryXml {
    bool GetText(std::string&) override { return false; }
  } broken;
  broken.root.children.swap(xml.root.children);
  // The swap moves the nodes but not their parent links, which still point at xml.root. Without
  // this loop ToParent would carry the cursor out of this tree into the other one.
  for (auto& c : broken.root.children) c->parent = &broken.root;
  TCompactFont kept;
  // A mark that differs from a default record, to show that the failed read wrote nothing.
  kept.height = 42;
  EXPECT_FALSE(ReadCompactFont(broken, kept));
  EXPECT_EQ(kept.height, 42);
}

TEST(Canvas, SavesOneStateAndGivesABorrowedContextBackAsItCame) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 20, 20);
  // A new memory context holds a bitmap of one pixel, so drawing needs this one selected. The old
  // one is kept to be put back at the end, since a bitmap can't be deleted while a context holds
  // it.
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  {
    TUiCanvas canvas = TUiCanvas::ForDc(memory);
    EXPECT_TRUE(canvas.HasDc());
    // The call returns the mode before it, and a new context starts as OPAQUE. TRANSPARENT is thus
    // the mode that the next line saves.
    EXPECT_EQ(canvas.SetBackgroundMode(TRANSPARENT), OPAQUE);
    EXPECT_TRUE(canvas.SaveState());
    EXPECT_FALSE(canvas.SaveState());  // nesting refused
    canvas.SetBackgroundMode(OPAQUE);
    canvas.SetTextColor(RGB(1, 2, 3));
    EXPECT_TRUE(canvas.RestoreState());
    EXPECT_FALSE(canvas.RestoreState());
    EXPECT_EQ(GetBkMode(memory), TRANSPARENT);
    // This state is left open on purpose: the canvas has to restore it when the block ends.
    EXPECT_TRUE(canvas.SaveState());
    canvas.SetBackgroundMode(OPAQUE);
  }
  EXPECT_EQ(GetBkMode(memory), TRANSPARENT);  // restored, and the context still lives
  // The handle still names a memory context, so the canvas did not delete what it had borrowed.
  EXPECT_EQ(GetObjectType(memory), DWORD(OBJ_MEMDC));

  TUiCanvas canvas = TUiCanvas::ForDc(memory);
  RECT all{0, 0, 20, 20};
  // A white ground lets the last pixel check tell the inside from the frame.
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // The numbers are two corners, both drawn, not a corner and a size: the right edge lies at x =
  // 10 and the bottom one at y = 12.
  EXPECT_TRUE(canvas.DrawFrame(2, 3, 10, 12, nullptr, RGB(255, 0, 0)));
  EXPECT_EQ(GetPixel(memory, 2, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 10, 7), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 6, 12), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(memory, 6, 7), RGB(255, 255, 255));

  // A negative length or a null text measures as 0 and does not fail.
  EXPECT_EQ(canvas.TextExtent("abc", -1), 0u);
  EXPECT_EQ(canvas.TextExtent(nullptr, 3), 0u);
  uint32_t extent = canvas.TextExtent("abc", 3);
  SIZE size;
  ASSERT_TRUE(canvas.TextExtentPoint("abc", 3, size));
  // The height sits in the upper 16 bits and the width in the lower: 20 wide and 16 high would be
  // 0x00100014.
  EXPECT_EQ(extent, uint32_t(size.cy) << 16 | uint32_t(size.cx));
  TEXTMETRICA tm{};
  EXPECT_TRUE(canvas.GetFontMetrics(nullptr, tm));
  EXPECT_GT(tm.tmHeight, 0);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST(Canvas, AWindowCanvasReleasesItsContext) {
  HWND w = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
  HDC dc;
  {
    // The block ends the canvas before DestroyWindow, so its destructor runs while the window
    // still exists.
    TUiCanvas canvas(w);
    dc = canvas.Dc();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), w);
  }
  // The cast picks the constructor, as a bare nullptr would fit a window handle as well.
  TUiCanvas none(static_cast<TUiObject*>(nullptr));  // no window: the screen's context
  EXPECT_TRUE(none.HasDc());
  DestroyWindow(w);
}
