// The resource snapshot's text and the monitor's settings.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "core/CodePage.h"
#include "shell/ServiceWindows.h"

// Formats one fixed set of counters under five masks and compares the whole text, including the
// rules above and below it.
TEST(ServiceWindows, SnapshotTextByMask) {
  // Memory comes first, then KERNEL, GDI and USER, then the eight GDI kinds. The text prints USER
  // before GDI, so 33 stands ahead of 22.
  const uint32_t stat[12] = {1234567, 11, 22, 33, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::string rule(32, '_');
  struct {
    int mask;
    std::string body;
  } cases[] = {
      {1, "Память:\r\t1234567 байт"},
      {2, "Объекты:\r\tKERNEL: \t11\r\tUSER: \t33\r\tGDI: \t22"},
      {3, "Память:\r\t1234567 байт\r\rОбъекты:\r\tKERNEL: \t11\r\tUSER: \t33\r\tGDI: \t22"},
      {4, "Объекты GDI:\r\tbitmap: \t1\r\tbrush: \t2\r\tdc: \t3\r\tfont: \t4\r\tpalette: \t5\r\tpen: \t6\r\t"
          "region: \t7\r\tother: \t8"},
      {0, ""},
  };
  for (auto& c : cases) {
    // The thousands separator is the locale's: the number is read without it.
    std::string plain = std::regex_replace(trw::AnsiToUtf8(FormatSysResText(c.mask, stat)),
                                           std::regex("1[^0-9]+234[^0-9]+567"), "1234567");
    std::string body = c.body;
    EXPECT_EQ(plain, rule + "\r\r" + body + "\r" + rule) << c.mask;
  }
}
