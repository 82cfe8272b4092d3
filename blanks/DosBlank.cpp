// A DOS text blank made into a Windows blank.
#include "blanks/DosBlank.h"

#include <algorithm>
#include <memory>

#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"
#include "editors/TUniEditor.h"
#include "formula/compiler/InputFields.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/Module.h"

namespace {
// Marks in the page while it is converted: a character that goes, one that becomes a blank.
constexpr char kDeleteMark = 1, kBlankMark = 2;
constexpr uint8_t kFormFeed = 12;
constexpr size_t kMaxFormulaLine = 255;

// Code page 866 keeps its Cyrillic letters at 0x80 to 0xAF and 0xE0 to 0xF1. The gap between them
// holds shading and box-drawing characters, which do not count as letters.
bool IsDosLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// Whether the line begins with the word, blanks before it allowed.
bool BeginsWithWord(const std::string& line, const std::string& word) {
  // An empty word would compare equal at any position, so a missing marker text must not match at
  // all.
  if (word.empty()) return false;
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line.compare(at, word.size(), word) != 0) return false;
  size_t after = at + word.size();
  // The word must end there: a line that starts with ENDING does not begin with the word END.
  return after >= line.size() || !IsIdentChar(uint8_t(line[after]));
}

// Columns count from 1, and those outside the line are ignored, so a frame or field wider than its
// line does not lengthen it. Overwriting instead of erasing keeps every later column in place
// until the marks are resolved.
void Mark(std::string& line, int32_t column, char mark) {
  if (column >= 1 && size_t(column) <= line.size()) line[size_t(column - 1)] = mark;
}

// The page lines as the field parser reads them; it only reads.
class TPageFieldHost : public TInputFieldHost {
 public:
  explicit TPageFieldHost(std::vector<std::string>& lines) : lines_(lines) {}
  int Kind() override { return 0; }
  int32_t LineCount() override { return int32_t(lines_.size()); }
  // The parser counts lines from 1 and gets at most 255 characters of each.
  std::string Line(int32_t n) override { return lines_[size_t(n - 1)].substr(0, 255); }
  void ReplaceLine(int32_t, const std::string&) override {}

 private:
  std::vector<std::string>& lines_;
};

uint8_t InputTypeOfControl(uint8_t control) {
  switch (control) {
    case 1: return kInputAccount;
    case 2: return kInputNumber;
    case 3: return kInputDate;
    case 8: return kInputTime;
  }
  return kInputString;
}

// Fields of one section as the blank's fields; their places in the text go.
void TakeFields(TFieldDescList& list, bool output, std::vector<std::string>& lines, TDosBlank& blank) {
  for (int32_t i = 0; i < list.Count; ++i) {
    TFieldDesc* d = list.ItemAt(i);
    PStr name;
    d->GetName(name);
    TDosBlankField f;
    f.Column = d->Column, f.Row = d->Line, f.Output = output;
    // 255 in Width or Limit stands for "not given" here: the width becomes 13 and the height 1.
    f.Width = d->Width == 255 ? 13 : d->Width;
    f.Height = d->Limit == 255 ? 1 : d->Limit;
    f.Name = std::string(name.View());
    f.InputType = InputTypeOfControl(d->ControlKind);
    // For a number the limit means decimals, not rows: Limit 2 gives Decimals 2, and the height of
    // 2 taken from it above is set back to 1 below. With Limit 255, Decimals stays -1.
    f.Decimals = f.InputType == kInputNumber && d->Limit != 255 ? int16_t(d->Limit) : int16_t(-1);
    if (f.InputType != kInputString || f.Height == 0) f.Height = 1;
    // A row outside the page only skips the marking; the field is still added.
    if (f.Row >= 1 && size_t(f.Row) <= lines.size()) {
      std::string& line = lines[size_t(f.Row - 1)];
      for (int32_t c = f.Column; c < f.Column + d->Width; ++c) Mark(line, c, kDeleteMark);
    }
    blank.Fields.push_back(f);
  }
}

// Reads the page twice, for input and then for output fields, each time with a host of its own.
// The marks of the first pass are already in the lines when the second reads them, so the text of
// an input field is not seen again. The lexer state is shared with other compilations, so it is
// saved before and restored after.
void ParseFields(std::vector<std::string>& lines, TDosBlank& blank) {
  std::unique_ptr<TFormulaModule> module(TFormulaModule::Create(nullptr, PStr("DOSBLANK"), 0, nullptr));
  if (!module) return;
  TLexerState saved;
  SaveLexerState(saved);
  {
    TPageFieldHost host(lines);
    host.Module = module.get();
    if (ParseInputFieldSection(&host)) TakeFields(host.Fields, false, lines, blank);
  }
  {
    TPageFieldHost host(lines);
    host.Module = module.get();
    TFieldDescList* out = nullptr;
    if (ParseOutputFieldSection(&host, out) && out) TakeFields(*out, true, lines, blank);
    // The output list is handed over through the pointer, so its items and then the list are freed
    // here, also when the parse failed.
    if (out) out->FreeAll();
    delete out;
  }
  RestoreLexerState(saved);
}
}  // namespace

// The order of the steps matters: frames are searched while the text is still in code page 866,
// formula sections leave before the fields are parsed, and marked characters are removed last, so
// that columns found earlier stay valid.
TDosBlank ConvertDosBlank(std::vector<std::string> lines) {
  TDosBlank blank;
  // A form feed before anything but a letter starts a page there.
  size_t kept = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!l.empty() && uint8_t(l[0]) == kFormFeed && (l.size() == 1 || !IsDosLetter(uint8_t(l[1])))) {
      // The break belongs to the row that the next kept line will take: with three lines kept so
      // far it is row 4. Two form feeds in a row record the same row twice.
      blank.PageBreaks.push_back(int32_t(kept + 1));
      continue;
    }
    // The test avoids moving a string onto itself as long as nothing has been dropped.
    if (kept != i) lines[kept] = std::move(lines[i]);
    ++kept;
  }
  lines.resize(kept);

  blank.Frames = BoxFramesOfText(lines);
  // The Windows code page has no box-drawing characters, so this may run only after the frames
  // have been found.
  for (std::string& l : lines) EditorDosToWinText(l);
  // A frame's top and bottom rows lose its characters; its sides between go.
  for (const TBoxFrame& f : blank.Frames) {
    // The bottom border is at Row + Height: a frame with Row 2 and Height 3 has borders in rows 2
    // and 5 and sides in rows 3 and 4.
    for (int32_t r = f.Row; r <= f.Row + f.Height && size_t(r) <= lines.size(); ++r) {
      std::string& line = lines[size_t(r - 1)];
      if (r == f.Row || r == f.Row + f.Height) {
        for (int32_t c = f.Column; c < f.Column + f.Width; ++c) Mark(line, c, kBlankMark);
      } else {
        Mark(line, f.Column, kDeleteMark);
        Mark(line, f.Column + f.Width - 1, kDeleteMark);
      }
    }
  }

  // Formula sections, each between its two marker lines.
  const std::string begin = trw::UiText(10086), end = trw::UiText(10087);
  // There is no step after an erase, because the next line has moved to index i and may itself
  // begin a section.
  for (size_t i = 0; i < lines.size();) {
    if (!BeginsWithWord(lines[i], begin)) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    for (; j < lines.size() && !BeginsWithWord(lines[j], end); ++j)
      blank.Formula.push_back(lines[j].substr(0, kMaxFormulaLine));
    lines.erase(lines.begin() + std::ptrdiff_t(i), lines.begin() + std::ptrdiff_t(std::min(j + 1, lines.size())));
  }

  ParseFields(lines, blank);

  // From here on line lengths change, so nothing that relies on columns of the page may follow.
  for (std::string& l : lines) {
    std::erase(l, kDeleteMark);
    std::replace(l.begin(), l.end(), kBlankMark, ' ');
  }
  blank.Lines = std::move(lines);
  return blank;
}

void PutDosBlank(TUniEditor& editor, const TDosBlank& blank, std::vector<std::string>& formula) {
  editor.Clear();
  editor.SetLines(blank.Lines);
  for (int32_t row : blank.PageBreaks) editor.AddObject(new TPageBreakObject(&editor, row));
  for (const TBoxFrame& f : blank.Frames) {
    auto* frame = new TFrameObject(&editor, f.Column, f.Row, f.Width, f.Height);
    frame->SetLineWidth(f.LineWidth);
    editor.AddObject(frame);
  }
  for (const TDosBlankField& f : blank.Fields) {
    auto* field = new TFieldObject(&editor, f.Column, f.Row, f.Width, f.Height);
    field->Text = f.Name;
    field->InputType = f.InputType;
    field->Decimals = f.Decimals;
    // Only output fields override these two; input fields keep the values the constructor gave
    // them.
    if (f.Output) field->FieldKind = 1, field->KindByteB = 0;
    editor.AddObject(field);
  }
  formula = blank.Formula;
  editor.Normalize();
}
