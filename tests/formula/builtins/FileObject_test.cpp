// The file object: Cyrillic lines and CSV lines written and read back in each
// code page by programs run both ways, the bytes on disk, the read and write
// options, and the errors of a misused file.
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LangRunFixture.h"
#include "TestFolders.h"
#include "TestList.h"
#include "core/EnvLib.h"
#include "core/ModalSeam.h"
#include "formula/compiler/SysParams.h"
#include "formula/builtins/FileObject.h"

namespace {

// Builds small programs as UTF-8 text, runs each through the fixture's Run, first interpreted and
// then compiled, and checks the variables, the message list and the bytes left on disk. kEncodings
// drives the two round-trip tests, where EncodingCase::Bytes works out the expected bytes without
// the file object's help. The fixture gives each test its own fresh folder and the test list, and
// lets go of open files before the folder is removed. The last test needs no fixture, as it calls
// the parsers of encoding names and option words directly.
std::string Utf8To(const std::string& utf8, UINT codePage) {
  // UTF-16 is the bridge between the two code pages. Each conversion is called twice, first
  // without a buffer to learn the length. The lengths are passed explicitly, so no terminating
  // zero is counted and the strings come out exactly as long as the text.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
  int m = WideCharToMultiByte(codePage, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(codePage, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

// Binary mode keeps "\r\n" as two bytes, so line ends can be compared exactly. A file that cannot
// be opened gives an empty string, which then fails the comparison.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileObjectTest : public LangRunFixture {
 protected:
  std::string folder;  // 1251, with a trailing "\"

  void SetUp() override {
    LangRunFixture::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    // The trailing backslash lets the tests append a bare file name.
    folder = trwtest::FreshTempFolder("trwfile" + trwtest::Pid()) + "\\";
    InstallTestList();
  }
  void TearDown() override {
    RemoveTestList();
    delete program;  // closes what the programs left open before the folder goes
    program = nullptr;
    // A file may still be open here: the read options test never calls Ф.ЗАКРЫТЬ. The variables
    // therefore go before RemoveTree, since Windows may refuse to delete a file that is held open.
    module->Locals->FreeAll();
    trwtest::RemoveTree(folder.substr(0, folder.size() - 1));
    LangRunFixture::TearDown();
  }
  // The path as a program writes it in UTF-8 source.
  std::string Path(const std::string& name) { return trw::AnsiToUtf8(folder) + name; }
};

// Ё, ё and № have a place in both 866 and 1251, at different codes, so the text survives either
// code page but shows up a mix-up between them.
constexpr const char* kPangram = "Съешь же ещё этих мягких французских булок, да выпей чаю. ЁЖ №5";

struct EncodingCase {
  const char* name;  // as the program gives it
  UINT codePage;     // of the bytes on disk
  bool mark;         // the file starts with the UTF-8 byte-order mark
  // The file's bytes for a text written in UTF-8 here.
  std::string Bytes(const std::string& utf8) const {
    // A UTF-8 text is already in its final bytes and only needs the mark in front; the other code
    // pages go through Utf8To and carry no mark.
    return (mark ? "\xEF\xBB\xBF" : "") + (codePage == CP_UTF8 ? utf8 : Utf8To(utf8, codePage));
  }
};
constexpr EncodingCase kEncodings[] = {
    {"866", 866, false}, {"win", 1251, false}, {"UTF-8", CP_UTF8, true}, {"utf8.nobom", CP_UTF8, false}};

TEST_F(FileObjectTest, CyrillicLinesComeBackInEachCodePage) {
  for (const EncodingCase& e : kEncodings) {
    // Both passes use the same file name and expect the same bytes, so Ф.НОВАЯ has to start again
    // from an empty file in the second one.
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (compile ? " compiled" : " direct"));
      std::string file = Path(std::string("lines_") + e.name + ".txt");
      std::string program =
          "Ф.НОВАЯ(\"" + file + "\", \"" + e.name + "\")\n"
          "Ф.ЗАПИСАТЬ(\"" + kPangram + "\")\n"
          "Ф.ЗАПИСАТЬ_ПАРАМ(\"NOEOL\", \"хвост\")\n"
          "Ф.ЗАКРЫТЬ\n"
          "Ф.ОТКРЫТЬ(\"" + file + "\", \"" + e.name + "\")\n"
          "А = Ф.СЧИТАТЬ\n"
          "К1 = Ф.КОНЕЦ_ФАЙЛА\n"
          "Б = Ф.СЧИТАТЬ\n"
          "К2 = Ф.КОНЕЦ_ФАЙЛА\n"
          "Ф.ЗАКРЫТЬ";
      ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}})) << AllMessages();
      EXPECT_EQ(AllMessages(), "");
      // The pangram gets a line end from Ф.ЗАПИСАТЬ, while NOEOL leaves "хвост" as the last bytes.
      // For "UTF-8" the mark is expected once, at the very start.
      EXPECT_EQ(ReadBytes(folder + "lines_" + e.name + ".txt"), e.Bytes(std::string(kPangram) + "\r\nхвост"));
      EXPECT_EQ(Var("А"), "\"" + std::string(kPangram) + "\"");
      EXPECT_EQ(Var("Б"), "\"хвост\"");
      // After the first line "хвост" is still unread, so the end is not reached. It is reached
      // after the second read even though that line has no line end.
      EXPECT_EQ(Var("К1"), "НЕТ");
      EXPECT_EQ(Var("К2"), "ДА");
    }
  }
}

TEST_F(FileObjectTest, CsvLinesOfListsComeBackInEachCodePage) {
  LoadEnvLibrary();  // the list's CSV conversions are the environment library's
  for (const EncodingCase& e : kEncodings) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (compile ? " compiled" : " direct"));
      std::string file = Path(std::string("csv_") + e.name + ".txt");
      // The program never fills Л, so the three names are what the list already holds. The second
      // write leaves its line open, and the "!" added after reopening must land directly behind
      // "ёлка". Reading then takes the first line as a list and the second as plain text.
      std::string program =
          "Ф.НОВАЯ(\"" + file + "\", \"" + e.name + "\")\n"
          "Ф.ЗАПИСАТЬ_ПАРАМ(\"csv\", Л)\n"
          "Ф.ЗАПИСАТЬ_ПАРАМ(\"NOEOL; DELIM:, \", Л)\n"
          "Ф.ЗАКРЫТЬ\n"
          "Ф.ДОБАВИТЬ(\"" + file + "\", \"" + e.name + "\")\n"
          "Ф.ЗАПИСАТЬ(\"!\")\n"
          "Ф.ЗАКРЫТЬ\n"
          "Ф.ОТКРЫТЬ(\"" + file + "\", \"" + e.name + "\")\n"
          "Ф.СЧИТАТЬ_ПАРАМ(\"CSV\", М)\n"
          "Ф.СЧИТАТЬ_ПАРАМ(\"EOL\", С)\n"
          "Ф.ЗАКРЫТЬ";
      ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}, {"Л", kTypeList}, {"М", kTypeList}}))
          << AllMessages();
      EXPECT_EQ(AllMessages(), "");
      // The default delimiter is ";". The blanks in "NOEOL; DELIM:, " do not reach the file, so
      // the second line is joined by a bare comma. Reopening with Ф.ДОБАВИТЬ must not write a
      // second byte-order mark in the middle.
      EXPECT_EQ(ReadBytes(folder + "csv_" + e.name + ".txt"), e.Bytes("Иванов;Пётр;ёлка\r\nИванов,Пётр,ёлка!\r\n"));
      TTestList* read = AsList(Variable("М"));
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->Items(), (std::vector<std::string>{A("Иванов"), A("Пётр"), A("ёлка")}));
      // EOL keeps the line end in the string, unlike the plain Ф.СЧИТАТЬ in the test above.
      EXPECT_EQ(Var("С"), "\"Иванов,Пётр,ёлка!\r\n\"");
    }
  }
}

TEST_F(FileObjectTest, ReadOptionsCutLinesAndTakeTheRest) {
  // PART reads at most 255 characters at a time, so a line of 600 comes in three pieces: 255, 255
  // and the remaining 90. Only the third read meets the line end.
  std::string line(600, '\xFF');  // "я"
  std::ofstream(folder + "long.txt", std::ios::binary) << line << "\r\n" << A("вторая\r\nтретья\r\n");
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // The spelling " part " must work like "PART". The lines left after the three partial reads go
    // into the list М in one call, one item to a line.
    std::string program =
        "Ф.ОТКРЫТЬ(\"" + Path("long.txt") + "\", НЕТ)\n"
        "Ф.СЧИТАТЬ_ПАРАМ(\"PART\", С)\nД1 = ДЛИНА(С)\n"
        "Ф.СЧИТАТЬ_ПАРАМ(\" part \", С)\nД2 = ДЛИНА(С)\n"
        "Ф.СЧИТАТЬ_ПАРАМ(\"PART;EOL\", С)\nД3 = ДЛИНА(С)\n"
        "Ф.СЧИТАТЬ_ПАРАМ(\"ALL;WRAP\", М)\n"
        "К = Ф.КОНЕЦ_ФАЙЛА\n"
        "Н = Ф.ФАЙЛ";
    ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}, {"М", kTypeList}})) << AllMessages();
    EXPECT_EQ(Var("Д1"), "255");
    EXPECT_EQ(Var("Д2"), "255");
    EXPECT_EQ(Var("Д3"), "92");  // 90 and the line end
    // A text that ends with a line feed leaves a last empty line.
    EXPECT_EQ(AsList(Variable("М"))->Items(), (std::vector<std::string>{A("вторая"), A("третья"), ""}));
    EXPECT_EQ(Var("К"), "ДА");
    EXPECT_EQ(Var("Н"), "\"" + trw::AnsiToUtf8(folder) + "long.txt\"");
  }
}

TEST_F(FileObjectTest, WithoutANameTheModulesOwnTextFileIsReadInDos) {
  std::ofstream(folder + "prog.TXT", std::ios::binary) << Utf8To("первая строка\r\n", 866);
  // The name must be set before Run, because Ф.ОТКРЫТЬ without arguments derives its own from it:
  // prog.src leads to prog.TXT in the same folder. The text comes back readable only if its bytes
  // are taken as 866.
  sourceName = folder + "prog.src";
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ASSERT_TRUE(Run("Ф.ОТКРЫТЬ\nА = Ф.СЧИТАТЬ\nФ.ЗАКРЫТЬ", compile, {{"Ф", kTypeFile}})) << AllMessages();
    EXPECT_EQ(Var("А"), "\"первая строка\"");
  }
}

TEST_F(FileObjectTest, MisusedFilesAreReported) {
  std::ofstream(folder + "here.txt") << "x\r\n";
  int questions = 0;
  // Every modal question is answered with Cancel, so a run that asks one goes on to its error
  // instead of waiting for a user.
  SetModalScript([&](const TModalRequest&) {
    ++questions;
    return IDCANCEL;
  });
  std::string missing = Path("missing.txt");
  struct Case {
    std::string program;
    std::string message;   // the first one
    std::string compiled;  // when the compiler says it otherwise
  } cases[] = {
      {"Ф.ОТКРЫТЬ(\"" + Path("here.txt") + "\", \"KOI8\")", "Указана неизвестная кодировка файла"},
      {"Ф.ОТКРЫТЬ(\"" + Path("here.txt") + "\")\nФ.ЗАКРЫТЬ\nС = Ф.СЧИТАТЬ", "Файл не открыт"},
      {"Ф.ЗАПИСАТЬ(\"а\")", "Файл не открыт"},
      {"Ф.ОТКРЫТЬ(\"" + Path("here.txt") + "\")\nФ.ЗАПИСАТЬ(\"а\")", "Ошибка записи в файл"},
      {"Ф.ОТКРЫТЬ(\"" + missing + "\", \"866\")", "Невозможно открыть файл \"" + missing + "\""},
      {"Ф.ОТКРЫТЬ(\"" + Path("here.txt") + "\")\nФ2 = Ф", "Неверная операция с файлом",
       "Недопустимая операция для переменных типа база данных, файл, база данных SQL"},
  };
  for (const Case& c : cases) {
    for (bool compile : {false, true}) {
      SCOPED_TRACE(c.program + (compile ? " compiled" : " direct"));
      EXPECT_FALSE(Run(c.program, compile, {{"Ф", kTypeFile}, {"Ф2", kTypeFile}}));
      std::string all = AllMessages();
      // AllMessages joins messages with " | ", so this compares the first one; with a single
      // message find gives npos and the whole text is taken. An empty compiled field means that
      // both ways must report the same words.
      EXPECT_EQ(all.substr(0, all.find(" | ")), compile && !c.compiled.empty() ? c.compiled : c.message) << all;
    }
  }
  // Reading into a number is refused when the program is compiled, and when
  // the direct interpreter comes to it.
  for (bool compile : {false, true}) {
    EXPECT_FALSE(Run("Ч = 5\nФ.СЧИТАТЬ_ПАРАМ(\"\", Ч)", compile, {{"Ф", kTypeFile}}));
    // rfind with position 0 matches only at the very start, so this checks the beginning of the
    // message and leaves its ending open.
    EXPECT_EQ(AllMessages().rfind("Возможный тип здесь - строка, список", 0), 0u) << AllMessages();
  }
  // The script holds a reference to the local counter, so it must be removed before the test
  // returns.
  SetModalScript({});
}

TEST_F(FileObjectTest, ACharacterDosLacksIsReportedOncePerFile) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    std::string program = "Ф.НОВАЯ(\"" + Path("euro.txt") + "\", \"DOS\")\n"
                          "Ф.ЗАПИСАТЬ(\"Цена 5€\")\nФ.ЗАПИСАТЬ(\"ещё €\")\nФ.ЗАКРЫТЬ";
    ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}})) << AllMessages();
    // Two writes contain the euro sign, yet one warning is expected, and again one in the second
    // pass. The warning does not stop the program: both lines are written with "?" in place of the
    // sign.
    ASSERT_EQ(list->Count(), 1) << AllMessages();
    EXPECT_EQ(list->At(0)->Level, kMsgWarning);
    EXPECT_NE(AllMessages().find("€"), std::string::npos) << AllMessages();
    EXPECT_EQ(ReadBytes(folder + "euro.txt"), Utf8To("Цена 5?\r\nещё ?\r\n", 866));
  }
}

TEST_F(FileObjectTest, TryOpenTellsWhetherTheFileCouldBeHad) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    std::string file = Path("locked.txt");
    std::string program =
        "Р1 = Ф.ПОПЫТКА_ОТКРЫТЬ(\"" + file + "\", \"rw\", \"E\", \"A\", \"\", \"1251\")\n"
        "Р2 = Ф2.ПОПЫТКА_ОТКРЫТЬ(\"" + file + "\", \"R\", \"RW\", \"E\", \"\", \"1251\")\n"
        "Ф.ЗАПИСАТЬ(\"строка\")\nФ.ЗАКРЫТЬ\n"
        "Р3 = Ф2.ПОПЫТКА_ОТКРЫТЬ(\"" + file + "\", \"R\", \"RW\", \"E\", \"\", \"1251\")\n"
        "А = Ф2.СЧИТАТЬ\nФ2.ЗАКРЫТЬ";
    ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}, {"Ф2", kTypeFile}})) << AllMessages();
    EXPECT_EQ(Var("Р1"), "ДА");
    EXPECT_EQ(Var("Р2"), "НЕТ");  // held exclusively by the first
    PStr lastError;
    // The error is kept by the module that ran: the compiled program or the interpreted module.
    // The local string hides the fixture's member, hence this->program. The attribute is read
    // after the third, successful attempt, so that success must not clear the earlier error.
    EXPECT_TRUE(GetModuleAttr(compile ? static_cast<TModuleBase*>(this->program) : module, PStr("last_error"), lastError));
    EXPECT_EQ(lastError.View(), "32");  // the sharing violation
    EXPECT_EQ(Var("Р3"), "ДА");
    EXPECT_EQ(Var("А"), "\"строка\"");
    // The next pass must again start without the file.
    DeleteFileA((folder + "locked.txt").c_str());
  }
}

TEST(FileObjectNames, EncodingNamesAndOptionWords) {
  struct {
    const char* name;
    uint8_t code;
  } names[] = {{"dos", 1}, {"OEM", 1}, {"cp866", 1}, {"Win", 2}, {"ANSI", 2}, {"1251", 2},
               {"utf-8", 3}, {"utf8", 3}, {"65001", 3}, {"UTF8.NOBOM", 4}, {"cp65001.nobom", 4},
               {"koi8-r", 0}, {"", 0}, {" 866", 0}};
  // Case does not matter, but blanks do: " 866" is unknown, although option words may have blanks
  // around them. Code 0 means that the name is not recognised, as for an empty one.
  for (auto& n : names) EXPECT_EQ(FileEncodingCode(PStr(n.name)), n.code) << n.name;
  // NOEOL and EOL are separate switches, and giving both sets both. The delimiter may be longer
  // than one character.
  TFileOptions o = ParseFileOptions(PStr(" eol ;Part;ALL;wrap;NOEOL;DeLiM:-+"));
  EXPECT_TRUE(o.eol && o.part && o.all && o.wrap && o.noEol && !o.csv);
  EXPECT_EQ(o.delim, "-+");
  o = ParseFileOptions(PStr("CSV"));
  EXPECT_TRUE(o.csv);
  EXPECT_EQ(o.delim, ";");
  // Words must match whole: EOLS is not EOL, and DELIMX:1 sets no delimiter.
  o = ParseFileOptions(PStr("EOLS;DELIMX:1"));
  EXPECT_FALSE(o.eol);
  EXPECT_EQ(o.delim, "");
}

}  // namespace
