#include <windows.h>

#include <vector>

#include "BridgeFixture.h"

namespace {

const char* const kCreate = "К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Trw.TestServer\", \"USEDOC\")\n";

class ComTest : public BridgeFixture {
 protected:
  static void SetUpTestSuite() {
    // The test server registers itself and its type library in the prefix.
    HMODULE dll = LoadLibraryA((Bin() + "/trwcomtest.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto reg = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(dll, "DllRegisterServer")));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }

  void RunCases(const std::vector<BridgeCase>& cases) {
    for (const BridgeCase& c : cases)
      for (bool compile : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (compile ? " (compiled)" : " (direct)"));
        bool ok = Run(c.text, compile, {{"К", kTypeCom}, {"К2", kTypeCom}});
        Check(c, ok);
      }
  }
};

TEST_F(ComTest, ValuesReachTheServerConvertedByTheDeclaredTypes) {
  RunCases({
      {"numbers rounded for VT_I4", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Add\"(2.6, 0), А)\nК.ВЫЗВАТЬ(\"Add\"(-2.6, 0), Б)",
       {{"Р", "ДА"}, {"А", "3"}, {"Б", "-3"}}},
      {"a time is a fraction of a day, a date counts from 30.12.1899",
       std::string(kCreate) + "К.ВЫЗВАТЬ(\"DateValue\"(12:00:00), Д)\nК.ВЫЗВАТЬ(\"DateValue\"(01.01.2000), Е)",
       {{"Д", "0.5"}, {"Е", "36526"}}},
      {"16-bit, single, currency and unsigned", std::string(kCreate) + "К.ВЫЗВАТЬ(\"Small\"(1.4, 0.5, 2.25, 3), Д)",
       {{"Д", "6.75"}}},
      {"logical true arrives as 1", std::string(kCreate) + "К.ВЫЗВАТЬ(\"BoolBits\"(1 = 1), А)", {{"А", "1"}}},
      {"any variant takes the value's own type, by reference",
       std::string(kCreate) +
           "К.ВЫЗВАТЬ(\"KindOf\"(1), А)\nК.ВЫЗВАТЬ(\"KindOf\"(\"т\"), Б)\nК.ВЫЗВАТЬ(\"KindOf\"(01.01.2000), В)\n"
           "К.ВЫЗВАТЬ(\"KindOf\"(1 = 1), Г)\nК.ВЫЗВАТЬ(\"KindOf\"(12:00:00), Д)",
       {{"А", "5"}, {"Б", "8"}, {"В", "7"}, {"Г", "11"}, {"Д", "7"}}},
      {"texts both ways in the ANSI code page", std::string(kCreate) + "К.ВЫЗВАТЬ(\"Text\"(\"абв\"), Т)\nК.ВЫЗВАТЬ(\"Echo\"(\"Ёж\"), Э)",
       {{"Т", "\"[абв\""}, {"Э", "\"Ёж\""}}},
      {"a byte in range", std::string(kCreate) + "К.ВЫЗВАТЬ(\"TakeByte\"(200), А)", {{"А", "200"}}},
  });
}

TEST_F(ComTest, OutputParametersAreCopiedBack) {
  RunCases({
      {"every output type", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Outs\"(ПЕРЕМ А, ПЕРЕМ С, ПЕРЕМ Д, ПЕРЕМ Л, ПЕРЕМ Т, ПЕРЕМ Ц))",
       {{"Р", "ДА"}, {"А", "42"}, {"С", "\"Привет\""}, {"Д", "2.5"}, {"Л", "ДА"}, {"Т", "01.01.2000"}, {"Ц", "12.34"}}},
      {"an output given as a value", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Outs\"(1, 2, 3, 4, 5, 6))", {{"Р", "НЕТ"}},
       "Ожидался выходной параметр при обращении к COM (номер параметра: 1)"},
  });
}

TEST_F(ComTest, CallErrorsAreRecordedAndTheProgramGoesOn) {
  RunCases({
      {"a string for VT_I4", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Add\"(\"x\", 1), А)\nН = 1", {{"Р", "НЕТ"}, {"Н", "1"}},
       "Несоответсвие типа ТИП_СТРОКА и типа варианта COM: VT_I4"},
      {"absent arguments", std::string(kCreate) + "К.ВЫЗВАТЬ(\"Three\"(1), А)\nК.ВЫЗВАТЬ(\"Three\", Б)", {{"А", "1"}, {"Б", "0"}}},
      {"four for three", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Three\"(1, 2, 3, 4), А)", {{"Р", "НЕТ"}},
       "Несоответствие количества параметров COM-метода: Three (ожидалось: 3)"},
      {"letter case of a member", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"add\"(1, 2), А)", {{"Р", "НЕТ"}},
       "Метод COM-интерфейса не найден: add"},
      {"a property called as a method", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Name\")", {{"Р", "НЕТ"}},
       "Name - не является методом COM-интерфейса"},
      {"the server's own status", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Fail\")", {{"Р", "НЕТ"}},
       "Ошибка COM: IDispatch error: 0x0577"},
      {"a result type the bridge does not take", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"GiveUnknown\", У)", {{"Р", "НЕТ"}},
       "VT_UNKNOWN: тип варианта COM не поддерживается"},
      {"a faulting server", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"Crash\")\nН = 5", {{"Р", "НЕТ"}, {"Н", "5"}}},
      {"an unknown ProgID", "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Нет.Такого\", \"\")\nС = К.СУЩ", {{"Р", "НЕТ"}, {"С", "НЕТ"}},
       "Неправильный ProgId-идентификатор COM-класса (Нет.Такого)"},
      {"a type library without an interface",
       "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D01}\", \"\", \"Trw.TestServer\", \"\")", {{"Р", "НЕТ"}},
       "Некорректный идентификатор COM-интерфейса ()"},
  });
}

TEST_F(ComTest, ByteRangeAndPropertyErrorsStopTheProgram) {
  RunCases({
      {"a byte of 300", std::string(kCreate) + "Р = К.ВЫЗВАТЬ(\"TakeByte\"(300), А)\nН = 1", {}, "", false,
       "Ожидалось значение в диапазоне от 0 до 255"},
      {"a read-only property", std::string(kCreate) + "К.ЗАПИСАТЬ(\"Name\", \"x\")\nН = 1", {}, "", false,
       "Свойство COM-интерфейса доступно только для чтения: Name"},
      {"a method read as a property", std::string(kCreate) + "Р = К.СЧИТАТЬ(\"Add\")\nН = 1", {}, "", false,
       "Add - не является свойством COM-интерфейса"},
      {"a call without an object", "С = К.СУЩ\nР = К.ВЫЗВАТЬ(\"Add\")\nН = 1", {}, "", false,
       "COM-объект не был создан"},
  });
}

TEST_F(ComTest, PropertiesDocumentationNamesAndObjects) {
  RunCases({
      {"write and read", std::string(kCreate) + "К.ЗАПИСАТЬ(\"Count\", 7)\nН = К.СЧИТАТЬ(\"Count\")\nИмя = К.СЧИТАТЬ(\"Name\")",
       {{"Н", "7"}, {"Имя", "\"Тестовый сервер\""}}},
      {"an empty property leaves no type", std::string(kCreate) + "К.СЧИТАТЬ(\"Nothing\")\nМ = 1", {{"М", "1"}}},
      {"a USEDOC phrase", std::string(kCreate) + "К.ВЫЗВАТЬ(\"Удвоить число\"(21), А)", {{"А", "42"}}},
      {"without USEDOC the phrase is no member",
       "К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Trw.TestServer\", \"\")\nР = К.ВЫЗВАТЬ(\"Удвоить число\"(21), А)", {{"Р", "НЕТ"}},
       "Метод COM-интерфейса не найден: Удвоить число"},
      {"assignment moves the object", std::string(kCreate) + "К2 = К\nС1 = К.СУЩ\nС2 = К2.СУЩ\nК2.ВЫЗВАТЬ(\"Add\"(1, 2), А)",
       {{"С1", "НЕТ"}, {"С2", "ДА"}, {"А", "3"}}},
      {"closed", std::string(kCreate) + "К.ЗАКРЫТЬ\nС = К.СУЩ", {{"С", "НЕТ"}}},
      {"the interface from the registered type library by GUID",
       "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D01}\", \"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D02}\", "
       "\"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D03}\", \"\")\nК.ВЫЗВАТЬ(\"Add\"(1, 2), А)",
       {{"Р", "ДА"}, {"А", "3"}}},
  });
}

TEST_F(ComTest, TypeLibraryByFile) {
  std::string tlb = WinPath(Bin() + "/TestServer.tlb");
  RunCases({{"by file", "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"" + tlb + "\", \"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D02}\", \"Trw.TestServer\", \"\")\n"
                        "К.ВЫЗВАТЬ(\"Add\"(5, 6), А)",
             {{"Р", "ДА"}, {"А", "11"}}}});
}

TEST_F(ComTest, ServerMovingTheFolderLeavesTheProgramsFolder) {
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  RunCases({{"moved and put back", std::string(kCreate) + "К.ВЫЗВАТЬ(\"ChangeDir\"(\"C:\\windows\"), Р)", {{"Р", "ДА"}}}});
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before);
}

TEST_F(ComTest, LocalServerInAProcessOfItsOwn) {
  RunCases({{"Trw.TestLocal",
             "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Trw.TestLocal\", \"USEDOC\")\nК.ВЫЗВАТЬ(\"Add\"(2.6, 4), А)\n"
             "К.ВЫЗВАТЬ(\"Outs\"(ПЕРЕМ Ч, ПЕРЕМ С, ПЕРЕМ Д, ПЕРЕМ Л, ПЕРЕМ Т, ПЕРЕМ Ц))\nК.ВЫЗВАТЬ(\"Удвоить число\"(4), Б)\n"
             "Ф = К.ВЫЗВАТЬ(\"Fail\")",
             {{"Р", "ДА"}, {"А", "7"}, {"Ч", "42"}, {"С", "\"Привет\""}, {"Б", "8"}, {"Ф", "НЕТ"}},
             "Ошибка COM: IDispatch error: 0x0577"}});
}

TEST_F(ComTest, WineDictionaryFilledAndRead) {
  RunCases({{"Scripting.Dictionary",
             "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Scripting.Dictionary\", \"\")\n"
             "К.ВЫЗВАТЬ(\"Add\"(\"а\", 1))\nК.ВЫЗВАТЬ(\"Add\"(\"б\", \"два\"))\n"
             "Н = К.СЧИТАТЬ(\"Count\")\nК.ВЫЗВАТЬ(\"Exists\"(\"б\"), Е)\nК.ВЫЗВАТЬ(\"Exists\"(\"в\"), Ж)\n"
             "Д = К.ВЫЗВАТЬ(\"Add\"(\"а\", 2))",
             {{"Р", "ДА"}, {"Н", "2"}, {"Е", "ДА"}, {"Ж", "НЕТ"}, {"Д", "НЕТ"}}}});
}

TEST_F(ComTest, WineFileSystemObjectAndXmlDocument) {
  RunCases({{"FileSystemObject",
             "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"Scripting.FileSystemObject\", \"\")\n"
             "К.ВЫЗВАТЬ(\"FolderExists\"(\"C:\\windows\"), Е)\nК.ВЫЗВАТЬ(\"GetExtensionName\"(\"a\\b.txt\"), Р2)",
             {{"Р", "ДА"}, {"Е", "ДА"}, {"Р2", "\"txt\""}}},
            {"DOMDocument",
             "Р = К.СОЗДАТЬ_ЭКЗЕМПЛЯР(\"\", \"\", \"MSXML2.DOMDocument\", \"\")\n"
             "К.ВЫЗВАТЬ(\"loadXML\"(\"<a>текст</a>\"), Л)\nТ = К.СЧИТАТЬ(\"text\")",
             {{"Р", "ДА"}, {"Л", "ДА"}, {"Т", "\"текст\""}}}});
}

}  // namespace
