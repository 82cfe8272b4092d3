// A blank worked on hidden: written as XML and made again from it, its formula
// section written as text, with no box and no window left also when the blank
// does not load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "EditorFixture.h"
#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "blanks/BlankXml.h"
#include "blanks/TFieldObject.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TFrameObject.h"
#include "blankwin/blankhidden/BlankConversions.h"
#include "core/EnvLib.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/handlers/BlankEvents.h"
#include "ModalScript.h"

namespace {
// The tests write a small blank into a fresh folder, turn it into XML or text and back with the
// conversion functions, and check the files that come out. gHidden is what the hook installed in
// SetUp answers, so a test switches between hidden and open work by assigning it. It is a global
// that SetUp does not reset, so a value left by one test is seen by the next. Where windows
// matter, ThreadWindows is taken before the conversions and compared after them, and the box
// recorder has to stay empty.
bool gHidden = true;

// Binary mode keeps CR LF as written, so whole documents can be compared byte for byte; a file
// that does not open reads as an empty text.
std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileThere(const std::string& f) { return GetFileAttributesA(f.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Counts the thread's top-level windows, shown or not. The comma expression returns TRUE after
// counting, as FALSE would end the enumeration at the first window.
int ThreadWindows() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), [](HWND, LPARAM p) { return ++*reinterpret_cast<int*>(p), TRUE; },
                    LPARAM(&n));
  return n;
}

class HiddenBlank : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir;
  TModalRecorder boxes;
  void SetUp() override {
    BindLangLibrary();
    ASSERT_TRUE(LoadEnvLibrary());
    SetHiddenModeTest([] { return gHidden; });
    dir = trwtest::FreshTempFolder("trwhidden" + trwtest::Pid());
  }
  void TearDown() override {
    SetHiddenModeTest(nullptr);
    trwtest::RemoveTree(dir);
  }
  // The contents fix the numbers the round trip expects: two text lines, two objects, one event
  // and two formula lines.
  bool WriteBlank(const std::string& file) {
    TBlankPage* e = TBlankPage::Make();
    const std::string page = "  Сумма:\r\n  Итого:"_ru;
    e->SetText(page.c_str(), page.size());
    auto* f = new TFieldObject(e, 12, 1, 12, 1);
    f->Text = "СУММА"_ru, f->InputType = kInputNumber;
    e->AddObject(f);
    e->AddObject(new TFrameObject(e, 1, 1, 30, 2));
    TBlankHeader h(e, "Проверка"_ru, "Скрытый"_ru);
    h.SetCurrentVersion();
    h.SetFormatVersion(kBlankFormatVersion);
    TBlankFileParts parts;
    parts.Formula = {"ИТОГО = СУММА * 2"_ru, "// конец"_ru};
    TBlankEvent* event = TBlankEvent::CreateNamed(PStr("Recalc"));
    event->SetHandler(PStr("A.SRC"), PStr("F"), kEventRefresh);
    parts.Events.Insert(event);
    parts.Trailer = std::string(20, '\0');
    bool ok = WriteBlankFile(file, h, *e, parts);
    TUiObject::Free(e);
    return ok;
  }
  // Loads into a page of its own, so both counts are copied out before that page is freed; they
  // are set also when the load fails.
  bool Read(const std::string& file, TBlankFileParts& parts, int& objects, int& lines) {
    TBlankPage* e = TBlankPage::Make();
    TBlankHeader h(e, "", "");
    std::string message;
    bool ok = ReadBlankFile(file, h, *e, parts, message) == kBlankLoaded;
    objects = e->Objects->Count, lines = e->LineCount();
    TUiObject::Free(e);
    return ok;
  }
};
}  // namespace

TEST_F(HiddenBlank, XmlRoundTripKeepsTheBlankAndLeavesNoWindow) {
  const std::string blank = dir + "\\SRC.BLW";
  ASSERT_TRUE(WriteBlank(blank));
  const int windows = ThreadWindows();
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden);
    gHidden = hidden;
    // Each pass has its own base name, because XmlToBlank is called without a backup and would
    // refuse a blank that is already there.
    const std::string xml = dir + (hidden ? "\\ALL.XML" : "\\OPEN.XML"), made = hidden ? "ALL" : "OPEN";
    ASSERT_TRUE(BlankToXml(blank, xml));
    EXPECT_EQ(ThreadWindows(), windows);
    std::string doc = Slurp(xml);
    // Only the hidden way writes the objects. The formula lines go into both documents, while the
    // open one reads back with no objects, no events and a page of one line.
    EXPECT_EQ(doc.find("<objects>") != std::string::npos, hidden) << doc;
    ASSERT_TRUE(XmlToBlank(xml, dir + "\\" + made + ".BLW", false));
    EXPECT_EQ(ThreadWindows(), windows);
    TBlankFileParts parts;
    int objects = 0, lines = 0;
    ASSERT_TRUE(Read(dir + "\\" + made + ".BLW", parts, objects, lines));
    EXPECT_EQ(parts.Formula, (std::vector<std::string>{"ИТОГО = СУММА * 2"_ru, "// конец"_ru}));
    EXPECT_EQ(objects, hidden ? 2 : 0);
    EXPECT_EQ(parts.Events.Count, hidden ? 1 : 0);
    EXPECT_EQ(lines, hidden ? 2 : 1);
    // Written again it is the same document.
    ASSERT_TRUE(BlankToXml(dir + "\\" + made + ".BLW", dir + "\\AGAIN.XML"));
    EXPECT_EQ(Slurp(dir + "\\AGAIN.XML"), doc);
  }
  // An existing blank is replaced only when a backup is asked for.
  gHidden = true;
  // ALL.BLW is there from the hidden pass, so this call is refused; the next one also shows that
  // the XML may be named without its extension.
  EXPECT_FALSE(XmlToBlank(dir + "\\ALL.XML", dir + "\\ALL.BLW", false));
  EXPECT_TRUE(XmlToBlank(dir + "\\ALL", dir + "\\ALL.BLW", true));
  EXPECT_TRUE(FileThere(dir + "\\ALL.BAK"));
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(HiddenBlank, ABlankThatDoesNotLoadShowsNothing) {
  const std::string bad = dir + "\\BAD.BLW";
  std::ofstream(bad, std::ios::binary) << "not a blank";
  const int windows = ThreadWindows();
  EXPECT_TRUE(BlankToText(bad, ""));
  // Written with what the window holds: the header of a new blank.
  EXPECT_TRUE(BlankToXml(bad, ""));
  EXPECT_NE(Slurp(dir + "\\BAD.XML").find("<formulae"), std::string::npos);
  EXPECT_TRUE(FileThere(dir + "\\BAD.TXT"));
  EXPECT_EQ(ThreadWindows(), windows);
  // A document that is no blank makes none: the new file goes again.
  std::ofstream(dir + "\\NONE.XML", std::ios::binary) << "<?xml version='1.0'?><blank><formulae><line>";
  EXPECT_FALSE(XmlToBlank(dir + "\\NONE.XML", "", false));
  EXPECT_FALSE(FileThere(dir + "\\NONE.BLW"));
  // Nor does it move an existing blank aside.
  ASSERT_TRUE(WriteBlank(dir + "\\KEEP.BLW"));
  const std::string kept = Slurp(dir + "\\KEEP.BLW");
  // A backup is asked for, so replacing would be allowed here; the same bytes and no KEEP.BAK show
  // that the failure leaves the old blank alone.
  EXPECT_FALSE(XmlToBlank(dir + "\\NONE.XML", "KEEP.BLW", true));
  EXPECT_EQ(Slurp(dir + "\\KEEP.BLW"), kept);
  EXPECT_FALSE(FileThere(dir + "\\KEEP.BAK"));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(ThreadWindows(), windows);
}

TEST_F(HiddenBlank, FormulaSectionAsText) {
  const std::string blank = dir + "\\SRC.BLW";
  ASSERT_TRUE(WriteBlank(blank));
  // A bare output name lands in the blank's folder, where the next line reads it.
  ASSERT_TRUE(BlankToText(blank, "F.TXT"));
  EXPECT_EQ(Slurp(dir + "\\F.TXT"), "ИТОГО = СУММА * 2\r\n// конец\r\n"_ru);
}
