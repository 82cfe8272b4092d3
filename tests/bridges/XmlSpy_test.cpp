// What the XML built-ins hand to the environment library and how they report
// its statuses, against a stand-in library that records its calls.
#include <windows.h>

#include "BridgeFixture.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"

namespace {

// The program under test calls the built-ins as usual, but the loaded library is the recording
// one. Its three extra exports set the answer, set the last error code and return the log. The
// pointers to them lead into that library and hold only while it stays loaded.
class XmlSpyTest : public BridgeFixture {
 protected:
  void SetUp() override {
    BridgeFixture::SetUp();
    // The library in use is released before the path changes, so that the load below takes the
    // recording one.
    FreeEnvLibrary();
    trw::SetEnvLibraryPath(AddBackslash(ProgramFolder()) + "trw8evp_xmlspy.dll");
    ASSERT_TRUE(LoadEnvLibrary());
    reset_ = reinterpret_cast<void(__stdcall*)(int, const char*, int32_t)>(
        reinterpret_cast<void*>(GetEnvProc("spyReset")));
    log_ = reinterpret_cast<const char*(__stdcall*)()>(reinterpret_cast<void*>(GetEnvProc("spyLog")));
    code_ = reinterpret_cast<void(__stdcall*)(int)>(reinterpret_cast<void*>(GetEnvProc("spyLastErrorCode")));
    // A missing export stops the test here instead of ending in a call through a null pointer.
    ASSERT_TRUE(reset_ && log_ && code_);
  }
  // The module's resources are released first, while the library they were used with is still
  // loaded. Only then is the library freed and the base fixture taken down.
  void TearDown() override {
    FreeModuleResources(module);
    FreeEnvLibrary();
    trw::SetEnvLibraryPath("");
    BridgeFixture::TearDown();
  }
  // The text "out" is what the library hands back for its output strings; it turns up in the
  // expected messages wherever one of them is quoted.
  void Answer(int status) { reset_(status, "out", 1); }
  // The library's calls of one run, after the session was opened.
  std::string Calls(const std::string& program, bool compile, int status, bool& ok, int code = -1) {
    Answer(status);
    code_(code);
    ok = Run(program, compile);
    // Copied into a string before the resources are freed, so calls made by that cleanup are not
    // part of the result.
    std::string log = log_();
    FreeModuleResources(compile ? static_cast<TModuleBase*>(this->program) : module);
    if (!compile) CreateModuleResources(module);
    // "CreateSession;" has 14 characters, so the result starts with the call after it. If no
    // session was opened the whole log is returned.
    size_t at = log.find("CreateSession;");
    return at == std::string::npos ? log : log.substr(at + 14);
  }
  void(__stdcall* reset_)(int, const char*, int32_t) = nullptr;
  const char*(__stdcall* log_)() = nullptr;
  void(__stdcall* code_)(int) = nullptr;
};

TEST_F(XmlSpyTest, PositionsAndMoveCodes) {
  // Programs count positions from 1 and the library from 0: 1 arrives as 0, 3 as 2, and an omitted
  // position as -1. XML_ПЕРЕЙТИ chooses the call by the argument: the number 2.6 loses its
  // fraction and goes unshifted as 2, a text moves by name, and ВВЕРХ becomes a move code.
  struct Case {
    const char* program;
    const char* calls;  // up to the closing of the session
  } cases[] = {
      {"И = XML_ИМЯ_УЗЛА(\"c\")\nИ2 = XML_ИМЯ_УЗЛА(\"c\", 1)", "GetNodeName -1;GetNodeName 0;"},
      {"XML_ДОБАВИТЬ_УЗЕЛ(\"c\", \"n\")\nXML_ДОБАВИТЬ_УЗЕЛ(\"c\", \"n\", 3)", "InsertNode 'n'-1;InsertNode 'n'2;"},
      {"XML_КОПИРОВАТЬ_УЗЛЫ(\"a\", \"b\")", "CopyNodes 'a''b'-1;"},
      {"П = XML_ПЕРЕЙТИ(\"c\", 2.6)\nП2 = XML_ПЕРЕЙТИ(\"c\", \"имя\")\nП3 = XML_ПЕРЕЙТИ(\"c\", ВВЕРХ)",
       "MoveByPos 2;MoveByName 'имя';MoveTo 2;"},
      {"С = XML_СОХРАНИТЬ_ФАЙЛ(\"c\")", "SaveFile 'c'''nil;"},
      {"Н = XML_ИМЯ_АТРИБУТА(\"c\", 1)", "AttrName 0;"},
  };
  for (const Case& c : cases)
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(c.program) + (compile ? " compiled" : " direct"));
      bool ok = false;
      std::string calls = Calls(c.program, compile, 0, ok);
      EXPECT_TRUE(ok) << AllMessages();
      // Cut at the closing of the session; without one, find gives npos and the whole log is
      // compared. The library gets ANSI texts, so the expected calls are converted too.
      EXPECT_EQ(calls.substr(0, calls.find("CloseSession")), trw::Utf8ToAnsi(c.calls));
    }
}

TEST_F(XmlSpyTest, StatusesBecomeRunTimeErrors) {
  // The last error code can change the message for the same status: 5 with -1 gives the detailed
  // text, 5 with 0 the general one with the number. Status 12 gets the general text even with -1.
  struct Case {
    int status;
    int code;  // of the last error; -1 the status
    const char* message;  // the run's messages
  } cases[] = {
      {5, -1, "XML: {out}. Ошибка: out. | Ошибка при выполнении встроенной функции XML_ТЕКСТ"},
      {5, 0, "XML error (cursor: out, extra1: out, extra2: out) | XML error #5 | Ошибка при выполнении встроенной функции XML_ТЕКСТ"},
      {7, -1, "XML: {out}. Ошибка COM: out | Ошибка при выполнении встроенной функции XML_ТЕКСТ"},
      {12, -1, "XML error (cursor: out, extra1: out, extra2: out) | XML error #12 | Ошибка при выполнении встроенной функции XML_ТЕКСТ"},
      {-1, -1, "Функции для работы с XML не поддерживаются. | Ошибка при выполнении встроенной функции XML_ТЕКСТ"},
  };
  for (const Case& c : cases)
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.code) + (compile ? " compiled" : " direct"));
      // Starts as true so that the expectation below passes only if Calls has stored a failed run
      // in it.
      bool ok = true;
      Calls("Т = XML_ТЕКСТ(\"c\")\nН = 1", compile, c.status, ok, c.code);
      EXPECT_FALSE(ok);
      std::string messages = AllMessages();
      // The messages are joined with " | ". Those from the quoted expression onwards are not
      // compared.
      EXPECT_EQ(messages.substr(0, messages.find(" | Ошибочное выражение")), c.message);
    }
}

TEST_F(XmlSpyTest, EmptyAnswersAreRecordedNotRaised) {
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    // Status 0 with an empty text: the library reports success but delivers nothing. Saving then
    // yields НЕТ, the program still reaches Н = 1, and the error is found in LastError instead of
    // stopping the run.
    reset_(0, "", 0);
    ASSERT_TRUE(Run("К = XML_ОТКРЫТЬ_ФАЙЛ(\"x.xml\")\nС = XML_СОХРАНИТЬ_ФАЙЛ(\"c\")\nН = 1", compile)) << AllMessages();
    EXPECT_EQ(Var("Н"), "1");
    EXPECT_EQ(Var("С"), "НЕТ");
    EXPECT_EQ(LastError(), "XML error (cursor: , extra1: , extra2: )");
    FreeModuleResources(compile ? static_cast<TModuleBase*>(program) : module);
    if (!compile) CreateModuleResources(module);
  }
}

}  // namespace
