// The XML helpers of blank files over the real environment library: a
// document written and read back through them, the sticky error, no session
// without the library or with one XML entry missing, the font and colour
// elements of the window framework, and converted file names.
#include <gtest/gtest.h>
#include <filesystem>
#include <string>

#include "blanks/XmlHelpers.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/TempFolder.h"
#include "core/Text1251.h"

namespace {

// The session, the error and the library path are shared by the whole program, so each test starts
// with the library loaded and no error, and leaves none of them behind.
class BlankXml : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadEnvLibrary());
    XmlSetError(0);
  }
  void TearDown() override {
    // The session works through the library, so it has to go before the library is unloaded. This
    // also runs when a test has no session left, or stopped halfway with one open.
    XmlFreeSession();
    XmlSetError(0);
    FreeEnvLibrary();
    // Undoes the path set by the test that loads other libraries.
    trw::SetEnvLibraryPath("");
  }
  // Opens a written file as the readers of blank files do.
  PStr Open(const std::string& file) {
    PStr cursor;
    // The helpers take only a cursor and find the session through this variable, so any earlier
    // session must be freed before it is assigned.
    BlankXmlSession = TXmlSession::Create();
    EXPECT_NE(BlankXmlSession, nullptr);
    if (BlankXmlSession) EXPECT_EQ(BlankXmlSession->OpenFile(PStr(file), PStr(), cursor), 0);
    XmlSetError(0);
    return cursor;
  }
  TTempFolder dir;
};

}  // namespace

TEST_F(BlankXml, WritesADocumentAndReadsItBack) {
  std::string file = (dir / "blank.xml");
  PStr c;
  ASSERT_TRUE(XmlCreateDoc(PStr(file), PStr("blank"), c));
  // The cursor moves into each added child, and the attributes go to the element it stands on. The
  // name holds characters that XML must escape, and "True" is written as plain text to be refused
  // later as a logical.
  ASSERT_TRUE(XmlAddChild(c, PStr("header")) && XmlPutAttrStr(c, PStr("name"), PStr("Счёт & <акт>"_ru)) &&
              XmlPutAttrInt(c, PStr("width"), -32768) && XmlPutAttrBool(c, PStr("state"), true) &&
              XmlPutAttr(c, PStr("odd"), "True") && XmlToParent(c));
  // Going back to the parent each time makes the items siblings; without it each would be nested
  // in the one before.
  for (int i = 1; i <= 3; ++i)
    ASSERT_TRUE(XmlAddChild(c, PStr("item")) && XmlPutTextInt(c, i * 10) && XmlToParent(c));
  ASSERT_TRUE(XmlAddChild(c, PStr("note")) && XmlPutTextStr(c, PStr("строка"_ru)) && XmlToParent(c));
  ASSERT_TRUE(XmlSaveDoc(c));
  // Saving empties the cursor, so it cannot be used to add more afterwards.
  EXPECT_EQ(c.Len(), 0);
  XmlFreeSession();

  c = Open(file);
  PStr text;
  int32_t width = 0;
  bool state = false, odd = false;
  // Neither 0 nor 1, so the check below passes only if the helper really sets the flag.
  uint8_t flag = 9;
  ASSERT_TRUE(XmlFindChildFlag(c, PStr("header"), flag));
  EXPECT_EQ(flag, 1);
  ASSERT_TRUE(XmlGetAttr(c, PStr("name"), text));
  EXPECT_EQ(text.View(), std::string_view("Счёт & <акт>"_ru));
  ASSERT_TRUE(XmlGetAttrInt(c, PStr("width"), width));
  EXPECT_EQ(width, -32768);
  ASSERT_TRUE(XmlGetAttrBool(c, PStr("state"), state));
  EXPECT_TRUE(state);
  // A capital letter is not a logical: the value stays, and no error follows.
  EXPECT_FALSE(XmlGetAttrBool(c, PStr("odd"), odd));
  EXPECT_FALSE(odd);
  EXPECT_FALSE(XmlGetAttr(c, PStr("missing"), text));
  // A missing attribute is an ordinary answer, not a failure. Otherwise the sticky error would
  // stop the reads that follow.
  EXPECT_EQ(XmlGetError(), 0);
  ASSERT_TRUE(XmlToParent(c));
  // Repeated elements: the first, then the next sibling until the flag falls.
  std::string items;
  // The return value tells whether the call worked and the flag whether there was another item.
  // After 30 the call still returns true but the flag is false, so looping on the return value
  // would not end there.
  bool more = false;
  ASSERT_TRUE(XmlFindChild(c, PStr("item")));
  do {
    int32_t n = 0;
    ASSERT_TRUE(XmlGetTextInt(c, n));
    items += std::to_string(n) + " ";
    ASSERT_TRUE(XmlNextSibling(c, more));
  } while (more);
  EXPECT_EQ(items, "10 20 30 ");
  // The cursor still stands on an item after the loop, and the searches below must start from the
  // root.
  ASSERT_TRUE(XmlToParent(c));
  // A search that finds nothing leaves the cursor on the root and sets no error, so "note" can
  // still be found from it.
  EXPECT_FALSE(XmlFindChildFlag(c, PStr("absent"), flag));
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(XmlGetError(), 0);
  ASSERT_TRUE(XmlFindChild(c, PStr("note")) && XmlGetText(c, text));
  EXPECT_EQ(text.View(), std::string_view("строка"_ru));
  int32_t n = 5;
  EXPECT_FALSE(XmlGetTextInt(c, n));  // not a number
  EXPECT_EQ(n, 5);
}

TEST_F(BlankXml, TheFirstFailureStopsEveryLaterCall) {
  std::string file = (dir / "sticky.xml");
  PStr c;
  ASSERT_TRUE(XmlCreateDoc(PStr(file), PStr("blank"), c));
  ASSERT_TRUE(XmlAddChild(c, PStr("kept")) && XmlToParent(c));
  // Leaving the root: false, the error -2, and nothing more is written.
  EXPECT_FALSE(XmlToParent(c));
  EXPECT_EQ(XmlGetError(), kXmlNoParent);
  // Marker values: a call refused because of the sticky error must leave its output arguments as
  // they were.
  PStr text("same");
  int32_t n = 7;
  bool flag = true;
  EXPECT_FALSE(XmlAddChild(c, PStr("lost")));
  EXPECT_FALSE(XmlPutAttrInt(c, PStr("a"), 1));
  EXPECT_FALSE(XmlPutText(c, "x"));
  EXPECT_FALSE(XmlGetText(c, text));
  EXPECT_FALSE(XmlGetAttrInt(c, PStr("a"), n));
  // This element does exist, so only the sticky error can make the search fail.
  EXPECT_FALSE(XmlFindChild(c, PStr("kept")));
  EXPECT_FALSE(XmlNextSibling(c, flag));
  // The exception to untouched outputs: the flag is cleared even on failure, so a loop over
  // siblings ends instead of running on.
  EXPECT_FALSE(flag);
  EXPECT_EQ(text.View(), "same");
  EXPECT_EQ(n, 7);
  EXPECT_EQ(XmlGetError(), kXmlNoParent);
  // A session error sticks the same way: an element name XML refuses.
  XmlSetError(0);
  // An XML name cannot begin with a digit.
  EXPECT_FALSE(XmlAddChild(c, PStr("1bad")));
  EXPECT_EQ(XmlGetError(), kEnvXmlFailed);
  // The name is valid, so this refusal comes only from the error left by the call before.
  EXPECT_FALSE(XmlAddChild(c, PStr("good")));
  // Saving neither asks nor changes the error.
  ASSERT_TRUE(XmlSaveDoc(c));
  EXPECT_EQ(XmlGetError(), kEnvXmlFailed);
  std::string written = ReadWholeFile(file);
  // What was added before the first failure is still saved; the two later elements must be absent.
  EXPECT_NE(written.find("<kept/>"), std::string::npos);
  EXPECT_EQ(written.find("lost"), std::string::npos);
  EXPECT_EQ(written.find("good"), std::string::npos);
}

TEST_F(BlankXml, ASecondDocumentIsRefusedAndTheOpenOneStays) {
  PStr c, other("unchanged");
  ASSERT_TRUE(XmlCreateDoc(PStr((dir / "one.xml")), PStr("blank"), c));
  TXmlSession* open = BlankXmlSession;
  EXPECT_FALSE(XmlCreateDoc(PStr((dir / "two.xml")), PStr("list"), other));
  // The refusal must neither replace nor free the session in use, and the second cursor keeps its
  // text.
  EXPECT_EQ(BlankXmlSession, open);
  EXPECT_EQ(other.View(), "unchanged");
  // This also shows that the refusal sets no sticky error, which would have stopped the call.
  EXPECT_TRUE(XmlAddChild(c, PStr("still")));
}

TEST_F(BlankXml, NoSessionWithoutTheLibraryOrWithAnEntryMissing) {
  for (std::string library : {std::string("Z:\\no\\such\\trw8evp.dll"),
                              AddBackslash(ProgramFolder()) + "trw8evp_xmlspy27.dll"}) {
    // SetUp has already loaded the working library, so it is unloaded before the path changes.
    FreeEnvLibrary();
    trw::SetEnvLibraryPath(library);
    // The result is not checked, because what matters here is that no session can be made,
    // whichever way the load ended.
    LoadEnvLibrary();
    std::string file = (dir / "none.xml");
    // The cursor and the outputs start with values of their own, so any write by a refused call
    // would show.
    PStr c("#1.1"), text("same");
    int32_t n = 3;
    bool b = true, flag = true;
    uint8_t f = 1;
    EXPECT_FALSE(XmlCreateDoc(PStr(file), PStr("blank"), c)) << library;
    EXPECT_EQ(BlankXmlSession, nullptr);
    EXPECT_EQ(c.View(), "#1.1");
    // Every call runs, in the order written, whatever the earlier ones answered; a chain of &&
    // would stop at the first false.
    const bool answers[] = {
        XmlAddChild(c, PStr("a")), XmlToParent(c), XmlFindChild(c, PStr("a")), XmlFindChildFlag(c, PStr("a"), f),
        XmlNextSibling(c, flag), XmlPutText(c, "t"), XmlPutTextStr(c, PStr("t")), XmlPutTextInt(c, 1),
        XmlPutAttr(c, PStr("a"), "v"), XmlPutAttrStr(c, PStr("a"), PStr("v")), XmlPutAttrInt(c, PStr("a"), 1),
        XmlPutAttrBool(c, PStr("a"), true), XmlGetText(c, text), XmlGetTextInt(c, n), XmlGetAttr(c, PStr("a"), text),
        XmlGetAttrInt(c, PStr("a"), n), XmlGetAttrBool(c, PStr("a"), b), XmlSaveDoc(c)};
    for (bool answer : answers) EXPECT_FALSE(answer);
    EXPECT_EQ(text.View(), "same");
    EXPECT_EQ(n, 3);
    // A refused document must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}

TEST_F(BlankXml, FontsAndColoursOfTheWindowFrameworkGoThroughTheHelpers) {
  std::string file = (dir / "font.xml");
  LOGFONTA font{};
  font.lfHeight = -13;
  font.lfWeight = 700;
  font.lfItalic = 1;
  font.lfCharSet = 204;
  strcpy(font.lfFaceName, "Times New Roman");
  PStr c;
  ASSERT_TRUE(XmlCreateDoc(PStr(file), PStr("blank"), c));
  // Made while the cursor is on the root, yet the colour attributes must land on <color>. The node
  // therefore has to follow c as it moves, not keep the position it was made with.
  TBlankXmlNode node(c);
  ASSERT_TRUE(XmlAddChild(c, PStr("font")) && WriteFontSettings(node, font) && XmlToParent(c));
  // Three different channel values, so swapping red and blue on either side would be noticed.
  ASSERT_TRUE(XmlAddChild(c, PStr("color")) && WriteColorAttrs(node, RGB(12, 200, 255)) && XmlToParent(c));
  ASSERT_TRUE(XmlSaveDoc(c));
  XmlFreeSession();
  std::string written = ReadWholeFile(file);
  EXPECT_NE(written.find("<lfFaceName>Times New Roman</lfFaceName>"), std::string::npos) << written;
  EXPECT_NE(written.find("<color R=\"12\" G=\"200\" B=\"255\"/>"), std::string::npos) << written;

  c = Open(file);
  TBlankXmlNode reader(c);
  LOGFONTA back{};
  COLORREF colour = 0;
  // The step back to the root is needed because the colour element is a sibling of the font, not
  // its child.
  ASSERT_TRUE(XmlFindChild(c, PStr("font")) && ReadFontSettings(reader, back) && XmlToParent(c));
  EXPECT_TRUE(SameFont(font, back));
  ASSERT_TRUE(XmlFindChild(c, PStr("color")) && ReadColorAttrs(reader, colour));
  EXPECT_EQ(colour, RGB(12, 200, 255));
  // Once the conversion has failed, reading a font fails too.
  XmlSetError(kXmlNoParent);
  // The font is still in the file, so only the error set by hand can make this read fail.
  EXPECT_FALSE(ReadFontSettings(reader, back));
}

TEST(ConvertedFileName, TargetsEmptyAbsoluteAndRelative) {
  struct Case { const char* source; const char* target; const char* result; };
  // An empty target takes the source name with the new extension, a relative one is placed in the
  // source folder, and a drive or share path stands alone. An extension given in the target is
  // kept. In the last case the dot belongs to the folder B.V2 and must not be taken for the start
  // of an extension.
  const Case cases[] = {
      {"C:\\BLANKS\\ACT.BLW", "OUT", "C:\\BLANKS\\OUT.XML"},
      {"C:\\BLANKS\\ACT.BLW", "", "C:\\BLANKS\\ACT.XML"},
      {"C:\\BLANKS\\ACT", "", "C:\\BLANKS\\ACT.XML"},
      {"C:\\BLANKS\\ACT.BLW", "SUB\\OUT.TXT", "C:\\BLANKS\\SUB\\OUT.TXT"},
      {"C:\\BLANKS\\ACT.BLW", "D:\\X\\OUT", "D:\\X\\OUT.XML"},
      {"C:\\BLANKS\\ACT.BLW", "\\\\SRV\\S\\OUT.DAT", "\\\\SRV\\S\\OUT.DAT"},
      {"C:\\B.V2\\ACT", "OUT", "C:\\B.V2\\OUT.XML"},
  };
  for (const Case& k : cases) {
    PStr result;
    ConvertedFileName(PStr(k.source), PStr(k.target), PStr("XML"), result);
    EXPECT_EQ(result.View(), k.result) << k.source << " + " << k.target;
  }
}
