// Find and replace of the universal editor at full size: a word that stands
// only on the last line of 16,000 lines found from the top, against
// std::search over the same bytes in the same run; 5,000 matches replaced by
// replace all, against the same replacement on the lines kept as strings.
// Prints figures, asserts nothing.
//   find_bench [--lines N] [--matches M]   (16,000 and 5,000 by default)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EditorWindow.h"
#include "editors/EditorFind.h"
#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Program-like lines in 1251; the word (when given) on the last line only.
std::vector<std::string> Lines(int count, int matches, const char* word) {
  std::vector<std::string> lines;
  lines.reserve(size_t(count));
  char line[160];
  for (int i = 1; i <= count; ++i) {
    snprintf(line, sizeof line, "  \xD1\xF3\xEC\xEC\xE0%d = \xD1\xF3\xEC\xEC\xE0%d * 1.2 + %d; // line %d", i, i + 1, i % 97, i);
    std::string s = line;
    if (matches > 0 && i % (count / matches) == 0 && i / (count / matches) <= matches) s += " abc";
    lines.push_back(s);
  }
  if (word) lines.back() += std::string(" ") + word;
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

void Load(TUniEditor* e, const std::string& text) {
  e->SetText(text.data(), text.size());
  e->GotoPos(1, 1, 0, false);
  if (e->Mode == kModeBlock) e->SwapMode();
  e->Block->Drop();
}
}  // namespace

int main(int argc, char** argv) {
  int count = 16000, matches = 5000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--lines")) count = std::max(2, atoi(argv[++i]));
    if (!strcmp(argv[i], "--matches")) matches = std::max(1, atoi(argv[++i]));
  }
  matches = std::min(matches, count);
  bench::BenchApp app;
  TUniEditor* e = bench::OpenEditorWindow(app, &TUniEditor::Construct, [](TUniEditor* ed) { ed->TextOnly = 1; });
  if (!e) return 1;
  const char* word = "\xC8\xF1\xEA\xEE\xEC\xEE\xE5";  // Искомое
  std::string text = Joined(Lines(count, 0, word));
  printf("find_bench: %d lines (%zu bytes), %d matches to replace\n", count, text.size(), matches);

  // The word on the last line, from the top: the search of the lines that
  // the find runs, and the whole find that selects the word and scrolls the
  // window to it.
  for (bool exact : {true, false}) {
    double search = 1e9, whole = 1e9, baseline = 1e9;
    bool found = true;
    const char* asked = exact ? word : "\xE8\xF1\xEA\xEE\xEC\xEE\xE5";  // искомое: case folded
    for (int round = 0; round < 5; ++round) {
      Load(e, text);
      TLineSearch lines(asked, false, exact, true);
      int32_t pos = 0, line = 0;
      auto t0 = Clock::now();
      for (int32_t i = 1; i <= e->LineCount() && !line; ++i)
        if (lines.Search(e->Lines->Line(i)->Text, e->Lines->Line(i)->Length, i == 1 ? 1 : 0, pos)) line = i;
      search = std::min(search, Ms(t0, Clock::now()));
      t0 = Clock::now();
      auto at = std::search(text.begin(), text.end(), word, word + std::strlen(word));
      baseline = std::min(baseline, Ms(t0, Clock::now()));
      std::strcpy(e->FindText, asked);
      FINDREPLACEA record{};
      record.Flags = FR_DOWN | (exact ? FR_MATCHCASE : 0);
      t0 = Clock::now();
      found = e->FindNext(&record, true, false) && found;
      whole = std::min(whole, Ms(t0, Clock::now()));
      if (at == text.end() || line != count || e->Block->Rect.top != count) found = false;
    }
    printf("  the word on the last line, case %s: the lines searched %7.3f ms; std::search over the same bytes %7.3f ms"
           "   ratio %.2f (goal within 3x)%s\n",
           exact ? "kept  " : "folded", search, baseline, search / std::max(baseline, 1e-6), found ? "" : "  NOT FOUND");
    printf("    the find that selects it and scrolls the window there: %7.3f ms\n", whole);
    if (!found) return 2;
  }

  // Replace all.
  std::vector<std::string> many = Lines(count, matches, nullptr);
  std::string manyText = Joined(many);
  double best = 1e9, baseline = 1e9;
  int left = -1;
  for (int round = 0; round < 3; ++round) {
    Load(e, manyText);
    std::strcpy(e->FindText, "abc");
    std::strcpy(e->ReplaceText, "xyzw");
    FINDREPLACEA record{};
    record.Flags = FR_DOWN | FR_MATCHCASE;
    auto t0 = Clock::now();
    e->ReplaceAll(&record, false, false);
    best = std::min(best, Ms(t0, Clock::now()));
    left = 0;
    for (int32_t i = 1; i <= e->LineCount(); ++i) left += strstr(e->Lines->Line(i)->Text, "abc") != nullptr;
    std::vector<std::string> copy = many;
    t0 = Clock::now();
    int done = 0;
    for (std::string& l : copy)
      for (size_t p = l.find("abc"); p != std::string::npos; p = l.find("abc", p + 4), ++done) l.replace(p, 3, "xyzw");
    baseline = std::min(baseline, Ms(t0, Clock::now()));
    if (done != matches) left = -done;
  }
  printf("  %d matches replaced by replace all: %8.1f ms; the same on the lines as strings %8.3f ms   ratio %.2f "
         "(goal within 3x)%s\n",
         matches, best, baseline, best / std::max(baseline, 1e-6), left == 0 ? "" : "  NOT ALL REPLACED");
  bench::CloseMainWindow(app);
  return left == 0 ? 0 : 3;
}
