#pragma once
// Library files the tests write from UTF-8 lines: a source library in code
// page 866 (as libraries are by default) and a closed one.
#include <cstdio>
#include <string>
#include <vector>

#include "core/CodePage.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/Text1251.h"
#include "formula/compiler/ClosedLibrary.h"

namespace libfiles {

inline bool WriteSource(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += trw::Utf8ToAnsi(l) + "\r\n";
  for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

inline bool WriteClosed(const std::string& path, const std::vector<std::string>& lines) {
  TItemList items(8, 8);
  for (const std::string& l : lines) items.Insert(TStrItem::Create(PStr(trw::Utf8ToAnsi(l))));
  bool ok = WriteClosedLibrary(path, &items);
  items.FreeAll();
  return ok;
}

}  // namespace libfiles
