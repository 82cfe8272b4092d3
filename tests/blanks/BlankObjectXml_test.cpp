// The XML forms of frames, pictures and page breaks through the blank files'
// helpers: written into a document, read back by their "type" words, and what
// a reader does with missing or odd children.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "BlankXmlFixture.h"
#include "HostCommand.h"
#include "blanks/BlankObjectXml.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blanks/XmlHelpers.h"
#include "core/EnvLib.h"
#include "core/XmlSession.h"

namespace {
// Passes blank objects or hand-written XML through the fixture's Write and Read, then compares the
// results by their stored bytes or field by field. SetUp makes a new editor_ for each test, and
// TearDown frees the XML session before that editor. Read returns raw pointers, so the tests
// delete the objects themselves.
class BlankObjectXml : public BlankXmlTest {};
}  // namespace

TEST_F(BlankObjectXml, EachKindComesBackFromItsElement) {
  TFrameObject frame(editor_, 2, 3, 14, 4);
  frame.SetLineWidth(3);
  // A frame from the factory has CursorStop 1, so a 0 that comes back must have been read from the
  // document.
  frame.CursorStop = 0, frame.AutoShift = 0;
  TImageObject image(editor_, 5, 8);
  // The ampersand and angle brackets need escaping in the XML, or xmllint and the reader would
  // stumble on them.
  image.StoredFile->Assign("Лого & <знак>.bmp");
  image.ShownFile->Assign("Лого & <знак>.bmp");
  image.Framed = 1, image.Centered = 0, image.PrintOnly = 1, image.Stretched = 1, image.Rotation = 2;
  TPageBreakObject pageBreak(editor_, 17);
  std::string file = TempFile("blankobjects.xml");
  ASSERT_TRUE(Write(file, {&frame, &image, &pageBreak}));
  // Another XML tool takes the document as it is.
  DeleteFileA((file + ".lint").c_str());  // a run before left its answer
  // The echo runs only if xmllint exits with 0, so a rejected document cannot give the expected
  // answer.
  std::string lint = trwtest::RunHost("xmllint --noout '" + trwtest::UnixPath(file) + "' && echo well-formed",
                                      file + ".lint");
  EXPECT_EQ(lint, "well-formed\n");

  std::vector<TBlankObject*> back = Read(file);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(back[i]) << i;
  EXPECT_EQ(Stored(*back[0]), Stored(frame));
  EXPECT_EQ(Stored(*back[1]), Stored(image));
  EXPECT_EQ(Stored(*back[2]), Stored(pageBreak));
  // Checked apart from the stored bytes, since the record is written from StoredFile.
  EXPECT_STREQ(dynamic_cast<TImageObject*>(back[1])->ShownFile->Text, image.ShownFile->Text);
  for (TBlankObject* o : back) delete o;
}

TEST_F(BlankObjectXml, MissingChildrenKeepTheDefaultsAndOddOnesAreIgnored) {
  std::string file = TempFile("blankodd.xml");
  {
    // The inner block closes the stream, so the text is on disk before Read opens the file.
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version='1.0' encoding='windows-1251'?>\n<objects>"
           "<object type=\"frame\"><location X=\"4\" Width=\"abc\"/><width>9</width>"
           "<editor_stop state=\"True\"/><auto_move state=\"false\"/></object>"
           "<object type=\"image\" file=\"p.bmp\"><orientation>2</orientation><frame state=\"true\"/></object>"
           "<object type=\"page_break\"><location X=\"7\" Y=\"12\"/></object>"
           "<object type=\"chart\"/>"
           "</objects>";
  }
  std::vector<TBlankObject*> back = Read(file);
  ASSERT_EQ(back.size(), 4u);
  auto* f = dynamic_cast<TFrameObject*>(back[0]);
  ASSERT_TRUE(f);
  EXPECT_EQ(std::tuple(f->X, f->Y, f->Width, f->Height), std::tuple(4, 0, 10, 1));  // the factory's defaults
  // Line width 9 is outside 1..3 and reads as 1; AutoShift 0 comes from auto_move.
  EXPECT_EQ(std::tuple(f->GetLineWidth(), f->CursorStop, f->AutoSize, f->AutoShift), std::tuple(1, 1, 1, 0));
  auto* i = dynamic_cast<TImageObject*>(back[1]);
  ASSERT_TRUE(i);
  EXPECT_STREQ(i->StoredFile->Text, "p.bmp");
  EXPECT_EQ(std::tuple(i->Rotation, i->Framed, i->Centered, i->Width, i->Height), std::tuple(2, 1, 1, 10, 3));
  ASSERT_TRUE(back[2]);
  // A page break takes its row from the element, but its column stays 1 despite X="7".
  EXPECT_EQ(std::tuple(back[2]->X, back[2]->Y), std::tuple(1, 12));
  EXPECT_EQ(back[3], nullptr);  // no kind of this editor
  for (TBlankObject* o : back) delete o;
}

TEST_F(BlankObjectXml, WithoutASessionNothingIsWritten) {
  TFrameObject frame(editor_, 1, 1, 3, 3);
  PStr cursor("whatever");
  // No session or document is opened here, so the cursor text points at nothing.
  XmlSetError(0);
  EXPECT_FALSE(frame.WriteXml(cursor));
}
