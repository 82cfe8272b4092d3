#pragma once
// The editor control's settings block, written by the environment library's
// settings dialog and read by the control. The program stores it as it is.
//
//   OFFSET  SIZE  DESCRIPTION
//      0      4   "TRE3"
//      4      2   version (1)
//      6     64   font face, 32 UTF-16 characters, zero-padded
//     70      4   font size in points
//     74      4   tab width in columns
//     78      4   background colour (COLORREF)
//     82      2   number of class entries N
//     84    7*N   class (2), colour (4), style (1: bit 0 bold, bit 1 italic)
// All numbers little-endian. A block that does not read completely gives the defaults.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tre {

struct ClassStyle {
  uint16_t cls;
  COLORREF colour;
  uint8_t style;   // kBold | kItalic
};
constexpr uint8_t kBold = 1, kItalic = 2;
constexpr int kFaceChars = 32;

struct ClassName {
  uint16_t cls;
  const wchar_t* name;
};
// The classes in the order the settings dialog lists them.
inline constexpr std::array<ClassName, 12> kClassNames = {{
    {1, L"Текст"}, {2, L"Имена"}, {3, L"Ключевые слова и функции"}, {4, L"Операторы"},
    {5, L"Строки"}, {6, L"Числа, даты, время"}, {7, L"Комментарии"},
    {8, L"Буквы и цифры в строках"}, {9, L"Слова SLANG в строках"}, {100, L"Макросы"},
    {101, L"Поля"}, {102, L"Функции (другой цвет)"}}};

struct EditSettings {
  std::wstring face = L"Courier New";
  int32_t points = 10;
  int32_t tabWidth = 8;
  COLORREF background = RGB(255, 255, 255);
  std::array<ClassStyle, 12> classes = {{
      {1, RGB(0, 0, 0), 0}, {2, RGB(0, 0, 0), 0}, {3, RGB(0, 0, 160), kBold},
      {4, RGB(128, 0, 0), 0}, {5, RGB(0, 128, 0), 0}, {6, RGB(160, 0, 160), 0},
      {7, RGB(128, 128, 128), kItalic}, {8, RGB(0, 128, 128), 0}, {9, RGB(0, 96, 0), kBold},
      {100, RGB(160, 80, 0), 0}, {101, RGB(0, 96, 160), 0}, {102, RGB(0, 0, 255), 0}}};

  // The style of a class; a value that is no class is plain text.
  const ClassStyle& Style(unsigned cls) const {
    for (const ClassStyle& c : classes)
      if (c.cls == cls) return c;
    return classes[0];
  }
  ClassStyle* Find(unsigned cls) {
    for (ClassStyle& c : classes)
      if (c.cls == cls) return &c;
    return nullptr;
  }

  // False (and the defaults) for a missing or damaged block.
  bool Read(const void* blob, int32_t length) {
    *this = EditSettings();
    if (!blob || length <= 0) return false;
    const uint8_t* p = static_cast<const uint8_t*>(blob);
    size_t n = static_cast<size_t>(length), at = 0;
    bool ok = true;
    auto get = [&](int bytes) -> uint32_t {
      if (!ok || at + bytes > n) return ok = false, 0u;
      uint32_t v = 0;
      for (int i = 0; i < bytes; ++i) v |= uint32_t(p[at + i]) << (8 * i);
      at += bytes;
      return v;
    };
    EditSettings s;
    if (get(4) != 0x33455254u || get(2) != 1) return false;   // "TRE3", version 1
    std::wstring face;
    for (int i = 0; i < kFaceChars; ++i) {
      wchar_t c = static_cast<wchar_t>(get(2));
      if (c && face.size() == static_cast<size_t>(i)) face += c;
    }
    s.points = static_cast<int32_t>(get(4));
    s.tabWidth = static_cast<int32_t>(get(4));
    s.background = get(4);
    uint32_t count = get(2);
    for (uint32_t i = 0; ok && i < count; ++i) {
      uint16_t cls = static_cast<uint16_t>(get(2));
      COLORREF colour = get(4);
      uint8_t style = static_cast<uint8_t>(get(1));
      if (ClassStyle* c = s.Find(cls)) c->colour = colour & 0xFFFFFF, c->style = style & 3;
    }
    if (!ok || face.empty() || s.points < 4 || s.points > 72 || s.tabWidth < 1 || s.tabWidth > 16)
      return false;
    s.face = face;
    *this = s;
    return true;
  }

  std::vector<uint8_t> Write() const {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(0x33455254u, 4);
    put(1, 2);
    for (int i = 0; i < kFaceChars; ++i)
      put(i < static_cast<int>(face.size()) && i < kFaceChars - 1 ? face[i] : 0, 2);
    put(static_cast<uint32_t>(points), 4);
    put(static_cast<uint32_t>(tabWidth), 4);
    put(background, 4);
    put(static_cast<uint32_t>(classes.size()), 2);
    for (const ClassStyle& c : classes) put(c.cls, 2), put(c.colour, 4), put(c.style, 1);
    return out;
  }
};

}  // namespace tre
