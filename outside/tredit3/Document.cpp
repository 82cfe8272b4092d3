// The text as lines: an edit touches the lines it changes and nothing else, so
// long files and long lines stay cheap to type into.
#include "outside/tredit3/Document.h"

#include <windows.h>

#include <algorithm>

namespace tre {

// Keeps a text as a vector of lines and records each edit so that it can be reversed. Replace,
// Delete and ReplaceAll open a step through Begin, change the lines through Erase and Insert, and
// store each change with its position and text. Undo and Redo replay those changes through Apply.
// Insert and Erase also lower touched_, the first line whose derived data has gone stale.
// Positions are clamped to the text, which relies on there being at least one line.
std::wstring Fold(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

namespace {
// Where a text inserted at `at` ends.
Pos EndOf(Pos at, std::wstring_view text) {
  size_t nl = text.rfind(L'\n');
  if (nl == std::wstring_view::npos) return {at.line, at.col + static_cast<int>(text.size())};
  return {at.line + static_cast<int>(std::count(text.begin(), text.end(), L'\n')),
          static_cast<int>(text.size() - nl - 1)};
}
}  // namespace

void Document::Load(std::wstring_view text) {
  lines_.clear();
  size_t first = text.find(L'\n');
  eol_ = first != std::wstring_view::npos && first > 0 && text[first - 1] == L'\r' ? L"\r\n" : L"\n";
  if (first == std::wstring_view::npos) eol_ = L"\r\n";
  bool crlf = eol_.size() == 2;
  size_t at = 0;
  for (;;) {
    size_t nl = text.find(L'\n', at);
    if (nl == std::wstring_view::npos) {
      lines_.emplace_back(text.substr(at));
      break;
    }
    // The test nl > at keeps an empty line from looking at the character before its own start. In
    // an LF text a CR before the break stays part of the line; in a CR LF text a bare LF still
    // breaks, and All writes it as CR LF.
    size_t end = crlf && nl > at && text[nl - 1] == L'\r' ? nl - 1 : nl;
    lines_.emplace_back(text.substr(at, end - at));
    at = nl + 1;
  }
  undo_.clear();
  redo_.clear();
  savedSerial_ = 0;
  caret = anchor = {};
  touched_ = 0;
}

std::wstring Document::All() const {
  size_t size = 0;
  for (const auto& l : lines_) size += l.size() + eol_.size();
  std::wstring out;
  out.reserve(size);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += eol_;
    out += lines_[i];
  }
  return out;
}

Pos Document::Clamp(Pos p) const {
  p.line = std::clamp(p.line, 0, LineCount() - 1);
  p.col = std::clamp(p.col, 0, static_cast<int>(lines_[p.line].size()));
  return p;
}

std::wstring Document::Text(Pos a, Pos b) const {
  a = Clamp(a), b = Clamp(b);
  if (b < a) std::swap(a, b);
  if (a.line == b.line) return lines_[a.line].substr(a.col, b.col - a.col);
  std::wstring out = lines_[a.line].substr(a.col);
  for (int i = a.line + 1; i < b.line; ++i) out += L'\n', out += lines_[i];
  out += L'\n';
  out += lines_[b.line].substr(0, b.col);
  return out;
}

// Inserting "X\nY\nZ" at column 2 of "abcd" leaves "abX", "Y" and "Zcd", and returns two lines
// further down at column 1, just before the old tail.
Pos Document::Insert(Pos at, std::wstring_view text) {
  at = Clamp(at);
  touched_ = std::min(touched_, at.line);
  std::wstring& line = lines_[at.line];
  size_t nl = text.find(L'\n');
  if (nl == std::wstring_view::npos) {
    line.insert(at.col, text);
    return {at.line, at.col + static_cast<int>(text.size())};
  }
  std::wstring tail = line.substr(at.col);
  line.erase(at.col);
  line.append(text.substr(0, nl));
  std::vector<std::wstring> added;
  size_t from = nl + 1;
  for (;;) {
    size_t next = text.find(L'\n', from);
    if (next == std::wstring_view::npos) break;
    added.emplace_back(text.substr(from, next - from));
    from = next + 1;
  }
  added.emplace_back(std::wstring(text.substr(from)) + tail);
  Pos end{at.line + static_cast<int>(added.size()), static_cast<int>(text.size() - from)};
  lines_.insert(lines_.begin() + at.line + 1, std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
  return end;
}

// Expects a not to lie after b, since only Text swaps them. The removed text has LF between lines,
// the form Insert needs to put it back.
std::wstring Document::Erase(Pos a, Pos b) {
  a = Clamp(a), b = Clamp(b);
  touched_ = std::min(touched_, a.line);
  std::wstring gone = Text(a, b);
  if (a.line == b.line) {
    lines_[a.line].erase(a.col, b.col - a.col);
  } else {
    lines_[a.line].erase(a.col);
    lines_[a.line] += lines_[b.line].substr(b.col);
    lines_.erase(lines_.begin() + a.line + 1, lines_.begin() + b.line + 1);
  }
  return gone;
}

Document::Step& Document::Begin(bool typing) {
  redo_.clear();
  // Typing merges only while the caret stands where the last typed character left it. A step that
  // was just saved is never extended: its serial would stay the same and Modified would miss the
  // new character.
  if (typing && !undo_.empty() && undo_.back().typing && undo_.back().serial != savedSerial_ &&
      undo_.back().caretAfter == caret && !HasSelection())
    return undo_.back();
  undo_.push_back({{}, caret, anchor, caret, nextSerial_++, typing});
  return undo_.back();
}

void Document::Replace(std::wstring_view text, bool typing) {
  // Returns before Begin, so doing nothing neither adds a step nor clears redo.
  if (text.empty() && !HasSelection()) return;
  Step& step = Begin(typing && !HasSelection() && text.size() == 1 && text[0] != L'\n');
  if (HasSelection()) {
    Pos a = SelStart();
    step.changes.push_back({false, a, Erase(a, SelEnd())});
    caret = anchor = a;
  }
  if (!text.empty()) {
    step.changes.push_back({true, caret, std::wstring(text)});
    caret = anchor = Insert(caret, text);
  }
  step.caretAfter = caret;
}

void Document::Delete(bool back) {
  if (HasSelection()) return Replace(L"");
  Pos a = caret, b = caret;
  if (back) {
    // At the edge of a line the range spans the break, so erasing it joins two lines. At either
    // end of the text a equals b and no step is made.
    if (a.col > 0) --a.col;
    else if (a.line > 0) a = {a.line - 1, static_cast<int>(lines_[a.line - 1].size())};
  } else {
    if (b.col < static_cast<int>(lines_[b.line].size())) ++b.col;
    else if (b.line + 1 < LineCount()) b = {b.line + 1, 0};
  }
  if (a == b) return;
  Step& step = Begin(false);
  step.changes.push_back({false, a, Erase(a, b)});
  caret = anchor = a;
  step.caretAfter = caret;
}

int Document::ReplaceAll(const std::wstring& what, const std::wstring& with, bool matchCase) {
  Step& step = Begin(false);
  int count = 0;
  Pos from{}, s, e;
  while (Find(what, matchCase, from, s, e)) {
    step.changes.push_back({false, s, Erase(s, e)});
    if (!with.empty()) step.changes.push_back({true, s, with});
    // The search resumes behind the inserted text, so a replacement containing the search text is
    // not matched again: "a" to "ba" turns "aa" into "baba" with a count of 2.
    from = Insert(s, with);
    caret = anchor = from;
    ++count;
  }
  if (!count) {
    undo_.pop_back();
  } else {
    step.caretAfter = caret;
  }
  return count;
}

void Document::Apply(const Change& c, bool forward) {
  // Undoing an erase and redoing an insert both insert; the other two cases erase, with the end
  // worked out from the stored text.
  if (c.insert == forward) Insert(c.at, c.text);
  else Erase(c.at, EndOf(c.at, c.text));
}

bool Document::Undo() {
  if (undo_.empty()) return false;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  // Each position fits the text as it was when that change was made, so changes must be undone
  // last to first.
  for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c) Apply(*c, false);
  caret = step.caretBefore, anchor = step.anchorBefore;
  step.typing = false;   // typing after an undo starts a new step
  redo_.push_back(std::move(step));
  return true;
}

bool Document::Redo() {
  if (redo_.empty()) return false;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  for (const Change& c : step.changes) Apply(c, true);
  caret = anchor = step.caretAfter;
  undo_.push_back(std::move(step));
  return true;
}

bool Document::Find(const std::wstring& what, bool matchCase, Pos from, Pos& start, Pos& end) const {
  if (what.empty() || what.find(L'\n') != std::wstring::npos) return false;
  std::wstring needle = matchCase ? what : Fold(what);
  from = Clamp(from);
  for (int i = from.line; i < LineCount(); ++i) {
    size_t at = i == from.line ? from.col : 0;
    // CharLowerBuffW works in place and keeps the length, so an index in the folded copy is valid
    // in the original line.
    size_t hit = matchCase ? lines_[i].find(needle, at) : Fold(lines_[i]).find(needle, at);
    if (hit != std::wstring::npos) {
      start = {i, static_cast<int>(hit)};
      end = {i, static_cast<int>(hit + needle.size())};
      return true;
    }
  }
  return false;
}

}  // namespace tre
