#pragma once
// The large blank of the blank benchmarks: 3,000 lines of text with 2,000
// fields, 300 frames, 300 buttons and 300 options, on a page made without a
// window through the blank editor's element factory.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "blanks/TBlankElementFactory.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "editors/TUniEditor.h"

namespace bench {

// A file of the benchmark in the system's temporary folder.
inline std::string TempFile(const std::string& name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

class BlankPage : public TUniEditor {
 public:
  static TUniEditor* Make(TUiObject* parent) {
    auto* e = new BlankPage(parent);
    if (!e->Init()) {
      TUiObject::Free(e);
      return nullptr;
    }
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit BlankPage(TUiObject* parent) : TUniEditor(parent) {}
};

inline std::string BlankText(int lines) {
  std::string t;
  char line[128];
  for (int i = 1; i <= lines; ++i) {
    snprintf(line, sizeof line, "  %05d  Amount due for the period     %8d.%02d   account 62.01   line of the blank\r\n", i,
             i * 37 % 100000, i % 100);
    t += line;
  }
  return t;
}

inline void AddBlankObjects(TUniEditor* e) {
  for (int i = 0; i < 2000; ++i) {
    auto* f = new TFieldObject(e, 90 + (i % 2) * 14, 1 + i * 3 / 2 % 2990, 12, 1);
    if (i % 3 == 0) f->FieldKind = 1, f->Text = "SUM" + std::to_string(i) + "*2", f->Normalize(false);
    e->AddObject(f);
  }
  for (int i = 0; i < 300; ++i) {
    e->AddObject(new TFrameObject(e, 2, 1 + i * 10, 80, 3));
    auto* b = new TButtonObject(e, 120, 1 + i * 10, 10, 2);
    b->Caption = "Print|act";
    e->AddObject(b);
    e->AddObject(new TOptionObject(e, 120, 4 + i * 10, 12, 1));
  }
}

// Best of three runs in milliseconds; a run that fails ends the program.
template <class F>
double Best(const char* program, F f) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int r = 0; r < 3; ++r) {
    auto t0 = Clock::now();
    if (!f()) {
      fprintf(stderr, "%s: a run failed\n", program);
      exit(1);
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

}  // namespace bench
