// The hooks' table and its edit dialog.
#include "blankwin/appevents/AppEventTable.h"

#include <string>

#include "blankwin/AppHooks.h"
#include "blankwin/libchoice/LibChoice.h"
#include "core/SmallText.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiValueBox.h"

using trw::UiText;

namespace {
constexpr uint32_t kColumnWidths[3] = {40, 15, 15 | kCellStretch};
// Text numbers of the column titles; the dialog labels its library and function inputs with the
// last two of them.
constexpr uint16_t kColumnTitles[3] = {22255, 22256, 22257};
}  // namespace

// Fills both texts in every case. For a handler such as "Lib].Run" that does not split, the part
// after "]" is ".Run", so the function shows as "Run"; with no "]", or with nothing after the dot,
// it shows as "?".
void AppHookColumns(const std::string& handler, std::string& library, std::string& function) {
  if (SplitAppHookHandler(handler, library, function)) {
    if (library.empty()) library = "-";
    if (function.empty()) function = "-";
    return;
  }
  // The function still shows when the part after "]" reads.
  library = "?";
  size_t close = handler.find(']');
  std::string rest = close == std::string::npos ? std::string() : handler.substr(close + 1);
  function = rest.size() > 1 && rest[0] == '.' ? rest.substr(1) : "?";
}

//--- TAppEventTable

TAppEventTable::TAppEventTable(TUiObject* parent) : TTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode) {}

// The number of rows is fixed by the hooks' table; when even the first hook is absent the grid is
// empty.
int32_t TAppEventTable::RowCount() { return AppHookAt(0) ? ahCount : 0; }

// The header row carries the column widths in its formats, the hook rows leave them zero. A row
// without a hook gives null.
TTaggedStrNode* TAppEventTable::GetRowCells(int32_t row) {
  std::string texts[3];
  uint32_t formats[3] = {};
  if (row == kHeaderRow) {
    for (int c = 0; c < 3; ++c) {
      texts[c] = UiText(kColumnTitles[c]);
      formats[c] = kColumnWidths[c];
    }
  } else if (const TAppHook* hook = AppHookAt(row)) {
    texts[0] = UiText(hook->TextId);
    AppHookColumns(hook->Handler, texts[1], texts[2]);
  } else {
    return nullptr;
  }
  TTaggedStrNode* chain = nullptr;
  // Built from the last column to the first, because a new node is put in front of the chain it is
  // given.
  for (int c = 2; c >= 0; --c) chain = NewTaggedStrNode(PStr(texts[c]).b, int32_t(formats[c]), chain);
  return chain;
}

bool TAppEventTable::GetSettingsSection(PStr& section) {
  section = PStr("AppEventTable");
  return true;
}

// The rows are a fixed set, so adding is refused, and clearing is offered just for a hook that has
// a handler.
bool TAppEventTable::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdEditRow:
    case CmdOpenRow: return AppHookAt(CurrentRow) != nullptr;
    case CmdDeleteSelection: {
      const TAppHook* hook = AppHookAt(CurrentRow);
      return hook && !hook->Handler.empty();
    }
    case CmdAddRow:
    case CmdCopy: return false;
  }
  return TTableGrid::IsCommandEnabled(command);
}

void TAppEventTable::DoCommand(uint16_t& command) {
  switch (command) {
    case CmdEditRow:
    case CmdOpenRow:
      // The dialog gets this table so that it can page through the rows and refresh them.
      if (AppHookAt(CurrentRow) && EditAppHook(GetOwnerWindow(), CurrentRow, this)) Changed = true;
      break;
    case CmdDeleteSelection:
      if (const TAppHook* hook = AppHookAt(CurrentRow); hook && !hook->Handler.empty()) {
        // Two empty names clear the handler; the row itself stays.
        SetAppHookHandler(CurrentRow, "", "");
        Changed = true;
      }
      break;
    default:
      TTableGrid::DoCommand(command);
      return;
  }
  // Zero marks the command as handled. Commands passed to the base class return earlier and keep
  // the value it left.
  command = 0;
  Refresh();
}

//--- TAppEventFrame

TAppEventFrame::TAppEventFrame(TUiDialog* page) : TTableFrame(page) {}
TTableGrid* TAppEventFrame::CreateGrid(void*) { return new TAppEventTable(this); }
TAppEventFrame* NewAppEventFrame(TUiDialog* page) { return TTableFrame::Construct(new TAppEventFrame(page), nullptr); }

//--- TAppHookDialog

TAppHookDialog::TAppHookDialog(TUiObject* owner, int index, TTableGrid* table)
    : TTableRecordDialog(owner, UiText(22262).c_str(), 1, false, table), Index(index) {
  HelpContext = 4010;
}

bool TAppHookDialog::BuildRecordControls() {
  const TAppHook* hook = AppHookAt(Index);
  if (!hook) return false;
  Name = TUiValueBox::Construct(this, UiText(hook->TextId).c_str(), 2, 3, 50);
  if (!Name || !AddControlEx(Name, UiText(22259).c_str(), false, 0, false)) return false;
  Library = TLibChooseInput::Construct(this, 20, 6, 2);
  if (!Library || !AddControlEx(Library, UiText(22256).c_str(), false, 0, false)) return false;
  Function = TFuncChooseInput::Construct(this, 20, 9, 2);
  return Function && AddControlEx(Function, UiText(22257).c_str(), false, 0, false) && AddStdButtons(0x0040 | 0x0100);
}

void TAppHookDialog::AfterShow() {
  TTableRecordDialog::AfterShow();
  // Without the table there is no row to load: the given hook is shown.
  if (!HasTable()) ShowHook();
}

bool TAppHookDialog::LoadRecord() {
  // The row can have moved since the dialog opened, so Index follows the table; StoreRecord writes
  // to Index and must hit the hook that is shown.
  if (!Table || !AppHookAt(Table->CurrentRow)) return false;
  Index = Table->CurrentRow;
  ShowHook();
  return true;
}

// Fills the controls from the hook in memory, so whatever was typed and not stored is replaced.
void TAppHookDialog::ShowHook() {
  const TAppHook* hook = AppHookAt(Index);
  if (!hook) return;
  std::string library, function;
  SplitAppHookHandler(hook->Handler, library, function);
  Name->SetText(PStr(UiText(hook->TextId)).b);
  SetWindowTextA(Library->Window, library.c_str());
  SetWindowTextA(Function->Window, function.c_str());
  // Browsing offers the functions that fit the hook: its answer and arguments.
  Function->SetBrowse(kLibNoMethods | kLibOnlyResultT | kLibPattern | kLibShowResult | kLibShowParams | kLibShowLine |
                          hook->Flags,
                      hook->ArgKind);
  // The function input must know the library before the user browses in it; RefreshControls
  // repeats this when the typed library changes.
  Function->SetLibrary(library);
}

void TAppHookDialog::RefreshControls() {
  TTableRecordDialog::RefreshControls();
  // This can run before the controls or their windows exist.
  if (!Library || !Library->Window || !Function) return;
  char text[256] = "";
  GetWindowTextA(Library->Window, text, sizeof text);
  Function->SetLibrary(trw::Trim(text));
}

// Writes the typed names to the hook in memory. Both are trimmed before the comparison, so " Lib "
// over a stored "Lib" is no change and does not mark the table.
bool TAppHookDialog::StoreRecord() {
  const TAppHook* hook = AppHookAt(Index);
  if (!hook) return false;
  char text[256] = "";
  GetWindowTextA(Library->Window, text, sizeof text);
  std::string library = trw::Trim(text);
  GetWindowTextA(Function->Window, text, sizeof text);
  std::string function = trw::Trim(text);
  std::string oldLibrary, oldFunction;
  SplitAppHookHandler(hook->Handler, oldLibrary, oldFunction);
  if (library != oldLibrary || function != oldFunction) {
    SetAppHookHandler(Index, library, function);
    AnyChanged = true;
    // The cast gives null when there is no table or when it is another kind of grid, and then only
    // AnyChanged records the change.
    if (auto* table = dynamic_cast<TAppEventTable*>(Table)) table->Changed = true;
  }
  if (Table) Table->Refresh();
  return true;
}

void TAppHookDialog::EndModal(int code) {
  // Without the table the record dialog stores nothing itself.
  if (!HasTable() && code != IDCANCEL) {
    TUiHold hold(this);
    // When validation or storing fails the dialog stays open. The hold covers the case that the
    // dialog was destroyed during these calls, after which it must not be touched.
    if (!ValidateInput() || !StoreRecord() || !hold.Alive()) return;
  }
  TTableRecordDialog::EndModal(code);
}

bool EditAppHook(TUiObject* owner, int index, TTableGrid* table) {
  if (!AppHookAt(index)) return false;
  auto* d = NewUiDialog<TAppHookDialog>(owner, index, table);
  if (!d) return false;
  // Moving stores the shown hook, so a later Cancel keeps what was stored.
  TUiHold hold(d);
  RunDialog(d, nullptr);
  // AnyChanged lives in the dialog, so it is read before the dialog is freed.
  bool changed = hold.Alive() && d->AnyChanged;
  if (hold.Alive()) TUiObject::Free(d);
  return changed;
}
