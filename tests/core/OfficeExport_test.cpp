// The office-export library is optional: without docbrg.dll beside the
// program every export answers -1, which the program shows as
// "Export error: -1", and nothing is written under the asked name.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "core/FileUtils.h"
#include "core/OfficeExport.h"
#include "core/TempFolder.h"

namespace {

// Runs the current test again from a copy of the program in a folder of its
// own; the program's other libraries come from the current folder, set to
// the program's. The child's exit code, or -1 when it could not be run.
long RunCurrentTestFromCopy(const TTempFolder& folder) {
  const std::string exe = folder / FileNamePart(ProgramFile());
  if (!CopyFileTo(ProgramFile(), exe)) return -1;
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string cmd = "\"" + exe + "\" --gtest_filter=" + info->test_suite_name() + "." + info->name();
  const std::string cwd = ProgramFolder();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi)) return -1;
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return long(code);
}

}  // namespace

TEST(OfficeExport, WithoutTheLibraryEveryExportAnswersMinusOneAndWritesNothing) {
  TTempFolder folder;
  // The library is looked for only beside the program: the build puts it there.
  if (FileIsThere(AddBackslash(ProgramFolder()) + "docbrg.dll")) {
    EXPECT_EQ(RunCurrentTestFromCopy(folder), 0);
    return;
  }
  const std::string templ = folder / "template.xml";
  WriteWholeFile(templ, "<t>{{A}}</t>");
  OexpTableRecord table{};
  table.Title = "Totals";
  OexpTemplateRecord values{};
  OexpChartRecord chart;
  OexpInit(chart);
  OexpChartTemplateRecord charts{};
  const struct {
    const char* target;
    std::function<int(const char*)> run;
  } exports[] = {
      {"table.xlsx", [&](const char* out) { return OexpExportTable("EXCEL", nullptr, &table, out); }},
      {"table.xml", [&](const char* out) { return OexpExportTable("XML", nullptr, &table, out); }},
      {"filled.xml", [&](const char* out) { return OexpFillTemplate("XML", templ.c_str(), nullptr, &values, out); }},
      {"chart.xlsx", [&](const char* out) { return OexpExportChart("EXCEL", nullptr, &chart, out); }},
      {"charts.xml",
       [&](const char* out) { return OexpFillChartTemplate("XML", templ.c_str(), nullptr, &charts, out); }},
  };
  for (const auto& e : exports) {
    const std::string out = folder / e.target;
    const int result = e.run(out.c_str());
    EXPECT_EQ(result, -1) << e.target;
    EXPECT_EQ(OexpErrorText(result), "Export error: -1") << e.target;
    EXPECT_FALSE(FileIsThere(out)) << e.target;
    EXPECT_FALSE(FileIsThere(out + ".~tmp")) << e.target;
  }
  EXPECT_EQ(OexpDetectApp("EXCEL"), -1);
  char name[256] = "untouched";
  int size = 255;
  EXPECT_EQ(OexpRevealDefaultApp(1, "", name, &size), -1);
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(OexpTaskTypeFromString("TABLE"), 0);
}
