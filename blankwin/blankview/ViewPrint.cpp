// Printing and export of a filled blank.
#include "blankwin/blankview/ViewPrint.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "blanks/BlankDevice.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blankwin/blankview/BlankTransfers.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/usersettings/BlankUserSettings.h"
#include "core/AppFonts.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/OfficeExport.h"
#include "core/TableExportDesc.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"
#include "editors/TTextPrintout.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/RunItems.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"
#include "winframe/FileDialog.h"

namespace {

constexpr unsigned kCmdExportWord = 50017, kCmdExportExcel = 50018, kCmdExportVetron = 50019,
                   kCmdExportCalc = 50020, kCmdExportXml = 50021, kCmdExportWriter = 50023;
constexpr unsigned kCmdPrintDialog = 65310, kCmdPreview = 65312, kCmdPrintNow = 65313, kCmdSavePage = 24334,
                   kCmdSetupProgram = 130;
// Has no folder, so writing, testing and deleting it all refer to the current directory.
constexpr const char* kCommandFile = "TRPRINT.TXT";

// Shared by all views and filled by SetViewPrintHooks. Any of its functions may be null, so test
// them before a call or go through Asked.
TViewPrintHooks gHooks;

// A hook that is not installed counts as "no", so the export that depends on it is disabled or
// takes another route.
bool Asked(bool (*hook)()) { return hook && hook(); }

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A text in double quotes, with its own double quotes doubled: the command file is
// a program of the blank language, and a title must not end its string early.
std::string Quoted(const std::string& text) {
  // For example, 5" pipe becomes "5"" pipe", outer quotes included.
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string Plain(long double x) {
  PStr text;
  FormatNumberPlain(text, x);
  return std::string(text.View());
}

std::string Logical(bool on) {
  PStr text;
  LogicalText(on, text);
  return std::string(text.View());
}

// A reference into the header, so writing to it changes the view's own page setup. The header is
// not tested here; callers must have made sure of it.
TPageSetup& Settings(TViewingMachine& v) { return v.Header->Page; }

// Lines are counted from 1, and one without a text object adds nothing.
int32_t LongestLine(TViewingMachine& v) {
  int32_t longest = 0;
  for (int32_t i = 1; i <= v.LineCount(); ++i)
    if (const TCStrObj* t = v.Lines->Line(i)) longest = std::max<int32_t>(longest, t->Length);
  return longest;
}

std::string Title(TViewingMachine& v) { return v.Header ? v.Header->GetBlankTitle() : std::string(); }

// The field as the table takes it; its value lines live in the field record.
TTableExportField TableField(TFieldEditor& f) {
  TTableExportField t;
  t.X = f.X, t.Y = f.Y, t.Width = f.Width, t.Height = f.Height;
  t.Lines = FieldValueLines(f);
  t.Bold = f.GetBit(kFieldBold);
  // Only borrowed: the field keeps its font, so the result must not outlive the field.
  t.OwnFont = f.OwnFont.get();
  t.Rotation = f.IsRotatedOutput() ? f.Orientation : 0;
  // The view lays a field's value out line by line itself.
  t.SeparateLines = true;
  return t;
}

}  // namespace

void SetViewPrintHooks(const TViewPrintHooks& hooks) {
  // Keeps a copy, so the caller's structure may go away afterwards.
  gHooks = hooks;
  // "PRINT" sent to a blank prints as the print command does, without the dialog.
  SetViewPrintRequestHook([](TViewingMachine* view, const TPrintOptions& request) {
    return PrintBlank(view, false, &request);
  });
}

const char* ExportAppName(int kind) {
  // The export kind is the index, so the order must match the kExport constants. The names go to
  // the table export and, as the control name, to the blank's export events.
  static const char* const kNames[] = {"WORD", "EXCEL", "OPENOFFICE CALC", "XML", "OPENOFFICE WRITER"};
  return kind >= 0 && kind <= 4 ? kNames[kind] : "";
}

//--- printing

// A field on the printed page: its value in the page's font, numbers to the right.
void TFieldEditor::Print(HDC dc) {
  if (!IsPrinted()) return;
  TBlankDevice d{Owner, true};
  if (!dc || !d.Usable()) return;
  // Starts from the field's own font or, without one, from the font now selected in dc. Bold
  // changes only the weight; face and size stay.
  LOGFONTA lf{};
  if (OwnFont) lf = *OwnFont;
  else GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
  if (GetBit(kFieldBold)) lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  int mode = SetBkMode(dc, TRANSPARENT);
  std::vector<std::string> lines = FieldValueLines(*this);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Padding spaces in a number would push it away from the right edge it is aligned to.
    std::string text = ValueType == kTypeNumber ? Trim(lines[i]) : lines[i];
    // Each value line takes the next row: the third line of a field at Y = 5 is drawn in row 7.
    POINT p = d.Cell(X, Y + int32_t(i));
    SIZE s = d.Cells(Width, 1);
    // The box sets the alignment but does not cut: with DT_NOCLIP a value wider than the field
    // runs on past it.
    RECT box{p.x, p.y, p.x + s.cx, p.y + s.cy};
    DrawTextA(dc, text.c_str(), int(text.size()), &box,
              DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP | (ValueType == kTypeNumber ? DT_RIGHT : DT_LEFT));
  }
  SetBkMode(dc, mode);
  // The old font must go back first, because a font should not be deleted while it is selected in
  // a device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

namespace {
// Printing, preview and the page measures all get their layout here, so they agree on page setup
// and title. Custom settings must be applied first because the layout is created from the header's
// setup. The header must be present.
std::unique_ptr<TTextPrintout> BlankPrintout(TViewingMachine* v) {
  ApplyCustomPrintSettings(v);
  const bool skipFirst = v->Header->GetOption(kHdrNoPrintFirst);
  return std::unique_ptr<TTextPrintout>(
      TTextPrintout::Create(v, skipFirst ? 2 : -1, &Settings(*v), Title(*v).c_str()));
}
}  // namespace

// A null request prints with no options beyond the blank's own settings, as the menu commands do;
// "PRINT" passes the options it has parsed. The layout is owned here and only lent to the job.
bool PrintBlank(TViewingMachine* view, bool withDialog, const TPrintOptions* request) {
  if (!view || !view->Header) return false;
  std::unique_ptr<TTextPrintout> layout = BlankPrintout(view);
  if (!layout) return false;
  // The field being typed in keeps no caret or selection on the page.
  TBlankObject* current = view->CurrentObject;
  if (current) current->BeforePrint();
  TPrintJob job;
  bool ok = job.PrintWithOptions(view, layout.get(), withDialog, -1, -1, -1, request);
  // Runs whether or not the job succeeded, and on the object remembered before printing, so the
  // same object gets both calls even if the view's current one has changed.
  if (current) current->AfterPrint();
  return ok;
}

void PreviewBlank(TViewingMachine* view) {
  if (!view || !view->Header) return;
  // The preview owns the layout and prints through it: it shows what prints.
  if (std::unique_ptr<TTextPrintout> layout = BlankPrintout(view)) ShowPrintPreview(view, layout.release());
}

// Builds the command file's lines in order: heading and page settings, text rows, then frames,
// fields and page breaks. Empty lines part the sections. The view must have a header, since the
// settings are read without a test.
std::vector<std::string> PrintCommandLines(TViewingMachine& v) {
  ApplyCustomPrintSettings(&v);
  const TPageSetup& s = Settings(v);
  std::vector<std::string> out = {"ФУНКЦИЯ ПЕЧАТЬ"_ru, "", "Description = " + Quoted(Title(v)),
                                  "Landscape = " + Logical(s.Flags & kPageLandscape)};
  // Margins in millimetres, as the page setup keeps them.
  const std::pair<const char*, int16_t> margins[] = {
      {"LeftMargin = ", s.Left}, {"TopMargin = ", s.Top}, {"RightMargin = ", s.Right}, {"BottomMargin = ", s.Bottom}};
  // A margin of 0 is left out of the file altogether.
  for (auto [key, value] : margins)
    if (value) out.push_back(key + Plain(value));
  // The blank keeps a percentage and the command file takes a factor: 85 is written as 0.85, and
  // 100 is left out.
  if (s.Scale != 100) out.push_back("DrawScale = " + Plain(s.Scale / 100.0L));
  out.emplace_back();
  const std::string put = "ВЫВЕСТИ("_ru;
  for (int32_t line = 1; line <= v.LineCount(); ++line) {
    std::string text = LaidOutRow(v, line, ' ');
    size_t lead = text.find_first_not_of(' ');
    if (lead == std::string::npos) continue;
    out.push_back(put + std::to_string(lead + 1) + "," + std::to_string(line) + "," + Quoted(Trim(text)) + ")");
  }
  out.emplace_back();
  for (int32_t i = 0; v.Objects && i < v.Objects->Count; ++i) {
    TBlankObject* o = v.Objects->Object(i);
    // A frame is left out only when both its width and its height are zero, so a plain horizontal
    // or vertical line still gets through.
    if (o->TypeCode == kFrameObject && (o->Width || o->Height)) {
      int style = static_cast<TFrameObject*>(o)->GetLineWidth();
      std::string line = "ВСТАВИТЬ_РАМКУ("_ru + std::to_string(o->X) + "," + std::to_string(o->Y) + "," +
                         std::to_string(o->Width - 1) + "," + std::to_string(o->Height);
      // Only styles 2 and 3 are written out; with any other value the argument is left off.
      if (style > 1 && style <= 3) line += "," + std::to_string(style);
      out.push_back(line + ")");
    } else if (auto* f = dynamic_cast<TFieldEditor*>(o); f && f->IsPrinted()) {
      std::vector<std::string> lines = FieldValueLines(*f);
      for (size_t k = 0; k < lines.size(); ++k) {
        size_t lead = lines[k].find_first_not_of(' ');
        if (lead == std::string::npos) break;  // the first empty line ends the field
        // The field's X already counts from 1, so the leading spaces are added without the extra 1
        // used for text rows: "  7" in a field at X = 10 is put at column 12.
        out.push_back(put + std::to_string(f->X + int32_t(lead)) + "," + std::to_string(f->Y + int32_t(k)) + "," +
                      Quoted(Trim(lines[k])) + (f->GetBit(kFieldBold) ? ",ДА"_ru : "") + ")");
      }
    } else if (o->TypeCode == kPageBreakObject) {
      out.push_back("КОНЕЦ_СТРАНИЦЫ("_ru + std::to_string(o->Y) + ")");
    }
  }
  out.emplace_back();
  out.push_back("КОНЕЦ_ФУНКЦИИ"_ru);
  return out;
}

void PrintThroughProgram(TViewingMachine* view, int kind) {
  if (!view) return;
  // Word goes through the print program whenever it is present; Excel does so only if a command
  // file already exists. Other kinds, and both of these without the program, are exported as a
  // table.
  const bool program = (kind == kExportWord || kind == kExportExcel) && Asked(gHooks.PrintProgramPresent) &&
                       (kind == kExportWord || PathExists(kCommandFile));
  if (!program) {
    ExportViewTableTo(view, kind);
    return;
  }
  // A command file already in place is handed on as it is; only when there is none is one written
  // from the view.
  if (!PathExists(kCommandFile)) {
    // Binary mode keeps the line ends written below as they are; text mode on Windows would turn
    // each into two carriage returns and a line feed.
    std::ofstream file(kCommandFile, std::ios::binary);
    for (const std::string& line : PrintCommandLines(*view)) file << line << "\r\n";
    // Closed before the stream is tested, because the last buffered bytes may fail only when they
    // are flushed.
    file.close();
    // A file not written whole is never handed on.
    if (!file) {
      DeleteFileA(kCommandFile);
      return;
    }
  }
  RunProgram("TRPRINT.EXE", {kCommandFile, kind == kExportWord ? "Microsoft Word" : "Microsoft Excel"});
}

//--- export as a table

int ExportViewTable(TViewingMachine* view, const std::string& app, const std::string& outFile) {
  // A table that cannot be made is a failure, not an export that answered success.
  constexpr int kNoTable = -100;
  if (!view || !view->Header || !view->Objects) return kNoTable;
  ApplyCustomPrintSettings(view);
  // One character cell in 96-dpi pixels, as the library counts them.
  TBlankDevice d{view, false};
  if (!d.Usable()) return kNoTable;
  const SIZE cell = d.Cells(1, 1);
  // A resolution of zero or less falls back to 96, which leaves the cell size unscaled below.
  const int dpi = ScreenDpiY() > 0 ? ScreenDpiY() : 96;
  int32_t columns = LongestLine(*view), rows = view->LineCount();
  // A field or frame beyond the text still has its cells.
  for (int32_t i = 0; i < view->Objects->Count; ++i) {
    TBlankObject* o = view->Objects->Object(i);
    if (o->TypeCode == kPageBreakObject) continue;  // as wide as any page
    columns = std::max(columns, o->X + o->Width);
    rows = std::max(rows, o->Y + o->Height);
  }
  // Brings the cell from screen pixels to 96 dpi: a cell 10 pixels wide on a 120-dpi screen
  // becomes 10 * 96 / 120 = 8.
  auto desc = TTableExportDesc::Create(MulDiv(cell.cx, 96, dpi), MulDiv(cell.cy, 96, dpi), columns, rows);
  if (!desc) return kNoTable;
  desc->SetTitle(Title(*view));
  desc->SetPageSetup(Settings(*view));
  LOGFONTA normal{}, bold{};
  PageFontDesc(view, false, normal);
  PageFontDesc(view, true, bold);
  desc->SetNormalFont(normal);
  desc->SetBoldFont(bold);
  // Runs to the full row count given to Create, with empty rows after the last text line, so
  // objects below the text have rows to stand in. AddRow counts from 0, view lines from 1.
  for (int32_t line = 1; line <= rows; ++line)
    desc->AddRow(line - 1, line <= view->LineCount() ? LaidOutRow(*view, line, '\x13') : std::string());
  for (int32_t i = 0; i < view->Objects->Count; ++i) {
    // Frames and page breaks are passed with positions counted from 0, hence the - 1; fields and
    // pictures are passed with the positions the object keeps.
    TBlankObject* o = view->Objects->Object(i);
    if (o->TypeCode == kFrameObject && (o->Width || o->Height))
      desc->AddFrame(o->X - 1, o->Y - 1, o->Width, o->Height, static_cast<TFrameObject*>(o)->GetLineWidth());
    else if (auto* f = dynamic_cast<TFieldEditor*>(o); f && f->IsPrinted())
      desc->AddField(TableField(*f));
    else if (o->TypeCode == kPageBreakObject)
      desc->AddPageBreak(o->Y - 1);
    else if (auto* p = dynamic_cast<TImageObject*>(o)) {
      TTableExportPicture picture{p->X, p->Y, p->Width, p->Height, {}, p->Framed != 0, p->Stretched != 0, p->Rotation};
      // The file name is taken by its stored length. A picture without a shown file is still
      // added, with an empty name.
      if (p->ShownFile) picture.File.assign(p->ShownFile->Text, size_t(p->ShownFile->Length));
      desc->AddPicture(picture);
    }
  }
  // The finished table is only pointed to, so desc must stay in scope until the export has
  // returned.
  const OexpTableRecord* table = desc->Finish();
  // An empty file name is passed as null, not as an empty string. Zero means success.
  return OexpExportTable(app.c_str(), view->Window, table, outFile.empty() ? nullptr : outFile.c_str());
}

// The user's own cancelling brings up no message, yet its code is still returned, so a caller can
// tell it from success.
int ExportViewTableReport(TViewingMachine* view, const std::string& app, const std::string& outFile) {
  int result = ExportViewTable(view, app, outFile);
  if (result != 0 && result != kOexpCancelled) ShowErrorBox(view, OexpErrorText(result));
  return result;
}

void ExportViewTableTo(TViewingMachine* view, int kind) { ExportViewTableReport(view, ExportAppName(kind), {}); }

// Shows no message, and any result but zero counts as failed, a cancelled export included.
bool ExportViewTableFailed(TViewingMachine* view, const std::string& app, const std::string& outFile) {
  return ExportViewTable(view, app, outFile) != 0;
}

// Answers -1 when the module has no view, which differs from the -100 of a view that gives no
// table.
int ExportModuleView(TModuleBase* module, const std::string& app, const std::string& outFile) {
  TViewingMachine* v = GetModuleView(module);
  return v ? ExportViewTable(v, app, outFile) : -1;
}

// This kind is the event's, not the export's: 0 is the text event and anything else the
// spreadsheet one.
bool HasExportEvent(TViewingMachine* view, int kind) {
  const char* name = kind == 0 ? "Export:Text" : "Export:Spreadsheet";
  return view && FindBlankEvent(PStr(name).b, &view->Parts.Events) != nullptr;
}

// True says that the blank has a handler for the event, not that anything was exported. Callers
// start the program's own export only on false, so a handler replaces it unless it asks to
// continue.
bool FireExportEvent(TViewingMachine* view, int kind, const std::string& app) {
  if (!HasExportEvent(view, kind)) return false;
  // Cleared first, so that a request left from an earlier event cannot start an export after this
  // one.
  SetContinueExport(false);
  view->FireBlankEvent(kind == 0 ? "Export:Text" : "Export:Spreadsheet", app, false, {});
  // The handler asks for the program's own export after its own work.
  if (GetContinueExport()) {
    // The request is used up before the export starts, so it does not linger into the next event.
    SetContinueExport(false);
    ExportViewTableReport(view, app, {});
  }
  return true;
}

//--- text files

bool ExportForVetron2(TViewingMachine* view) {
  if (!view) return false;
  std::string folder = gHooks.Vetron2Folder ? gHooks.Vetron2Folder() : std::string();
  // Only the file name is kept from the blank's path: "act.xyz" with the folder "D:\OUT" becomes
  // "D:\OUT\act.vtn".
  std::string name = AddBackslash(folder) + ReplaceExt(FileNamePart(view->FileName), "vtn");
  int code = 0;
  std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(view, false, false, false, code, 0x3D02, name.c_str()));
  return op && op->Execute(kFileWriteFilled);
}

void SavePageToFile(TViewingMachine* view) {
  if (!view) return;
  // Each filter is put in front of the chain so far, so the dialog shows them in reverse: 1 and 2
  // are the text filters, 3 is bmp and 4 is "*". The tests on index below depend on this order.
  TFilterNode* filters = AddFileFilter(trw::UiText(10109), "*", nullptr);
  filters = AddFileFilter(trw::UiText(10323), "bmp", filters);
  filters = AddFileFilter(trw::UiText(14902), "txt", filters);
  filters = AddFileFilter(trw::UiText(14901), "txt", filters);
  int index = 1;
  // The dialog's name buffer is a PStr, which holds 255 characters at most, so a longer proposal
  // is cut.
  PStr chosen{std::string_view(ReplaceExt(FileNamePart(view->FileName), "txt")).substr(0, 255)};
  if (!ChooseFile(view, "Сохранить как"_ru, filters, index, 2, chosen)) return;
  std::string name(chosen.View());
  int code = 0;
  if (index == 3) {
    // The proposed name ends in "txt", so the picture's extension has to replace it; the text
    // formats below only add one where it is lacking.
    name = ReplaceExt(name, trw::UiText(10358));
    std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(view, false, false, false, code, 0x3D02, name.c_str()));
    if (op) op->Execute(kFilePagePicture);
    return;
  }
  name = AddDefaultExt(name, "txt");
  // The two text filters differ only in the index == 1 argument. The "*" filter, index 4, is
  // written like index 2.
  std::unique_ptr<TBlankFileOp> op(TBlankFileOp::CreateEx(view, true, index == 1, true, code, 0x3D02, name.c_str()));
  // A failure is shown only when the operation gives a text for it.
  if (op && !op->Execute(kFileWriteFilled) && !op->Error().empty()) ShowErrorBox(view, op->Error());
}

//--- print settings

void ApplyCustomPrintSettings(TViewingMachine* view) {
  if (!view || !view->Header || !view->Header->GetOption(kHdrCustomPrintIni)) return;
  // Read into a copy, so a failed read leaves the header's setup untouched. When the read
  // succeeds, the stored settings replace whatever the header held.
  TPageSetup setup = Settings(*view);
  if (ReadBlankPrintSettings(view->FileName, setup)) Settings(*view) = setup;
}

// The page settings are listed in any case; the page measures follow only when a printer context
// can be had. For a blank with its own print settings the call also refreshes the header from
// them.
void GetViewPrintSettings(TViewingMachine* view, TStrCollection* list) {
  if (!view || !view->Header || !list) return;
  ApplyCustomPrintSettings(view);
  const TPageSetup& s = Settings(*view);
  // Cuts an entry to the 255 characters a PStr can hold. An item the list does not take still
  // belongs to this function and is deleted.
  auto add = [&](const std::string& key, const std::string& value) {
    if (TStrItem* item = TStrItem::Create(PStr(std::string_view(key + "=" + value).substr(0, 255)).b))
      if (!list->Insert(item)) delete item;
  };
  // Listed as unsigned 16-bit numbers, the range SetViewPrintSettings reads back: a stored -1 is
  // given as 65535 and returns as -1.
  add("FieldL", std::to_string(uint16_t(s.Left)));
  add("FieldR", std::to_string(uint16_t(s.Right)));
  add("FieldT", std::to_string(uint16_t(s.Top)));
  add("FieldB", std::to_string(uint16_t(s.Bottom)));
  add("Scale", std::to_string(uint16_t(s.Scale)));
  add("Horizontal", Logical(s.Flags & kPageLandscape));
  add("ShowPages", Logical(s.Flags & kPageShowPages));
  std::unique_ptr<TTextPrintout> layout = BlankPrintout(view);
  HDC dc = layout && PrinterChoice ? PrinterChoice->CreateDCQuiet(&Settings(*view)) : nullptr;
  // Without a layout, a chosen printer or its context, the list ends after the seven entries
  // above.
  if (!dc) return;
  layout->SetDC(dc);
  // Needs the printer's context set just before, since the columns and lines that fit depend on
  // it.
  layout->MeasurePage();
  add("CharsInPage", std::to_string(layout->ColumnsPerPage));
  add("LinesInPage", std::to_string(layout->LinesPerPage));
  add("MaxLineLen", std::to_string(LongestLine(*view)));
  add("LineCount", std::to_string(view->LineCount()));
  // The layout must let go of the context before it is deleted, or it would keep a dead handle.
  layout->SetDC(nullptr);
  DeleteDC(dc);
}

// Entries may come in any order and may be few: settings not named keep their values, while
// unknown keys and unreadable values are passed over.
void SetViewPrintSettings(TViewingMachine* view, TStrCollection* list) {
  if (!view || !view->Header || !list) return;
  // This is the header's own setup, so changes count at once. The copy below serves only to tell
  // at the end whether anything changed.
  TPageSetup& s = Settings(*view);
  const TPageSetup before = s;
  bool saveCustom = false;
  for (int32_t i = 0; i < list->Count; ++i) {
    TStrItem* item = list->ItemAt(i);
    // The item's text carries its length in the first byte, with the characters after it. A null
    // item gives an empty text, which the test for an equals sign then skips.
    std::string text = item && item->Text ? std::string(reinterpret_cast<const char*>(item->Text + 1), item->Text[0])
                                          : std::string();
    size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    // Pointers and names are matched by index, so both arrays must keep the same order and the
    // loop's 5 must match their length.
    int16_t* numbers[] = {&s.Left, &s.Right, &s.Top, &s.Bottom, &s.Scale};
    const char* names[] = {"FieldL", "FieldR", "FieldT", "FieldB", "Scale"};
    bool done = false;
    for (int k = 0; k < 5 && !done; ++k) {
      if (key != names[k]) continue;
      // Set before the number is checked: a numeric key with a bad value is finished with and
      // never tried as a logical one.
      done = true;
      char* end = nullptr;
      std::string v = Trim(value);
      unsigned long n = std::strtoul(v.c_str(), &end, 10);
      // The whole value must be a number: "12" is taken, "12mm" and "70000" are not. "-1" is
      // refused too, as strtoul wraps it to a huge value.
      if (!v.empty() && end && !*end && n <= 0xFFFF) *numbers[k] = int16_t(uint16_t(n));
    }
    if (done) continue;
    bool on = false;
    if (!ParseLogical(PStr(std::string_view(Trim(value)).substr(0, 255)).b, on)) continue;
    // Changes only its own bit, so the other page flags stay as they were.
    if (key == "Horizontal") s.Flags = on ? s.Flags | kPageLandscape : s.Flags & ~kPageLandscape;
    else if (key == "ShowPages") s.Flags = on ? s.Flags | kPageShowPages : s.Flags & ~kPageShowPages;
    else if (key == "SaveCustom") saveCustom = on;
  }
  // Tested after the loop, so "SaveCustom" may stand anywhere in the list. Nothing is written when
  // the settings end up as they began.
  if (saveCustom && !SamePageSetup(before, s)) WriteBlankPrintSettings(view->FileName, s);
}

void AfterPrintSettingsChange(TViewingMachine* view, bool inform) {
  if (!view || !view->Header) return;
  // Written back because ApplyCustomPrintSettings reads these settings again before the next
  // layout and would otherwise undo the change.
  if (view->Header->GetOption(kHdrCustomPrintIni)) WriteBlankPrintSettings(view->FileName, Settings(*view));
  if (!view->Header->GetOption(kHdrRecalcOnPrint)) return;
  // With inform the user only gets a message and nothing is recalculated. Otherwise the
  // recalculation is posted, so it runs from the message loop after this call has returned.
  if (inform) ShowInfoBox(view, trw::UiText(10448));
  else if (view->Window) PostMessageA(view->Window, WM_COMMAND, kCmdRecalc, 0);
}

//--- help and the setup program

bool ShowBlankHelp(TViewingMachine* view, int) {
  if (!view || !gHooks.ShowHelp) return false;
  // A blank without its own help still calls the hook, with an empty help file and topic 0 but
  // with the blank's file name.
  const bool help = view->Header && view->Header->GetOption(kHdrHelp);
  return gHooks.ShowHelp(help ? view->Header->HelpFile : std::string(), view->FileName,
                         help ? view->Header->HelpTopic : 0);
}

void RunSetupProgram(TViewingMachine* view) {
  // The same conditions as in AnswerViewPrintQuery, so a command that arrives while its menu item
  // is disabled does nothing.
  if (!view || !view->Header || !view->Header->GetOption(kHdrSetupTrx) || view->Header->SetupTrx.empty()) return;
  RunProgramByName(view->Parent, view->Header->SetupTrx, PStr(std::string_view(Title(*view)).substr(0, 255)).b);
}

//--- the view's commands

bool HandleViewPrintCommand(TViewingMachine* view, unsigned command) {
  if (!view) return false;
  // The blank's own export event comes first, and the program's export runs only when there is no
  // handler. The two numbers are separate: kind picks the application, eventKind is 0 for text and
  // 1 for spreadsheet.
  auto offered = [&](int kind, int eventKind) {
    if (!FireExportEvent(view, eventKind, ExportAppName(kind))) PrintThroughProgram(view, kind);
  };
  // True means the command belongs to this view, not that it succeeded; results are not passed on.
  switch (command) {
    case kCmdPrintDialog: PrintBlank(view, true, nullptr); return true;
    case kCmdPrintNow: PrintBlank(view, false, nullptr); return true;
    case kCmdPreview: PreviewBlank(view); return true;
    case kCmdSavePage: SavePageToFile(view); return true;
    case kCmdSetupProgram: RunSetupProgram(view); return true;
    case kCmdExportWord: offered(kExportWord, 0); return true;
    case kCmdExportExcel: offered(kExportExcel, 1); return true;
    case kCmdExportCalc: offered(kExportCalc, 1); return true;
    case kCmdExportWriter: offered(kExportWriter, 0); return true;
    // XML and the Vetron export raise no event and go straight to work.
    case kCmdExportXml: ExportViewTableTo(view, kExportXml); return true;
    case kCmdExportVetron: ExportForVetron2(view); return true;
  }
  return false;
}

// True means the command was recognised and enabled has been set; on false enabled is left as it
// was.
bool AnswerViewPrintQuery(TViewingMachine* view, unsigned command, LRESULT& enabled) {
  if (!view) return false;
  // Exports wait until the blank has been calculated; printing, preview and saving a page do not.
  const bool ready = view->Calculated;
  switch (command) {
    case kCmdPrintDialog: case kCmdPrintNow: case kCmdPreview: case kCmdSavePage: enabled = 1; return true;
    case kCmdSetupProgram:
      enabled = view->Header && view->Header->GetOption(kHdrSetupTrx) && !view->Header->SetupTrx.empty();
      return true;
    case kCmdExportWord:
      // Word needs the print program or a handler besides the application itself, and Writer below
      // needs a handler. Excel and Calc need only the application.
      enabled = ready && Asked(gHooks.WordPresent) && (Asked(gHooks.PrintProgramPresent) || HasExportEvent(view, 0));
      return true;
    case kCmdExportExcel: enabled = ready && Asked(gHooks.ExcelPresent); return true;
    case kCmdExportCalc: enabled = ready && Asked(gHooks.OOCalcPresent); return true;
    case kCmdExportXml: enabled = ready; return true;
    case kCmdExportWriter: enabled = ready && Asked(gHooks.OOWriterPresent) && HasExportEvent(view, 0); return true;
    case kCmdExportVetron: enabled = ready && Asked(gHooks.Vetron2Enabled); return true;
  }
  return false;
}

// Both hooks look the view up from the window that owns the call and answer false when it has
// none, leaving the list alone.
void InstallViewPrintParams(TSysParamHooks& params) {
  params.GetPrintSettings = [](TUiObject* owner, TStrCollection* list) {
    TViewingMachine* v = GetViewOfWindow(owner);
    if (!v) return false;
    GetViewPrintSettings(v, list);
    return true;
  };
  params.SetPrintSettings = [](TUiObject* owner, TStrCollection* list) {
    TViewingMachine* v = GetViewOfWindow(owner);
    if (!v) return false;
    SetViewPrintSettings(v, list);
    return true;
  };
}
