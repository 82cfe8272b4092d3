// The XML session of the environment library, entry by entry: cursors, moves,
// positions from 0 and -1, 255-character buffers, texts in code page 1251,
// malformed documents refused whole, and the last error kept.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/Text1251.h"
#include "outside/EvpLib.h"
#include "outside/TempFolder.h"

namespace {

// A session for one test, with the entries typed as the header has them.
class XmlSession : public testing::Test {
 protected:
  // A fatal failure here skips the test body, so the tests need not check the session themselves.
  // Each test has a session of its own, and the document and cursor calls take its number.
  void SetUp() override {
    ASSERT_NE(EvpLib::Get().Module(), nullptr);
    s = EVP(envXMLCreateSession)();
    ASSERT_NE(s, 0u);
  }
  void TearDown() override { EXPECT_EQ(EVP(envXMLCloseSession)(s), 0); }

  // The cursor comes back on the root element. An empty file name leaves the document unnamed
  // until a save names a path. The check is EXPECT because gtest's ASSERT macros need a function
  // returning void. A failed call shows as an empty cursor, the buffer being zeroed first.
  std::string Create(const char* root = "blank", const char* file = "") {
    char c[256] = {};
    EXPECT_EQ(EVP(envXMLCreateFile)(s, file, "version='1.0' encoding='windows-1251'", root, "", c), 0);
    return c;
  }
  // Pass the status in expect when a refusal is wanted. A refused open leaves the buffer as it
  // was, so the answer is then an empty string.
  std::string OpenString(const std::string& text, int expect = 0) {
    char c[256] = {};
    EXPECT_EQ(EVP(envXMLOpenString)(s, text.c_str(), "", c), expect) << text;
    return c;
  }
  // The entry hands over a global memory block that the caller must free. The text is copied up to
  // its terminating zero before the block is unlocked and freed.
  std::string SaveToString(const std::string& cursor) {
    HGLOBAL h = nullptr;
    EXPECT_EQ(EVP(envXMLSaveToString)(s, cursor.c_str(), "", &h), 0);
    if (!h) return {};
    std::string text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return text;
  }
  // Answers 1 when the cursor moved and 0 when it stayed; neither is an error status. The start
  // value -7 is neither of them, so an answer left unwritten fails the comparison.
  int Move(const std::string& c, int code) {
    int32_t found = -7;
    EXPECT_EQ(EVP(envXMLMoveTo)(s, c.c_str(), code, &found), 0);
    return found;
  }
  // Index -1 names the cursor's own element, 0 and up its child elements.
  std::string Name(const std::string& c, int index = -1) {
    char n[256] = {};
    EXPECT_EQ(EVP(envXMLGetNodeName)(s, c.c_str(), index, n), 0);
    return n;
  }
  std::string Text(const std::string& c) {
    char t[256] = {};
    EXPECT_EQ(EVP(envXMLGetText)(s, c.c_str(), t), 0);
    return t;
  }
  // The error fills three text buffers. The caller gets the second one, where the refusal test
  // looks for the line and column.
  int LastError(std::string* first = nullptr) {
    char c[256], a[256], b[256];
    int code = EVP(envXMLGetLastError)(s, c, a, b);
    if (first) *first = a;
    return code;
  }
  uint32_t s = 0;
};

// The body of a document written through the session, without its declaration.
std::string Body(const std::string& text) { return text.substr(text.find("?>") + 4); }

}  // namespace

TEST_F(XmlSession, BuildsWritesAndReadsBackInCp1251) {
  std::string c = Create();
  ASSERT_EQ(c.substr(0, 1), "#");
  ASSERT_EQ(EVP(envXMLInsertNode)(s, c.c_str(), "кадр"_ru, -1), 0);  // the cursor enters it
  EXPECT_EQ(Name(c), "кадр"_ru);
  ASSERT_EQ(EVP(envXMLPutAttr)(s, c.c_str(), "текст"_ru, "a<b & \"c\"\tтаб\r\n"_ru), 0);
  // The text holds "]]>", which XML forbids in plain character data, so its ">" must be escaped on
  // writing.
  ASSERT_EQ(EVP(envXMLPutText)(s, c.c_str(), "x < y & ]]> «ёлка»\r\n"_ru), 0);
  EXPECT_EQ(Move(c, kXmlMoveUp), 1);
  EXPECT_EQ(Move(c, kXmlMoveUp), 0);  // the root has no parent element
  EXPECT_EQ(Name(c), "blank");
  std::string doc = SaveToString(c);
  // Body skips "?>" and the CR LF after it, four characters. In the attribute, tab, CR and LF are
  // written as references, because a parser turns bare ones into spaces. In the text just CR needs
  // one: a bare LF survives reading, a bare CR would become LF.
  EXPECT_EQ(Body(doc),
            "<blank>\r\n  <кадр текст=\"a&lt;b &amp; &quot;c&quot;&#9;таб&#13;&#10;\">"
            "x &lt; y &amp; ]]&gt; «ёлка»&#13;\n</кадр>\r\n</blank>\r\n"_ru);

  std::string back = OpenString(doc);
  int32_t found = 0;
  // A document opens with the cursor on its root, so the search by name starts among the root's
  // children.
  ASSERT_EQ(EVP(envXMLMoveByName)(s, back.c_str(), "кадр"_ru, &found), 0);
  ASSERT_EQ(found, 1);
  char value[256] = {};
  ASSERT_EQ(EVP(envXMLGetAttr)(s, back.c_str(), "текст"_ru, value), 0);
  EXPECT_STREQ(value, "a<b & \"c\"\tтаб\r\n"_ru);
  EXPECT_EQ(Text(back), "x < y & ]]> «ёлка»\r\n"_ru);
}

TEST_F(XmlSession, ReadsEveryFormOfAWellFormedDocument) {
  // UTF-8 and windows-1251 declared, either quote, entities, CDATA, comments,
  // instructions and a character the code page lacks.
  std::string c = OpenString(
      "<?xml version='1.0' encoding='windows-1251'?>\n"
      "<!DOCTYPE r [<!ENTITY co \"ООО &quot;Рога&quot;\"><!ATTLIST r d CDATA 'по умолчанию'>]>\n"
      "<!-- до --><r a='1' b=\"'2'\"><?pi данные?>t1<![CDATA[<не тег> &co;]]>&co;&#x4E2D;&lt;<e/><!-- к --></r>"_ru);
  ASSERT_FALSE(c.empty());
  // The text joins the pieces directly inside the element: t1, the CDATA with its &co; left
  // unexpanded, the expanded entity, "?" for the character outside the code page, and "<". The
  // comment, the instruction and the empty element add nothing.
  EXPECT_EQ(Text(c), "t1<не тег> &co;ООО \"Рога\"?<"_ru);
  char v[256] = {};
  ASSERT_EQ(EVP(envXMLGetAttr)(s, c.c_str(), "b", v), 0);
  EXPECT_STREQ(v, "'2'");
  // This attribute is not in the tag; its value is the default from the ATTLIST.
  ASSERT_EQ(EVP(envXMLGetAttr)(s, c.c_str(), "d", v), 0);
  EXPECT_STREQ(v, "по умолчанию"_ru);
  int32_t n = -1;
  // The default counts as a real attribute: a, b and d make 3. It is written out on saving too,
  // where the DOCTYPE that supplied it is gone.
  ASSERT_EQ(EVP(envXMLAttrCount)(s, c.c_str(), &n), 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(EVP(envXMLGetNodeCount)(s, c.c_str(), &n), 0);
  EXPECT_EQ(n, 1);  // texts, comments and instructions are not counted
  // Written in 1251, the missing character becomes a reference; CDATA stays one.
  EXPECT_EQ(Body(SaveToString(c)),
            "<!-- до -->\r\n<r a=\"1\" b=\"'2'\" d=\"по умолчанию\"><?pi данные?>t1<![CDATA[<не тег> &co;]]>"
            "ООО \"Рога\"&#20013;&lt;<e/><!-- к --></r>\r\n"_ru);
}

TEST_F(XmlSession, RefusesMalformedDocumentsAndKeepsTheError) {
  const char* bad[] = {
      "<a><b></a>", "<a>&nope;</a>", "<a/><b/>", "<a x='1' x='2'/>", "<a x='<'/>", "", "<a><![CDATA[x</a>",
      // expansion without end, and entities past the limits
      "<!DOCTYPE a [<!ENTITY a 'x&a;'>]><a>&a;</a>",
      "<!DOCTYPE a [<!ENTITY l0 'llllllllllllllllllllllllllllllllllllllll'>"
      "<!ENTITY l1 '&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;'><!ENTITY l2 '&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;'>"
      "<!ENTITY l3 '&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;'><!ENTITY l4 '&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;'>"
      "<!ENTITY l5 '&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;'>]><a b='&l5;'>&l5;</a>",
  };
  // In the last document each entity is ten of the one before, so l5 stands for 100,000 copies of
  // l0, and it is used in an attribute as well as in the text.
  for (const char* text : bad) {
    char c[256] = "untouched";
    EXPECT_EQ(EVP(envXMLOpenString)(s, text, "", c), kEnvXmlFailed) << text;
    EXPECT_STREQ(c, "untouched");
    std::string detail;
    EXPECT_EQ(LastError(&detail), kEnvXmlFailed);
    EXPECT_NE(detail.find("line 1, column "), std::string::npos) << detail;
  }
  std::string deep;
  // 1100 levels must be refused and 1000 accepted, so the two loops hold the nesting limit between
  // them.
  for (int i = 0; i < 1100; ++i) deep += "<a>";
  for (int i = 0; i < 1100; ++i) deep += "</a>";
  OpenString(deep, kEnvXmlFailed);
  // A nesting within the limit is read.
  deep.clear();
  for (int i = 0; i < 1000; ++i) deep += "<a>";
  for (int i = 0; i < 1000; ++i) deep += "</a>";
  EXPECT_FALSE(OpenString(deep).empty());
}

TEST_F(XmlSession, PositionsCountChildElementsFromZeroAndMinusOne) {
  std::string c = Create("r");
  std::string root;
  for (const char* name : {"b", "d"}) {
    char k[256] = {};
    // Inserting moves the cursor onto the new element. Working on a clone keeps c on the root, so
    // d becomes a sibling of b and not its child.
    ASSERT_EQ(EVP(envXMLCloneCursor)(s, c.c_str(), k), 0);
    ASSERT_EQ(EVP(envXMLInsertNode)(s, k, name, -1), 0);
  }
  struct Case { const char* name; int32_t position; int status; };
  // From b, d: a at 0 gives a, b, d; c at 2 gives a, b, c, d; e at 4, equal to the count, appends.
  // Position 9 lies past the end and -2 is no position, so z and y add nothing and the count below
  // is 5.
  const Case inserts[] = {{"a", 0, 0}, {"c", 2, 0}, {"e", 4, 0}, {"z", 9, kEnvXmlNoNode}, {"y", -2, kEnvXmlNoNode}};
  for (const Case& k : inserts) {
    char x[256] = {};
    ASSERT_EQ(EVP(envXMLCloneCursor)(s, c.c_str(), x), 0);
    EXPECT_EQ(EVP(envXMLInsertNode)(s, x, k.name, k.position), k.status) << k.name;
  }
  int32_t n = 0;
  ASSERT_EQ(EVP(envXMLGetNodeCount)(s, c.c_str(), &n), 0);
  ASSERT_EQ(n, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Name(c, i), std::string(1, char('a' + i)));
  EXPECT_EQ(Name(c, -1), "r");
  char name[256] = "kept";
  // With five children the last index is 4, so 5 is the first one refused, and the buffer keeps
  // its content.
  EXPECT_EQ(EVP(envXMLGetNodeName)(s, c.c_str(), 5, name), kEnvXmlNoNode);
  EXPECT_STREQ(name, "kept");

  int32_t found = 0;
  // For a move, -1 means the last child, unlike in the name query, where it is the cursor's own
  // element.
  ASSERT_EQ(EVP(envXMLMoveByPos)(s, c.c_str(), -1, &found), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(Name(c), "e");
  EXPECT_EQ(Move(c, kXmlMovePrevious), 1);
  EXPECT_EQ(Name(c), "d");
  EXPECT_EQ(Move(c, kXmlMoveRoot), 1);
  ASSERT_EQ(EVP(envXMLMoveByPos)(s, c.c_str(), 0, &found), 0);
  EXPECT_EQ(Name(c), "a");
  ASSERT_EQ(EVP(envXMLMoveByPos)(s, c.c_str(), 0, &found), 0);
  EXPECT_EQ(found, 0);  // a has no children: the cursor stays
  EXPECT_EQ(Name(c), "a");
}

TEST_F(XmlSession, MovesAlongRepeatedElements) {
  std::string c = OpenString("<l><i n='1'/><x/><i n='2'/><i n='3'/></l>");
  int32_t found = 0;
  ASSERT_EQ(EVP(envXMLMoveByName)(s, c.c_str(), "i", &found), 0);
  std::string seen;
  // The move to the next element of the same name steps over x. On the third i it answers 0, which
  // ends the loop with the cursor still there.
  do {
    char v[256] = {};
    ASSERT_EQ(EVP(envXMLGetAttr)(s, c.c_str(), "n", v), 0);
    seen += v;
  } while (Move(c, kXmlMoveNextSame));
  EXPECT_EQ(seen, "123");
  EXPECT_EQ(Move(c, kXmlMovePreviousSame), 1);
  EXPECT_EQ(Move(c, kXmlMovePrevious), 1);
  EXPECT_EQ(Name(c), "x");
  EXPECT_EQ(Move(c, kXmlMoveTest), 1);
  // Testing a cursor that does not exist is a plain answer of 0 with status 0. An unknown move
  // code, below, is an error status instead.
  EXPECT_EQ(Move("#99.99", kXmlMoveTest), 0);
  int32_t f = 0;
  EXPECT_EQ(EVP(envXMLMoveTo)(s, c.c_str(), 9, &f), kEnvXmlFailed);
}

TEST_F(XmlSession, OutputsOf255CharactersArriveWholeAndLongerOnesAreCut) {
  std::string c = Create();
  std::string v255(255, char(0xFF)), v300(300, char(0xE6));  // я, ж
  ASSERT_EQ(EVP(envXMLPutAttr)(s, c.c_str(), "a", v255.c_str()), 0);
  ASSERT_EQ(EVP(envXMLPutText)(s, c.c_str(), v300.c_str()), 0);
  char out[256];
  // Filling the buffer with Z proves the terminator is written: 255 characters and the zero take
  // exactly 256 bytes, and without the zero the comparison would read on.
  memset(out, 'Z', sizeof out);
  ASSERT_EQ(EVP(envXMLGetAttr)(s, c.c_str(), "a", out), 0);
  EXPECT_EQ(std::string(out), v255);
  memset(out, 'Z', sizeof out);
  ASSERT_EQ(EVP(envXMLGetText)(s, c.c_str(), out), 0);
  EXPECT_EQ(std::string(out), v300.substr(0, 255));
  // The document keeps the whole text.
  EXPECT_NE(SaveToString(c).find(v300), std::string::npos);
}

TEST_F(XmlSession, RefusesWhatWouldNotBeWellFormed) {
  std::string c = Create();
  // A name may not start with a digit or contain a space.
  EXPECT_EQ(EVP(envXMLInsertNode)(s, c.c_str(), "1a", -1), kEnvXmlFailed);
  EXPECT_EQ(EVP(envXMLInsertNode)(s, c.c_str(), "a b", -1), kEnvXmlFailed);
  // A bad attribute name has its own status, apart from the general failure.
  EXPECT_EQ(EVP(envXMLPutAttr)(s, c.c_str(), "a=", "v"), kEnvXmlAttrCreate);
  // XML 1.0 has no place for the character 7, not even as a reference, so the text cannot be
  // escaped and is refused.
  EXPECT_EQ(EVP(envXMLPutText)(s, c.c_str(), "bell\x07"), kEnvXmlFailed);
  char k[256] = {};
  EXPECT_EQ(EVP(envXMLCreateFile)(s, "", "version='1.0' encoding='koi8-r'", "r", "", k), kEnvXmlFailed);
  // A declaration without a version is refused although its encoding is a usual one.
  EXPECT_EQ(EVP(envXMLCreateFile)(s, "", "encoding='utf-8'", "r", "", k), kEnvXmlFailed);
  EXPECT_EQ(EVP(envXMLRemoveNode)(s, c.c_str()), kEnvXmlRemoveRoot);
  // The refused calls left no trace in the document.
  EXPECT_EQ(Body(SaveToString(c)), "<blank/>\r\n");
}

TEST_F(XmlSession, RemovedNodesAndClosedDocumentsUnbindTheirCursors) {
  std::string c = OpenString("<r><a><b/></a><c/></r>");
  char inner[256] = {}, other[256] = {};
  int32_t f = 0;
  ASSERT_EQ(EVP(envXMLCloneCursor)(s, c.c_str(), inner), 0);
  ASSERT_EQ(EVP(envXMLMoveByName)(s, inner, "a", &f), 0);
  ASSERT_EQ(EVP(envXMLMoveByName)(s, inner, "b", &f), 0);
  ASSERT_EQ(EVP(envXMLCloneCursor)(s, c.c_str(), other), 0);
  ASSERT_EQ(EVP(envXMLMoveByName)(s, other, "a", &f), 0);
  // Three cursors are in play: c on the root, inner on b, other on a. Removing a takes b with it,
  // so inner loses its element while other moves to the parent.
  ASSERT_EQ(EVP(envXMLRemoveNode)(s, other), 0);
  EXPECT_EQ(Name(other), "r");  // back on the parent
  // Here other merely serves as the output buffer.
  EXPECT_EQ(EVP(envXMLGetText)(s, inner, other), kEnvXmlUnbound);
  EXPECT_EQ(Body(SaveToString(c)), "<r><c/></r>\r\n");
  ASSERT_EQ(EVP(envXMLCloseFile)(s, c.c_str()), 0);
  char t[256];
  // Closing the document makes the cursor itself unknown, a different status from a cursor whose
  // element was removed. A second close gets the same answer.
  EXPECT_EQ(EVP(envXMLGetText)(s, c.c_str(), t), kEnvXmlBadCursor);
  EXPECT_EQ(EVP(envXMLCloseFile)(s, c.c_str()), kEnvXmlBadCursor);
}

TEST_F(XmlSession, CopiesElementsBetweenDocumentsAtAPosition) {
  std::string from = OpenString("<?xml version='1.0' encoding='UTF-8'?><s><i a='1'>т</i></s>"_ru);
  std::string to = Create("t");
  int32_t f = 0;
  ASSERT_EQ(EVP(envXMLInsertNode)(s, to.c_str(), "z", -1), 0);
  // The insert left the cursor on z; the copies must go under t.
  ASSERT_EQ(Move(to, kXmlMoveUp), 1);
  ASSERT_EQ(EVP(envXMLMoveByName)(s, from.c_str(), "i", &f), 0);
  // Position 0 puts a copy before z and -1 one after it. The target cursor stays on t, so the
  // later positions still count t's children.
  ASSERT_EQ(EVP(envXMLCopyNodes)(s, from.c_str(), to.c_str(), 0), 0);
  ASSERT_EQ(EVP(envXMLCopyNodes)(s, from.c_str(), to.c_str(), -1), 0);
  EXPECT_EQ(EVP(envXMLCopyNodes)(s, from.c_str(), to.c_str(), 7), kEnvXmlNoNode);
  EXPECT_EQ(Body(SaveToString(to)), "<t><i a=\"1\">т</i>\r\n  <z/><i a=\"1\">т</i>\r\n</t>\r\n"_ru);
}

TEST_F(XmlSession, FilesAreSavedWholeLoadedAndStored) {
  TempFolder dir;
  std::string file = dir.Ansi("doc.xml");
  std::string c = Create("blank", file.c_str());
  ASSERT_EQ(EVP(envXMLInsertNode)(s, c.c_str(), "поле"_ru, -1), 0);
  ASSERT_EQ(Move(c, kXmlMoveUp), 1);
  int32_t saved = 0;
  // A null path saves under the name given when the document was created.
  ASSERT_EQ(EVP(envXMLSaveFile)(s, c.c_str(), "F", nullptr, &saved), 0);
  EXPECT_EQ(saved, 1);
  std::string bytes = dir.Read(dir.Path() / L"doc.xml");
  EXPECT_EQ(bytes, "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<blank>\r\n  <поле/>\r\n</blank>\r\n"_ru);
  std::string part = dir.Ansi("part.xml");
  int32_t done = 0;
  ASSERT_EQ(EVP(envXMLStoreToFile)(s, c.c_str(), "", part.c_str(), "", &done), 0);
  // The root element of the stored file is added as the last child of the cursor's element, which
  // is why blank appears inside blank below.
  ASSERT_EQ(EVP(envXMLLoadFromFile)(s, c.c_str(), "", part.c_str(), "", &done), 0);
  // What was read keeps its own white space (line ends read as LF).
  EXPECT_EQ(Body(SaveToString(c)), "<blank>\r\n  <поле/><blank>\n  <поле/>\n</blank>\r\n</blank>\r\n"_ru);
  // No file name at all, a missing file, a malformed file.
  std::string unnamed = Create();
  // Neither the creation nor this call gives a name, so there is nowhere to write.
  EXPECT_EQ(EVP(envXMLSaveFile)(s, unnamed.c_str(), "F", nullptr, &saved), kEnvXmlFailed);
  char k[256] = "kept";
  EXPECT_EQ(EVP(envXMLOpenFile)(s, dir.Ansi("none.xml").c_str(), "", k), kEnvXmlFailed);
  dir.Write(L"bad.xml", "<a>");
  EXPECT_EQ(EVP(envXMLOpenFile)(s, dir.Ansi("bad.xml").c_str(), "", k), kEnvXmlFailed);
  EXPECT_STREQ(k, "kept");
  EXPECT_EQ(EVP(envXMLLoadFromFile)(s, c.c_str(), "", dir.Ansi("bad.xml").c_str(), "", &done), kEnvXmlFailed);
  // A save that cannot write leaves the file as it was and no temporary behind.
  std::string locked = dir.Ansi("locked.xml");
  dir.Write(L"locked.xml", "old");
  // The read-only attribute is what makes the save fail.
  SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(EVP(envXMLSaveFile)(s, c.c_str(), "F", locked.c_str(), &saved), kEnvXmlFailed);
  EXPECT_EQ(dir.Read(dir.Path() / L"locked.xml"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / L"locked.xml.~xml"));
}

// A plain TEST without the fixture, so no session is opened for it. Just a nonzero status is
// required, not a particular one.
TEST(XmlSessions, AnUnknownSessionAnswersAnError) {
  char c[256] = {};
  EXPECT_NE(EVP(envXMLCreateFile)(12345, "", "", "r", "", c), 0);
  EXPECT_NE(EVP(envXMLCloseSession)(12345), 0);
}
