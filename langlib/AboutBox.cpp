// The about box: product title and version, the maker's lines and, when the
// settings file names one, the dealer's lines.
#include <cstring>

#include "core/ProgramVersion.h"
#include "core/Text1251.h"
#include "langlib/LangLibInternal.h"
#include "langlib/TRWN8ALG.h"

namespace {

constexpr size_t kAboutSize = 4096;

// Our own neutral lines in the roles of the maker's notice, address, telephone,
// web and e-mail lines.
constexpr const char* kMakerLines[] = {
    "Программа защищена законом об авторском праве."_ru,
    "Разработчик: авторский коллектив программы «Тарвель»"_ru,
    "Адрес: уточняйте у поставщика программы"_ru,
    "Телефон: уточняйте у поставщика программы"_ru,
    "Сайт и электронная почта: уточняйте у поставщика программы"_ru,
};

struct Dealer {
  const char* code;  // value of key "dealer", upper case
  const char* lines[3];
};
constexpr Dealer kDealers[] = {
    {"DEALER1", {"Региональный поставщик 1"_ru, "Адрес и телефон: уточняйте у поставщика"_ru,
                 "Сайт и электронная почта: уточняйте у поставщика"_ru}},
    {"DEALER2", {"Региональный поставщик 2"_ru, "Адрес и телефон: уточняйте у поставщика"_ru,
                 "Сайт и электронная почта: уточняйте у поставщика"_ru}},
};

class AboutText {
 public:
  explicit AboutText(char* buffer) : buffer_(buffer) {}
  void Add(const char* s) {
    size_t n = std::strlen(s);
    if (n > kAboutSize - 1 - len_) n = kAboutSize - 1 - len_;
    std::memcpy(buffer_ + len_, s, n);
    len_ += n;
  }
  void Line(const char* s) {
    Add(s);
    Add("\n");
  }

 private:
  char* buffer_;
  size_t len_ = 0;
};

void ReadOemKey(const char* key, const char* iniPath, char* out) {
  GetPrivateProfileStringA("OEM", key, "", out, 256, iniPath);
  for (char* p = out; *p; ++p) *p = static_cast<char>(trw::Upper1251(static_cast<unsigned char>(*p)));
}

}  // namespace

void __stdcall ABOUTMSG(HWND owner) {
  char* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kAboutSize));
  if (!text) return;
  // "TR.INI" of the current folder: a bare name would be looked up in the Windows folder.
  char iniPath[MAX_PATH + 8] = "";
  DWORD n = GetCurrentDirectoryA(MAX_PATH, iniPath);
  if (n > 0 && n < MAX_PATH) std::strcat(iniPath, "\\TR.INI");
  char country[256] = "", dealer[256] = "";
  if (iniPath[0]) {
    ReadOemKey("country", iniPath, country);
    ReadOemKey("dealer", iniPath, dealer);
  }
  char version[32];
  trw::ProgramVersionText(version);

  AboutText about(text);
  about.Add("Тарвель "_ru);
  about.Line(version);
  about.Line("Бухгалтерия для упрощенной системы налогообложения"_ru);
  about.Line("");
  for (const char* line : kMakerLines) about.Line(line);
  for (const Dealer& d : kDealers) {
    if (std::strcmp(dealer, d.code) != 0) continue;
    about.Line("");
    for (const char* line : d.lines) about.Line(line);
    if (country[0]) {
      about.Add("Страна: "_ru);
      about.Line(country);
    }
  }
  MessageBoxA(owner, text, "Тарвель"_ru, MB_OK | MB_ICONINFORMATION);
  HeapFree(GetProcessHeap(), 0, text);
}
