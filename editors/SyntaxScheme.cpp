// The editors' syntax highlighting scheme and word list.
#include "editors/SyntaxScheme.h"

#include <cstdio>
#include <cstring>

#include "accounting/Rekv.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/UiText.h"

// Keeps the program-wide highlighting scheme and a sorted word list, and tells the editors a
// word's category and a category's look. LoadSyntaxScheme builds both: default looks overlaid with
// stored colours, and words read from the syntax file. Names from the configuration can then be
// added to the list and taken out again. Either object may be missing: looks fall back to the
// defaults and words to category 0. The generation number changes with the list, so that results
// derived from it can be recognised as outdated.
TSyntaxScheme* SyntaxScheme = nullptr;

// The command broadcast to every window: the editors repaint and reload their settings.
constexpr uint16_t kEditorsRepaint = 50666;

//--- Entries and the scheme

void DefaultHighlightEntry(int category, THighlightEntry& e) {
  e = THighlightEntry{};
  e.Fore = GetSysColor(COLOR_WINDOWTEXT);
  e.Back = GetSysColor(COLOR_WINDOW);
  auto fore = [&](COLORREF c) {
    e.Fore = c;
    // Without this the system's window text colour would be used instead of the one just set.
    e.WindowText = 0;
  };
  switch (category) {
    case 1: case 2: e.Bold = 1; break;
    case 3: fore(RGB(255, 0, 0)); break;
    case 4: e.Italic = 1; fore(RGB(0, 128, 0)); break;
    case 5: fore(RGB(0, 0, 255)); break;
    case 7: fore(RGB(128, 128, 128)); break;
    case 8: fore(RGB(128, 128, 0)); break;
    case 9: e.Bold = e.Underline = 1; fore(RGB(255, 0, 0)); break;
    case 10: e.Bold = e.Italic = 1; fore(RGB(255, 0, 255)); break;
    // Categories without a case, 0 and 6 among them, keep the system's colours and a plain font.
    default: break;
  }
}

TSyntaxScheme::TSyntaxScheme() {
  // Starting from the defaults matters to LoadHighlightColours, which overwrites only entries it
  // can read.
  for (int i = 0; i < kSyntaxCategories; ++i) DefaultHighlightEntry(i, Entries[i]);
}

void GetHighlightEntry(int category, const TSyntaxScheme* scheme, THighlightEntry& entry) {
  if (!scheme) scheme = SyntaxScheme;
  // An index outside the table gets a default look, so callers need not check the category.
  if (scheme && category >= 0 && category < kSyntaxCategories) entry = scheme->Entries[category];
  else DefaultHighlightEntry(category, entry);
}

//--- The word list

namespace {

struct TSyntaxWord {
  HeapPStr Word = nullptr;
  uint8_t Category = 0;
  ~TSyntaxWord() { DisposeHeapPStr(Word); }
};

// Exact byte order of the words: the file lists each word as programs write it.
int CompareWords(const unsigned char* a, const unsigned char* b) {
  // Byte 0 of each word is its length, and a null word counts as empty. The common part decides
  // first, then the length, so "if" comes before "ifelse".
  int la = a ? a[0] : 0, lb = b ? b[0] : 0;
  int c = la && lb ? std::memcmp(a + 1, b + 1, size_t(la < lb ? la : lb)) : 0;
  return c ? (c < 0 ? -1 : 1) : (la > lb) - (la < lb);
}

class TSyntaxWordList : public TSortedList {
 public:
  TSyntaxWordList() : TSortedList(10, 10) {}
  // Freed here, not left to the base destructor: by then the call to FreeItem would no longer
  // reach this class.
  ~TSyntaxWordList() override { FreeAll(); }
  void FreeItem(void* item) override { delete static_cast<TSyntaxWord*>(item); }
  const void* KeyOf(void* item) override { return static_cast<TSyntaxWord*>(item)->Word; }
  int Compare(const void* a, const void* b) override {
    return CompareWords(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
  }
  // A word already held keeps its first category.
  void Add(const unsigned char* word, uint8_t category) {
    int32_t at;
    // When the word is not found, Search leaves in "at" the position that keeps the list sorted.
    if (!word || !word[0] || Search(word, at)) return;
    auto* item = new TSyntaxWord;
    item->Word = NewHeapPStr(word);
    item->Category = category;
    // An item that has no text or could not be inserted is still owned here. LookupWord relies on
    // every listed item having its text.
    if (!item->Word || !AtInsert(at, item)) delete item;
  }
};

TSyntaxWordList* gWords = nullptr;
uint32_t gWordsGeneration = 0;  // counts every change of the list

// The category a section line selects: its name between "[" and "]" in upper case.
uint8_t SectionCategory(const PStr& line) {
  int n = line.Len();
  // The characters start at b[1], so b[n] is the last one. For "[Macro]" n is 7, and the five
  // characters inside become "MACRO", category 10.
  if (n < 2 || line.b[1] != '[' || line.b[n] != ']') return 0;
  PStr name(std::string_view(line.Chars() + 1, size_t(n - 2)));
  PStrUpper(name, name);
  static const struct {
    const char* name;
    uint8_t category;
  } kSections[] = {{"FUNCTIONS", 2}, {"KEYWORDS", 1}, {"FIELD", 8}, {"SLANG", 9}, {"MACRO", 10}};
  for (auto& s : kSections)
    if (name.View() == s.name) return s.category;
  // An unknown section gives 0, and the words below it are listed without a special look.
  return 0;
}

// One line of the file, at most 255 characters; the rest of a longer line is dropped.
bool ReadLine(FILE* f, PStr& line) {
  int c, n = 0;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    if (c == '\r') continue;
    if (n < 255) line.b[++n] = uint8_t(c);
  }
  line.b[0] = uint8_t(n);
  // A blank line returns true with length 0, and a last line without a line end still counts;
  // false comes only when nothing is left.
  return c != EOF || n > 0;
}

// The section and key names are texts of the language library.
std::string HighlightSection() { return trw::UiText(10186); }

}  // namespace

bool ReadSyntaxFile(const std::string& fileName) {
  FILE* f = std::fopen(fileName.c_str(), "rb");
  // Opened before the old list is dropped, so a file that cannot be opened leaves the words in
  // use.
  if (!f) return false;
  delete gWords;
  gWords = new TSyntaxWordList;
  ++gWordsGeneration;
  // Words ahead of the first section get category 0.
  uint8_t category = 0;
  PStr line;
  while (ReadLine(f, line)) {
    // Blanks and control characters (a tab) at both ends are no part of a word.
    std::string_view text = line.View();
    while (!text.empty() && uint8_t(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && uint8_t(text.back()) <= ' ') text.remove_suffix(1);
    if (text.empty()) continue;
    line = PStr(text);
    // A "[" anywhere makes this a section line, never a word. If it is not a known name in
    // brackets, the following words get category 0.
    if (std::memchr(line.Chars(), '[', size_t(line.Len()))) category = SectionCategory(line);
    else gWords->Add(line, category);
  }
  std::fclose(f);
  return true;
}

// Every drawn word is looked up: the list's own order is searched in place,
// without the copy into a short string that its Search takes.
uint8_t LookupWord(std::string_view word) {
  // A held word has one length byte, so nothing longer than 255 can be in the list.
  if (!gWords || word.empty() || word.size() > 255) return 0;
  int32_t lo = 0, hi = gWords->Count - 1;
  while (lo <= hi) {
    int32_t mid = (lo + hi) / 2;
    auto* item = static_cast<TSyntaxWord*>(gWords->Items[mid]);
    std::string_view held(reinterpret_cast<const char*>(item->Word + 1), item->Word[0]);
    // This compares bytes as unsigned and then lengths, the same order as CompareWords. The two
    // must stay alike, or the search misses words that are present.
    int c = held.compare(word);
    if (c == 0) return item->Category;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

uint32_t SyntaxWordsGeneration() { return gWordsGeneration; }

void ForEachSyntaxWord(void (*visit)(std::string_view word, uint8_t category, void* context), void* context) {
  if (!gWords) return;
  // Visits the words in sorted order. The view points into the list's own memory, so the visitor
  // must not change the list and has to copy what it wants to keep.
  for (int32_t i = 0; i < gWords->Count; ++i) {
    auto* item = static_cast<TSyntaxWord*>(gWords->Items[i]);
    visit(std::string_view(reinterpret_cast<const char*>(item->Word + 1), item->Word[0]), item->Category, context);
  }
}

// Digits with at most one point are a number, whatever the list says: "12.5" gives 3. Any other
// character or a second point, as in "1.2.3", sends the whole word to LookupWord. An empty word
// also gives 3.
uint8_t WordCategory(std::string_view word) {
  bool point = false;
  for (char c : word) {
    if (c == '.' && !point) point = true;
    else if (c < '0' || c > '9') return LookupWord(word);
  }
  return 3;
}

// Adds the configuration's names as macro words. A name that is already a keyword keeps that
// category, and RemoveMacroWords later leaves it in place. Without a list nothing happens, so the
// syntax file has to be read first.
void AddMacroWords() {
  if (!gWords) return;
  ++gWordsGeneration;
  for (int kind : {0, 1}) {  // requisites, then definitions
    TItemList names(10, 10);
    ListRekvOprTexts(kind, 0, &names);
    names.ForEach([](void* item) { gWords->Add(static_cast<TStrItem*>(item)->Text, kMacroCategory); });
  }
}

void RemoveMacroWords() {
  if (!gWords) return;
  ++gWordsGeneration;
  // Runs from the end, because removing an item moves the later ones down and would make a forward
  // loop skip some.
  for (int32_t i = gWords->Count - 1; i >= 0; --i)
    if (static_cast<TSyntaxWord*>(gWords->Items[i])->Category == kMacroCategory) gWords->AtFree(i);
}

void RefreshMacroWords() {
  // Removing first also drops names that have since left the configuration; the editors are told
  // only when the list is complete.
  RemoveMacroWords();
  AddMacroWords();
  PostAppNotify(kEditorsRepaint);
}

//--- Colours in "TRW.INI"

std::string FormatHighlightEntry(const THighlightEntry& e) {
  char text[128];
  // ParseHighlightEntry reads exactly this order and these labels, so both change together.
  // Category 9 on a white window gives the groups {255,0,0},{255,255,255}, then {1,0,1}, then
  // {0,1}.
  std::snprintf(text, sizeof text, "%s{%u,%u,%u},{%u,%u,%u} %s{%u,%u,%u} %s{%u,%u}", trw::UiText(10189).c_str(),
                GetRValue(e.Fore), GetGValue(e.Fore), GetBValue(e.Fore), GetRValue(e.Back), GetGValue(e.Back),
                GetBValue(e.Back), trw::UiText(10190).c_str(), e.Bold, e.Italic, e.Underline,
                trw::UiText(10191).c_str(), e.WindowText, e.WindowBack);
  return text;
}

namespace {

// A reader of the stored form: blanks between the parts, decimal numbers of
// which only the low 8 bits count.
struct TEntryReader {
  std::string_view s;
  // Once false it stays false, so the parser can run through all parts and test the result once at
  // the end.
  bool ok = true;
  void Blanks() {
    while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  }
  void Text(std::string_view t) {
    Blanks();
    if (ok && s.substr(0, t.size()) == t) s.remove_prefix(t.size());
    else ok = false;
  }
  uint8_t Number() {
    Blanks();
    uint32_t v = 0;
    size_t n = 0;
    while (n < s.size() && n < 10 && s[n] >= '0' && s[n] <= '9') v = v * 10 + uint32_t(s[n++] - '0');
    if (!n) ok = false;
    s.remove_prefix(n);
    // Larger numbers wrap: "300" gives 44. At most ten digits are taken, and an eleventh makes the
    // next expected text fail.
    return uint8_t(v);
  }
  // "{a,b,c}" of count numbers.
  void Group(uint8_t* out, int count) {
    Text("{");
    for (int i = 0; i < count; ++i) {
      if (i) Text(",");
      out[i] = Number();
    }
    Text("}");
  }
};

}  // namespace

bool ParseHighlightEntry(std::string_view text, THighlightEntry& entry) {
  TEntryReader r{text};
  uint8_t fore[3], back[3], font[3], defs[2];
  r.Text(trw::UiText(10189));
  r.Group(fore, 3);
  r.Text(",");
  r.Group(back, 3);
  r.Text(trw::UiText(10190));
  r.Group(font, 3);
  r.Text(trw::UiText(10191));
  r.Group(defs, 2);
  r.Blanks();
  // Anything left over also refuses the text. The entry is written only after this test, so a bad
  // text leaves it whole.
  if (!r.ok || !r.s.empty()) return false;
  entry.Fore = RGB(fore[0], fore[1], fore[2]);
  entry.Back = RGB(back[0], back[1], back[2]);
  entry.Bold = font[0] != 0;
  entry.Italic = font[1] != 0;
  entry.Underline = font[2] != 0;
  entry.WindowText = defs[0] != 0;
  entry.WindowBack = defs[1] != 0;
  return true;
}

void LoadHighlightColours(TSyntaxScheme& scheme) {
  std::string section = HighlightSection(), entryKey = trw::UiText(10188);
  // Highlighting is on unless the setting says otherwise.
  scheme.UseHighlight = SysIniReadInt(section, trw::UiText(10187), 1) != 0;
  for (int i = 0; i < kSyntaxCategories; ++i) {
    std::string value = SysIniReadString(section, entryKey + std::to_string(i), "");
    // The parse result is not needed: a missing or unreadable value keeps the entry the scheme
    // already had.
    if (!value.empty()) ParseHighlightEntry(value, scheme.Entries[i]);
  }
}

void SaveHighlightColours(const TSyntaxScheme& scheme) {
  std::string section = HighlightSection(), entryKey = trw::UiText(10188);
  SysIniWriteInt(section, trw::UiText(10187), scheme.UseHighlight ? 1 : 0);
  for (int i = 0; i < kSyntaxCategories; ++i)
    SysIniWriteString(section, entryKey + std::to_string(i), FormatHighlightEntry(scheme.Entries[i]));
}

//--- The program-wide scheme

std::string SyntaxFileName() {
  std::string name = SysIniReadString("OPTIONAL", "SyntaxFile", "");
  // The "OPTIONAL" section wins over "Options", and TRW.SNX is the name when neither gives one.
  if (name.empty()) name = SysIniReadString("Options", "SyntaxFile", "TRW.SNX");
  std::string found;
  // An empty result means the file was not found, and LoadSyntaxScheme then goes without words.
  return FindInProgramPath(name, &found) ? found : std::string();
}

// Replaces both scheme and words. The result speaks only of the words: on false the scheme is
// still in place with its colours.
bool LoadSyntaxScheme() {
  std::string file = SyntaxFileName();
  delete SyntaxScheme;
  SyntaxScheme = new TSyntaxScheme;
  LoadHighlightColours(*SyntaxScheme);
  delete gWords;
  // Must be null here, since ReadSyntaxFile deletes gWords again before making the new list.
  gWords = nullptr;
  ++gWordsGeneration;
  return !file.empty() && ReadSyntaxFile(file);
}

void FreeSyntaxScheme() {
  delete SyntaxScheme;
  // With both pointers null the lookups go on working with default looks and no words.
  SyntaxScheme = nullptr;
  delete gWords;
  gWords = nullptr;
  ++gWordsGeneration;
}

void ReplaceSyntaxScheme(const TSyntaxScheme& scheme) {
  // The old scheme goes before the copy is made, so the argument must be a separate object and not
  // *SyntaxScheme. Pointers to the old scheme end here too.
  delete SyntaxScheme;
  SyntaxScheme = new TSyntaxScheme(scheme);
  PostAppNotify(kEditorsRepaint);
  SaveHighlightColours(*SyntaxScheme);
}
