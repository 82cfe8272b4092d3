// The universal editor over a library of 16,000 lines: the file loaded into the
// view until its first screen is painted, beside the same file read with the
// core text reader; a key typed at line 15,000 beside the same key at line 10;
// paging from the top to the end with colouring on and off. Prints figures,
// asserts nothing.
//   editor_bench [--lines N]   (16,000 by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "EditorWindow.h"
#include "core/AppFonts.h"
#include "core/TTextFile.h"
#include "editors/HighlightText.h"
#include "editors/TUniEditor.h"
#include "winframe/TUiApp.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using bench::BenchApp;
using bench::Pump;

// A library of the language: functions with comments, strings, numbers and a
// block comment now and then.
std::string MakeLibrary(int lines) {
  static const char* const kBody[] = {
      "// \xD0\xE0\xF1\xF7\xE5\xF2 \xE8\xF2\xEE\xE3\xE0",  // a comment in Russian
      "FUNCTION Total%d(Sum, Rate)",
      "  VAR Address = \"http://host/path\"  // not a comment inside the string",
      "  /* a block comment",
      "     over three lines */ Total = Sum * Rate / 100",
      "  Due = 31.12.2024; Hour = 12:30:00; Share = 12.5",
      "  IF Total > 1000 THEN Total = Round(Total, 2) END",
      "END_FUNCTION",
  };
  std::string text;
  char line[160];
  for (int i = 0; i < lines; ++i) {
    snprintf(line, sizeof line, kBody[i % 8], i / 8);
    text += line;
    text += "\r\n";
  }
  return text;
}

TUniEditor* OpenEditor(BenchApp& app, uint16_t flags) {
  return bench::OpenEditorWindow(app, &TUniEditor::Construct, [flags](TUniEditor* e) {
    e->TextOnly = 1;
    e->HighlightFlags = int16_t(flags);
  });
}

void Close(BenchApp& app) { bench::CloseMainWindow(app); }

double ReadWithTextReader(const std::string& file) {
  auto t0 = Clock::now();
  std::unique_ptr<TTextFile> f(TTextFile::Create(file, fmRead, false));
  int lines = 0;
  char* text = nullptr;
  while (f && f->GetPos() < f->GetSize() && f->ReadLineCStr(text)) {
    CStrDispose(text);
    text = nullptr;
    ++lines;
  }
  return Ms(t0, Clock::now());
}

double LoadIntoView(BenchApp& app, const std::string& file, double& painting) {
  TUniEditor* e = OpenEditor(app, kHighlightProgram);
  auto t0 = Clock::now();
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::string text(size_t(in.tellg()), '\0');
  in.seekg(0);
  in.read(text.data(), std::streamsize(text.size()));
  e->SetText(text.data(), text.size());
  auto t1 = Clock::now();
  UpdateWindow(e->Window);
  GdiFlush();
  auto t2 = Clock::now();
  painting = Ms(t1, t2);
  Close(app);
  return Ms(t0, t2);
}

// Milliseconds per typed character (typed and taken back) at a line.
double KeyAt(TUniEditor* e, int32_t line, int n) {
  e->GotoPos(5, line, 0, false);
  UpdateWindow(e->Window);
  Pump();
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    SendMessageA(e->Window, WM_CHAR, 'a', 0);
    SendMessageA(e->Window, WM_KEYDOWN, VK_BACK, 0);
    SendMessageA(e->Window, WM_CHAR, 8, 0);
  }
  return Ms(t0, Clock::now()) / n;
}

// From the top to the end by PageDown, every screen painted; milliseconds.
double PageThrough(BenchApp& app, const std::string& text, uint16_t flags, int& screens) {
  TUniEditor* e = OpenEditor(app, flags);
  e->SetText(text.data(), text.size());
  UpdateWindow(e->Window);
  screens = 0;
  auto t0 = Clock::now();
  while (e->CaretLine < e->LineCount()) {
    SendMessageA(e->Window, WM_KEYDOWN, VK_NEXT, 0);
    UpdateWindow(e->Window);
    ++screens;
  }
  double ms = Ms(t0, Clock::now());
  Close(app);
  return ms;
}
}  // namespace

int main(int argc, char** argv) {
  int lines = 16000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--lines")) lines = atoi(argv[i + 1]);
  SetDefaultAppFonts();
  BenchApp app;
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string file = std::string(dir) + "editor_bench.trl";
  std::string text = MakeLibrary(lines);
  {
    std::ofstream out(file, std::ios::binary);
    out << text;
  }
  printf("editor_bench: a library of %d lines (%zu bytes)\n", lines, text.size());

  // Best of five: one load is short enough for a busy machine to stretch it.
  double reader = 1e300, view = 1e300, painting = 0;
  for (int round = 0; round < 5; ++round) {
    reader = std::min(reader, ReadWithTextReader(file));
    double paint = 0, load = LoadIntoView(app, file, paint);
    if (load < view) view = load, painting = paint;
  }
  printf("  load until the first screen is painted: %8.1f ms (the first screen's paint %.1f ms of it)\n", view,
         painting);
  printf("  the same file through the text reader:  %8.1f ms   ratio %.2f (goal within 2x)\n", reader,
         view / reader);

  TUniEditor* e = OpenEditor(app, kHighlightProgram);
  e->SetText(text.data(), text.size());
  UpdateWindow(e->Window);
  const int n = 300;
  KeyAt(e, 10, 20);  // warm
  double atTop = KeyAt(e, 10, n), atEnd = KeyAt(e, lines - 1000, n);
  printf("  a key at line 10:     %7.3f ms\n", atTop);
  printf("  a key at line %d:  %7.3f ms   ratio %.2f (goal within 1.2x)\n", lines - 1000, atEnd, atEnd / atTop);
  Close(app);

  int screens = 0;
  double off = PageThrough(app, text, 0, screens);
  double on = PageThrough(app, text, kHighlightProgram, screens);
  printf("  paging to the end, %d screens: colouring off %8.1f ms, on %8.1f ms   ratio %.2f (goal within 2x)\n",
         screens, off, on, on / off);
  DeleteFileA(file.c_str());
  return 0;
}
