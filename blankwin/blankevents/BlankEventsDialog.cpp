// The events of a blank as a table (event, library, function) in a selection
// dialog, each edited in a record dialog; all on a copy of the blank's list.
#include "blankwin/blankevents/BlankEventsDialog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/TListNode.h"
#include "formula/handlers/BlankEvents.h"
#include "tables/TCollectionGrid.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiEditCombo.h"
#include "winframe/TUiInputLine.h"

namespace {

// Edits a blank's event handlers on a copy of the list and replaces the caller's list only after
// OK with something changed. EditBlankEvents makes the copy and runs the selection dialog, whose
// table draws the rows and turns commands into edits, deletions or a jump to a handler. Adding and
// editing pass through the record dialog, which checks the input, writes it into the same copy and
// sets the table's Changed flag. That flag is read after the run and decides whether the copy is
// handed over.
constexpr uint16_t kHelpEvents = 4104;
constexpr uint16_t kCmdGoTo = 1019;
const char* const kHeadings[3] = {"Имя события"_ru, "Библиотека"_ru, "Функция"_ru};

// The text starts with its length byte; a null pointer gives an empty string.
std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

std::string NameOf(TBlankEvent* e) {
  PStr name;
  e->GetName(name);
  return std::string(name.View());
}

class TBlankEventsDialog;

// Shows the copy of the list and carries out the commands on it. Events is borrowed:
// EditBlankEvents owns the copy and has to keep it alive longer than the table.
class TBlankEventTable : public TColumnListGrid {
 public:
  TBlankEventList* Events;
  TBlankEventsDialog* Dialog;
  // Set by a stored record or a deletion and not cleared again, so undoing an edit by hand still
  // counts as a change.
  bool Changed = false;

  TBlankEventTable(TSelectTableFrame* frame, TBlankEventsDialog* dialog, TBlankEventList* events, uint32_t options);
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool GetSettingsSection(PStr& section) override {
    section = PStr("BlEventTabl");
    return true;
  }
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;
  // The position pane says "Изменено" once the copy was changed.
  void AddStatusTexts(TTaggedStrNode*& chain) override {
    // The base class fills a chain of its own first, so that its first node can be altered without
    // touching what the caller's chain already holds.
    TTaggedStrNode* mine = nullptr;
    TColumnListGrid::AddStatusTexts(mine);
    if (Changed && mine) {
      PStr position;
      PStrFromHeap(mine->Text, position);
      SetHeapPStr(mine->Text, PStr("Изменено "_ru + std::string(position.View())));
    }
    if (mine) ListAppend(chain, mine);
  }

  TBlankEvent* Current() { return HasCurrentRow() ? Events->EventAt(CurrentRow) : nullptr; }
  void EditEvent(bool add);
  // The grid must be given the collection again after an insertion or deletion, since its number
  // of rows has changed.
  void Reread() {
    SetCollection(Events, CurrentRow);
    Refresh();
  }

 private:
  int32_t widths_[3] = {};
  void MeasureColumns();
};

class TBlankEventsDialog : public TFilterSelectDialog {
 public:
  TBlankEventList* Events;
  // Held by reference, so the caller's vector must live as long as the dialog; record dialogs read
  // it whenever an event is added.
  const std::vector<std::string>& ObjectEvents;
  bool Choose;
  TBlankEventTable* Table = nullptr;
  TBlankEventJump Jump;

  TBlankEventsDialog(TUiObject* owner, TBlankEventList* events, const std::vector<std::string>& objectEvents,
                     bool choose)
      : TFilterSelectDialog(owner, "События бланка"_ru), Events(events), ObjectEvents(objectEvents), Choose(choose) {}
  TTableGrid* CreateGrid(TSelectTableFrame* frame, uint32_t options, void*) override {
    HelpContext = kHelpEvents;
    // Kept so that EditBlankEvents can read the Changed flag once the run is over.
    Table = new TBlankEventTable(frame, this, Events, options);
    return Table;
  }
};

// One event: its name (offered from the vocabulary), library, function and options.
class TBlankEventDialog : public TTableRecordDialog {
 public:
  TBlankEventTable* List;
  TUiEditCombo* Name = nullptr;
  TUiInputLine *Library = nullptr, *Function = nullptr;
  TUiCheckGroup* Options = nullptr;

  TBlankEventDialog(TUiObject* owner, TBlankEventTable* list, bool add)
      : TTableRecordDialog(owner, "Редактирование обработчика события"_ru, 1, add, list), List(list) {
    HelpContext = kHelpEvents;
  }

  bool BuildRecordControls() override {
    Name = TUiEditCombo::Construct(this, 14, 1, 30, kBlankEventNameMax + 1);
    bool ok = AddControlEx(Name, "Событие"_ru, true, 0, false);
    Library = TUiInputLine::ConstructLongText(this, 14, 2, 20, 255);
    ok = ok && AddControlEx(Library, "Библиотека"_ru, true, 0, false);
    Function = TUiInputLine::ConstructLongText(this, 14, 3, 20, 255);
    ok = ok && AddControlEx(Function, "Функция"_ru, true, 0, false);
    // The order of the items fixes their option bits, 1, 2 and 4, which the masks with 7 and the
    // EnableItems calls below rely on.
    TStrNode* items = NewStrNode(PStr("Обновление бланка"_ru).b,
                                 NewStrNode(PStr("Очистка бланка"_ru).b,
                                            NewStrNode(PStr("Считывание граф ввода"_ru).b, nullptr)));
    Options = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 5, items, "Опции"_ru, false);
    ok = ok && AddControl(Options, nullptr);
    return ok && AddStdButtons(0x40 | 0x100);
  }

  void Show(const std::string& name, const std::string& library, const std::string& function, uint16_t options) {
    Name->SetData(name);
    PStr lib(library), fn(function);
    Library->SetData(lib.b);
    Function->SetData(fn.b);
    Options->SetData(options & 7);
    // The name can be typed for a new event only; StoreRecord changes the handler and options of
    // an existing one, not its name.
    EnableControl(Name, IsNewRecord());
    // Clearing the blank goes with its refresh, rereading the inputs without it.
    Options->EnableItems(2, (options & kEventRefresh) != 0);
    Options->EnableItems(4, (options & kEventRefresh) == 0);
  }

  bool PrepareNewRecord() override {
    std::vector<std::string> names = BuildBlankEventNames(List->Dialog->ObjectEvents, List->Events);
    // Emptied before filling, or the offered names would pile up if another new record is prepared
    // in the same dialog.
    if (Name->Window) SendMessageA(Name->Window, CB_RESETCONTENT, 0, 0);
    for (const std::string& n : names) Name->AddString(PStr(n).b);
    Show("", "", "", 0);
    return true;
  }

  bool LoadRecord() override {
    TBlankEvent* e = List->Current();
    if (!e) return false;
    Show(NameOf(e), Text(e->GetLibrary()), Text(e->GetFunction()), e->GetOptions());
    return true;
  }

  // A record that fails the checks stays in the dialog, without a message.
  bool StoreRecord() override {
    PStr lib, fn;
    Library->GetData(lib.b);
    Function->GetData(fn.b);
    // Trimmed before the checks, so a library or function made of spaces counts as empty and is
    // refused.
    const std::string name = trw::Trim(Name->GetData()), library = trw::Trim(std::string(lib.View())),
                      function = trw::Trim(std::string(fn.View()));
    const uint16_t options = Options->GetData() & 7;
    if (library.empty() || function.empty()) return false;
    TBlankEvent* e = nullptr;
    if (IsNewRecord()) {
      // The name must be new to the copy, which includes events added earlier in this same run.
      if (name.empty() || FindBlankEvent(PStr(name).b, List->Events)) return false;
      e = TBlankEvent::CreateNamed(PStr(name).b);
      if (!e || !List->Events->Insert(e)) {
        // The list did not take the event, so it is still ours to free.
        delete e;
        return false;
      }
    } else {
      e = List->Current();
      if (!e) return false;
      // An unchanged record counts as stored but leaves Changed alone, so looking at an event and
      // pressing OK does not replace the caller's list.
      if (Text(e->GetLibrary()) == library && Text(e->GetFunction()) == function && e->GetOptions() == options)
        return true;
    }
    e->SetHandler(PStr(library).b, PStr(function).b, options);
    List->Changed = true;
    List->Reread();
    return true;
  }
};

TBlankEventTable::TBlankEventTable(TSelectTableFrame* frame, TBlankEventsDialog* dialog, TBlankEventList* events,
                                   uint32_t options)
    : TColumnListGrid(frame, options, nullptr, nullptr, nullptr), Events(events), Dialog(dialog) {
  HelpContext = kHelpEvents;
  SetCollection(Events, 0);
  MeasureColumns();
}

// Each column as wide as its heading or its widest text.
void TBlankEventTable::MeasureColumns() {
  // Starting again from the headings lets a column shrink as well as grow. A heading of 7 bytes
  // asks for 9 and a text of 20 for 21, so that column gets 21.
  for (int c = 0; c < 3; ++c) widths_[c] = int32_t(strlen(kHeadings[c])) + 2;
  for (int32_t i = 0; i < Events->Count; ++i) {
    TBlankEvent* e = Events->EventAt(i);
    const std::string texts[3] = {NameOf(e), Text(e->GetLibrary()), Text(e->GetFunction())};
    for (int c = 0; c < 3; ++c) widths_[c] = std::max<int32_t>(widths_[c], int32_t(texts[c].size()) + 1);
  }
}

TTaggedStrNode* TBlankEventTable::GetRowCells(int32_t row) {
  TTaggedStrNode* chain = nullptr;
  auto add = [&](const std::string& text, uint32_t tag) {
    ListAppend(chain, NewTaggedStrNode(PStr(text), int32_t(tag), nullptr));
  };
  if (row == kHeaderRow) {
    for (const char* h : kHeadings) add(h, 0);
  } else if (row >= 0 && row < Events->Count) {
    TBlankEvent* e = Events->EventAt(row);
    add(NameOf(e), 0);
    add(Text(e->GetLibrary()), 0);
    add(Text(e->GetFunction()), 0);
  }
  int c = 0;
  // The width is merged into the tag, which works because the cells were added with tag 0. There
  // are three cells or none, so c stays within widths_.
  for (TTaggedStrNode* n = chain; n; n = static_cast<TTaggedStrNode*>(n->Next), ++c) n->Tag |= widths_[c];
  return chain;
}

bool TBlankEventTable::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdAddRow:
    case CmdInsertRow: return true;
    case CmdEditRow:
    case CmdOpenRow:
    case CmdDeleteSelection: return Current() != nullptr;
    // When an event is being chosen for a caller there is no jump, just as EditBlankEvents then
    // adds no button for it.
    case kCmdGoTo: return !Dialog->Choose && Current() != nullptr;
  }
  return false;
}

void TBlankEventTable::DoCommand(uint16_t& command) {
  const unsigned id = command;
  if (id != CmdAddRow && id != CmdInsertRow && id != CmdEditRow && id != CmdOpenRow && id != CmdDeleteSelection &&
      id != kCmdGoTo)
    return TColumnListGrid::DoCommand(command);
  // The command is marked as dealt with even if it turns out to be disabled, so it goes no
  // further; id keeps its value for the switch.
  command = 0;
  if (!IsCommandEnabled(id)) return;
  switch (id) {
    case CmdAddRow:
    case CmdInsertRow: EditEvent(true); break;
    case CmdEditRow:
    case CmdOpenRow: EditEvent(false); break;
    case CmdDeleteSelection:
      // The enabled check above has made sure that there is a current row; the event freed is the
      // copy's.
      Events->AtFree(CurrentRow);
      Changed = true;
      Reread();
      break;
    case kCmdGoTo: {
      TBlankEvent* e = Current();
      // Noted before closing, because EditBlankEvents reads it after the run and hands it out if
      // the dialog ended with OK.
      Dialog->Jump = {Text(e->GetLibrary()), Text(e->GetFunction())};
      Dialog->PostClose(true);
      break;
    }
  }
}

void TBlankEventTable::EditEvent(bool add) {
  auto* dialog = NewUiDialog<TBlankEventDialog>(Dialog, this, add);
  if (!dialog) return;
  // The table may be destroyed while the record dialog runs, so the hold is asked before any
  // member is touched again.
  TUiHold hold(this);
  RunDialogAndFree(dialog, nullptr);
  if (!hold.Alive()) return;
  if (add && Changed) MoveTo(CurrentColumn, Events->Count - 1);
  MeasureColumns();
  Refresh();
}

}  // namespace

bool EditBlankEvents(TUiObject* owner, const std::vector<std::string>& objectEvents, bool choose, int32_t& index,
                     TBlankEventList*& events, TBlankEventJump* jump) {
  if (jump) *jump = {};
  const int32_t start = index;
  // Reset before the first return, so a failure or a cancel reports no event; start keeps the row
  // asked for.
  index = -1;
  if (!events) return false;
  // The copy is freed on every way out except the last, where it is released to the caller.
  std::unique_ptr<TBlankEventList> copy(CopyBlankEventList(events));
  if (!copy) return false;
  TFilterSelectDialog::TArgs args;
  args.options = kListChange | kListAdd | kListDelete | kListChooseMode;
  args.buttonFlags = 0x40 | 0x100;
  if (!choose) args.userButtons.push_back({"Перейти"_ru, kCmdGoTo});
  auto* dialog = TFilterSelectDialog::Construct(new TBlankEventsDialog(owner, copy.get(), objectEvents, choose), args);
  if (!dialog) return false;
  // With 4 events a start of 2 stays 2, while -1 and 9 both become 4, just past the last row.
  int32_t row = start < 0 ? copy->Count : std::min(start, copy->Count);
  TUiHold hold(dialog);
  const bool ok = RunDialog(dialog, &row) == IDOK;
  bool changed = false;
  TBlankEventJump wanted;
  if (hold.Alive()) {
    // The flag and the jump are taken out before the dialog is freed, and it is freed while the
    // copy its table points to still exists.
    changed = dialog->Table && dialog->Table->Changed;
    wanted = dialog->Jump;
    TUiObject::Free(dialog);
  }
  if (!ok) return false;
  index = row;
  if (jump) *jump = wanted;
  // False means that the list was not replaced, not that nothing was picked: index and jump are
  // already set here.
  if (!changed) return false;
  // The caller's list object is deleted and its pointer replaced, so other pointers to the old
  // object must not be used after a true result.
  delete events;
  events = copy.release();
  return true;
}
