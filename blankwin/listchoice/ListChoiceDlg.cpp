// The list choice window of the language's ВЫБОР.
#include "blankwin/listchoice/ListChoiceDlg.h"

#include <algorithm>
#include <cstring>

#include "blankwin/dbwin/ListWindowAttr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/ListObject.h"
#include "formula/handlers/HandlerCalls.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/Module.h"
#include "tables/ListMenuExtension.h"
#include "winframe/TUiInputLine.h"

namespace {

// Shows a list of strings in a one-column window and reports the position picked, while the user
// may also add, edit and delete rows. RunListChoiceWindow picks the list, attaches the user
// commands, builds the dialog and runs it. The grid works directly on that list, so a stored row
// stays changed even if the window is then cancelled. Editing, deleting and user commands go
// through CallHandler, where a handler may change the text, refuse the step or replace the
// built-in editor. A handler can also close the window, so these methods test a TUiHold before
// they use the grid again.
constexpr uint16_t kHelpContext = 4204;
constexpr uint16_t kTextNewRow = 22204, kTextEditRow = 22205;
constexpr uint32_t kOkCancel = 0x140;
constexpr int kMinColumnWidth = 32;  // characters
constexpr int kMaxText = 255;

// Kinds 1 to 5 surround the built-in row editor and the deletion, 6 and 7 come before the editor
// and can replace it, and 13 receives user commands. The value also becomes part of the handler's
// name in CallLibraryHandler, so it cannot be renumbered freely.
enum : uint8_t {
  kBeforeAdd = 1, kBeforeStore = 2, kBeforeDelete = 3, kNewRow = 4, kEditBegins = 5, kInsert = 6, kEdit = 7,
  kCommand = 13
};

// The dialog actions a handler of the insert or edit command leaves.
enum : uint8_t { kActFirst = 1, kActNext, kActPrev, kActLast, kActRepeat, kActContinue, kActOk, kActCancel };

std::string Str(const PStr& p) { return std::string(p.View()); }

TListChoiceCall gCall;

// The row editor: one line of up to 255 characters, read-only when a handler refused the editing.
class TRowEditDlg : public TUiDialog {
 public:
  // As tall as its one line: the default height would leave a gap over the buttons.
  TRowEditDlg(TUiObject* parent, const std::string& title, int width)
      : TUiDialog(parent, width, 1, title.c_str(), 1) {}
  // The text limit and the read-only flag share one 16-bit argument. The limit of 255 fits the
  // 256-byte buffer of RunRowEditor, whose first byte is the length.
  bool Build(int width, bool readOnly) {
    auto* line = TUiInputLine::Construct(this, 1, 1, width, 1, uint16_t(kMaxText | (readOnly ? kInputReadOnly : 0)));
    return line && AddControl(line, nullptr) && AddStdButtons(kOkCancel);
  }
};

}  // namespace

//--- TListChoiceDlg

TListChoiceDlg::TListChoiceDlg(TUiObject* parent, TModuleBase* module, TListChoiceArgs& args, TListObject* list)
    : TFilterSelectDialog(parent, args.Title.c_str()), Module(module), Args(args), List(list) {}

// The grid's constructor takes the raw pointers of UserMenu and UserButtons, so both must be
// filled before this runs.
TTableGrid* TListChoiceDlg::CreateGrid(TSelectTableFrame* frame, uint32_t options, void*) {
  HelpContext = kHelpContext;
  Grid = new TListChoiceGrid(frame, this, options);
  return Grid;
}

//--- TListChoiceGrid

TListChoiceGrid::TListChoiceGrid(TSelectTableFrame* frame, TListChoiceDlg* dialog, uint32_t options)
    : TColumnListGrid(frame, options, nullptr, dialog->UserMenu.get(), dialog->UserButtons.get()),
      Dialog(dialog),
      List(dialog->List) {
  HelpContext = kHelpContext;
}

// The program's menu items alone.
TMenuExtension* TListChoiceGrid::NewMenuExtension() { return TMenuExtension::Create<TChoiceListMenuExt>(this, ActionMenu); }

int32_t TListChoiceGrid::RowCount() { return List ? List->Count() : 0; }

std::string TListChoiceGrid::RowText(int32_t row) {
  PStr s;
  if (List) List->StringAt(row, s);
  return Str(s);
}

// The header row carries the column's width, at least 32 characters: a FirstNumber of 20 gives 32,
// one of 50 gives 50. RunRowEditor uses the same rule, so the editor matches the column.
TTaggedStrNode* TListChoiceGrid::GetRowCells(int32_t row) {
  const int width = std::max<int>(Dialog->Args.FirstNumber, kMinColumnWidth);
  if (row == kHeaderRow) return NewTaggedStrNode(PStr(Dialog->Args.Text), int32_t(width | kCellCentre), nullptr);
  return NewTaggedStrNode(PStr(RowText(row)), 0, nullptr);
}

namespace {
// The library function through the handler calls, for the window as owner.
bool CallLibraryHandler(TListChoiceDlg* dialog, const TListChoiceHandler& h, PStr& text) {
  // A handler of kind 5 is called under the name _Handler_5.
  const PStr name("_Handler_" + std::to_string(h.Kind)), library(h.Library), function(h.Function);
  THandlerRef ref;
  ref.Name = name.b;
  ref.Library = library.b;
  ref.Function = function.b;
  ref.Module = dialog->Module;
  unsigned char value[256] = {};
  // The length byte travels with the text: "abc" copies 4 bytes. The same buffer brings the
  // handler's changes back, and on failure the caller's text stays as it was.
  std::memcpy(value, text.b, size_t(text.b[0]) + 1);
  // The handler's own program cannot hold the window's list: the command handler gets its text alone.
  if (!CallEventHandler(dialog, ref, nullptr, kTypeString, value, 0)) return false;
  std::memcpy(text.b, value, size_t(value[0]) + 1);
  return true;
}
}  // namespace

// A missing handler also gives false, so callers for whom no handler means consent test HasHandler
// first. The window and the record are popped in the reverse order of their pushing.
bool TListChoiceGrid::CallHandler(uint8_t kind, PStr& text) {
  const TListChoiceHandler* h = Dialog->Args.FindHandler(kind);
  if (!h) return false;
  TNamedValueList* record = Dialog->Args.NamedValues.get();
  PushEditorWindow(this);
  if (record) PushEditRecord(record);
  const bool answer = gCall ? gCall(*h, text) : CallLibraryHandler(Dialog, *h, text);
  if (record) PopEditRecord();
  PopEditorWindow();
  return answer;
}

// For an addition the row is ignored and the selection moves to the end: with 4 strings before, it
// goes to position 4. If the list refuses the change, nothing is redrawn or moved.
void TListChoiceGrid::Store(bool add, int32_t row, const PStr& text) {
  if (!List) return;
  if (add ? List->Add(text.b) : List->ReplaceAt(row, text.b)) {
    Refresh();
    if (add) MoveTo(0, List->Count() - 1);
  }
}

// An insert or edit handler runs in place of the built-in editor, which then opens only if the
// handler leaves kActContinue. Without such a handler the editor opens directly.
void TListChoiceGrid::EditRow(bool add) {
  if (!List || (!add && !HasCurrentRow())) return;
  const uint8_t kind = add ? kInsert : kEdit;
  if (HasHandler(kind)) {
    // Cleared first, so that an action left by an earlier handler is not taken for this one's.
    SetCustomDlgAction(0);
    // Kept because the handler may move the selection; the text must go back to the row it was
    // read from.
    const int32_t row = CurrentRow;
    PStr text(add ? std::string() : RowText(row));
    TUiHold hold(this);
    const bool answer = CallHandler(kind, text);
    if (!hold.Alive()) return;
    if (answer) Store(add, row, text);
    // The action is followed even when the handler answered false and nothing was stored.
    const uint8_t action = GetCustomDlgAction();
    SetCustomDlgAction(0);
    const int32_t last = std::max<int32_t>(0, RowCount() - 1);
    switch (action) {
      case kActContinue: break;
      case kActOk: Dialog->PostClose(true); return;
      case kActCancel: Dialog->PostClose(false); return;
      case kActFirst: case kActNext: case kActPrev: case kActLast: {
        if (add) return;
        // The step counts from the row current after the handler. With 5 rows, kActNext on row 4
        // gives 5, which is past the last row and ends the walk.
        const int32_t to = action == kActFirst ? 0 : action == kActLast ? last
                                                 : CurrentRow + (action == kActNext ? 1 : -1);
        // Past either end the walk is over: editing the same row again would never end.
        if (to < 0 || to > last) return;
        MoveTo(0, to);
        // Posted, not called, so that this edit returns before the next begins; a walk over a long
        // list would otherwise nest one call per row.
        PostMessageA(Window, WM_COMMAND, CmdEditRow, 0);
        return;
      }
      case kActRepeat:
        if (add) PostMessageA(Window, WM_COMMAND, CmdAddRow, 0);
        return;
      default: return;
    }
  }
  RunRowEditor(add);
}

// The kNewRow handler may fill in or refuse a new row, while kEditBegins can only make the editor
// read-only. After OK the check handler may still alter or refuse the text before Store gets it.
void TListChoiceGrid::RunRowEditor(bool add) {
  const int32_t row = CurrentRow;
  PStr text(add ? std::string() : RowText(row));
  bool readOnly = false;
  TUiHold hold(this);
  if (add && HasHandler(kNewRow) && !CallHandler(kNewRow, text)) return;
  if (!add && HasHandler(kEditBegins)) {
    // The handler gets a copy, so what it does to the text does not reach the editor.
    PStr seen = text;
    readOnly = !CallHandler(kEditBegins, seen);
  }
  if (!hold.Alive()) return;
  const int width = std::max<int>(Dialog->Args.FirstNumber, kMinColumnWidth);
  auto* editor = new TRowEditDlg(Dialog, trw::UiText(add ? kTextNewRow : kTextEditRow), width);
  if (!editor->Build(width, readOnly)) {
    TUiObject::Free(editor);
    return;
  }
  unsigned char buffer[256] = {};
  std::memcpy(buffer, text.b, size_t(text.b[0]) + 1);
  // The editor is freed by the call on either outcome. OK in a read-only editor stores nothing.
  if (!RunDialogAndFree(editor, buffer) || readOnly || !hold.Alive()) return;
  std::memcpy(text.b, buffer, size_t(buffer[0]) + 1);
  const uint8_t check = add ? kBeforeAdd : kBeforeStore;
  if (HasHandler(check) && (!CallHandler(check, text) || !hold.Alive())) return;
  Store(add, row, text);
}

// The handler sees the row's text and may refuse the deletion; its changes to the text are
// dropped.
void TListChoiceGrid::DeleteRow() {
  if (!List || !HasCurrentRow()) return;
  const int32_t row = CurrentRow;
  PStr text(RowText(row));
  TUiHold hold(this);
  if (HasHandler(kBeforeDelete) && (!CallHandler(kBeforeDelete, text) || !hold.Alive())) return;
  if (List->DeleteAt(row)) Refresh();
}

// The action is the handler's input text. The rows are redrawn only after a true answer, since the
// handler may have changed the list.
void TListChoiceGrid::RunListCommand(const std::string& action) {
  PStr text(action);
  TUiHold hold(this);
  if (!CallHandler(kCommand, text) || !hold.Alive()) return;
  Refresh();
  if (Window) SetFocus(Window);
}

//--- what a handler reads and sets

bool TListChoiceGrid::ReadAttr(const unsigned char* name, void* value, uint8_t& type) {
  // The name is length-prefixed: byte 0 holds the count and the characters follow.
  const std::string attr(reinterpret_cast<const char*>(name + 1), name[0]);
  if (attr == "ОРИГ_ЗАГОЛОВОК"_ru) return PutAttrText(value, type, Dialog->Frame ? Dialog->Frame->TitleCopy : "");
  return ReadListWindowAttr(this, Dialog, attr, value, type);
}

bool TListChoiceGrid::WriteAttr(const unsigned char* name, const void* value, uint8_t type) {
  // A caption set follows the one the window opened with, so that repeated settings do not pile up.
  const std::string attr(reinterpret_cast<const char*>(name + 1), name[0]);
  return WriteListWindowAttr(this, Dialog, Dialog->Args.Title, attr, value, type);
}

//--- running

void SetListChoiceCall(TListChoiceCall call) { gCall = std::move(call); }

// True means that the window ran, even if it was cancelled; whether a row was picked shows only in
// chosen.
bool RunListChoiceDialog(TModuleBase* module, TListChoiceArgs& args, int32_t& chosen) {
  return RunListChoiceWindow(GetLiveDialogParent(module), module, args, chosen) != 0;
}

int RunListChoiceWindow(TUiObject* parent, TModuleBase* module, TListChoiceArgs& args, int32_t& chosen) {
  chosen = -1;
  // Without the program's list (a window shown by itself) the strings are a list of the window's own.
  std::unique_ptr<TListObject> own;
  TListObject* list = args.List;
  if (!list) {
    own = std::make_unique<TListObject>(uint8_t(kTypeList));
    if (!own->InitFields()) return 0;
    for (const std::string& s : args.Items) own->Add(PStr(s).b);
    list = own.get();
  }
  TFilterSelectDialog::TArgs shape;
  shape.label = args.Message.empty() ? nullptr : args.Message.c_str();
  shape.options = args.Options;
  shape.buttonFlags = kOkCancel;
  // A request for 3 rows shows 5 and one for 80 shows 50.
  shape.visibleRows = std::clamp(args.Rows, 5, 50);
  shape.helpTopic = args.Help.c_str();
  auto* dialog = new TListChoiceDlg(parent, module, args, list);
  // Must come before Construct, as the grid takes these pointers when it is created.
  BuildUserCommands(args.UserMenu, args.UserButtons, dialog->UserMenu, dialog->UserButtons, shape.userButtons);
  dialog = TFilterSelectDialog::Construct(dialog, shape);
  if (!dialog) return 0;
  const int32_t count = list->Count();
  // Position 7 in a list of 3 becomes 2. An empty list is handled apart because clamp needs its
  // upper bound to be no less than the lower.
  int32_t row = count ? std::clamp(args.Position, 0, count - 1) : 0;
  TUiHold hold(dialog);
  const int code = RunDialog(dialog, &row);
  if (hold.Alive()) TUiObject::Free(dialog);
  // The count is read again since rows may have come or gone while the window ran. With an empty
  // list, OK leaves chosen at -1.
  if (code == IDOK && row >= 0 && row < list->Count()) chosen = row;
  return code == IDOK ? IDOK : IDCANCEL;
}

void InstallBlankWindows() {
  // The current set is read first and one hook replaced, so the other windows' hooks stay in
  // place.
  TBlankWindows windows = BlankWindows();
  windows.RunListChoice = RunListChoiceDialog;
  SetBlankWindows(windows);
  // The language's list windows leave the column of the cell they closed on.
  SetLastEditColumnSink([](const std::string& text) { SetLastEditColumn(PStr(text).b); });
}
