// The file, folder and program built-ins run by programs both ways: files
// tested, copied, renamed and deleted, folders made and named, the choice
// dialogs as the program sees them, outside programs started with their
// arguments whole, and a missing outside library.
#include <windows.h>

#include <fstream>
#include <iterator>

#include "LangRunFixture.h"
#include "TestFolders.h"
#include "TestList.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "formula/builtins/FileBuiltins.h"
#include "formula/runtime/CodeNames.h"

namespace {

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// text, so a comparison fails instead of the test breaking off.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text as a string literal of a program (UTF-8 in, quotes doubled).
std::string Literal(const std::string& text) {
  // Only quotes are doubled. Backslashes pass unchanged, because the language takes them literally
  // in a string, which is what lets paths be written this way.
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

class FileBuiltinsTest : public LangRunFixture {
 protected:
  std::string folder;  // 1251, no trailing "\"

  void SetUp() override {
    LangRunFixture::SetUp();
    folder = trwtest::FreshTempFolder("trwfb" + trwtest::Pid());
  }
  void TearDown() override {
    // Cleared here and not only in the tests, because a failed ASSERT leaves a test before its
    // last lines.
    SetFileChoiceHooks({});
    SetModalScript({});
    // RemoveDirectoryA removes only empty folders, so the files go first and then the folders from
    // the deepest up, the empty tail being the test folder itself. Names that are not there just
    // fail. A test that makes a file not listed here has to delete it itself, or the folder stays
    // behind.
    for (const char* f : {"\\sub\\c.txt", "\\a.txt", "\\b.txt", "\\args.out", "\\tree\\a\\x.txt",
                          "\\copy\\a\\x.txt"})
      DeleteFileA((folder + f).c_str());
    for (const char* d : {"\\sub\\deeper", "\\sub", "\\tree\\a", "\\tree", "\\copy\\a", "\\copy", ""})
      RemoveDirectoryA((folder + d).c_str());
    LangRunFixture::TearDown();
  }
  // The folder is kept in 1251 and program texts are UTF-8, so it is converted before the tail is
  // added; the tail must be UTF-8 already.
  std::string F(const std::string& tail) { return Literal(trw::AnsiToUtf8(folder) + tail); }
  // Brings back the starting state for each engine: no "sub" folder, and two files with different
  // contents, so that a copy of one over the other can be seen.
  void Reset() {
    DeleteFileA((folder + "\\sub\\c.txt").c_str());
    RemoveDirectoryA((folder + "\\sub\\deeper").c_str());
    RemoveDirectoryA((folder + "\\sub").c_str());
    std::ofstream(folder + "\\a.txt") << "one";
    std::ofstream(folder + "\\b.txt") << "two";
  }
};

TEST_F(FileBuiltinsTest, FilesAndFoldersAreTestedCopiedRenamedDeletedAndMade) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    Reset();
    // Making the same folder twice must pass quietly. СУЩ_ФАЙЛ says ДА for a folder too, while
    // СУЩ_ДИР says НЕТ for a file. Copying replaces an existing target but renaming does not: Б3
    // is refused and leaves a.txt in place for Б4 to move. The last deletion finds nothing and
    // answers НЕТ.
    std::string program =
        "А1 = СУЩ_ФАЙЛ(" + F("") + ")\n"
        "А2 = СУЩ_ДИР(" + F("") + ")\n"
        "СОЗДАТЬ_ДИР(" + F("\\sub\\deeper") + ")\n"
        "СОЗДАТЬ_ДИР(" + F("\\sub\\deeper") + ")\n"
        "А3 = СУЩ_ДИР(" + F("\\sub\\deeper") + ")\n"
        "Б1 = СУЩ_ДИР(" + F("\\a.txt") + ")\n"
        "Б2 = ФАЙЛ_КОПИРОВАТЬ(" + F("\\a.txt") + ", " + F("\\b.txt") + ")\n"
        "Б3 = ФАЙЛ_ПЕРЕИМЕНОВАТЬ(" + F("\\a.txt") + ", " + F("\\b.txt") + ")\n"
        "Б4 = ФАЙЛ_ПЕРЕИМЕНОВАТЬ(" + F("\\a.txt") + ", " + F("\\sub\\c.txt") + ")\n"
        "Б5 = СУЩ_ФАЙЛ(" + F("\\sub\\c.txt") + ")\n"
        "Б6 = ФАЙЛ_УДАЛИТЬ(" + F("\\sub\\c.txt") + ")\n"
        "Б7 = СУЩ_ФАЙЛ(" + F("\\sub\\c.txt") + ")\n"
        "Б8 = ФАЙЛ_УДАЛИТЬ(" + F("\\sub\\c.txt") + ")";
    ASSERT_TRUE(Run(program, compile)) << AllMessages();
    // The refusals above are answers only; none of them may leave a message.
    EXPECT_EQ(AllMessages(), "");
    const char* expected[][2] = {{"А1", "ДА"}, {"А2", "ДА"}, {"А3", "ДА"}, {"Б1", "НЕТ"}, {"Б2", "ДА"},
                                 {"Б3", "НЕТ"}, {"Б4", "ДА"}, {"Б5", "ДА"}, {"Б6", "ДА"}, {"Б7", "НЕТ"},
                                 {"Б8", "НЕТ"}};
    for (auto& e : expected) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
    EXPECT_EQ(ReadBytes(folder + "\\b.txt"), "one");  // copied over the older file

    Reset();
    // The path goes through a.txt, which is a file, so no folder can be made under it; unlike the
    // refusals above, this one stops the program.
    EXPECT_FALSE(Run("СОЗДАТЬ_ДИР(" + F("\\a.txt\\x") + ")", compile));
    std::string all = AllMessages();
    // Messages come joined by " | ". With a single message find gives npos, and substr then takes
    // the whole text.
    EXPECT_EQ(all.substr(0, all.find(" | ")),
              "Не удалось создать папку \"" + trw::AnsiToUtf8(folder) + "\\a.txt\\x\".");
  }
}

TEST_F(FileBuiltinsTest, FoldersAreListedCopiedAndRemoved) {
  LoadEnvLibrary();  // the environment library does the work
  // Needed before the programs run, since the lists are read back through AsList below.
  InstallTestList();
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // The program builds its own tree and removes both the tree and the copy, contents included,
    // so the second engine starts from nothing. A mask that matches no name answers НЕТ and leaves
    // the list empty.
    std::string program =
        "СОЗДАТЬ_ДИР(" + F("\\tree\\a") + ")\n"
        "Ф.НОВАЯ(" + F("\\tree\\a\\x.txt") + ")\nФ.ЗАПИСАТЬ(\"x\")\nФ.ЗАКРЫТЬ\n"
        "Р1 = СОДЕРЖАНИЕ_ДИР(" + F("\\tree") + ", \"*\", Л)\n"
        "Р2 = КОПИРОВАТЬ_ДИР(" + F("\\tree") + ", " + F("\\copy") + ")\n"
        "Р3 = СУЩ_ФАЙЛ(" + F("\\copy\\a\\x.txt") + ")\n"
        "Р4 = УДАЛИТЬ_ДИР(" + F("\\tree") + ")\n"
        "Р5 = СУЩ_ДИР(" + F("\\tree") + ")\n"
        "Р6 = СОДЕРЖАНИЕ_ДИР(" + F("\\copy\\a") + ", \"*.doc\", М)\n"
        "Р7 = УДАЛИТЬ_ДИР(" + F("\\copy") + ")\n"
        "Р8 = СУЩ_ДИР(" + F("\\copy") + ")";
    ASSERT_TRUE(Run(program, compile, {{"Ф", kTypeFile}, {"Л", kTypeList}, {"М", kTypeList}})) << AllMessages();
    EXPECT_EQ(AllMessages(), "");
    const char* expected[][2] = {{"Р1", "ДА"}, {"Р2", "ДА"}, {"Р3", "ДА"}, {"Р4", "ДА"},
                                 {"Р5", "НЕТ"}, {"Р6", "НЕТ"}, {"Р7", "ДА"}, {"Р8", "НЕТ"}};
    for (auto& e : expected) EXPECT_EQ(Var(e[0]), e[1]) << e[0];
    // Only the folder's own entries are listed: neither the dot entries nor x.txt one level down.
    EXPECT_EQ(AsList(Variable("Л"))->Items(), std::vector<std::string>{"a"});
    EXPECT_TRUE(AsList(Variable("М"))->Items().empty());
  }
  RemoveTestList();
}

TEST_F(FileBuiltinsTest, FoldersComeAbsoluteInCapitalsWithoutTheLastBackslash) {
  TFolderSettings saved = FolderSettings();
  // One folder is set with a closing backslash and one without, both with small letters, and both
  // must come out in the same form.
  FolderSettings().dataDir = folder + "\\data\\";
  FolderSettings().filtersDir = folder + "\\Filters";
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  SetCurrentDirectoryA(folder.c_str());
  PStr upper;
  PStrUpper(PStr(folder), upper);
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // Б takes the result of a comparison: the folder without a number must equal the one with
    // number 1.
    ASSERT_TRUE(Run("Д = ДИР_DBF\nФ = ДИР_ФИЛЬТРОВ\nТ = ТЕК_ДИР\nБ = ДИР_БЛАНКОВ = ДИР_БЛАНКОВ(1)\n"
                    "П = ПРОГ_ДИР\nВ = ДИР_WIN",
                    compile))
        << AllMessages();
    EXPECT_EQ(Var("Д"), "\"" + trw::AnsiToUtf8(std::string(upper.View())) + "\\DATA\"");
    EXPECT_EQ(Var("Ф"), "\"" + trw::AnsiToUtf8(std::string(upper.View())) + "\\FILTERS\"");
    EXPECT_EQ(Var("Т"), "\"" + trw::AnsiToUtf8(std::string(upper.View())) + "\"");
    EXPECT_EQ(Var("Б"), "ДА");
    EXPECT_EQ(Var("П"), "\"" + trw::AnsiToUtf8(DirPart(ProgramFile())) + "\"");
    // Holds on a machine whose Windows folder is C:\WINDOWS.
    EXPECT_EQ(Var("В"), "\"C:\\WINDOWS\"");
    // 256 is the first number above the allowed range.
    EXPECT_FALSE(Run("Б = ДИР_БЛАНКОВ(256)", compile));
    EXPECT_EQ(AllMessages().rfind("Ожидалось значение в диапазоне от 0 до 255", 0), 0u) << AllMessages();
  }
  // Windows does not remove a folder that is the current one of a process, so this has to come
  // before TearDown.
  SetCurrentDirectoryA(current);
  FolderSettings() = saved;
}

// What the dialogs were asked and what they answer.
struct ChoiceLog {
  static inline std::string title, offered, answer;
  static inline std::vector<TFileType> types;
  static inline int shown = 0;
  // The name goes both ways: the offered one must be logged before the answer overwrites it. An
  // empty answer plays a cancelled dialog and returns false.
  static bool File(TUiObject*, const std::string& t, const std::vector<TFileType>& ty, std::string& name) {
    ++shown;
    title = t;
    types = ty;
    offered = name;
    name = answer;
    return !answer.empty();
  }
  static bool Folder(TUiObject*, const std::string& caption, std::string& folder) {
    ++shown;
    title = caption;
    offered = folder;
    folder = answer;
    return !answer.empty();
  }
};

TEST_F(FileBuiltinsTest, ChoiceDialogsGiveCapitalAbsolutePaths) {
  TFileChoiceHooks hooks;
  hooks.ChooseFile = ChoiceLog::File;
  hooks.ChooseFolder = ChoiceLog::Folder;
  SetFileChoiceHooks(hooks);
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ChoiceLog::answer = A("c:\\Документы\\отчёт.txt");
    ASSERT_TRUE(Run("Ф = ВЫБОР_ФАЙЛА", compile)) << AllMessages();
    EXPECT_EQ(Var("Ф"), "\"C:\\ДОКУМЕНТЫ\\ОТЧЁТ.TXT\"");
    EXPECT_EQ(ChoiceLog::title, A("Выбор файла"));
    EXPECT_EQ(ChoiceLog::types, (std::vector<TFileType>{{A("Все файлы"), "*"}}));
    EXPECT_EQ(ChoiceLog::offered, "");

    ASSERT_TRUE(Run("Ф = ВЫБОР_ФАЙЛА(\"a.txt\", \"Открыть\", \"Тексты\", \"*.txt\")", compile));
    EXPECT_EQ(ChoiceLog::title, A("Открыть"));
    // The program's own file type is put after the one for all files, which is there in any case.
    EXPECT_EQ(ChoiceLog::types, (std::vector<TFileType>{{A("Все файлы"), "*"}, {A("Тексты"), "*.txt"}}));
    EXPECT_EQ(ChoiceLog::offered, "a.txt");

    ChoiceLog::answer = "";
    ASSERT_TRUE(Run("Ф = ВЫБОР_ФАЙЛА(\"a.txt\", \"Открыть\")", compile));
    // A cancelled choice gives an empty text and the program goes on, even though a name was
    // offered.
    EXPECT_EQ(Var("Ф"), "\"\"");
    EXPECT_EQ(ChoiceLog::types.size(), 1u);

    ChoiceLog::answer = "c:\\windows\\";
    ASSERT_TRUE(Run("П = ВЫБОР_ДИР", compile)) << AllMessages();
    EXPECT_EQ(Var("П"), "\"C:\\WINDOWS\"");
    EXPECT_EQ(ChoiceLog::title, A("Выбор папки"));
    // Without a folder in the call the dialog starts at the current one.
    EXPECT_EQ(ChoiceLog::offered, ExpandPath("."));
    ASSERT_TRUE(Run("П = ВЫБОР_ДИР(\"Куда\", \"c:\\\\\")", compile));
    EXPECT_EQ(ChoiceLog::title, A("Куда"));
    // The offered folder reaches the dialog exactly as written; only the chosen one is put into
    // capitals and loses its last backslash.
    EXPECT_EQ(ChoiceLog::offered, "c:\\\\");
  }
  // Without the window layer nothing is chosen.
  SetFileChoiceHooks({});
  ASSERT_TRUE(Run("П = ВЫБОР_ДИР", false));
  EXPECT_EQ(Var("П"), "\"\"");
}

// Backslashes count only before a quote: each pair gives one, and an odd one left over makes the
// quote a plain character. So a\\\"b becomes a\"b and "c\\" becomes c\, while \\server keeps both.
// A doubled quote inside quotes gives one quote, and an empty pair is an empty argument.
TEST(SplitCommandLine, ProgramAndArgumentsAsTheRunTimeSplitsThem) {
  struct {
    const char* line;
    std::vector<std::string> parts;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  \"C:\\Program Files\\x.exe\"  \"a b\" c", {"C:\\Program Files\\x.exe", "a b", "c"}},
      {"x \"say \\\"hi\\\"\" \\\\server\\share", {"x", "say \"hi\"", "\\\\server\\share"}},
      {"x a\\\\\\\"b \"c\\\\\" \"\"", {"x", "a\\\"b", "c\\", ""}},
      {"x \"a \"\"q\"\" b\"", {"x", "a \"q\" b"}},
      {"x ab\"c d\"e", {"x", "abc de"}},
      {"", {}},
  };
  for (auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.parts) << c.line;
}

TEST_F(FileBuiltinsTest, ExecuteStartsAProgramWithEachArgumentWhole) {
  std::string out = folder + "\\args.out";
  // The started program inherits the environment and learns from this variable where to write its
  // arguments.
  SetEnvironmentVariableA("TRW_ARGS_OUT", out.c_str());
  std::string echo = DirPart(ProgramFile()) + "\\argsecho.exe";
  // The fourth argument is empty and must still arrive, as the blank line in the expected output.
  std::string line = "\"" + echo + "\" \"a b\" plain \"c \\\"d\\\" e\" \"\" " + A("\"привет мир\"");
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // The wait below is for the file to appear, so the one from the previous engine must be gone
    // first.
    DeleteFileA(out.c_str());
    ASSERT_TRUE(Run("ВЫПОЛНИТЬ(" + Literal(trw::AnsiToUtf8(line)) + ")", compile)) << AllMessages();
    // The statement does not wait for the program it starts, so the test does: 300 turns of 100
    // ms, at most 30 seconds.
    for (int i = 0; i < 300 && GetFileAttributesA(out.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    EXPECT_EQ(ReadBytes(out), "a b\nplain\nc \"d\" e\n\n" + A("привет мир") + "\n");
  }
  // A program that is not there is told to the user; the statement goes on.
  std::vector<std::string> boxes;
  // Answers the message box in place of a user, so no real window holds up the test, and keeps its
  // text.
  SetModalScript([&](const TModalRequest& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  ASSERT_TRUE(Run("ВЫПОЛНИТЬ(\"nosuchprogram.exe x\")\nН = 1", true)) << AllMessages();
  EXPECT_EQ(Var("Н"), "1");
  ASSERT_EQ(boxes.size(), 1u);
  // The 14 characters are also 14 bytes, as 1251 takes one byte for each.
  EXPECT_EQ(boxes[0].substr(0, 14), A("Не найден файл"));
  SetEnvironmentVariableA("TRW_ARGS_OUT", nullptr);
}

TEST_F(FileBuiltinsTest, AnOutsideLibraryAnswersThroughTheVariable) {
  std::string library = Literal(trw::AnsiToUtf8(DirPart(ProgramFile()) + "\\outsidecall.dll"));
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ASSERT_TRUE(Run("Т = \"абв\"\nР = ВЫЗОВ(" + library + ", \"Reverse\", Т)\n"
                    "Н = ВЫЗОВ(" + library + ", \"NoSuchFunction\", Т)", compile))
        << AllMessages();
    // The function changes the passed variable in place; a function the library lacks answers НЕТ
    // without failing the program.
    EXPECT_EQ(Var("Р"), "ДА");
    EXPECT_EQ(Var("Т"), "\"вба+\"");  // the main window was its owner
    EXPECT_EQ(Var("Н"), "НЕТ");
    // A library that is not there answers no, without a message.
    ASSERT_TRUE(Run("Т = \"текст\"\nР = ВЫЗОВ(\"nosuchlib.dll\", \"Func\", Т)", compile)) << AllMessages();
    EXPECT_EQ(Var("Р"), "НЕТ");
    EXPECT_EQ(Var("Т"), "\"текст\"");
    EXPECT_EQ(AllMessages(), "");
  }
}

TEST_F(FileBuiltinsTest, StartProgramRunsAnotherProgramOfTheLanguage) {
  TFolderSettings saved = FolderSettings();
  // Source and code both point to the test's folder, so whatever is written for the started
  // program lands there.
  FolderSettings().sourceDir = folder;
  FolderSettings().codeDir = folder;
  std::string made = folder + "\\started";
  // Source texts are kept in the DOS code page.
  std::string text = A("СОЗДАТЬ_ДИР(\"" + trw::AnsiToUtf8(made) + "\")\r\n");
  for (char& c : text) c = char(CharWinToDos(uint8_t(c)));
  std::ofstream(folder + "\\P.SRC", std::ios::binary) << text;
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // The folder is the proof that the started program ran, so it is removed before each engine's
    // turn.
    RemoveDirectoryA(made.c_str());
    ASSERT_TRUE(Run("Р = СТАРТ_ПРОГ(\"P\", \"Проба\")", compile)) << AllMessages();
    EXPECT_EQ(Var("Р"), "ДА") << AllMessages();
    EXPECT_TRUE(DirExists(made));
  }
  RemoveDirectoryA(made.c_str());
  // The compiled code and its lock file are left beside the source. TearDown does not know these
  // names, and the test folder could not be removed with them in it.
  std::string code = GetCodeFileName(folder + "\\P.SRC");
  for (const std::string& f : {folder + "\\P.SRC", code, code + ".LCK"}) DeleteFileA(f.c_str());
  FolderSettings() = saved;
}

}  // namespace
