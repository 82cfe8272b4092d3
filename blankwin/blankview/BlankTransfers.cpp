// The transfers of the blank windows with other files.
#include "blankwin/blankview/BlankTransfers.h"

#include <algorithm>
#include <functional>

#include "blanks/BoxDrawing.h"
#include "blanks/TFrameObject.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "core/ModalSeam.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"
#include "editors/PageBmpExport.h"
#include "winframe/TUiObject.h"

namespace {
constexpr size_t kTextWidth = 253;
constexpr uint16_t kTextGraphics = 10142, kTextPictureExport = 10326;

// A script answers with the record itself; otherwise the dialog runs.
bool AskThroughSeam(TUiObject* owner, uint16_t title, void* data, const std::function<bool()>& dialog) {
  // The request carries the caller's own record, so whoever answers it fills the same fields the
  // dialog would. A result other than IDOK counts as cancelled.
  TModalRequest r;
  r.kind = TModalKind::Dialog;
  r.owner = owner ? owner->Window : nullptr;
  r.caption = trw::UiText(title);
  r.dialog = data;
  return RunModal(r, [&] { return dialog() ? IDOK : IDCANCEL; }) == IDOK;
}

// The field's first line as the page shows it, in its width: numbers to the right.
std::string FieldValueText(TFieldEditor& f) {
  // A number shorter than the field is padded on the left: "125" in a width of 8 gets five spaces
  // in front. Other types stay at the left.
  std::vector<std::string> lines = FieldValueLines(f);
  std::string text = lines.empty() ? std::string() : lines.front();
  size_t width = size_t(std::max(f.Width, 0));
  if (f.ValueType == kTypeNumber && text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool WriteFilled(TBlankFileOp& op) {
  auto* view = dynamic_cast<TViewingMachine*>(op.Window());
  if (!view) return false;
  TGraphicsConversionData graphics;
  graphics.Mode = op.WindowsText() ? kFrameCharsPlain : kFrameCharsBox;
  // A cancelled question ends the transfer before any byte is made or written.
  if (op.AskGraphics() && !AskGraphicsConversion(view, graphics)) return false;
  std::string bytes;
  for (const std::string& line : FilledBlankText(*view, graphics.Mode, op.WindowsText())) bytes += line + "\r\n";
  return op.WriteBytes(bytes);
}

bool WritePicture(TBlankFileOp& op) {
  auto* view = dynamic_cast<TViewingMachine*>(op.Window());
  if (!view || !view->Header) return false;
  TPictureExportData data;
  data.PageCount = PageBmpCount(view, &view->Header->Page);
  if (data.PageCount < 1 || !AskPictureExport(view, data)) return false;
  // The dialog or a script may have left a page outside the blank; 0 becomes 1 and 9 of 4 pages
  // becomes 4.
  data.Page = std::clamp<int16_t>(data.Page, 1, data.PageCount);
  return SavePageBmp(view, op.FileName(), data.Page, !data.Colour, PictureDpi(data.Resolution), &view->Header->Page);
}

bool RunBlankTransfer(TBlankFileOp& op, int kind) {
  switch (kind) {
    case kFileWriteFilled: return WriteFilled(op);
    case kFilePagePicture: return WritePicture(op);
  }
  auto* editor = dynamic_cast<TBlankEditor*>(op.Window());
  // A filled view is itself a TBlankEditor, so the second cast is what keeps the imports to the
  // design editor. An unknown kind falls through to false.
  if (!editor || dynamic_cast<TViewingMachine*>(editor)) return false;
  return kind == kFileImportDos ? editor->ImportDosBlank(op) : kind == kFileImportBlank && editor->ImportOtherBlank(op);
}
}  // namespace

// The stored line holds no characters for the columns under objects, so text and layout are walked
// separately. With text "ABC" and an object on columns 2 and 3, a blank as covered gives "A  BC".
// The loop stops when the text is used up, so the row may end before a later object; what lies
// past column 255 is appended unchanged.
std::string LaidOutRow(TViewingMachine& view, int32_t row, char covered) {
  unsigned char layout[256];
  view.BuildDisplayLine(row, nullptr, layout);
  const TCStrObj* t = view.Lines->Line(row);
  std::string text = t ? std::string(t->Text, size_t(t->Length)) : std::string();
  std::string out;
  size_t next = 0;
  for (int32_t c = 1; c <= 255 && next < text.size(); ++c) out += layout[c] == kObjectCell ? covered : text[next++];
  out.append(text, next, std::string::npos);
  return out;
}

std::vector<std::string> FieldValueLines(TFieldEditor& f) {
  // An input field gives what its edit window holds now, any other field the text last made by
  // ShowValue.
  std::string text = f.IsInput() && f.Edit ? f.EditText() : f.Shown;
  const size_t width = size_t(std::max(f.Width, 1)), height = size_t(std::max(f.Height, 1));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size() && lines.size() < height) {
    size_t end = text.find('\n', at);
    std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!part.empty() && part.back() == '\r') part.pop_back();
    // A line longer than the field goes on to its next lines, broken at a blank when it has one.
    while (part.size() > width && lines.size() + 1 < height) {
      // The search includes the position just after the width, so a word that fills the line
      // exactly stays whole. Width 5 and "ab cde fg" give "ab", then "cde", then "fg". Without a
      // usable blank the cut falls at the width.
      size_t cut = part.find_last_of(' ', width);
      cut = cut == std::string::npos || cut == 0 ? width : cut;
      lines.push_back(part.substr(0, cut));
      // The blank at the break is dropped; after a cut inside a word no character is lost.
      part.erase(0, part[cut] == ' ' ? cut + 1 : cut);
    }
    // On the last line the field has room for, the text beyond the width is cut off.
    lines.push_back(part.substr(0, width));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool AskGraphicsConversion(TUiObject* owner, TGraphicsConversionData& data) {
  return AskThroughSeam(owner, kTextGraphics, &data, [&] { return RunGraphicsConversionDialog(owner, data); });
}

bool AskPictureExport(TUiObject* owner, TPictureExportData& data) {
  return AskThroughSeam(owner, kTextPictureExport, &data, [&] { return RunPictureExportDialog(owner, data); });
}

int PictureDpi(int choice) {
  static constexpr int kDpi[] = {36, 72, 150, 300, 600};
  return kDpi[std::clamp(choice, 0, 4)];
}

// The frames, page breaks and printed fields are collected first, then each row is put together
// from them. The rows are worked in code page 866, and put turns them to Windows text at the end
// when that is asked for.
std::vector<std::string> FilledBlankText(TViewingMachine& view, int mode, bool windowsText) {
  std::vector<TBoxFrame> frames;
  std::vector<int32_t> breaks;
  std::vector<TFieldEditor*> fields;
  for (int32_t i = 0; view.Objects && i < view.Objects->Count; ++i) {
    TBlankObject* o = view.Objects->Object(i);
    if (o->TypeCode == kFrameObject)
      frames.push_back({o->X, o->Y, o->Width, o->Height, static_cast<TFrameObject*>(o)->GetLineWidth()});
    else if (o->TypeCode == kPageBreakObject)
      breaks.push_back(o->Y);
    else if (auto* f = dynamic_cast<TFieldEditor*>(o); f && f->IsPrinted())
      fields.push_back(f);
  }
  std::vector<std::string> out;
  auto put = [&](std::string line) {
    TrimRight(line);
    if (windowsText) EditorDosToWinText(line);
    out.push_back(std::move(line));
  };
  for (int32_t r = 1; r <= view.LineCount(); ++r) {
    // The form feed stands on a line of its own, ahead of the row the break lies on.
    if (std::find(breaks.begin(), breaks.end(), r) != breaks.end()) out.emplace_back("\f");
    // Horizontal borders need an extra line between text rows. A frame at Row 3 with Height 2 gets
    // one before row 3 and one before row 5; frames that share a border row share the line.
    bool borderHere = std::any_of(frames.begin(), frames.end(), [&](const TBoxFrame& f) {
      return f.Width > 1 && (f.Row == r || f.Row + f.Height == r);
    });
    if (borderHere && mode != kFrameCharsNone) {
      std::string border(kTextWidth, ' ');
      DrawFramesIntoLine(border, frames, r, true, mode);
      put(border);
    }
    std::string line = LaidOutRow(view, r, ' ');
    if (line.size() < kTextWidth) line.resize(kTextWidth, ' ');
    for (TFieldEditor* f : fields) {
      if (f->Y != r || f->X < 1) continue;
      std::string value = FieldValueText(*f);
      // The row is widened up to the field's last column, so that replace covers the whole field
      // and what stands to the right keeps its column.
      if (line.size() < size_t(f->X - 1 + f->Width)) line.resize(size_t(f->X - 1 + f->Width), ' ');
      line.replace(size_t(f->X - 1), size_t(f->Width), value + std::string(size_t(f->Width) - value.size(), ' '));
    }
    // The conversion comes before the frames are drawn, so it meets just the text and not the
    // frame characters.
    EditorWinToDosText(line);
    DrawFramesIntoLine(line, frames, r, false, mode);
    put(line);
  }
  return out;
}

void InstallBlankTransfers() { gBlankTransfer = RunBlankTransfer; }
