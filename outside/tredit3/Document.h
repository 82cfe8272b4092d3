#pragma once
// The text of one control as a list of lines, with the caret, the selection and
// the undo history. Knows nothing of windows.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tre {

struct Pos {
  int line = 0, col = 0;
  friend bool operator==(Pos a, Pos b) { return a.line == b.line && a.col == b.col; }
  friend bool operator<(Pos a, Pos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }
};

class Document {
 public:
  Document() : lines_(1) {}

  //--- whole text
  // Line breaks: LF or CR LF; the first break found is the one saving writes.
  void Load(std::wstring_view text);
  std::wstring All() const;
  const std::wstring& Eol() const { return eol_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  const std::wstring& Line(int i) const { return lines_[i]; }
  Pos Clamp(Pos p) const;
  Pos End() const { return {LineCount() - 1, static_cast<int>(lines_.back().size())}; }

  //--- caret and selection
  Pos caret, anchor;
  bool HasSelection() const { return !(caret == anchor); }
  Pos SelStart() const { return caret < anchor ? caret : anchor; }
  Pos SelEnd() const { return caret < anchor ? anchor : caret; }
  std::wstring Text(Pos a, Pos b) const;   // lines joined by LF
  std::wstring Selected() const { return Text(SelStart(), SelEnd()); }
  void MoveTo(Pos p, bool extend) {
    caret = Clamp(p);
    if (!extend) anchor = caret;
  }

  //--- edits, each one step of the history unless merged into the typing before it
  // Puts text (LF breaks lines) in place of the selection.
  void Replace(std::wstring_view text, bool typing = false);
  // Deletes the selection, else the character before (back) or after the caret.
  void Delete(bool back);
  // Replaces every occurrence; one step of the history. Answers the count.
  int ReplaceAll(const std::wstring& what, const std::wstring& with, bool matchCase);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  bool Undo();
  bool Redo();

  bool Modified() const { return Serial() != savedSerial_; }
  void MarkSaved() { savedSerial_ = Serial(); }
  // The first line changed since the last call (INT_MAX: none).
  int TakeTouched() {
    int t = touched_;
    touched_ = INT_MAX;
    return t;
  }

  // Searches forward from `from` (within lines); false when not found.
  bool Find(const std::wstring& what, bool matchCase, Pos from, Pos& start, Pos& end) const;

 private:
  struct Change {
    bool insert;
    Pos at;
    std::wstring text;
  };
  struct Step {
    std::vector<Change> changes;
    Pos caretBefore, anchorBefore, caretAfter;
    int serial;
    bool typing;
  };
  Pos Insert(Pos at, std::wstring_view text);
  std::wstring Erase(Pos a, Pos b);
  Step& Begin(bool typing);
  void Apply(const Change& c, bool forward);
  int Serial() const { return undo_.empty() ? 0 : undo_.back().serial; }

  std::vector<std::wstring> lines_;
  std::wstring eol_ = L"\r\n";
  std::vector<Step> undo_, redo_;
  int nextSerial_ = 1, savedSerial_ = 0;
  int touched_ = 0;
};

// Folds a line for a search without case.
std::wstring Fold(std::wstring s);

}  // namespace tre
