// The language library loaded by name: its export table, the words of amounts,
// currency and dates, the date picture, and the about box.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "TestFolders.h"
#include "core/Text1251.h"

namespace {

// Holds the library loaded for one test. Function pointers taken from it are valid only while the
// object lives, because the destructor unloads the module.
struct LangLib {
  HMODULE module = LoadLibraryA("TRWN8ALG.dll");
  ~LangLib() {
    if (module) FreeLibrary(module);
  }
  template <class F>
  F Get(const char* name) {
    // Nothing checks F against the real function: the caller must give the exact signature,
    // __stdcall included.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
};

using AmountFn = char*(__stdcall*)(double, char*);
using DateFn = char*(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t, char*);
using PictureFn = char*(__stdcall*)(char*, uint32_t);

// The order is part of the test: the name at index k must have ordinal k + 1.
constexpr const char* kExports[8] = {"GETRESCODEPAGE", "ABOUTMSG",       "DOUBLETOTEXT",
                                     "CURRENCYTOTEXT", "CURRENCYDECTOTEXT", "DATETOTEXT",
                                     "GETDATEPICTURE", "GETDATESEPARATOR"};

TEST(LangLib, ExportsEightNamesWithOrdinalsOneToEight) {
  LangLib lib;
  ASSERT_NE(lib.module, nullptr);
  // A module handle is the address where the image is mapped, so the relative addresses in its
  // headers become pointers when added to it.
  auto base = reinterpret_cast<const BYTE*>(lib.module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  ASSERT_EQ(exp->NumberOfFunctions, 8u);
  ASSERT_EQ(exp->NumberOfNames, 8u);
  EXPECT_EQ(exp->Base, 1u);
  // The two tables run in parallel: entry i of one names the function whose index is entry i of
  // the other. The indexes do not include Base, so the name with ordinal 1 is stored as 0.
  auto names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  auto ordinals = reinterpret_cast<const WORD*>(base + exp->AddressOfNameOrdinals);
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) {
    const char* name = reinterpret_cast<const char*>(base + names[i]);
    // A name outside the list leaves -1, which no 16-bit index can equal, so the check below fails
    // and prints the name.
    int expected = -1;
    for (int k = 0; k < 8; ++k)
      if (std::strcmp(name, kExports[k]) == 0) expected = k;
    EXPECT_EQ(ordinals[i], expected) << name;
  }
  for (int k = 0; k < 8; ++k) {
    FARPROC byName = GetProcAddress(lib.module, kExports[k]);
    EXPECT_NE(byName, nullptr) << kExports[k];
    EXPECT_EQ(byName, GetProcAddress(lib.module, MAKEINTRESOURCEA(k + 1))) << kExports[k];
  }
}

TEST(LangLib, CodePageAndDateSeparator) {
  LangLib lib;
  EXPECT_EQ(lib.Get<uint32_t(__stdcall*)()>("GETRESCODEPAGE")(), 1251u);
  EXPECT_EQ(lib.Get<char(__stdcall*)()>("GETDATESEPARATOR")(), '.');
}

struct AmountCase {
  double amount;
  const char* words;
};

TEST(LangLib, AmountInWords) {
  // Halves round away from zero: 2.5 gives three and -0.5 minus one, while -0.4 gives zero without
  // a minus. 2.4999996 counts as 2.5 but 2.4999994 does not, as if rounded to six decimals first.
  // Thousands take feminine numerals, millions masculine ones. From 1e15 up in size, and for NAN,
  // the result is asterisks.
  const AmountCase cases[] = {
      {0, "Ноль "_ru},
      {0.4, "Ноль "_ru},
      {-0.4, "Ноль "_ru},
      {-0.5, "Минус один "_ru},
      {1, "Один "_ru},
      {2.5, "Три "_ru},
      {-2.5, "Минус три "_ru},
      {2.4999996, "Три "_ru},
      {2.4999994, "Два "_ru},
      {115, "Сто пятнадцать "_ru},
      {21000, "Двадцать одна тысяча "_ru},
      {2000, "Две тысячи "_ru},
      {4000, "Четыре тысячи "_ru},
      {11000, "Одиннадцать тысяч "_ru},
      {2000000, "Два миллиона "_ru},
      {5000000000.0, "Пять миллиардов "_ru},
      {1011000, "Один миллион одиннадцать тысяч "_ru},
      {1000001, "Один миллион один "_ru},
      {999999999999999.0,
       "Девятьсот девяносто девять триллионов девятьсот девяносто девять миллиардов "
       "девятьсот девяносто девять миллионов девятьсот девяносто девять тысяч "
       "девятьсот девяносто девять "_ru},
      {1e15, "*******"},
      {NAN, "*******"},
      {-1e15, "*******"},
  };
  LangLib lib;
  auto words = lib.Get<AmountFn>("DOUBLETOTEXT");
  ASSERT_NE(words, nullptr);
  for (const auto& c : cases) {
    char buffer[256];
    // Filling the buffer makes a missing terminating zero show up as trailing x characters.
    std::memset(buffer, 'x', sizeof buffer);
    // This compares addresses, not texts: the function must return the caller's own buffer.
    EXPECT_EQ(words(c.amount, buffer), buffer);
    EXPECT_STREQ(buffer, c.words) << c.amount;
  }
}

TEST(LangLib, CurrencyWordsAgreeWithTheCount) {
  // The last two digits of the rounded count choose the form: 21 goes with 1, but 112 ends in 12
  // and takes the plural like 11. The sign is ignored, so -3 acts as 3, and 1.6 rounds to 2. Huge
  // values and NAN take the form used for zero.
  const AmountCase roubles[] = {{1, "рубль"_ru},   {2, "рубля"_ru},   {5, "рублей"_ru},
                                {11, "рублей"_ru}, {21, "рубль"_ru},  {112, "рублей"_ru},
                                {-3, "рубля"_ru},  {1.6, "рубля"_ru}, {0, "рублей"_ru},
                                {1e300, "рублей"_ru}, {NAN, "рублей"_ru}};
  const AmountCase kopecks[] = {{1, "копейка"_ru}, {3, "копейки"_ru}, {14, "копеек"_ru},
                                {0, "копеек"_ru},  {22, "копейки"_ru}};
  LangLib lib;
  char buffer[256];
  for (const auto& c : roubles)
    EXPECT_STREQ(lib.Get<AmountFn>("CURRENCYTOTEXT")(c.amount, buffer), c.words) << c.amount;
  for (const auto& c : kopecks)
    EXPECT_STREQ(lib.Get<AmountFn>("CURRENCYDECTOTEXT")(c.amount, buffer), c.words) << c.amount;
}

TEST(LangLib, DateInWords) {
  // A nonzero pad writes the day with two digits. A month outside 1 to 12 gives an empty text. In
  // the last case the low halves are 5, 3 and 0, so the day stays unpadded.
  struct Case {
    uint32_t day, month, year, pad;
    const char* text;
  } cases[] = {
      {5, 3, 2024, 0, "5 марта 2024 г."_ru},   {5, 3, 2024, 1, "05 марта 2024 г."_ru},
      {31, 12, 1999, 1, "31 декабря 1999 г."_ru}, {1, 1, 2000, 0, "1 января 2000 г."_ru},
      {5, 0, 2024, 0, ""},                      {5, 13, 2024, 1, ""},
      // 16-bit values in 32-bit arguments: the high halves are not part of them
      {0x10005, 0x20003, 2024, 0x30000, "5 марта 2024 г."_ru},
  };
  LangLib lib;
  auto date = lib.Get<DateFn>("DATETOTEXT");
  for (const auto& c : cases) {
    // The old content makes the empty-text cases fail if the function leaves the buffer untouched.
    char buffer[256] = "junk";
    EXPECT_STREQ(date(c.day, c.month, c.year, c.pad, buffer), c.text) << c.month;
  }
}

TEST(LangLib, DatePictureIsCutAtTheMaximum) {
  LangLib lib;
  auto picture = lib.Get<PictureFn>("GETDATEPICTURE");
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  // The maximum does not count the terminating zero: 5 characters fill bytes 0 to 4, the zero goes
  // to byte 5, and byte 6 must stay untouched. For the same reason 31 is the most this buffer can
  // take.
  EXPECT_STREQ(picture(buffer, 5), "dd.mm");
  EXPECT_EQ(buffer[6], 'x');
  EXPECT_STREQ(picture(buffer, 31), "dd.mm.yyyy");
  EXPECT_STREQ(picture(buffer, 0), "");
}

// The about box is a real message box: a second thread shows it, this one reads
// its text and closes it.
std::string ShowAboutAndRead(HMODULE module) {
  auto about = reinterpret_cast<void(__stdcall*)(HWND)>(
      reinterpret_cast<void*>(GetProcAddress(module, "ABOUTMSG")));
  // The call returns only when the box is closed, so it needs a thread of its own.
  std::thread shower([about] { about(nullptr); });
  std::string text;
  // Polls until some text has been read. With 5 ms between misses, it gives up after roughly ten
  // seconds or a little more.
  for (int i = 0; i < 2000 && text.empty(); ++i) {
    HWND box = FindWindowA("#32770", "Тарвель"_ru);
    if (box) {
      char buffer[4096] = "";
      GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
      text = buffer;
      // Posted rather than sent, so this thread does not wait while the box handles its OK command
      // and closes.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    } else {
      Sleep(5);
    }
  }
  shower.join();
  return text;
}

TEST(LangLib, AboutBoxShowsTheDealerNamedInTheSettings) {
  char oldDir[MAX_PATH];
  std::string dir = trwtest::FreshTempFolder("trw_about_test");
  // The current folder belongs to the whole process, so the old one is kept and restored at the
  // end.
  GetCurrentDirectoryA(MAX_PATH, oldDir);
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  std::string ini = dir + "\\TR.INI";
  // The first reading must find no settings file, so that the box shows its plain text.
  DeleteFileA(ini.c_str());

  LangLib lib;
  std::string plain = ShowAboutAndRead(lib.module);
  EXPECT_NE(plain.find("Тарвель"_ru), std::string::npos);
  EXPECT_EQ(plain.find("Региональный поставщик"_ru), std::string::npos);

  // The box turns "dealer2" into the supplier's title with the number 2, and shows the country in
  // capitals.
  WritePrivateProfileStringA("OEM", "dealer", "dealer2", ini.c_str());
  WritePrivateProfileStringA("OEM", "country", "россия"_ru, ini.c_str());
  std::string dealer = ShowAboutAndRead(lib.module);
  EXPECT_NE(dealer.find("Региональный поставщик 2"_ru), std::string::npos) << dealer;
  EXPECT_NE(dealer.find("РОССИЯ"_ru), std::string::npos) << dealer;

  // Must come before the removal: Windows does not remove a folder that is a process's current
  // one.
  SetCurrentDirectoryA(oldDir);
  DeleteFileA(ini.c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace
