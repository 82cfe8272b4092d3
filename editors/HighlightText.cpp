// Text on the fixed character grid and its colouring by the scheme's categories.
// Program texts are split as the language's own reader reads them, so that what
// is coloured a comment or a string is what the compiler takes for one.
#include "editors/HighlightText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/AppFonts.h"
#include "core/PStr.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"

bool DrawCellText(HDC dc, int x, int y, int count, const char* text, int cellWidth, const RECT* fill) {
  if (!text) return false;
  if (count == -1) count = int(strlen(text));
  if (count <= 0) return fill && ExtTextOutA(dc, 0, 0, ETO_OPAQUE, fill, "", 0, nullptr);
  INT fixed[256];
  std::vector<INT> more;
  INT* advances = fixed;
  if (count > 256) {
    more.assign(size_t(count), cellWidth);
    advances = more.data();
  } else {
    std::fill(fixed, fixed + count, cellWidth);
  }
  return ExtTextOutA(dc, x, y, fill ? ETO_OPAQUE : 0, fill, text, UINT(count), advances) != FALSE;
}

namespace {
// Fonts of the styled categories, made once for the base font and cell width in
// use: a screen paints hundreds of runs, and a font made per run shows in the time.
struct TStyledFonts {
  LOGFONTA key{};
  HFONT fonts[8] = {};
  HFONT Get(const LOGFONTA& font, int cellWidth, const THighlightEntry& e) {
    LOGFONTA wanted = font;
    wanted.lfWidth = cellWidth;
    if (memcmp(&key, &wanted, sizeof wanted) != 0) Clear(font, cellWidth);
    int slot = (e.Bold ? 1 : 0) | (e.Italic ? 2 : 0) | (e.Underline ? 4 : 0);
    if (!fonts[slot]) {
      LOGFONTA f = font;
      ScaleLogFontToScreen(f);
      if (e.Bold) f.lfWeight = FW_BOLD;
      if (e.Italic) f.lfItalic = 1;
      if (e.Underline) f.lfUnderline = 1;
      f.lfWidth = cellWidth;
      fonts[slot] = CreateFontIndirectA(&f);
    }
    return fonts[slot];
  }
  void Clear(const LOGFONTA& font, int cellWidth) {
    for (HFONT& f : fonts)
      if (f) DeleteObject(f), f = nullptr;
    key = font;
    key.lfWidth = cellWidth;
  }
} gStyled;
}  // namespace

HFONT SelectHighlight(HDC dc, int cellWidth, int category, const TSyntaxScheme* scheme, const LOGFONTA& font,
                      HFONT baseFont) {
  THighlightEntry e;
  GetHighlightEntry(category, scheme, e);
  HFONT use = category == 0 ? baseFont : gStyled.Get(font, cellWidth, e);
  HFONT previous = HFONT(SelectObject(dc, use ? use : baseFont));
  SetTextColor(dc, e.WindowText ? GetSysColor(COLOR_WINDOWTEXT) : e.Fore);
  SetBkColor(dc, e.WindowBack ? GetSysColor(COLOR_WINDOW) : e.Back);
  return previous;
}

// The styled fonts stay with the cache, which frees them when the base font changes.
bool RestoreHighlightFont(HDC dc, HFONT, HFONT previous) {
  SelectObject(dc, previous);
  return true;
}

uint8_t CharCategory(uint8_t c, uint8_t d, uint16_t flags) {
  if (c == '/' && d == '/' && (flags & kHighlightComments)) return 4;
  if (c >= '0' && c <= '9') return (flags & kHighlightDigits) ? 7 : 0;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return (flags & kHighlightLatin) ? 5 : 0;
  bool punct = c == 33 || c == 35 || c == 38 || (c >= 40 && c <= 47) || (c >= 58 && c <= 64) ||
               (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
  return punct && (flags & kHighlightPunct) ? 6 : 0;
}

namespace {
bool IsWordDelimiter(uint8_t c) {
  return c == 0 || c == 10 || c == 13 || (c >= 32 && c <= 35) || (c >= 38 && c <= 47) || (c >= 58 && c <= 64) ||
         (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}

// A run of category 0 split by characters; false when a comment began in it (the
// rest of the run is then comment).
bool RunCategories(const unsigned char* s, int n, uint16_t flags, uint8_t* cats) {
  for (int i = 0; i < n; ++i) {
    uint8_t c = CharCategory(s[i], i + 1 < n ? s[i + 1] : 0, flags);
    if (c == kCatComment) {
      std::fill(cats + i, cats + n, kCatComment);
      return false;
    }
    cats[i] = c;
  }
  return true;
}

// Texts other than programs: words between delimiters from the word list, the
// gaps and unknown words by their characters; after "//" everything is comment.
void WordCategories(const unsigned char* s, int n, uint16_t flags, uint8_t* cats) {
  int i = 0;
  while (i < n) {
    int gap = i;
    while (i < n && IsWordDelimiter(s[i])) ++i;
    if (!RunCategories(s + gap, i - gap, flags, cats + gap)) {
      std::fill(cats + i, cats + n, kCatComment);  // words after a comment are comment
      return;
    }
    int start = i;
    while (i < n && !IsWordDelimiter(s[i])) ++i;
    if (i == start) continue;
    PStr word;
    word.b[0] = uint8_t(i - start);
    memcpy(word.b + 1, s + start, size_t(i - start));
    uint8_t cat = (flags & kHighlightWords) ? WordCategory(word.View()) : 0;
    if (cat) std::fill(cats + start, cats + i, cat);
    else RunCategories(s + start, i - start, flags, cats + start);
  }
}

// The view's categories of a program text, piece by piece.
struct TViewSink {
  const unsigned char* s;
  uint16_t flags;
  uint8_t* cats;
};
void ViewPiece(void* context, int kind, int from, int to) {
  auto& v = *static_cast<TViewSink*>(context);
  switch (kind) {
    case kPieceComment: std::fill(v.cats + from, v.cats + to, kCatComment); return;
    case kPieceString: std::fill(v.cats + from, v.cats + to, kCatString); return;
    case kPieceNumber: std::fill(v.cats + from, v.cats + to, kCatNumber); return;
    case kPieceWord: {
      std::string_view word(reinterpret_cast<const char*>(v.s + from), size_t(to - from));
      uint8_t cat = (v.flags & kHighlightWords) ? ProgramWordCategory(word) : 0;
      if (cat) std::fill(v.cats + from, v.cats + to, cat);
      else RunCategories(v.s + from, to - from, v.flags, v.cats + from);
      return;
    }
    case kPieceOther:
      if (to - from == 1) v.cats[from] = CharCategory(v.s[from], 0, v.flags);
      else RunCategories(v.s + from, to - from, v.flags, v.cats + from);
      return;
  }
}
}  // namespace

namespace {
// Every word a program text's colouring asks about, the list's and the
// built-ins', in one open-addressed table of the exact bytes: the editors look
// up each word of every line they paint. Built again when either source changes.
class TProgramWords {
 public:
  uint8_t Find(std::string_view word) {
    if (words_ != SyntaxWordsGeneration() || builtins_ != BuiltinFuncGeneration()) Build();
    uint32_t h = Hash(word);
    for (uint32_t i = h & mask_;; i = (i + 1) & mask_) {
      const TSlot& s = slots_[i];
      if (!s.Length) return 0;
      if (s.Hash == h && s.Length == word.size() && memcmp(bytes_.data() + s.Offset, word.data(), word.size()) == 0)
        return s.Category;
    }
  }

 private:
  struct TSlot {
    uint32_t Hash = 0, Offset = 0;
    uint8_t Length = 0, Category = 0;  // length 0: empty
  };
  static uint32_t Hash(std::string_view w) {
    uint32_t h = 2166136261u;
    for (unsigned char c : w) h = (h ^ c) * 16777619u;
    return h;
  }
  // The first category given to a word stays.
  void Add(std::string_view word, uint8_t category) {
    if (word.empty() || word.size() > 255 || !category) return;
    uint32_t h = Hash(word), i = h & mask_;
    for (; slots_[i].Length; i = (i + 1) & mask_)
      if (slots_[i].Hash == h && slots_[i].Length == word.size() &&
          memcmp(bytes_.data() + slots_[i].Offset, word.data(), word.size()) == 0)
        return;
    slots_[i] = {h, uint32_t(bytes_.size()), uint8_t(word.size()), category};
    bytes_.append(word);
  }
  void Build() {
    words_ = SyntaxWordsGeneration();
    builtins_ = BuiltinFuncGeneration();
    std::vector<std::pair<std::string_view, uint8_t>> all;
    ForEachSyntaxWord(
        [](std::string_view w, uint8_t c, void* to) {
          static_cast<std::vector<std::pair<std::string_view, uint8_t>>*>(to)->emplace_back(w, c);
        },
        &all);
    for (bool statements : {false, true})
      for (int i = 0, n = BuiltinCount(statements); i < n; ++i)
        if (const TBuiltinEntry* e = BuiltinAt(statements, i); e && e->Name)
          all.emplace_back(std::string_view(reinterpret_cast<const char*>(e->Name + 1), e->Name[0]), uint8_t(2));
    size_t size = 16;
    while (size < all.size() * 2) size *= 2;
    slots_.assign(size, TSlot{});
    mask_ = uint32_t(size - 1);
    bytes_.clear();
    for (auto& [w, c] : all) Add(w, c);  // the list first: its category wins
  }

  std::vector<TSlot> slots_ = std::vector<TSlot>(1);
  std::string bytes_;
  uint32_t mask_ = 0, words_ = ~0u, builtins_ = ~0u;
} gProgramWords;
}  // namespace

uint8_t ProgramWordCategory(std::string_view word) {
  bool point = false;
  for (char c : word) {
    if (c == '.' && !point) point = true;
    else if (c < '0' || c > '9') return gProgramWords.Find(word);
  }
  return kCatNumber;  // as the list's categories have it
}

uint8_t ProgramWordCategory(const PStr& word) { return ProgramWordCategory(word.View()); }

// Its errors (an unterminated string or comment) are the compiler's business:
// here they are kept quiet.
void ScanProgramLine(const unsigned char* s, int n, bool& inComment, TPieceSink sink, void* context) {
  int pos = 1;
  if (inComment) {
    int end = 0;
    for (int i = 0; i + 1 < n; ++i)
      if (s[i] == '*' && s[i + 1] == '/') {
        end = i + 2;
        break;
      }
    if (!end) {
      if (n > 0) sink(context, kPieceComment, 0, n);
      return;
    }
    sink(context, kPieceComment, 0, end);
    inComment = false;
    pos = end + 1;
  }
  TLexerState saved;
  SaveLexerState(saved);
  TQuietErrors quiet = SaveQuietErrors();
  BeginQuietErrors();
  PStr line;
  line.b[0] = uint8_t(n);
  memcpy(line.b + 1, s, size_t(n));
  SetReaderText(line);
  SetReaderPos(uint16_t(pos));
  auto firstNonBlank = [&](int from, int to) {  // 1-based
    while (from < to && IsLexBlank(s[from - 1])) ++from;
    return from;
  };
  while (ReaderPos() <= n) {
    int at = ReaderPos();
    bool atEnd = false;
    bool ok = SkipBlanksOrEnd(nullptr, atEnd);
    int to = ReaderPos();
    if (!ok) {  // a block comment runs on past the line
      int first = firstNonBlank(at, n + 1);
      if (first <= n) sink(context, kPieceComment, first - 1, n);
      inComment = true;
      break;
    }
    int first = firstNonBlank(at, to);
    if (first < to) sink(context, kPieceComment, first - 1, std::min(to, n + 1) - 1);
    if (atEnd || to > n) break;
    uint8_t c = s[to - 1], d = to < n ? s[to] : 0;
    if (c == '"') {
      PStr text;
      uint8_t type;
      bool error;
      ParseStringLiteral(nullptr, text, type, error);
      sink(context, kPieceString, to - 1, error ? n : std::min<int>(ReaderPos(), n + 1) - 1);
      if (error) break;
    } else if ((c >= '0' && c <= '9') || (c == '.' && d >= '0' && d <= '9')) {
      unsigned char value[16];
      uint8_t type;
      PStr text;
      bool literal = ParseNumDateTimeText(nullptr, value, type, text, true);
      if (ReaderPos() == to) SetReaderPos(uint16_t(to + 1));
      sink(context, literal ? kPieceNumber : kPieceOther, to - 1, std::min<int>(ReaderPos(), n + 1) - 1);
    } else if (IsIdentStart(c)) {
      PStr word;
      ParseSimpleIdent(nullptr, word, 255);
      sink(context, kPieceWord, to - 1, std::min<int>(ReaderPos(), n + 1) - 1);
    } else {
      sink(context, kPieceOther, to - 1, to);
      SetReaderPos(uint16_t(to + 1));
    }
  }
  RestoreQuietErrors(quiet);
  RestoreLexerState(saved);
}

void TextCategories(const char* text, int count, uint16_t flags, bool& inComment, uint8_t* cats) {
  count = std::clamp(count, 0, 255);
  auto s = reinterpret_cast<const unsigned char*>(text);
  if (flags & kHighlightComments) {
    std::fill(cats, cats + count, kCatPlain);
    TViewSink sink{s, flags, cats};
    ScanProgramLine(s, count, inComment, ViewPiece, &sink);
  }
  else WordCategories(s, count, flags, cats);
}

void DrawCategories(HDC dc, int x, int y, const LOGFONTA& font, HFONT baseFont, const TSyntaxScheme* scheme,
                    int count, const char* text, const uint8_t* cats, int cellWidth) {
  COLORREF text0 = GetTextColor(dc), back0 = GetBkColor(dc);
  // The look of each category once; where an entry takes the window's colours,
  // the painter's stand (the grey of read only).
  struct TLook {
    COLORREF fore, back;
    uint8_t style;  // bold 1, italic 2, underline 4
    bool operator==(const TLook&) const = default;
  } looks[11];
  for (int c = 0; c < 11; ++c) {
    THighlightEntry e;
    GetHighlightEntry(c, scheme, e);
    looks[c] = {e.WindowText ? text0 : e.Fore, e.WindowBack ? back0 : e.Back,
                uint8_t((e.Bold ? 1 : 0) | (e.Italic ? 2 : 0) | (e.Underline ? 4 : 0))};
  }
  auto lookOf = [&](int i) { return std::min<int>(cats[i] & ~kCatString, 10); };
  // Neighbours that look alike are one piece of output; a blank looks alike in
  // any colour without underline on the same background.
  for (int i = 0; i < count;) {
    int cat = lookOf(i), j = i + 1;
    for (; j < count; ++j) {
      const TLook& a = looks[cat];
      const TLook& b = looks[lookOf(j)];
      if (a == b) continue;
      if (text[j] == ' ' && !(a.style & 4) && a.back == b.back) continue;
      if (text[i] == ' ' && j == i + 1 && !(b.style & 4) && a.back == b.back) {
        cat = lookOf(j);  // a leading blank takes the look of what follows
        continue;
      }
      break;
    }
    HFONT previous = SelectHighlight(dc, cellWidth, cat, scheme, font, baseFont);
    SetTextColor(dc, looks[cat].fore);
    SetBkColor(dc, looks[cat].back);
    DrawCellText(dc, x + cellWidth * i, y, j - i, text + i, cellWidth);
    RestoreHighlightFont(dc, baseFont, previous);
    i = j;
  }
  SetTextColor(dc, text0);
  SetBkColor(dc, back0);
}

bool HighlightsWith(uint16_t flags, const TSyntaxScheme* scheme) {
  if (!scheme) scheme = SyntaxScheme;
  return (flags & kHighlightAny) != 0 && (!scheme || scheme->UseHighlight);
}

bool DrawHighlightedRun(HDC dc, int x, int y, int category, const LOGFONTA& font, HFONT baseFont,
                        const TSyntaxScheme* scheme, uint16_t flags, int count, const char* text, int cellWidth) {
  if (!text || count <= 0) return true;
  count = std::min<int>(count, int(strlen(text)));
  count = std::min(count, 255);
  uint8_t cats[255];
  bool noComment = true;
  if (category) std::fill(cats, cats + count, uint8_t(category));
  else noComment = RunCategories(reinterpret_cast<const unsigned char*>(text), count, flags, cats);
  DrawCategories(dc, x, y, font, baseFont, scheme, count, text, cats, cellWidth);
  return noComment;
}

bool DrawHighlightedText(HDC dc, int x, int y, const LOGFONTA& font, HFONT baseFont, const TSyntaxScheme* scheme,
                         uint16_t flags, int count, const char* text, int cellWidth) {
  if (!text || count <= 0) return true;
  count = std::min<int>(count, int(strlen(text)));
  if (!HighlightsWith(flags, scheme)) return DrawCellText(dc, x, y, count, text, cellWidth);
  count = std::min(count, 255);
  uint8_t cats[255];
  bool inComment = false;
  TextCategories(text, count, flags, inComment, cats);
  DrawCategories(dc, x, y, font, baseFont, scheme, count, text, cats, cellWidth);
  return true;
}
