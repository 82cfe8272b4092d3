// Changes settings in the configuration file of the current folder, as the
// settings pages would, for the drive scripts. Not shipped.
//
//   setcfg [--lock DD.MM.YYYY] [--work-period DD.MM.YYYY DD.MM.YYYY] [--report-period DD.MM.YYYY DD.MM.YYYY]
//     --lock           the lock date, switched on
//     --work-period    an arbitrary working period: its first day and the day after its last
//     --report-period  the reporting period: its first day and the day after its last
// Exit code 0 when the file was read and written.
#include <windows.h>

#include <cstdio>
#include <string>

#include "accounting/ConfigFile.h"
#include "accounting/LockDate.h"
#include "accounting/WorkPeriod.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "shell/PendingServices.h"

namespace {

bool Day(const char* text, DayNum& day) {
  day = TextToDayNum(PStr(text).b);
  return day != kNoDate && day != 0;
}

}  // namespace

int main(int argc, char** argv) {
  BindLangLibrary();
  LoadEnvLibrary();
  InitDateSettings();
  SetConfigObjectMakers(PendingConfigObjectMakers());
  int version = 0;
  if (!InitDataPaths()) return 1;
  ReadConfigFile(version);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    DayNum from, to;
    if (a == "--lock" && i + 1 < argc && Day(argv[++i], from)) {
      SetLockDate(true, from);
    } else if (a == "--work-period" && i + 2 < argc && Day(argv[i + 1], from) && Day(argv[i + 2], to)) {
      i += 2;
      JournalSettingsBlock[kWorkPeriodKindByte] = kWorkPeriodArbitrary;
      SetSettingsWord(JournalSettingsBlock, kWorkPeriodStartByte, uint16_t(from));
      SetSettingsWord(JournalSettingsBlock, kWorkPeriodEndByte, uint16_t(to));
    } else if (a == "--report-period" && i + 2 < argc && Day(argv[i + 1], from) && Day(argv[i + 2], to)) {
      i += 2;
      SetSettingsWord(ReportingBlock, kReportPeriodStartByte, uint16_t(from));
      SetSettingsWord(ReportingBlock, kReportPeriodEndByte, uint16_t(to));
    } else {
      fprintf(stderr, "usage: setcfg [--lock DD.MM.YYYY] [--work-period DD.MM.YYYY DD.MM.YYYY]\n");
      return 2;
    }
  }
  bool ok = WriteConfigFile();
  printf(ok ? "WRITTEN %s\n" : "NOT WRITTEN %s\n", ConfigFilePath().c_str());
  return ok ? 0 : 1;
}
