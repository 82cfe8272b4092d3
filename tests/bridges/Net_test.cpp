// HTTP requests, downloads, mail and transfer jobs of programs against a small
// server inside the test, in both engines.
#include "../outside/TinyHttpServer.h"

#include <windows.h>

#include <fstream>
#include <sstream>

#include "BridgeFixture.h"
#include "accounting/ConfigFile.h"
#include "core/CodePage.h"
#include "database/ProgramSettings.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "formula/builtins/ListObject.h"
#include "formula/runtime/LangLogs.h"

namespace {

// A fresh fixture is built for each test, so the server lives exactly as long as the test that
// talks to it. Programs are UTF-8 text with the server's addresses pasted in. The tests run them
// through Run, look at the variables and files they leave, and then release the run with EndRun
// before the next engine's turn.
class NetTest : public BridgeFixture {
 protected:
  TinyHttpServer server;
  std::string temp;
  // GetTempPathA ends the path with a backslash, so the tests append a bare file name to temp. The
  // path is kept in UTF-8 because it goes into program text; the file helpers turn it back into
  // the ANSI code page.
  void SetUp() override {
    BridgeFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());
    char t[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, t);
    temp = trw::AnsiToUtf8(t);
  }
  // Reads the bytes unchanged, with no line-end or code-page conversion. A file that does not
  // exist gives an empty string, the same as an empty file.
  static std::string ReadAll(const std::string& utf8Path) {
    std::ifstream in(trw::Utf8ToAnsi(utf8Path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteAll(const std::string& utf8Path, const std::string& text) {
    std::ofstream(trw::Utf8ToAnsi(utf8Path), std::ios::binary) << text;
  }
  std::string ErrorLog() { return ReadAll(trw::AnsiToUtf8(ExpandPath("error.log"))); }
  // Puts a '|' after each item, so items "a" and "b" give "a|b|" and an item's own line end stays
  // visible. A variable that is not a list gives "", as an empty list does.
  std::string ListText(const char* name) {
    auto* list = dynamic_cast<TListObject*>(Variable(name));
    std::string all;
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      PStr s;
      list->StringAt(i, s);
      all += std::string(s.View()) + "|";
    }
    return all;
  }
  // Call it after the variables have been read. The direct engine goes on using the same module,
  // so its resources are created anew for the next run; the compiled branch only frees.
  void EndRun(bool compile) {
    FreeModuleResources(compile ? static_cast<TModuleBase*>(program) : module);
    if (!compile) CreateModuleResources(module);
  }
  std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
};

TEST_F(NetTest, RequestsToFilesAndValueLists) {
  // The statements depend on their order: Л is filled from the first answer, becomes $тело, and
  // that text is the body Р4 posts. Likewise Р5 must come before Р6, whose echo is expected to
  // show the cookie. A plain path as target writes a file, while names with & or $ are read back
  // through СПИСОК_АТРИБУТОВ.
  std::string file = temp + "net_hello.txt";
  std::string program =
      "Р1 = HTTP_ЗАПРОС(\"GET " + server.Url("/hello") + "\", \"\", \"" + file + "\")\n"
      "Р2 = HTTP_ЗАПРОС(\"" + server.Url("/hello") + "\", \"\", \"&ответ\")\n"
      "П2 = СПИСОК_АТРИБУТОВ(\"&ответ\", Л)\n"
      "Р3 = УСТ_СПИСОК_АТРИБУТОВ(\"$тело\", Л)\n"
      "Р4 = HTTP_ЗАПРОС(\"POST " + server.Url("/echo") + "\", \"$тело\", \"$эхо\")\n"
      "П4 = СПИСОК_АТРИБУТОВ(\"$эхо\", Л2)\n"
      "Р5 = HTTP_ЗАПРОС(\"" + server.Url("/setcookie") + "\", \"\", \"&к\")\n"
      "П5 = СПИСОК_АТРИБУТОВ(\"http_cookies\", Л3)\n"
      "Л4.ДОБАВИТЬ(\"a=1 2\")\n"
      "Л5.ДОБАВИТЬ(\"X-Test: 42\")\n"
      "Р6 = HTTP_ЗАПРОС(\"" + server.Url("/echo") + "\", \"*\", \"&форма\", Л4, Л5)\n"
      "П6 = СПИСОК_АТРИБУТОВ(\"&форма\", Л6)\n"
      "К = АТРИБУТ(\"http_code\")";
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // Without this the file left by the direct run would satisfy the check of the compiled one.
    DeleteFileA(trw::Utf8ToAnsi(file).c_str());
    ASSERT_TRUE(Run(program, compile,
                    {{"Л", kTypeList}, {"Л2", kTypeList}, {"Л3", kTypeList}, {"Л4", kTypeList}, {"Л5", kTypeList},
                     {"Л6", kTypeList}}))
        << AllMessages();
    for (const char* r : {"Р1", "Р2", "П2", "Р3", "Р4", "П4", "Р5", "П5", "Р6", "П6"}) EXPECT_EQ(Var(r), "ДА") << r;
    EXPECT_EQ(ReadAll(file), "Hello, world");
    EXPECT_EQ(ListText("Л"), "Hello, world|");
    // "POST\n|" is 6 characters and "Hello, world\n|" is 14, hence 20. The rest of the echo is not
    // compared.
    EXPECT_EQ(ListText("Л2").substr(0, 20), "POST\n|Hello, world\n|") << ListText("Л2");
    EXPECT_NE(ListText("Л3").find("session=abc123"), std::string::npos) << ListText("Л3");
    // The space in "a=1 2" must arrive as %20. The 19 characters are 6 for the method, 9 for the
    // form line and 4 for "sess", the start of the session cookie received by Р5.
    EXPECT_EQ(ListText("Л6").substr(0, 19), "POST\n|a=1%202\n|sess") << ListText("Л6");
    // The value of the X-Test header from Л5 must come back as an item of its own.
    EXPECT_NE(ListText("Л6").find("|42|"), std::string::npos) << ListText("Л6");
    // Var shows a text value with its quotes, so this is the text 0 and not a number.
    EXPECT_EQ(Var("К"), "\"0\"");
    EndRun(compile);
  }
}

TEST_F(NetTest, FailuresLeaveTheTargetAndAreLogged) {
  std::string file = temp + "net_keep.txt";
  // Deleted once, before both engines, because the log is counted at the end over the two runs
  // together.
  DeleteFileA(ExpandPath("error.log").c_str());
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // Three of the four requests name this file as their target. It is written anew for each
    // engine, so any failed request that truncates or replaces it shows in the comparison below.
    WriteAll(file, "как было");
    ASSERT_TRUE(Run("Р1 = HTTP_ЗАПРОС(\"" + server.Url("/nothing") + "\", \"\", \"" + file + "\")\n"
                    "К1 = АТРИБУТ(\"http_response\")\nЕ1 = АТРИБУТ(\"http_error\")\n"
                    "Р2 = HTTP_ЗАПРОС(\"http://127.0.0.1:1/x\", \"\", \"" + file + "\")\n"
                    "Р3 = ПОЛУЧИТЬ_ФАЙЛ(\"" + server.Url("/short") + "\", \"" + file + "\", \"\")\n"
                    "Р4 = HTTP_ЗАПРОС(\"" + server.Url("/hello") + "\", \"$нет такого\", \"\")",
                    compile))
        << AllMessages();
    EXPECT_EQ(Var("Р1"), "НЕТ");
    // К1 and Е1 are taken in the program straight after Р1 and before the next request, so they
    // describe the 404 and not a later failure.
    EXPECT_EQ(Var("К1"), "\"404\"");
    EXPECT_EQ(Var("Е1"), Quoted("HTTP 404 Not Found"));
    EXPECT_EQ(Var("Р2"), "НЕТ");
    EXPECT_EQ(Var("Р3"), "НЕТ");
    EXPECT_EQ(Var("Р4"), "НЕТ");
    EXPECT_EQ(ReadAll(file), "как было");
    EndRun(compile);
  }
  std::string log = ErrorLog();
  EXPECT_NE(log.find("HTTP: HTTP 404 Not Found"), std::string::npos) << log;
  // ErrorLog returns raw ANSI bytes, so the Russian text sought must be converted first.
  EXPECT_NE(log.find(trw::Utf8ToAnsi("HTTP: no text named $нет такого")), std::string::npos);
  size_t lines = 0;
  // Four calls fail in each engine, but the expected 6 allows three entries with this prefix per
  // engine. Searching on from at + 1 counts each occurrence once.
  for (size_t at = log.find("HTTP: "); at != std::string::npos; at = log.find("HTTP: ", at + 1)) ++lines;
  EXPECT_EQ(lines, 6u);  // three failed requests in each engine
}

TEST_F(NetTest, DownloadsAFile) {
  std::string file = temp + "net_big.bin";
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    DeleteFileA(trw::Utf8ToAnsi(file).c_str());
    ASSERT_TRUE(Run("Р = ПОЛУЧИТЬ_ФАЙЛ(\"" + server.Url("/big") + "\", \"" + file + "\", \"\")", compile))
        << AllMessages();
    EXPECT_EQ(Var("Р"), "ДА");
    std::string got = ReadAll(file);
    // An assertion and not an expectation, because the next line indexes byte 12345 and a short
    // download would put that out of range.
    ASSERT_EQ(got.size(), TinyHttpServer::kBigSize);
    EXPECT_EQ(got[12345], TinyHttpServer::BigByte(12345));
    EndRun(compile);
  }
}

TEST_F(NetTest, TraceReachesTheDebugPaneOnlyWhenItIsOnAndWithoutSecrets) {
  // The pane callback is a plain function pointer, so its lambda cannot capture; a static vector
  // is reachable without capturing. It outlives the test, hence the clear.
  static std::vector<std::string> pane;
  pane.clear();
  SetDebugPane([](uint8_t, const char* text) { pane.push_back(text); });
  std::string url = server.Url("/hello");
  url.insert(7, "user:secret@");
  std::string program = "Р = HTTP_ЗАПРОС(\"" + url + "\", \"\", \"&ответ\")";
  ASSERT_TRUE(Run(program, true)) << AllMessages();
  EXPECT_TRUE(pane.empty());
  // Sets one bit and keeps the others. The run before it had to leave the pane empty, so whatever
  // is collected afterwards comes from the run with the flag on.
  SetSettingsWord(OptionsBlock, kOptionsWordByte, uint16_t(OptionsWord() | kDebugWindowFlag));
  ASSERT_TRUE(Run(program, true)) << AllMessages();
  SetSettingsWord(OptionsBlock, kOptionsWordByte, uint16_t(OptionsWord() & ~kDebugWindowFlag));
  std::string all;
  for (auto& p : pane) all += p + "\n";
  EXPECT_NE(all.find("user:********@"), std::string::npos) << all;
  // The whole trace is searched, since the password must not slip through in another line than the
  // one with the masked address.
  EXPECT_EQ(all.find("secret"), std::string::npos) << all;
  SetDebugPane(nullptr);
}

TEST_F(NetTest, TransferJobsOfEmptyListsAndUnknownNames) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // An empty job is refused with -1. For unknown names a nonzero result means failure, and А,
    // set to 7 beforehand, must still be 7 after the failed ФЗ_СТАТУС: its output variables are
    // left alone.
    ASSERT_TRUE(Run("Р = ФЗ_ДОБАВИТЬ(\"trw пустая\", Л, Л2)\nА = 7\n"
                    "С = ФЗ_СТАТУС(\"trw нет такой\", А, Б, В, Г, Д)\nК = ФЗ_КОМАНДА(\"trw нет такой\", 1)\n"
                    "Ф = ФЗ_ФАЙЛЫ(\"trw нет такой\", Л, Л2)",
                    compile, {{"Л", kTypeList}, {"Л2", kTypeList}}))
        << AllMessages();
    EXPECT_EQ(Var("Р"), "-1");
    EXPECT_NE(Var("С"), "0");
    EXPECT_EQ(Var("А"), "7");
    EXPECT_NE(Var("К"), "0");
    EXPECT_NE(Var("Ф"), "0");
    EndRun(compile);
  }
}

}  // namespace

namespace {

// A job watched with ФЗ_СТАТУС until it is transferred (6) or in error (4, 5).
class BitsTest : public NetTest {
 protected:
  // Polls with a whole program run per step, at most 150 times with 200 ms between them, so it
  // waits about 30 seconds plus the runs. The state is copied out before EndRun. The two texts
  // returned for other outcomes differ from any state number and show up in the failed comparison.
  std::string Status(const std::string& job, bool compile) {
    for (int i = 0; i < 150; ++i) {
      if (!Run("С = ФЗ_СТАТУС(\"" + job + "\", А, Б, В, Г, Д)", compile)) return "run failed: " + AllMessages();
      std::string state = Var("А");
      EndRun(compile);
      if (state == "6" || state == "4" || state == "5") return state;
      Sleep(200);
    }
    return "still running";
  }
};

TEST_F(BitsTest, AJobWatchedToItsEndAndAFailingOne) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // Job and file names differ between the engines ("trw bits 1" and bits_1.bin against "trw bits
    // 0" and bits_0.bin), so neither run meets what the other left.
    std::string job = std::string("trw bits ") + (compile ? "1" : "0"), file = temp + "bits_" + (compile ? "1" : "0") + ".bin";
    DeleteFileA(trw::Utf8ToAnsi(file).c_str());
    ASSERT_TRUE(Run("Л.ДОБАВИТЬ(\"" + server.Url("/big") + "\")\nЛ2.ДОБАВИТЬ(\"" + file + "\")\nР = ФЗ_ДОБАВИТЬ(\"" + job +
                        "\", Л, Л2)",
                    compile, {{"Л", kTypeList}, {"Л2", kTypeList}}))
        << AllMessages();
    ASSERT_EQ(Var("Р"), "0");
    EndRun(compile);
    ASSERT_EQ(Status(job, compile), "6");
    // The command comes last, after the status and the file list have been asked of the
    // transferred job. The target file is read only after this program has run.
    ASSERT_TRUE(Run("С = ФЗ_СТАТУС(\"" + job + "\", А, Б, В, Г, Д)\nФ = ФЗ_ФАЙЛЫ(\"" + job +
                        "\", Л, Л2)\nК = ФЗ_КОМАНДА(\"" + job + "\", 4)",
                    compile, {{"Л", kTypeList}, {"Л2", kTypeList}}))
        << AllMessages();
    // Wine's service does not learn the size before the transfer: -1.
    EXPECT_TRUE(Var("Б") == "-1" || Var("Б") == std::to_string(TinyHttpServer::kBigSize)) << Var("Б");
    EXPECT_EQ(Var("В"), std::to_string(TinyHttpServer::kBigSize));
    EXPECT_EQ(Var("Г"), "1");
    EXPECT_EQ(Var("Д"), "1");
    EXPECT_EQ(Var("Ф"), "0");
    EXPECT_EQ(ListText("Л"), server.Url("/big") + "|");
    EXPECT_EQ(Var("К"), "0");
    EndRun(compile);
    EXPECT_EQ(ReadAll(file).size(), TinyHttpServer::kBigSize);

    // The failing job has its own name and its own target, so the file downloaded above is not
    // involved.
    std::string bad = job + " bad";
    ASSERT_TRUE(Run("Л.ДОБАВИТЬ(\"" + server.Url("/nothing") + "\")\nЛ2.ДОБАВИТЬ(\"" + file + ".2\")\nР = ФЗ_ДОБАВИТЬ(\"" +
                        bad + "\", Л, Л2)",
                    compile, {{"Л", kTypeList}, {"Л2", kTypeList}}));
    EndRun(compile);
    EXPECT_NE(Status(bad, compile), "6");
    ASSERT_TRUE(Run("О = ФЗ_ОШИБКА(\"" + bad + "\", Т1, Т2, Т3, Т4)\nК = ФЗ_КОМАНДА(\"" + bad + "\", 3)", compile));
    EXPECT_EQ(Var("О"), "0");
    // The low word 0x194 is 1*256 + 9*16 + 4 = 404.
    EXPECT_EQ(Var("Т1"), "\"0x80190194\"");  // the server's 404
    EXPECT_EQ(Var("Т4"), Quoted(server.Url("/nothing")));
    EndRun(compile);
  }
}

}  // namespace
