// The list object: its methods in programs run by both engines, reading and
// writing through a file object, and the text conversions other built-ins use.
#include <cstdio>
#include <fstream>

#include "EngineFixture.h"
#include "core/TTextFile.h"
#include "formula/builtins/FileObject.h"
#include "formula/builtins/ListObject.h"
#include "formula/runtime/TextBuilder.h"

namespace {

// A file object whose file the test opened and keeps: every new file object
// gets it and never closes it.
TTextFile* gOpenFile = nullptr;
// Borrows the test's file instead of owning it, so one open file can serve the objects a program
// creates while the test decides when it is closed.
class TestFile : public TFileObject {
 public:
  using TFileObject::TFileObject;
  // This body runs before the base destructor, which therefore finds no file to release.
  ~TestFile() override { File = nullptr; }
  // Reports success without touching the file, which stays open for the test.
  bool Close() override { return true; }
};
// Called whenever a program creates a ТИП_ФАЙЛ object. The object takes the file that is open at
// that moment, so a test must call OpenFile before Run; with none open it gets null, which is how
// the "not open" case is made.
TFormulaObject* MakeTestFile(const unsigned char* name, uint8_t type) {
  auto* f = TFormulaObject::Create<TestFile>(name, type);
  if (f) f->File = gOpenFile;
  return f;
}

class ListObjectTest : public EngineFixture {
 protected:
  std::string path;
  void SetUp() override {
    EngineFixture::SetUp();
    RegisterObjectType(kTypeFile, MakeTestFile);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id keeps test processes running at the same time off each other's file.
    path = std::string(temp) + "listobject" + std::to_string(GetCurrentProcessId()) + ".txt";
  }
  void TearDown() override {
    // Closed before the deletion, since Windows may refuse to delete a file that is still open.
    CloseFile();
    DeleteFileA(path.c_str());
    RegisterObjectType(kTypeFile, nullptr);
    EngineFixture::TearDown();
  }
  // May be called with no file open. Resetting the pointer makes a second call harmless and keeps
  // later file objects from receiving a deleted file.
  void CloseFile() {
    if (gOpenFile) gOpenFile->Close();
    delete gOpenFile;
    gOpenFile = nullptr;
  }
  // Closes the file of the previous step first, so at most one is open. The tests pass 0x3D00
  // where a program reads and 0x3C00 where it writes.
  void OpenFile(uint16_t mode) {
    CloseFile();
    gOpenFile = TTextFile::Create(path, mode, false);
    ASSERT_NE(gOpenFile, nullptr);
  }
  // Closes the file so that everything written has reached the disk, then reads it in binary to
  // keep the line ends visible. Another OpenFile is needed before the next program that uses a
  // file.
  std::string FileText() {
    CloseFile();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The caller owns the list.
  static TListObject* NewList() {
    return static_cast<TListObject*>(CreateFormulaObject(PStr("L"), kTypeList));
  }
};

const std::string kList = "СОЗДАТЬ(Л, ТИП_СПИСОК)\n";
// Builds the opening of a program that creates Л and adds the strings in the order given. They are
// put between quotes as they are, so they must not contain a quote themselves.
std::string Fill(std::initializer_list<const char*> items) {
  std::string text = kList;
  for (const char* s : items) text += "Л.ДОБАВИТЬ(\"" + std::string(s) + "\")\n";
  return text;
}

TEST_F(ListObjectTest, MethodsInPrograms) {
  std::string badNumber = "!Неправильный номер строки";
  // A row holds a label, a program, a variable and its expected value; rows without a variable
  // expect the error instead. In "sort ud" the strings б, а, в, б become в, б, а, so the first and
  // third join to "ва".
  CheckPrograms({
      {"count", Fill({"а", "б", "в"}) + "Н = Л.ВСЕГО", "Н", "3"},
      {"string by number", Fill({"а", "б"}) + "С = Л.СТРОКА(2)", "С", "\"б\""},
      {"delete rounds 1.4 to 1", Fill({"а", "б", "в"}) + "Л.УДАЛИТЬ(1.4)\nС = Л.СТРОКА(1)", "С", "\"б\""},
      {"delete rounds 1.6 to 2", Fill({"а", "б", "в"}) + "Л.УДАЛИТЬ(1.6)\nС = Л.СТРОКА(2)", "С", "\"в\""},
      {"delete 0", Fill({"а"}) + "Л.УДАЛИТЬ(0)", "", badNumber},
      {"delete past the count", Fill({"а"}) + "Л.УДАЛИТЬ(2)", "", badNumber},
      {"string past the count", Fill({"а"}) + "С = Л.СТРОКА(2)", "", badNumber},
      {"replace", Fill({"а", "б", "в"}) + "Л.ЗАМЕНИТЬ(2, \"х\")\nС = Л.СТРОКА(1) + Л.СТРОКА(2) + Л.СТРОКА(3)",
       "С", "\"ахв\""},
      {"replace out of range", Fill({"а"}) + "Л.ЗАМЕНИТЬ(5, \"х\")", "", badNumber},
      {"clear", Fill({"а", "б"}) + "Л.ОЧИСТИТЬ\nН = Л.ВСЕГО", "Н", "0"},
      {"find", Fill({"а", "б"}) + "Б = Л.НАЙТИ(\"б\")", "Б", "ДА"},
      {"find is exact", Fill({"а", "б"}) + "Б = Л.НАЙТИ(\"Б\")", "Б", "НЕТ"},
      {"position of the first of two", Fill({"а", "б", "б"}) + "Н = Л.НАЙТИ_ПОЗ(\"б\")", "Н", "2"},
      {"position of a missing string", Fill({"а"}) + "Н = Л.НАЙТИ_ПОЗ(\"я\")", "Н", "0"},
      {"sort ascending", Fill({"в", "а", "б"}) + "Л.СОРТИРОВКА(\"\")\nС = Л.СТРОКА(1) + Л.СТРОКА(2) + Л.СТРОКА(3)",
       "С", "\"абв\""},
      // Lower-case u and d: descending, repeated strings dropped.
      {"sort ud", Fill({"б", "а", "в", "б"}) + "Л.СОРТИРОВКА(\"ud\")\nН = Л.ВСЕГО\nС = Л.СТРОКА(1) + Л.СТРОКА(3)",
       "С", "\"ва\""},
      {"sort ud drops one", Fill({"б", "а", "в", "б"}) + "Л.СОРТИРОВКА(\"ud\")\nН = Л.ВСЕГО", "Н", "3"},
      // With I, strings differing only in case are equal, so U keeps one.
      {"sort IU", Fill({"Аб", "аБ", "в"}) + "Л.СОРТИРОВКА(\"IU\")\nН = Л.ВСЕГО", "Н", "2"},
      {"sort without I puts capitals first", Fill({"а", "Б"}) + "Л.СОРТИРОВКА(\"\")\nС = Л.СТРОКА(1)", "С",
       "\"Б\""},
      {"shorter first on an equal beginning", Fill({"аб", "а"}) + "Л.СОРТИРОВКА(\"\")\nС = Л.СТРОКА(1)", "С",
       "\"а\""},
      {"assignment copies", Fill({"а", "б"}) + "СОЗДАТЬ(М, ТИП_СПИСОК)\nМ = Л\nЛ.ОЧИСТИТЬ\nН = М.ВСЕГО", "Н", "2"},
      {"equal lists", Fill({"а", "б"}) + "СОЗДАТЬ(М, ТИП_СПИСОК)\nМ = Л\nБ = М = Л", "Б", "ДА"},
      {"unequal lists", Fill({"а", "б"}) + "СОЗДАТЬ(М, ТИП_СПИСОК)\nМ.ДОБАВИТЬ(\"а\")\nБ = М = Л", "Б", "НЕТ"},
      {"attribute list round trip",
       Fill({"а", "б"}) + "Б = Л.ЗАПИСАТЬ_АТР(\"$список\")\nСОЗДАТЬ(М, ТИП_СПИСОК)\nБ = М.СЧИТАТЬ_АТР(\"$список\")\n"
                          "Н = М.ВСЕГО",
       "Н", "2"},
      {"a missing attribute list keeps the list", Fill({"а"}) + "Б = Л.СЧИТАТЬ_АТР(\"$нет\")\nН = Л.ВСЕГО", "Н", "1"},
  });
}

TEST_F(ListObjectTest, FilesByLinesAndWhole) {
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    // A 600-character text read whole: 255, 255 and 90.
    { std::ofstream(path, std::ios::binary) << std::string(600, 'x'); }
    OpenFile(0x3D00);
    // The second argument ДА reads the text whole, cutting it every 255 characters whatever the
    // lines. The three lengths are packed into one number: 255 * 1000000 + 255 * 1000 + 90 =
    // 255255090.
    ASSERT_EQ(Run(e, kList + "СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nЛ.СЧИТАТЬ(Ф, ДА)\nН = Л.ВСЕГО\n"
                     "Д = ДЛИНА(Л.СТРОКА(1)) * 1000000 + ДЛИНА(Л.СТРОКА(2)) * 1000 + ДЛИНА(Л.СТРОКА(3))"),
              "");
    EXPECT_EQ(Var("Н"), "3");
    EXPECT_EQ(Var("Д"), "255255090");
    // By lines; a failed read of an earlier content is not kept.
    { std::ofstream(path, std::ios::binary) << "one\r\ntwo\r\n\r\nfour"; }
    OpenFile(0x3D00);
    ASSERT_EQ(Run(e, Fill({"old"}) + "СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nЛ.СЧИТАТЬ(Ф)\nН = Л.ВСЕГО\nС = Л.СТРОКА(4)"), "");
    // The earlier "old" is gone, the empty third line counts, and so does the last one, which has
    // no line end.
    EXPECT_EQ(Var("Н"), "4");
    EXPECT_EQ(Var("С"), "\"four\"");
    // Written by lines and whole.
    OpenFile(0x3C00);
    ASSERT_EQ(Run(e, Fill({"a", "", "b"}) + "СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nЛ.ЗАПИСАТЬ(Ф)"), "");
    // By lines, each string is followed by a line end, so the empty one leaves a blank line;
    // written whole, as below, nothing separates the strings and the empty one leaves no trace.
    EXPECT_EQ(FileText(), "a\r\n\r\nb\r\n");
    OpenFile(0x3C00);
    ASSERT_EQ(Run(e, Fill({"a", "", "b"}) + "СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nЛ.ЗАПИСАТЬ(Ф, ДА)"), "");
    EXPECT_EQ(FileText(), "ab");
    // No open file: the file object's message, and the list was emptied.
    ASSERT_EQ(Run(e, Fill({"old"}) + "СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\nЛ.СЧИТАТЬ(Ф)"), "!Файл не открыт");
  }
}

// Text conversions of other built-ins.
std::string Take(char* text) {
  // Keeps a null result distinct from an empty text, which the checks on an empty list rely on.
  if (!text) return "(nil)";
  std::string s = text;
  // The conversions hand over a text the caller must dispose of, so it is copied first.
  CStrDispose(text);
  return s;
}
// StringAt counts from 0, unlike the program's СТРОКА, which counts from 1.
std::vector<std::string> Items(TListObject* l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l->Count(); ++i) {
    PStr s;
    l->StringAt(i, s);
    out.emplace_back(s.View());
  }
  return out;
}
using V = std::vector<std::string>;

TEST_F(ListObjectTest, TextConversions) {
  std::unique_ptr<TListObject> l(NewList());
  ASSERT_NE(l, nullptr);
  for (const char* s : {"a", "", "c"}) l->Add(PStr(s));
  // JoinText skips empty strings, while JoinAll keeps their place between the separators.
  EXPECT_EQ(Take(l->JoinText(",")), "a,c");
  EXPECT_EQ(Take(l->JoinAll(",")), "a,,c");
  l->Clear();
  // An empty list joins to null here; JoinTextOrEmpty gives an allocated empty text instead.
  EXPECT_EQ(Take(l->JoinText(",")), "(nil)");
  EXPECT_EQ(Take(l->JoinTextOrEmpty(",")), "");

  struct LinesCase {
    const char* text;
    bool keep;
    V expected;
  } lines[] = {
      {"one\r\ntwo", false, {"one", "two"}},
      {"one\r\ntwo", true, {"one\r\n", "two"}},
      {"one\n", false, {"one", ""}},
      {"", false, {""}},
  };
  for (const LinesCase& c : lines) {
    // Replaces the previous content, so the cases need no clearing between them. A text ending in
    // a line feed yields a last empty string, and an empty text yields one empty string, not none.
    l->AssignLines(c.text, c.keep);
    EXPECT_EQ(Items(l.get()), c.expected) << c.text;
  }
  std::string longLine(300, 'y');
  l->AssignLines((longLine + "\nz").c_str(), false);
  // A string holds at most 255 characters, so the 300-character line continues in a second string
  // of 45 before the next line starts.
  EXPECT_EQ(Items(l.get()), (V{std::string(255, 'y'), std::string(45, 'y'), "z"}));
  l->AssignText(std::string(510, 'q').c_str());
  EXPECT_EQ(l->Count(), 2);
  // Null empties the list, unlike the empty text given to AssignLines above.
  l->AssignText(nullptr);
  EXPECT_EQ(l->Count(), 0);

  struct SplitCase {
    const char* text;
    const char* separator;
    V expected;
  } splits[] = {
      {"a;b;c", ";", {"a", "b", "c"}},
      {"a;b;", ";", {"a", "b"}},
      {";a", ";", {"", "a"}},
      {"a::b", "::", {"a", "b"}},
      {"a;b", "", {}},
  };
  for (const SplitCase& c : splits) {
    // A separator at the start yields an empty string but one at the end does not, unlike the line
    // feed in AssignLines. An empty separator yields no strings at all.
    l->SplitBy(c.text, c.separator);
    EXPECT_EQ(Items(l.get()), c.expected) << c.text;
  }
  l->SplitBy(nullptr, ";");
  EXPECT_EQ(l->Count(), 0);

  l->Clear();
  // AddChars appends, hence the Clear before it. With true the line end is dropped from the
  // string, with false it is kept.
  l->AddChars("line\r\n", 6, true);
  l->AddChars("line\r\n", 6, false);
  EXPECT_EQ(Items(l.get()), (V{"line", "line\r\n"}));

  // The description: the count, then each string on its line, the line feed not doubled.
  std::string all = trw::Utf8ToAnsi("ВСЕГО");
  // With false a line feed is added after "line" but not after the string that already ends in
  // one; with true none is added, so the two strings run together.
  EXPECT_EQ(Take(l->Describe(false)), all + ": 2\rline\nline\r\n");
  EXPECT_EQ(Take(l->Describe(true)), all + ": 2\rlineline\r\n");

  // The collection is a separate object that the caller must delete.
  std::unique_ptr<TStrCollection> items(l->ToStrItems());
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->Count, 2);
}

}  // namespace
