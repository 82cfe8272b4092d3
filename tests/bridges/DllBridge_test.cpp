#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "BridgeFixture.h"
#include "bridges/DllBridge.h"
#include "core/CodePage.h"

namespace {

const char* const kOpen = "О = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ОТКРЫТЬ)\n";

// A program, what it leaves, and lines the library must have been sent.
struct DllCase {
  BridgeCase run;
  std::vector<std::string> sent;
};

class DllBridgeTest : public BridgeFixture {
 protected:
  std::string log;
  void SetUp() override {
    BridgeFixture::SetUp();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    log = std::string(temp) + "imctest.log";
    SetEnvironmentVariableA("IMCTEST_LOG", log.c_str());
    DeleteFileA(log.c_str());
  }
  // The end of a run: its resources close every library left open (the
  // module of the direct runs gets fresh ones for the next).
  void EndRun(bool compile) {
    FreeModuleResources(compile ? static_cast<TModuleBase*>(program) : module);
    if (!compile) CreateModuleResources(module);
  }
  // The lines the library was sent since the last look (UTF-8).
  std::vector<std::string> Sent() {
    std::vector<std::string> lines;
    std::ifstream in(log, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(trw::AnsiToUtf8(line));
    in.close();
    DeleteFileA(log.c_str());
    return lines;
  }
  void RunCases(const std::vector<DllCase>& cases) {
    for (const DllCase& d : cases)
      for (bool compile : {false, true}) {
        const BridgeCase& c = d.run;
        SCOPED_TRACE(std::string(c.what) + (compile ? " (compiled)" : " (direct)"));
        Sent();
        bool ok = Run(c.text, compile, {{"Л", kTypeList}});
        Check(c, ok);
        EndRun(compile);
        std::vector<std::string> sent = Sent();
        std::string all;
        for (auto& s : sent) all += s + "\n";
        size_t at = 0;
        for (const std::string& line : d.sent) {
          auto it = std::find(sent.begin() + long(std::min(at, sent.size())), sent.end(), line);
          EXPECT_NE(it, sent.end()) << "not sent in order: " << line << "\n" << all;
          if (it != sent.end()) at = size_t(it - sent.begin()) + 1;
        }
      }
  }
};

TEST_F(DllBridgeTest, OpeningAndClosingByNameInAnyCase) {
  RunCases({{{"opened once, closed under a third spelling",
              "Р1 = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ОТКРЫТЬ, \"Я\")\nР2 = БИБЛ_ПОСРЕДНИК(\"IMCTEST.DLL\", ОТКРЫТЬ)\n"
              "Р3 = БИБЛ_ПОСРЕДНИК(\"ImcTest.Dll\", ЗАКРЫТЬ)\nР4 = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАКРЫТЬ)",
              {{"Р1", "ДА"}, {"Р2", "НЕТ"}, {"Р3", "ДА"}, {"Р4", "НЕТ"}}},
             {"1 0 (null) -1 0 [] 0 0 - cap=-", "3 7 (null) 1 16 [] 0 1 2F040000 cap=-", "2 0 (null) -1 0 [] 0 0 - cap=-"}},
            {{"closed at the end of the run", kOpen, {{"О", "ДА"}}}, {"1 0 (null) -1 0 [] 0 0 - cap=-", "2 0 (null) -1 0 [] 0 0 - cap=-"}},
            {{"a library missing", "Р = БИБЛ_ПОСРЕДНИК(\"нет_такой.dll\", ОТКРЫТЬ)", {{"Р", "НЕТ"}}}, {}},
            {{"a request to a library not open", "Р = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ВЫЗВАТЬ)\nН = 1", {}, {}, false,
              "library not open: imctest.dll"},
             {}}});
}

TEST_F(DllBridgeTest, ALibraryRefusingToStartIsNotKeptOpen) {
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::string copy = std::string(temp) + "imcrefuse.dll";
  ASSERT_TRUE(CopyFileA((Bin() + "/imctest.dll").c_str(), copy.c_str(), FALSE));
  for (bool compile : {false, true}) {
    Sent();
    ASSERT_TRUE(Run("Р = БИБЛ_ПОСРЕДНИК(\"" + copy + "\", ОТКРЫТЬ)\nР2 = БИБЛ_ПОСРЕДНИК(\"" + copy + "\", ЗАКРЫТЬ)", compile))
        << AllMessages();
    EndRun(compile);
    EXPECT_EQ(Var("Р"), "НЕТ");
    EXPECT_EQ(Var("Р2"), "НЕТ");
    EXPECT_EQ(Sent(), std::vector<std::string>{"1 0 (null) -1 0 [] 0 0 - cap=-"});  // no finish
  }
  DeleteFileA(copy.c_str());
}

TEST_F(DllBridgeTest, RequestsCarryTheirArguments) {
  RunCases({
      {{"prepare with and without a dot", std::string(kOpen) +
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ПОДГОТОВИТЬ, \"Модуль.Ф\")\nБИБЛ_ПОСРЕДНИК(\"imctest.dll\", ПОДГОТОВИТЬ, \"Ф\")\n"
            "Р = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ВЫЗВАТЬ)\nБИБЛ_ПОСРЕДНИК(\"imctest.dll\", ПОДГОТОВИТЬ, \"fail\")\n"
            "Р2 = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ВЫЗВАТЬ)\nР3 = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ОЧИСТИТЬ)",
        {{"Р", "ДА"}, {"Р2", "НЕТ"}, {"Р3", "ДА"}}},
       {"5 2 Модуль.Ф -1 0 [] 0 0 - cap=-", "5 1 Ф -1 0 [] 0 0 - cap=-", "7 0 (null) -1 0 [] 0 0 - cap=-",
        "4 0 (null) -1 0 [] 0 0 - cap=-"}},
      {{"index, name and subscripts", std::string(kOpen) +
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, 70000, \"Int16\", \"param\", 1)\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, 70000, \"Int16\", \"return\")\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, 5, \"Int32\", \"temp\", 2, \"поле\", [1, 2, 3])",
        {}},
       {"6 4 (null) 0 6 [] 0 2 7011 cap=-", "6 5 (null) -1 6 [] 0 2 7011 cap=-", "6 6 поле 1 8 [1,2,3] 3 4 05000000 cap=-"}},
      {{"texts, characters and the pointer of this", std::string(kOpen) +
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, \"аб\", \"ZTString\", \"param\")\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, \"аб\", \"WZTString\", \"param\")\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, \"Я\", \"WChar\", \"param\")\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, \"0x1F\", \"Pointer\", \"this\")\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, \"-2\", \"Int64\", \"param\")",
        {}},
       {"6 4 (null) -1 15 [] 0 2 E0E100 cap=-", "6 4 (null) -1 16 [] 0 2 300431040000 cap=-",
        "6 4 (null) -1 3 [] 0 2 2F04 cap=-", "6 3 (null) -1 14 [] 0 0 this=31 cap=-",
        "6 4 (null) -1 10 [] 0 8 FEFFFFFFFFFFFFFF cap=-"}},
      {{"memory, sizes and the last error", std::string(kOpen) +
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ВЫДЕЛИТЬ, У, 1, \"Int32\", \"буф\", 10)\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", РАЗМЕР, Р, \"Int32\", \"\", 10)\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ПОСЛ_ОШИБКА, Т, К)",
        {{"У", "\"0x0000000000001234\""}, {"Р", "40"}, {"Т", "\"Ошибка библиотеки\""}, {"К", "77"}}},
       {"10 6 буф 0 8 [] 10 0 - cap=8", "11 0 (null) -1 8 [] 10 0 - cap=0", "9 0 (null) -1 0 [] 0 0 - cap=2056"}},
  });
}

TEST_F(DllBridgeTest, ValuesComeBackByTheirTypes) {
  auto write = [](const char* value, const char* type) {
    return std::string("БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, ") + value + ", \"" + type + "\", \"param\")\n";
  };
  auto read = [](const char* var, const char* type) {
    return std::string("БИБЛ_ПОСРЕДНИК(\"imctest.dll\", СЧИТАТЬ, ") + var + ", \"" + type + "\", \"param\")\n";
  };
  RunCases({
      {{"each fixed type", std::string(kOpen) + write("4294967295", "Uint32") + read("Ч1", "Uint32") + write("65535", "Uint16") +
                               read("Ч2", "Uint16") + write("-1", "Int8") + read("Ч3", "Int8") + write("1 = 1", "Bool") +
                               read("Ч4", "Bool") + write("\"Ж\"", "Char") + read("Ч5", "Char") + write("\"Я\"", "WChar") +
                               read("Ч6", "WChar") + write("0.5", "Float32") + read("Ч7", "Float32") +
                               write("\"-9000000000\"", "Int64") + read("Ч8", "Int64") + write("\"0x10\"", "Pointer") +
                               read("Ч9", "Pointer") + write("200", "Uint8") + read("Ч10", "Uint8"),
        {{"Ч1", "-1"}, {"Ч2", "65535"}, {"Ч3", "-1"}, {"Ч4", "ДА"}, {"Ч5", "\"Ж\""}, {"Ч6", "\"Я\""}, {"Ч7", "0.5"},
         {"Ч8", "\"-9000000000\""}, {"Ч9", "\"0x0000000000000010\""}, {"Ч10", "200"}}},
       {}},
      {{"a long text grows the buffer once", std::string(kOpen) +
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", СЧИТАТЬ, С, \"ZTString\", \"param\", 1, \"long\")\n"
            "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", СЧИТАТЬ, Л, \"ZTString\", \"param\", 1, \"long\")\n"
            "Д = ДЛИНА(С)\nК = Л.ВСЕГО",
        {{"Д", "255"}, {"К", "4"}}},
       {"8 4 long 0 15 [] 0 0 - cap=255", "8 4 long 0 15 [] 0 0 - cap=1000"}},
      {{"wide texts", std::string(kOpen) + write("\"абв\"", "WZTString") + read("Т", "WZTString"), {{"Т", "\"абв\""}}}, {}},
  });
}

TEST_F(DllBridgeTest, WrongArgumentsStopTheProgram) {
  const std::string call = std::string(kOpen) + "БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ";
  RunCases({
      {{"unknown data type", call + "ЗАПИСАТЬ, 1, \"int32\", \"param\")\nН = 1", {}, {}, false, "invalid data type: int32"}, {}},
      {{"unknown target", call + "ЗАПИСАТЬ, 1, \"Int32\", \"Param\")\nН = 1", {}, {}, false, "invalid target: Param"}, {}},
      {{"a char of two", call + "ЗАПИСАТЬ, \"аб\", \"Char\", \"param\")\nН = 1", {}, {}, false, "invalid char value"}, {}},
      {{"a 64-bit text", call + "ЗАПИСАТЬ, \"12x\", \"Int64\", \"param\")\nН = 1", {}, {}, false, "invalid 64bit value"}, {}},
      {{"a pointer text", call + "ЗАПИСАТЬ, \"12\", \"Pointer\", \"param\")\nН = 1", {}, {}, false, "invalid pointer value: 12"},
       {}},
      {{"this without a pointer", call + "ЗАПИСАТЬ, 5, \"Int32\", \"this\")\nН = 1", {}, {}, false,
        "invalid type for this pointer"},
       {}},
      {{"a byte of 300", call + "ЗАПИСАТЬ, 300, \"Uint8\", \"param\")\nН = 1", {}, {}, false,
        "Ожидалось значение в диапазоне от 0 до 255"},
       {}},
      {{"an unknown request", call + "ПРЫГНУТЬ)\nН = 1", {}, {}, false, "invalid request"}, {}},
      {{"seventeen subscripts", call + "ЗАПИСАТЬ, 1, \"Int32\", \"param\", 1, \"п\", [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17])\nН = 1",
        {}, {}, false, "too many subscripts"},
       {}},
      {{"a structure", call + "ЗАПИСАТЬ, 1, \"Struct\", \"param\")\nН = 1", {}, {}, false, "invalid data type"}, {}},
  });
}

TEST_F(DllBridgeTest, AFaultingLibraryIsRecordedAndTheProgramGoesOn) {
  RunCases({{{"a fault in imcDispatch",
              std::string(kOpen) + "Р = БИБЛ_ПОСРЕДНИК(\"imctest.dll\", ЗАПИСАТЬ, 1, \"Int32\", \"param\", 1, \"crash\")\nН = 5",
              {{"Р", "НЕТ"}, {"Н", "5"}}, "library fault: imctest.dll"},
             {}}});
}

TEST(DllBridgeNames, TypesTargetsAndPointers) {
  EXPECT_EQ(ParseBridgeDataType("Bool"), 1);
  EXPECT_EQ(ParseBridgeDataType("Struct"), 17);
  EXPECT_EQ(ParseBridgeDataType("bool"), 0);
  EXPECT_EQ(ParseBridgeTarget("temp"), 6);
  EXPECT_EQ(ParseBridgeTarget("This"), 0);
  EXPECT_EQ(BridgePointerText(0x1234), "0x0000000000001234");
}

}  // namespace
