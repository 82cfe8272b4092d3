/*
 * Converts text between code pages in two separate ways. UTF-8 and 1251 go through the system by
 * way of UTF-16, while 866 and 1251 are mapped byte by byte with fixed rules and tables.
 * DosConvSwitch governs only the second way and is read at each call, so a change takes effect at
 * once.
 */
#include "core/CodePage.h"

#include <windows.h>

namespace trw {

// Each system call runs twice, first for the length and then for the text. Lengths are passed
// explicitly, so the input needs no terminator.
static std::string Convert(std::string_view text, unsigned from, unsigned to) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  int m = WideCharToMultiByte(to, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(to, 0, wide.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::string Utf8ToAnsi(std::string_view utf8) { return Convert(utf8, CP_UTF8, kAnsiCodePage); }
std::string AnsiToUtf8(std::string_view ansi) { return Convert(ansi, kAnsiCodePage, CP_UTF8); }

}  // namespace trw

bool DosConvSwitch = true;

namespace {

// 866 codes 240..255 in 1251; '?' where 1251 has no such character.
constexpr uint8_t kDosHighToWin[16] = {168, 184, 170, 186, 175, 191, 161, 162,
                                       176, 149, 183, 63,  185, 164, 63,  160};

struct WinToDosPair {
  uint8_t win, dos;
};
// 1251 codes 128..191 that have an 866 form; the rest of that range becomes '?'.
constexpr WinToDosPair kWinMiddleToDos[] = {
    {130, 34},  {132, 34},  {139, 34},  {145, 34},  {146, 34},  {147, 34},  {148, 34},
    {155, 34},  {171, 34},  {187, 34},  {133, 46},  {149, 249}, {150, 45},  {151, 45},
    {173, 45},  {152, 152}, {160, 255}, {161, 246}, {162, 247}, {163, 74},  {164, 253},
    {166, 124}, {168, 240}, {184, 241}, {170, 242}, {186, 243}, {175, 244}, {191, 245},
    {176, 248}, {178, 73},  {179, 105}, {183, 250}, {185, 252}, {188, 106}, {189, 83},
    {190, 115},
};

// The letters move in two blocks: 192..239 to 128..175 and 240..255 to 224..239. Several quotes
// and dashes share one code, 130 and 132 both giving 34, so a round trip can lose them.
uint8_t WinToDos(uint8_t c) {
  if (c < 128) return c;
  if (c >= 240) return c - 16;
  if (c >= 192) return c - 64;
  for (const auto& p : kWinMiddleToDos)
    if (p.win == c) return p.dos;
  return 63;
}

uint8_t DosToWin(uint8_t c) {
  if (c < 128) return c;
  if (c <= 175) return c + 64;
  if (c >= 224 && c <= 239) return c + 16;
  // 240 takes the first entry and becomes 168.
  if (c >= 240) return kDosHighToWin[c - 240];
  return 63;  // box drawing
}

void ConvertPStr(unsigned char* text, uint8_t (*conv)(uint8_t)) {
  if (!text || !DosConvSwitch) return;
  // Byte 0 is the length, so characters start at 1.
  for (int i = 1; i <= text[0]; ++i) text[i] = conv(text[i]);
}

}  // namespace

uint8_t CharDosToWin(uint8_t c) { return DosConvSwitch ? DosToWin(c) : c; }
uint8_t CharWinToDos(uint8_t c) { return DosConvSwitch ? WinToDos(c) : c; }

void PStrDosToWin(unsigned char* text) { ConvertPStr(text, DosToWin); }
void PStrWinToDos(unsigned char* text) { ConvertPStr(text, WinToDos); }

void PStrDosToWinMax(unsigned char* text, bool flag) {
  if (flag) PStrDosToWin(text);
}
