// A whole blank in its XML form: the header's elements both ways and what a
// reader makes of odd ones, events with missing parts, and the page, objects
// and events travelling only in the hidden mode.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "BlankXmlFixture.h"
#include "blanks/BlankXml.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "core/Text1251.h"
#include "formula/handlers/BlankEvents.h"

namespace {
// Writes a blank's header, page, objects, formula and events to a file and reads them into fresh
// targets, or feeds the readers hand-made XML. Open and Close work on the global BlankXmlSession,
// so a successful Open must be followed by Close before the next document is handled. WriteBlank
// and ReadBlank wrap the whole-blank calls, while the header and event tests drive the cursor
// themselves. If a test stops early, the base fixture's TearDown still calls XmlFreeSession.
class WholeBlankXml : public BlankXmlTest {
 protected:
  // The document's root as a cursor; false when it does not open.
  bool Open(const std::string& file, PStr& cursor) {
    XmlSetError(0);
    BlankXmlSession = TXmlSession::Create();
    // OpenFile reports success as 0. After a failure the caller has no cursor to close, and the
    // session is left to TearDown.
    return BlankXmlSession && BlankXmlSession->OpenFile(PStr(file), PStr(""), cursor) == 0;
  }
  void Close(PStr& cursor) {
    // The file is closed through the session, so this has to come before the session is freed.
    BlankXmlSession->CloseFile(cursor);
    XmlFreeSession();
  }
  std::string WriteText(const char* name, const std::string& body) {
    std::string file = TempFile(name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. The body must hold windows-1251 bytes to match the
    // declaration, hence the _ru literals in the callers.
    std::ofstream(file, std::ios::binary) << "<?xml version='1.0' encoding='windows-1251'?>\n" << body;
    return file;
  }
  // Writes the blank's parts as the children of "blank"; true when saved.
  bool WriteBlank(const std::string& file, TBlankHeader* h, TUniEditor& page, TBlankFileParts& parts, bool hidden) {
    XmlSetError(0);
    PStr cursor;
    // The chain stops at the first failure, so a partly written blank is not saved.
    bool ok = XmlCreateDoc(PStr(file), PStr("blank"), cursor) && WriteBlankXml(cursor, h, page, parts, hidden) &&
              XmlSaveDoc(cursor);
    // Reached on failure too, so a later Open does not start beside a leftover session.
    XmlFreeSession();
    return ok;
  }
  bool ReadBlank(const std::string& file, TBlankHeader* h, TUniEditor& page, TBlankFileParts& parts, bool hidden) {
    PStr cursor;
    if (!Open(file, cursor)) return false;
    // The result is kept in a variable so that Close runs whether or not the blank could be read.
    bool ok = ReadBlankXml(cursor, h, page, parts, hidden);
    Close(cursor);
    return ok;
  }
  std::string PageText(TUniEditor& e) {
    std::string s;
    // Lines count from 1, and the bar after each makes empty ones visible: "a", "" and "b" give
    // "a||b|".
    for (int32_t i = 1; i <= e.LineCount(); ++i) s += std::string(e.Lines->Line(i)->Text) + "|";
    return s;
  }
};

// Returns a heap object that the caller must place: one test holds it in a unique_ptr, another
// inserts it into the Events of the parts.
TBlankEvent* Event(const char* name, const char* lib, const char* fn, uint16_t options) {
  TBlankEvent* e = TBlankEvent::CreateNamed(PStr(std::string_view(name)));
  e->SetHandler(PStr(std::string_view(lib)), PStr(std::string_view(fn)), options);
  return e;
}
}  // namespace

TEST_F(WholeBlankXml, HeaderComesBackWhole) {
  TBlankHeader h(nullptr, "Касса~Cash"_ru, "Приходный ордер~Receipt"_ru);
  h.SetUsnSignature(true);
  h.SetBlockNumber(3);
  h.SetOption(kHdrAutorun, true), h.SetOption(kHdrInitValidate, true);
  h.SetOption(kHdrSetupTrx, true), h.SetOption(kHdrHelp, true);
  h.SetupTrx = "SETUP.TRX", h.HelpFile = "KASSA.HLP", h.HelpTopic = 17;
  // Idents[1] and Idents[2] stay empty, so the fifth ident returns to Idents[3] only if the gaps
  // keep their places.
  h.Archive = "PKO.BAR", h.Ident1 = "НОМЕР"_ru, h.Idents[0] = "ДАТА"_ru, h.Idents[3] = "ПЯТЫЙ"_ru;
  h.StampOptions = 2;
  h.SetCompiledBlank(true);
  // The settings are changed in a local copy and put back, so BufferSize keeps the header's own
  // value and is later compared with it.
  TCompilerSettings cs = h.GetCompileSettings();
  cs.Options = 0x1234;
  h.SetCompileSettings(cs);
  // Four different margins, so that two swapped sides would show.
  h.Page.Scale = 85, h.Page.Left = 11, h.Page.Right = 12, h.Page.Top = 13, h.Page.Bottom = 14;
  h.Page.Flags |= 0x10001;  // landscape, page numbers
  std::string file = TempFile("header.xml");
  XmlSetError(0);
  PStr cursor;
  ASSERT_TRUE(XmlCreateDoc(PStr(file), PStr("header"), cursor));
  ASSERT_TRUE(h.WriteXml(cursor));
  ASSERT_TRUE(XmlSaveDoc(cursor));
  XmlFreeSession();

  TBlankHeader back(nullptr, "", "");
  ASSERT_TRUE(Open(file, cursor));
  // EXPECT rather than ASSERT, so that Close is reached even if the read fails.
  EXPECT_TRUE(back.ReadXml(cursor));
  Close(cursor);
  EXPECT_TRUE(back.IsUsnBlank());
  EXPECT_EQ(back.GetBlockNumber(), 3);
  EXPECT_EQ(back.Title, h.Title);
  EXPECT_EQ(back.Part, h.Part);
  EXPECT_EQ(back.GetOptionBits(), h.GetOptionBits());
  EXPECT_EQ(back.SetupTrx, "SETUP.TRX");
  EXPECT_EQ(back.HelpFile, "KASSA.HLP");
  EXPECT_EQ(back.HelpTopic, 17);
  EXPECT_EQ(back.Archive, "PKO.BAR");
  EXPECT_EQ(back.Ident1, h.Ident1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Idents[i], h.Idents[i]) << i;
  EXPECT_EQ(back.StampOptions, 2u);
  EXPECT_TRUE(back.IsCompiledBlank());
  EXPECT_EQ(back.GetCompileSettings().Options, 0x1234);
  EXPECT_EQ(back.GetCompileSettings().BufferSize, h.GetCompileSettings().BufferSize);
  EXPECT_EQ(back.Page.Scale, 85);
  EXPECT_EQ(back.Page.Left, 11);
  EXPECT_EQ(back.Page.Right, 12);
  EXPECT_EQ(back.Page.Top, 13);
  EXPECT_EQ(back.Page.Bottom, 14);
  EXPECT_EQ(back.Page.Flags & 0x10001, 0x10001u);
}

TEST_F(WholeBlankXml, OddHeaderElementsLeaveWhatTheyCannotGive) {
  // Each case gives the body, the usn mark before reading, and the mark, block and title expected
  // after. A standard id does not clear a mark already set, and the usn id sets it. Blocks "9" and
  // "x" leave the earlier 2 in place, while 4 is taken. The alternative title is joined with "~"
  // only when it has text.
  struct Case {
    const char* name;
    std::string body;
    bool usnBefore;
    bool usn;
    int block;
    std::string title;
  } cases[] = {
      {"standard id", "<id>" + StandardBlankSignature() + "</id><block>9</block><title>Акт</title>"_ru, true, true, 2,
       "Акт"_ru},
      {"usn id", "<id>" + UsnBlankSignature() + "</id><block>x</block><title>А</title><alt_title/>"_ru, false, true,
       2, "А"_ru},
      {"other id", "<id>нечто</id><block>4</block><title>А</title><alt_title>B</alt_title>"_ru, false, false, 4,
       "А~B"_ru},
      {"nothing", "", false, false, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = WriteText("oddheader.xml", "<header>" + c.body +
                                                      "<archive_ident><ident>1</ident><ident>2</ident><ident>3</ident>"
                                                      "<ident>4</ident><ident>5</ident><ident>6</ident><ident>7</ident>"
                                                      "</archive_ident></header>");
    // Part and title start non-empty, so the checks can tell a cleared value from one that was
    // never touched.
    TBlankHeader h(nullptr, "Часть"_ru, "Было"_ru);
    h.SetUsnSignature(c.usnBefore);
    h.SetBlockNumber(2);
    PStr cursor;
    ASSERT_TRUE(Open(file, cursor));
    // True even for the case without id, block or title: odd or absent elements are not a failure.
    EXPECT_TRUE(h.ReadXml(cursor));
    Close(cursor);
    EXPECT_EQ(h.IsUsnBlank(), c.usn);
    EXPECT_EQ(h.GetBlockNumber(), c.block);
    EXPECT_EQ(h.Title, c.title);
    EXPECT_EQ(h.Part, "");  // always rebuilt: absent is empty
    EXPECT_EQ(h.Ident1, "1");
    // Of the seven idents, the first goes to Ident1 and the next four to Idents[0] to Idents[3]; 6
    // and 7 find no place.
    EXPECT_EQ(h.Idents[3], "5");
  }
}

TEST_F(WholeBlankXml, EventsTakeWhatTheyFind) {
  std::string file = WriteText(
      "events.xml",
      "<events><event name=\"Click\"><handler><library>LIB.SRC</library><function>Нажатие</function></handler>"
      "<options><refresh state=\"true\"/><reread state=\"true\"/></options></event>"
      "<event><options><reload state=\"yes\"/></options></event></events>"_ru);
  PStr cursor;
  ASSERT_TRUE(Open(file, cursor));
  ASSERT_TRUE(XmlFindChild(cursor, PStr("event")));
  std::unique_ptr<TBlankEvent> first(TBlankEvent::Create());
  EXPECT_TRUE(ReadBlankEventXml(*first, cursor));
  bool more = false;
  // The call's result says whether the step worked, and more says whether another element was
  // there, so both are needed. It also relies on ReadBlankEventXml leaving the cursor on the event
  // it was given.
  ASSERT_TRUE(XmlNextSibling(cursor, more) && more);
  // Filled beforehand, so that anything the reader overwrites or clears would show.
  std::unique_ptr<TBlankEvent> second(Event("Recalc", "A.SRC", "F", kEventReload));
  EXPECT_TRUE(ReadBlankEventXml(*second, cursor));
  Close(cursor);
  PStr name;
  first->GetName(name);
  EXPECT_EQ(std::string(name.View()), "Click");
  // The function name is length-prefixed: byte 0 holds the count, here 7, and the characters start
  // at byte 1.
  EXPECT_EQ(std::string(PStr(std::string_view(reinterpret_cast<const char*>(first->GetFunction() + 1),
                                              first->GetFunction()[0])).View()),
            "Нажатие"_ru);
  EXPECT_EQ(first->GetOptions(), kEventRefresh | kEventReread);
  // Nothing readable: the record stays as it was.
  second->GetName(name);
  EXPECT_EQ(std::string(name.View()), "Recalc");
  // The state "yes" does not clear the reload bit that was already set.
  EXPECT_EQ(second->GetOptions(), kEventReload);
  // The length byte of "A.SRC", five characters.
  EXPECT_EQ(second->GetLibrary()[0], 5);
}

TEST_F(WholeBlankXml, PageObjectsAndEventsTravelOnlyInTheHiddenMode) {
  // Covers trailing blanks, an empty line and leading blanks: the first are gone after the round
  // trip, the other two stay.
  const std::string page = "  Сумма:   \r\n\r\n  Итого:"_ru;
  editor_->SetText(page.c_str(), page.size());
  auto* field = new TFieldObject(editor_, 10, 1, 12, 1);
  field->Text = "СУММА"_ru, field->InputType = kInputNumber;
  editor_->AddObject(field);
  editor_->AddObject(new TFrameObject(editor_, 1, 1, 30, 3));
  TBlankHeader h(editor_, "Образцы"_ru, "Проба"_ru);
  TBlankFileParts parts;
  // An empty line in the middle must keep its place, and the line of 300 characters is over the
  // 255 that come back.
  parts.Formula = {"ИТОГО = СУММА * 2  "_ru, "", std::string(300, 'x')};
  parts.Events.Insert(Event("Timer:1000", "T.SRC", "Тик"_ru, kEventRefresh));
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden);
    std::string file = TempFile(hidden ? "hidden.xml" : "open.xml");
    ASSERT_TRUE(WriteBlank(file, &h, *editor_, parts, hidden));
    // Freed through TUiObject::Free, as the fixture does with editor_. Declared before hb, which
    // is given this editor, so the header is destroyed first.
    std::unique_ptr<TUniEditor, void (*)(TUniEditor*)> back(TBlankTestEditor::Make(nullptr),
                                                           [](TUniEditor* e) { TUiObject::Free(e); });
    TBlankHeader hb(back.get(), "", "");
    TBlankFileParts pb;
    // An old line in the target shows that reading replaces the formula instead of adding to it:
    // three lines are expected, not four.
    pb.Formula = {"старое"_ru};
    // Always read in the hidden mode, so whatever is absent in the second pass was left out by the
    // writer, not skipped by the reader.
    ASSERT_TRUE(ReadBlank(file, &hb, *back, pb, true));
    EXPECT_EQ(hb.Title, "Проба"_ru);
    ASSERT_EQ(pb.Formula.size(), 3u);
    EXPECT_EQ(pb.Formula[0], "ИТОГО = СУММА * 2"_ru);  // trailing blanks go
    EXPECT_EQ(pb.Formula[2].size(), 255u);
    if (hidden) {
      EXPECT_EQ(PageText(*back), "  Сумма:||  Итого:|"_ru);
      ASSERT_EQ(back->Objects->Count, 2);
      // Objects return in the order they were added, the field first and then the frame.
      EXPECT_EQ(Stored(*back->Objects->Object(0)), Stored(*editor_->Objects->Object(0)));
      EXPECT_EQ(Stored(*back->Objects->Object(1)), Stored(*editor_->Objects->Object(1)));
      ASSERT_EQ(pb.Events.Count, 1);
      PStr name;
      pb.Events.EventAt(0)->GetName(name);
      EXPECT_EQ(std::string(name.View()), "Timer:1000");
      EXPECT_EQ(pb.Events.EventAt(0)->GetOptions(), kEventRefresh);
    } else {
      // The target keeps the page and objects of a new blank.
      EXPECT_EQ(back->LineCount(), 1);
      EXPECT_EQ(back->Objects->Count, 0);
      EXPECT_EQ(pb.Events.Count, 0);
    }
  }
}
