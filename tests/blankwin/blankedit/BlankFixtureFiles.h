#pragma once
// Blank files written on the spot: a header with a title, a page of lines
// (no objects), one formula line and, from header 1.34 on, the events.
#include <windows.h>

#include <string>
#include <vector>

#include "blanks/BlankHeader.h"
#include "blanks/BlankRecordIo.h"
#include "blanks/TBlankElementFactory.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "editors/TUniEditor.h"

namespace blankfiles {

// A blank's page without a window, its objects made as the blank editor makes them.
class TPage : public TUniEditor {
 public:
  static TPage* Make() {
    auto* e = new TPage(nullptr);
    if (!e->Init()) return nullptr;
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit TPage(TUiObject* parent) : TUniEditor(parent) {}
};

inline bool WriteBlank(const std::string& path, const std::string& title, const std::vector<std::string>& lines,
                       uint16_t version = kBlankFormatVersion, const std::string& part = "Раздел"_ru) {
  TBlankHeader h(nullptr, part, title);
  h.SetCurrentVersion();
  h.SetFormatVersion(version);
  TBufferedFile* f = TBufferedFile::Create(path, fmCreate);
  if (!f) return false;
  h.Store(*f);
  const std::string sig = " ТР(w) : Данные универсального редактора "_ru;
  StreamWriteU8(*f, uint8_t(sig.size()));
  f->Write(sig.data(), uint16_t(sig.size()));
  StreamWriteU16(*f, uint16_t(lines.size()));
  for (const std::string& l : lines) WriteCountedText(*f, l, true);
  StreamWriteU16(*f, 0);  // objects
  StreamWriteU16(*f, 1);  // formula
  WriteCountedText(*f, " ", true);
  StreamWriteU16(*f, 0);  // events
  std::string trailer(20, '\0');
  f->Write(trailer.data(), 20);
  bool ok = f->Status == 0;
  if (!f->Close()) ok = false;
  delete f;
  return ok;
}

inline std::string Bytes(const std::string& path) {
  std::string b;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<none>";
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) b.append(buf, n);
  CloseHandle(h);
  return b;
}

}  // namespace blankfiles
