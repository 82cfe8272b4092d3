// The holiday list.
#include "core/Holidays.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"

namespace {
struct THoliday {
  int16_t day, month, year;  // -1 matches any month or year
  std::string name;
};

struct THolidayList {
  std::vector<THoliday> entries;
  bool failed = false;  // a key was no number: the query that read the list answers false
};

// Null means not read yet. A missing file leaves an empty list here, so it is not looked for again
// until FreeHolidays.
std::unique_ptr<THolidayList> gHolidays;

std::string HolidayFile() {
  std::string dir = GetHolidayDir();
  // A configured folder is final: when the file is missing there, the other folders are not tried.
  if (!dir.empty()) {
    std::string file = ExpandPath(dir + "\\holiday.ini");
    return PathExists(file) ? file : std::string();
  }
  std::string found;
  return FindInProgramPath("holiday.ini", &found) ? found : std::string();
}

void ReadHolidays(THolidayList& list) {
  std::string file = HolidayFile();
  if (file.empty()) return;
  HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD size = GetFileSize(h, nullptr);
  CloseHandle(h);
  if (size == INVALID_FILE_SIZE || size == 0) return;
  std::vector<char> keys(size_t(size) + 2, 0);  // every key fits in a buffer as large as the file
  // A null key asks for all key names, each ended by a zero, with an empty one after the last.
  GetPrivateProfileStringA("HoliDay", nullptr, "", keys.data(), DWORD(keys.size()), file.c_str());
  for (const char* key = keys.data(); *key; key += strlen(key) + 1) {
    std::string k = key;
    // Ends the reading without marking a failure; entries read so far stay in use.
    if (k.size() != 2 && k.size() != 4 && k.size() != 8) return;
    if (k.find_first_not_of("0123456789") != std::string::npos) {
      list.failed = true;
      return;
    }
    char value[256] = "";
    GetPrivateProfileStringA("HoliDay", key, "", value, sizeof value, file.c_str());
    // "0803" gives day 8, month 3 and any year; "08" leaves the month open too.
    THoliday e{int16_t(std::stoi(k.substr(0, 2))), -1, -1, value};
    if (k.size() >= 4) e.month = int16_t(std::stoi(k.substr(2, 2)));
    if (k.size() == 8) e.year = int16_t(std::stoi(k.substr(4, 4)));
    list.entries.push_back(std::move(e));
  }
}
}  // namespace

bool IsHoliday(DayNum date, std::string* name) {
  if (name) name->clear();
  bool justRead = false;
  if (!gHolidays) {
    gHolidays = std::make_unique<THolidayList>();
    ReadHolidays(*gHolidays);
    justRead = true;
  }
  // Only the query that met the bad key is refused; later ones use the entries before it.
  if (justRead && gHolidays->failed) return false;
  int d, m, y;
  DecodeDayNum(date, d, m, y);
  // Without this, an entry for any month and year could match on the day alone.
  if (y == 0) return false;
  for (const THoliday& e : gHolidays->entries) {
    if (e.day != d || (e.month != -1 && e.month != m) || (e.year != -1 && e.year != y)) continue;
    if (name) *name = e.name;
    return true;
  }
  return false;
}

bool IsHolidayDate(DayNum date) { return IsHoliday(date, nullptr); }

void FreeHolidays() { gHolidays.reset(); }
