#pragma once
// Blank objects for the tests: a blank editor in the demo window (the blank
// editor's factory), streams and bitmaps made on the spot.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "blanks/TBlankElementFactory.h"
#include "core/TMemBlockStream.h"
#include "editors/EditorFixture.h"

class TBlankTestEditor : public TUniEditor {
 public:
  static TUniEditor* Make(TUiObject* parent) {
    auto* e = new TBlankTestEditor(parent);
    if (!e->Init()) {
      TUiObject::Free(e);
      return nullptr;
    }
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }
  uint16_t ChooseNewObjectType() override { return kFrameObject; }

 protected:
  explicit TBlankTestEditor(TUiObject* parent) : TUniEditor(parent) {}
};

struct BlankHost : EditorHost {
  explicit BlankHost(const std::string& text) : EditorHost(text, [](TUniEditor*) {}, &TBlankTestEditor::Make) {}
  template <class T>
  T* Add(T* o) {
    e->AddObject(o);
    e->ExtendLinesToObjects(o);
    InvalidateRect(e->Window, nullptr, TRUE);
    Settle();
    return o;
  }
};

inline std::unique_ptr<TMemBlockStream> MemStream(const std::string& bytes = "") {
  std::unique_ptr<TMemBlockStream> s(TMemBlockStream::Create(0, 4096));
  if (!bytes.empty()) s->Write(bytes.data(), uint16_t(bytes.size()));
  s->Seek(0);
  return s;
}

inline std::string MemBytes(TMemBlockStream& s) {
  std::string b(size_t(s.GetSize()), '\0');
  s.Seek(0);
  if (!b.empty()) s.Read(b.data(), uint16_t(b.size()));
  return b;
}

// A 24-bit bitmap file, w by h: the left half red, the right half blue, a
// black top row, so that turns and scaling show.
inline std::string WriteTestBitmap(const std::string& name, int w, int h) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + name;
  int row = (w * 3 + 3) & ~3;
  BITMAPINFOHEADER bi{sizeof bi, w, h, 1, 24, BI_RGB, DWORD(row * h), 0, 0, 0, 0};
  BITMAPFILEHEADER fh{0x4D42, DWORD(sizeof fh + sizeof bi + bi.biSizeImage), 0, 0, DWORD(sizeof fh + sizeof bi)};
  std::string bits(size_t(row * h), '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = reinterpret_cast<unsigned char*>(&bits[size_t(y * row + x * 3)]);
      bool top = y == h - 1;  // rows go bottom up
      p[0] = top ? 0 : x < w / 2 ? 0 : 255;    // blue
      p[1] = 0;
      p[2] = top ? 0 : x < w / 2 ? 255 : 0;    // red
    }
  if (FILE* f = fopen(path.c_str(), "wb")) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi, sizeof bi, 1, f);
    fwrite(bits.data(), bits.size(), 1, f);
    fclose(f);
  }
  return path;
}
