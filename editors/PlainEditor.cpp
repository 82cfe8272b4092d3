// The plain text editor's view and frame.
#include "editors/PlainEditor.h"

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiMessage.h"

namespace {
// The text with its first "%s" replaced.
std::string FillIn(std::string text, const std::string& by) {
  size_t at = text.find("%s");
  // Only the first marker is filled, so nested calls fill them in turn: in TransferFile the inner
  // call puts in the file name and the outer one the error text. A text without "%s" comes back
  // unchanged.
  if (at != std::string::npos) text.replace(at, 2, by);
  return text;
}
}  // namespace

//--- the view

TAntiWord* TAntiWord::Construct(TUiObject* parent, const char* fileName) {
  auto* v = new TAntiWord(parent);
  if (!v->InitView(fileName)) {
    TUiObject::Free(v);
    return nullptr;
  }
  return v;
}

// A null name becomes an empty one, so FileName is a string, never null, once construction has
// succeeded.
bool TAntiWord::InitView(const char* fileName) { return Init() && SetFileName(fileName ? fileName : ""); }

bool TAntiWord::SetFileName(const char* name) {
  // The copy is made before the old name goes: a failure leaves FileName as it was, and the caller
  // may pass a pointer into FileName itself.
  char* copy = CStrNew(name);
  if (!copy) return false;
  CStrDispose(FileName);
  FileName = copy;
  return true;
}

void TAntiWord::Destruct() {
  CStrDispose(FileName), FileName = nullptr;
  // Deleting the transfer gives up the file it holds; both members go before the base class takes
  // the window apart.
  delete Transfer, Transfer = nullptr;
  TUniEditor::Destruct();
}

TMenuExtension* TAntiWord::CreateMenuExtension() { return TMenuExtension::Create<TEditorMenuExt>(this, false); }

// Loads the named file into the new window, or falls back to the open dialog. With MustExist set,
// an empty name or a file that is not there leads straight to the dialog; with MustExist 0 the
// transfer is tried regardless. A first load made here does not call AfterLoad, unlike OpenCommand
// and Reload.
void TAntiWord::AfterCreate() {
  TUniEditor::AfterCreate();
  bool there = FileName && FileName[0] && FileExistsFF(FileName);
  if ((!MustExist || there) && TransferFile(FileName, Windows ? kFileReadWin : kFileReadDos)) {
    SetModified(false, true);
    return;
  }
  // Cleared before the dialog, so that OpenCommand has no modified text to ask about. A cancelled
  // dialog then closes the frame, which would otherwise stay open without a text.
  SetModified(false, true);
  OpenCommand(true);
}

// The frame's status line is a child the frame's own repaint does not reach.
void TAntiWord::SetModified(bool value, bool refresh) {
  TUniEditor::SetModified(value, refresh);
  // The parent need not be a view frame, and the frame may have no status line, hence the cast and
  // both tests.
  if (refresh && FrameStatus)
    if (auto* frame = dynamic_cast<TViewFrame*>(Parent); frame && frame->StatusBar) UpdateWindowNow(frame->StatusBar);
}

TViewStatus TAntiWord::GetViewStatus() { return CurrentViewStatus(); }

// Makes one reading or writing through a new TBlankFileOp, which becomes Transfer only when it
// succeeds. After a failure Transfer is null. Failed writes show a message here, while failed
// reads return false silently and leave the next step to the caller.
bool TAntiWord::TransferFile(const char* fileName, int kind) {
  // The previous operation still holds its file, so it is let go before the next one opens a file,
  // often the same one when saving.
  delete Transfer, Transfer = nullptr;
  bool reading = kind == kFileReadWin || kind == kFileReadDos;
  int code = kFileOpFailed;
  TBlankFileOp* op = TBlankFileOp::Create(this, code, 0x3D02, fileName, &Format);
  if (!op) {
    if (!reading) ShowErrorBox(this, FillIn(FillIn(trw::UiText(10495), fileName ? fileName : ""), LastErrorText()));
    return false;
  }
  if (reading) {
    // Set afresh by each reading that gets its file open; a writing leaves it alone.
    ReadOnly = code == kFileOpReadOnly;
    if (ReadOnly) ShowInfoBox(this, trw::UiText(10150) + fileName + trw::UiText(10151));
  }
  if (!op->Execute(kind)) {
    if (!reading) ShowErrorBox(this, FillIn(FillIn(trw::UiText(10495), fileName), op->Error()));
    // The operation is not yet in Transfer, so it is deleted here, after its error text has been
    // used.
    delete op;
    return false;
  }
  // Zero bytes end a line: such a file is never written back from its lines.
  if (reading && Format.HasZeros && !ReadOnly) {
    ReadOnly = 1;
    ShowInfoBox(this, FillIn(trw::UiText(10497), fileName));
  }
  Transfer = op;
  return true;
}

void TAntiWord::ResetView() {
  LeaveCurrentObject();
  // Without a window there is no caret or scroll position to reset, and only the modified mark is
  // cleared.
  if (Window) {
    if (Scroller) Scroller->ScrollTo(0, 0);
    MoveCaret(1, 1, 0, false, true);
    InvalidateRect(Window, nullptr, TRUE);
  }
  SetModified(false, true);
}

// Asks for a name first and about unsaved changes second, so cancelling the dialog changes nothing
// in the text. Name and code page are switched before the transfer, which reads with them, and are
// put back when it fails.
void TAntiWord::OpenCommand(bool closeWhenCancelled) {
  std::string name;
  bool windows = true;
  if (!AskOpenFileName(name, windows)) {
    // Posted, not sent: AfterCreate can call this while the window is still being set up, and the
    // close has to wait until that is over.
    if (closeWhenCancelled && Parent && Parent->Window) PostMessageA(Parent->Window, WM_CLOSE, 0, 0);
    UpdateCaption();
    return;
  }
  // Asked while FileName and Windows still describe the old text, because a "yes" in QueryClose
  // saves through them.
  if (Modified && !QueryClose()) return;
  // A real copy is needed, since SetFileName disposes of the string FileName points to.
  std::string oldName = FileName ? FileName : "";
  uint8_t oldWindows = Windows;
  Windows = windows;
  if (!SetFileName(name.c_str())) return;
  if (TransferFile(FileName, Windows ? kFileReadWin : kFileReadDos)) {
    AfterLoad();
  } else {
    // The text shown stays the old file's: so do its name and code page.
    SetFileName(oldName.c_str());
    Windows = oldWindows;
  }
  ResetView();
  UpdateCaption();
}

// Asks nothing about a modified text; a caller that wants the question has to call QueryClose
// first.
void TAntiWord::Reload() {
  if (TransferFile(FileName, Windows ? kFileReadWin : kFileReadDos)) AfterLoad();
  ResetView();
  UpdateCaption();
}

bool TAntiWord::AcceptDosSubstitutes() {
  int32_t line = 0, column = 0;
  // Nothing is asked when every character has a DOS form. Otherwise the message names the line
  // found, and the second button is the default, so that Enter alone does not accept the
  // substitutes.
  if (!FindCharLackingInDos(*this, Format, line, column)) return true;
  std::string text = FillIn(trw::UiText(10496), std::to_string(line));
  return AskYesNo(this, text, kMbWarning | kMbDefButton2);
}

// Without a name the work goes to SaveAs, which sets a name and calls back here. SaveAs returns
// nothing, so success is read from Modified: a cancelled dialog gives false for a changed text and
// true for an unchanged one.
bool TAntiWord::Save() {
  if (!FileName || !FileName[0]) {
    SaveAs();
    return !Modified;
  }
  // The question about substitutes comes only for the DOS code page and before the file is
  // touched; a refusal leaves the text modified and the result false.
  bool ok = (Windows || AcceptDosSubstitutes()) && TransferFile(FileName, Windows ? kFileWriteWin : kFileWriteDos);
  if (ok) {
    SetModified(false, true);
    AfterSave();
  }
  UpdateCaption();
  return ok;
}

void TAntiWord::SaveAs() {
  std::string name;
  bool windows = true, closedLibrary = false;
  if (!AskSaveFileName(name, windows, closedLibrary)) return;
  // AskSaveFileName of this class always clears closedLibrary, so only an override can lead here.
  // The window keeps its name, code page and modified mark, because the library is a separate
  // output.
  if (closedLibrary) {
    WriteClosedLibrary(AddDefaultExt(name, "kcl"));
    return;
  }
  std::string oldName = FileName ? FileName : "";
  uint8_t oldWindows = Windows;
  // Save takes its target from FileName and Windows, so both change before the call and are
  // restored if it fails.
  Windows = windows;
  if (!SetFileName(name.c_str())) return;
  if (!Save()) {
    // The window goes on naming the file its text belongs to.
    SetFileName(oldName.c_str());
    Windows = oldWindows;
    if (FrameStatus && Parent) UpdateWindowNow(Parent);
  }
}

// The base class may refuse first; then only a modified text raises the question. Any answer but
// yes or no, such as Cancel, keeps the window open.
bool TAntiWord::QueryClose() {
  if (!TUniEditor::QueryClose()) return false;
  if (!Modified) return true;
  std::string text = trw::UiText(10008) + (FileName ? FileName : "") + trw::UiText(10009);
  switch (ShowMessageBox(nullptr, text, kMbWarning | kMbYesNoCancel)) {
    case IDYES: return Save();  // a failed save keeps the window and its text
    case IDNO: return true;
  }
  return false;
}

void TAntiWord::HandleCommand(TUiMessage& m) {
  // The high word of a command's WParam can carry a notification code, so only the low word is
  // compared.
  switch (LOWORD(m.WParam)) {
    case CmdEditorOpen: OpenCommand(false); return;
    case CmdEditorSave: Save(); return;
    case CmdEditorSaveAs: SaveAs(); return;
  }
  TUniEditor::HandleCommand(m);
}

// Sorts commands into three groups: those the universal editor answers, open and save as, which
// are always enabled, and the rest, which are disabled. A new command stays disabled until it is
// added to one of the lists.
void TAntiWord::AnswerCommandQuery(TUiMessage& m) {
  switch (unsigned(m.WParam)) {
    case 170: case 172: case 1016: case 1019: case 1020: case 1023: case 1027:
    case 1041: case 1042: case 1043: case CmdCut: case CmdCopy: case CmdPaste:
    case CmdFind: case CmdReplace: case CmdEditorSave:
    case CmdEditorPrintDialog: case CmdEditorPreview: case CmdEditorPrintNow:
      TUniEditor::AnswerCommandQuery(m);
      return;
    case CmdEditorOpen:
    case CmdEditorSaveAs: m.Result = -1; return;
  }
  m.Result = 0;
}

namespace {
// The filters of both dialogs, in their order on screen.
TFilterNode* TextFilters() {
  // The position in this list has a meaning: both dialogs take filter 1 as the Windows code page
  // and any other as DOS, so moving or adding filters changes what is chosen.
  TFilterNode* list = AddFileFilter("Все файлы"_ru, "*", nullptr);
  list = AddFileFilter("Текстовые файлы MS-DOS"_ru, "txt", list);
  return AddFileFilter("Текстовые файлы"_ru, "txt", list);
}
}  // namespace

bool TAntiWord::AskOpenFileName(std::string& name, bool& windows) {
  int index = 1;
  PStr chosen;
  // A cancelled dialog leaves name and windows as the caller set them.
  if (!ChooseFile(this, "Открыть файл"_ru, TextFilters(), index, 1, chosen)) return false;
  name = std::string(chosen.View());
  windows = index == 1;
  return true;
}

bool TAntiWord::AskSaveFileName(std::string& name, bool& windows, bool& closedLibrary) {
  int index = 1;
  PStr chosen;
  closedLibrary = false;
  if (!ChooseFile(Parent, "Сохранить файл"_ru, TextFilters(), index, 2, chosen)) return false;
  name = std::string(chosen.View());
  windows = index == 1;
  return true;
}

//--- the frame

TAntiWordFrame::TAntiWordFrame(TUiObject* parent, const char* caption, const char* fileName, void* argument)
    : TViewFrame(parent), fileName_(CStrNew(fileName ? fileName : "")), argument_(argument) {
  Title = caption ? caption : "";
}

// The name is kept until here; the view works with its own copy, made by SetFileName.
void TAntiWordFrame::Destruct() {
  CStrDispose(fileName_), fileName_ = nullptr;
  TViewFrame::Destruct();
}

TAntiWord* TAntiWordFrame::CreateEditView(const char* fileName, void*) { return TAntiWord::Construct(this, fileName); }

// Uses the name and argument stored by the constructor, not its own parameter. A null name means
// the copy failed, and then no view is made.
TUiWindow* TAntiWordFrame::CreateView(void*) { return fileName_ ? CreateEditView(fileName_, argument_) : nullptr; }

bool TAntiWordFrame::IsCommandEnabled(unsigned command) {
  // Any nonzero result counts as enabled, including the -1 of AnswerCommandQuery. Without a view
  // window every command is disabled.
  return View && View->Window && SendMessageA(View->Window, WmUiQueryCommandEnabled, command, 0) != 0;
}

namespace {
// Passes the request for panes on to the frame, which knows the editor's code page and file name.
class TPlainStatusBar : public TStatusBarWindow {
 public:
  explicit TPlainStatusBar(TAntiWordFrame* frame) : TStatusBarWindow(frame), frame_(frame) {}
  TTaggedStrNode* GetPanes() override { return frame_->GetPlainStatusPanes(); }

 private:
  TAntiWordFrame* frame_;
};
}  // namespace

TStatusBarWindow* TAntiWordFrame::CreateStatusBar() { return new TPlainStatusBar(this); }

TTaggedStrNode* TAntiWordFrame::GetPlainStatusPanes() {
  TTaggedStrNode* list = GetStatusPanes();
  TAntiWord* v = Editor();
  if (!list || !v) return list;
  TTaggedStrNode* last = list;
  while (last->Next) last = static_cast<TTaggedStrNode*>(last->Next);
  // The code page replaces the filling pane, so a list that does not end in one is returned as it
  // came.
  if (!(last->Tag & kPaneFill)) return list;
  PStr page(trw::UiText(v->Windows ? 10342 : 10343));
  PStr name(std::string_view(v->FileName ? v->FileName : ""));
  TTaggedStrNode* file = NewTaggedStrNode(name, 200 | kPaneFill, nullptr);
  // The new node and the text must both succeed before the tag changes and the node is linked; on
  // failure the list keeps its single filling pane.
  if (!file || !last->SetText(page)) {
    delete file;
    return list;
  }
  last->Tag = 6;
  last->Next = file;
  return list;
}
