// The menu editor: levels over the user menu lists and the row dialogs.
#include "shell/MenuEditor.h"

#include <algorithm>
#include <initializer_list>

#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "blankwin/libchoice/LibChoice.h"
#include "blankwin/tipop/TipOpEditor.h"
#include "core/FileUtils.h"
#include "shell/MenuConfig.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"

using trw::UiText;

namespace {

// Edits the user menu lists in place through one grid with three kinds of level: the list of
// menus, the items of a menu or submenu, and the favourites. OpenLevel points the grid at another
// list, and TMenuLevelPosition remembers the list left behind. Adding or editing a row runs a
// modal dialog that works on a copy and hands it back through StoreItem or StoreFavourite, which
// also set Changed. The lists must be loaded before the grid is built, which NewMenuEditFrame sees
// to. Both dialogs also run without a grid; the accepted values then stay in the dialog's own
// copy.
constexpr uint16_t kKindTexts[9] = {14867, 14868, 14869, 14871, 14870, 14932, 14933, 15276, 15191};
constexpr uint16_t kLevelZeroTexts[4] = {14865, 14866, 15288, 15336};
// Passed to the caption fields of both dialogs as the width and again as the last argument.
constexpr int kTextLimit = 30;

// The custom menus TRMENU.INI defines, in list order.
std::vector<const TMenuSection*> CustomMenus() {
  // The pointers lead into the configuration's own Sections vector, so the result is fetched anew
  // for each use and must not outlive a reload. Sections with an empty text are left out, which
  // means a position in this list is not a section number.
  std::vector<const TMenuSection*> out;
  if (TMenuConfig* c = MenuConfig())
    for (const TMenuSection& s : c->Sections)
      if (s.IsCustom() && !s.Text.empty()) out.push_back(&s);
  return out;
}

// The remembered level: the list and kind shown before a sub-level was entered.
class TMenuLevelPosition : public TGridLevelPosition {
 public:
  uint8_t Kind;
  // Points at a vector inside the enclosing item, not at a copy. It stays valid while a sub-level
  // is open because edits resize only the list being shown, never one that encloses it.
  TUserMenuList* Items;
  explicit TMenuLevelPosition(TMenuEditGrid* grid) : TGridLevelPosition(grid), Kind(grid->LevelKind), Items(grid->Items) {}
  void Restore(TTableGrid* grid) override {
    auto* g = static_cast<TMenuEditGrid*>(grid);
    g->LevelKind = Kind;
    g->Items = Items;
    // The list of menus is fixed, so only the levels below it offer a new row.
    g->SetOption(kGridNewRow, Kind != 0);
    TGridLevelPosition::Restore(grid);
  }
};

// Builds the chain from the last cell to the first, since each new node takes the existing chain
// as its successor. For cells A, B the node B is made first, then A in front of it, and A is
// returned.
TTaggedStrNode* Cells(std::initializer_list<std::pair<std::string, uint32_t>> cells) {
  TTaggedStrNode* chain = nullptr;
  for (auto i = cells.end(); i != cells.begin();) {
    --i;
    chain = NewTaggedStrNode(PStr(i->first).b, int32_t(i->second), chain);
  }
  return chain;
}

// Answers at most 255 characters, the buffer less its terminator, and an empty string while the
// field has no window.
std::string FieldText(TUiInputLine* field) {
  char text[256] = "";
  if (field && field->Window) GetWindowTextA(field->Window, text, sizeof text);
  return text;
}

}  // namespace

std::string DeleteSubmenuQuestion(const std::string& text) {
  return UiText(14873) + " \"" + text + "\" " + UiText(14874);
}

//--- TMenuEditGrid

TMenuEditGrid::TMenuEditGrid(TUiObject* parent)
    : TTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode | kGridLevels) {}

// Level 0 has four fixed rows followed by the custom menus, so three custom menus give seven rows.
// A list that is not there counts as empty, and the range checks in the other methods rely on
// that.
int32_t TMenuEditGrid::RowCount() {
  switch (LevelKind) {
    case 0: return int32_t(4 + CustomMenus().size());
    case 1: return Items ? int32_t(Items->size()) : 0;
    default: return Favourites() ? int32_t(Favourites()->size()) : 0;
  }
}

// The pointer is untyped: a menu item on level 1, a favourite on level 2, nothing on level 0.
// Callers must check LevelKind before using it, and must not keep it across an add or delete,
// which can move the elements.
void* TMenuEditGrid::GetItem(int32_t, int32_t row, int32_t) {
  if (row < 0 || row >= RowCount()) return nullptr;
  if (LevelKind == 1) return &(*Items)[size_t(row)];
  if (LevelKind == 2) return &(*Favourites())[size_t(row)];
  return nullptr;
}

TTaggedStrNode* TMenuEditGrid::GetRowCells(int32_t row) {
  // The header is answered before the range check, which applies to data rows only. Its numbers
  // are the column widths; data rows pass 0.
  if (row == kHeaderRow) {
    if (LevelKind == 0) return Cells({{UiText(14859), 63 | kCellStretch}});
    if (LevelKind == 1) return Cells({{UiText(14860), 20}, {UiText(14863), 11}, {UiText(14864), 30 | kCellStretch}});
    return Cells({{UiText(14860), 35}, {UiText(14861), 11}, {UiText(14862), 15 | kCellStretch}});
  }
  if (row < 0 || row >= RowCount()) return nullptr;
  if (LevelKind == 0) {
    if (row < 4) return Cells({{UiText(kLevelZeroTexts[row]), 0}});
    // Custom menus start after the four fixed rows: row 6 shows CustomMenus()[2].
    return Cells({{CustomMenus()[size_t(row - 4)]->EditorText, 0}});
  }
  if (LevelKind == 1) {
    const TUserMenuItem& item = (*Items)[size_t(row)];
    std::string text = item.Kind == kActSeparator ? "---" : item.Text;
    // Kinds beyond the table share its last text, so an unexpected value in a list cannot index
    // past the end.
    return Cells({{text, 0}, {UiText(kKindTexts[std::min<int>(item.Kind, 8)]), 0}, {item.Command, 0}});
  }
  const TFavouriteBlank& f = (*Favourites())[size_t(row)];
  return Cells({{f.Name, 0}, {UiText(f.Archive ? 14001 : 14000), 0}, {f.File, 0}});
}

bool TMenuEditGrid::GetSettingsSection(PStr& section) {
  section = PStr("MenuEditor");
  return true;
}

// On level 0 every row counts as enterable, even a custom menu that has no item list; OpenLevel is
// what refuses that one.
bool TMenuEditGrid::IsLevelRow(int32_t row) {
  if (LevelKind == 0) return row >= 0 && row < RowCount();
  if (LevelKind == 1) return row >= 0 && row < RowCount() && (*Items)[size_t(row)].Kind == kActSubmenu;
  return false;
}

TGridLevelPosition* TMenuEditGrid::SaveLevelState() { return new TMenuLevelPosition(this); }

// Works out the target in local variables and changes the grid only once everything is checked, so
// a refusal leaves the shown level as it was. Submenus open as kind 1 again, which lets them nest
// to any depth.
bool TMenuEditGrid::OpenLevel(int32_t row) {
  TUserMenuList* list = nullptr;
  uint8_t kind = 1;
  if (LevelKind == 0) {
    switch (row) {
      case 0: list = UserMenuItems(); break;
      case 1: kind = 2; break;
      case 2: list = HelpMenuItems(); break;
      case 3: list = SetupMenuItems(); break;
      default: {
        auto menus = CustomMenus();
        if (row < 4 || row - 4 >= int32_t(menus.size())) return false;
        // Custom sections are looked up by their own number, counted from the first custom one:
        // section index 11 is custom menu 2.
        TCustomSectionItems* s = FindCustomSection(menus[size_t(row - 4)]->Index - kFirstCustomSection);
        if (!s) return false;  // listed, but without an item file
        list = &s->Items;
      }
    }
    if (kind == 1 && !list) return false;
    if (kind == 2 && !Favourites()) return false;
  } else if (LevelKind == 1) {
    if (!IsLevelRow(row)) return false;
    list = &(*Items)[size_t(row)].Items;
  } else {
    return false;
  }
  LevelKind = kind;
  Items = list;
  SetOption(kGridNewRow, true);
  return true;
}

bool TMenuEditGrid::OpenData() {
  // Only the outermost level is reset here. Deeper down, LevelKind and Items were already set by
  // OpenLevel or Restore and must survive a reopening of the data.
  if (GetLevelDepth() == 0) {
    LevelKind = 0;
    Items = nullptr;
    SetOption(kGridNewRow, false);
  }
  return true;
}

bool TMenuEditGrid::IsCommandEnabled(unsigned command) {
  if (LevelKind != 0) {
    switch (command) {
      case CmdEditRow:
      // The new row sits at index RowCount(), so it can be neither edited nor deleted.
      case CmdDeleteSelection: return CurrentRow >= 0 && CurrentRow < RowCount();
      case CmdAddRow:
      case CmdInsertRow: return true;
    }
  }
  return TTableGrid::IsCommandEnabled(command);
}

void TMenuEditGrid::DoCommand(uint16_t& command) {
  // The base class gets the command first and sets it to 0 once handled, so the original value is
  // kept for the switch below.
  uint16_t asked = command;
  TTableGrid::DoCommand(command);
  if (command == 0) return;
  bool done = true;
  switch (asked) {
    case CmdEditRow:
      if (LevelKind != 0 && CurrentRow < RowCount()) EditRow(CurrentRow, false);
      break;
    case CmdAddRow:
    case CmdInsertRow:
      // Adding and inserting do the same thing: the new entry goes to the end of the list.
      if (LevelKind != 0) EditRow(RowCount(), true);
      break;
    case CmdOpenRow:
      // Opening a row means entering a menu on level 0 and editing everywhere else, submenu rows
      // included. On the new row it starts an addition.
      if (LevelKind == 0) EnterLevel(CurrentRow);
      else if (CurrentRow < RowCount()) EditRow(CurrentRow, false);
      else EditRow(RowCount(), true);
      break;
    case CmdDeleteSelection:
      if (LevelKind != 0) DeleteRow(CurrentRow);
      break;
    default: done = false;
  }
  if (done) command = 0;
}

void TMenuEditGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  TTableGrid::AddStatusTexts(chain);
  if (LevelKind == 1)
    ListAppend(chain, NewTaggedStrNode(PStr(UiText(14872) + " " + std::to_string(GetLevelDepth())).b, 0, nullptr));
}

// Changed serves as the return channel from the dialog. It is cleared first, set by the store
// methods, and then combined with its earlier value so that older edits are not forgotten. The
// dialog's exit code is not used: one dialog can page over several rows, and what it stored on the
// way stays stored even if it is cancelled later.
bool TMenuEditGrid::EditRow(int32_t row, bool add) {
  TUiObject* owner = GetOwnerWindow();
  bool before = Changed;
  Changed = false;
  if (LevelKind == 1 && Items) {
    TUserMenuItem blank;
    blank.Kind = kActBlank;
    RunDialogAndFree(NewUiDialog<TMenuItemDialog>(owner, add ? blank : (*Items)[size_t(row)], add, this), nullptr);
  } else if (LevelKind == 2 && Favourites()) {
    RunDialogAndFree(NewUiDialog<TFavouriteDialog>(owner, add ? TFavouriteBlank() : (*Favourites())[size_t(row)],
                                                   add, this),
                     nullptr);
  }
  bool changed = Changed;
  Changed = before || changed;
  Refresh();
  return changed;
}

bool TMenuEditGrid::StoreItem(int32_t row, bool add, TUserMenuItem edited) {
  if (LevelKind != 1 || !Items || (!add && (row < 0 || row >= RowCount()))) return false;
  // Clears what the kind cannot have, so the stored item obeys the rule whatever the caller passed
  // in.
  if (edited.Kind == kActSubmenu) edited.Command.clear();
  if (edited.Kind == kActSeparator) edited.Text.clear(), edited.Command.clear();
  bool changed = true;
  if (add) {
    if (edited.Kind != kActSubmenu) edited.Items.clear();
    Items->push_back(std::move(edited));
  } else {
    TUserMenuItem& item = (*Items)[size_t(row)];
    // Whenever the kind turns into or away from a submenu, the nested items are dropped; a submenu
    // that has just become one starts empty.
    if (item.Kind == kActSubmenu && edited.Kind != kActSubmenu) edited.Items.clear();
    if (item.Kind != kActSubmenu && edited.Kind == kActSubmenu) edited.Items.clear();
    changed = item.Text != edited.Text || item.Command != edited.Command || item.Kind != edited.Kind;
    // The id belongs to the stored item and survives an edit of its other values.
    edited.Id = item.Id;
    // The nested items are taken from the stored entry, not from the dialog's copy. This must
    // happen before the assignment below, which overwrites them.
    if (item.Kind == kActSubmenu && edited.Kind == kActSubmenu) edited.Items = std::move(item.Items);
    item = std::move(edited);
  }
  if (changed) Changed = true;
  Refresh();
  return changed;
}

bool TMenuEditGrid::StoreFavourite(int32_t row, bool add, const TFavouriteBlank& edited) {
  if (LevelKind != 2 || !Favourites() || (!add && (row < 0 || row >= RowCount()))) return false;
  bool changed = true;
  if (add) {
    Favourites()->push_back(edited);
  } else {
    TFavouriteBlank& f = (*Favourites())[size_t(row)];
    // Compared before the assignment, so confirming a dialog without altering anything does not
    // mark the editor changed.
    changed = f.Name != edited.Name || f.File != edited.File || f.Archive != edited.Archive;
    f = edited;
  }
  if (changed) Changed = true;
  Refresh();
  return changed;
}

bool TMenuEditGrid::DeleteRow(int32_t row) {
  if (row < 0 || row >= RowCount()) return false;
  if (LevelKind == 1) {
    TUserMenuItem& item = (*Items)[size_t(row)];
    // Only a submenu asks first, because erasing it takes all its nested items along.
    if (item.Kind == kActSubmenu && !AskYesNo(GetOwnerWindow(), DeleteSubmenuQuestion(item.Text), 0)) return false;
    Items->erase(Items->begin() + row);
  } else if (LevelKind == 2) {
    Favourites()->erase(Favourites()->begin() + row);
  } else {
    return false;
  }
  Changed = true;
  Refresh();
  return true;
}

//--- TMenuEditFrame

TMenuEditFrame::TMenuEditFrame(TUiDialog* page) : TTableFrame(page) {}
TTableGrid* TMenuEditFrame::CreateGrid(void*) { return new TMenuEditGrid(this); }
TMenuEditFrame* NewMenuEditFrame(TUiDialog* page) {
  // The lists are loaded before the grid exists, as its rows are read straight from them.
  LoadUserMenus();
  return TTableFrame::Construct(new TMenuEditFrame(page), nullptr);
}

//--- TMenuCommandInput

TMenuCommandInput* TMenuCommandInput::Construct(TMenuItemDialog* parent, int column, int row, int width) {
  if (!parent) return nullptr;
  auto* f = new TMenuCommandInput(parent);
  if (!f->Place(column, row, width, 1, uint16_t(255 | kInputDrop))) {
    TUiObject::Free(f);
    return nullptr;
  }
  return f;
}

// The kind selected at this moment decides which chooser opens. Kinds without one, and a cancelled
// choice, answer false and leave text untouched.
bool TMenuCommandInput::ButtonPressed(PStr& text) {
  auto* d = static_cast<TMenuItemDialog*>(Parent);
  std::string command(text.View()), name;
  bool chosen = false;
  switch (uint8_t(d->Kind->GetData())) {
    case kActCodeLine: chosen = ChooseLibFunctionCall(d, command, name); break;
    case kActProgram: chosen = ChooseCodeProgramFile(d, command); break;
    case kActRunFile: chosen = ChooseProgramFile(d, command); break;
    case kActTipOp:
      chosen = ChooseTipOpName(d, command);
      name = command;
      break;
    default: break;  // the blank chooser is not there yet; events have none
  }
  if (!chosen) return false;
  // A name supplied by the chooser becomes the item's caption only while that field is blank; a
  // caption already typed is kept.
  if (!name.empty() && trw::Trim(FieldText(d->Text)).empty()) SetWindowTextA(d->Text->Window, name.c_str());
  text = PStr(command);
  return true;
}

// A program file in the open-file dialog: absolute and upper-cased.
bool ChooseProgramFile(TUiObject* owner, std::string& file) {
  TFilterNode* filters = AddFileFilter(UiText(14757), "*", nullptr);
  filters = AddFileFilter(UiText(14939), UiText(14940), filters);
  int index = 1;
  PStr name(file);
  // A cancelled dialog returns before file is assigned, so the caller keeps its old value.
  if (!ChooseFile(owner, UiText(14936), filters, index, 1, name)) return false;
  file = trw::Upper(ExpandPath(name.View()));
  return true;
}

//--- TMenuItemDialog

TMenuItemDialog::TMenuItemDialog(TUiObject* owner, const TUserMenuItem& item, bool add, TMenuEditGrid* grid)
    : TTableRecordDialog(owner, UiText(add ? 14881 : 14882).c_str(), 1, add, grid),
      Item(item),
      WasSubmenu(!add && item.Kind == kActSubmenu),
      Grid(grid) {
  HelpContext = 4208;
}

bool TMenuItemDialog::BuildRecordControls() {
  Text = TUiInputLine::Construct(this, 2, 3, kTextLimit, 1, kTextLimit);
  if (!Text || !AddControlEx(Text, UiText(14878).c_str(), false, 0, false)) return false;
  TStrNode* kinds = nullptr;
  // Runs from 8 down to 0 because each entry goes in front of the chain. The list position then
  // equals the kind number, which is what SetData and GetData rely on.
  for (int i = 8; i >= 0; --i) kinds = NewStrNodeRes(kKindTexts[i], kinds);
  Kind = TUiComboBox::ConstructDropList(this, 2, 6, kinds);
  if (!Kind || !AddControlEx(Kind, UiText(14863).c_str(), false, 0, false)) return false;
  Command = TMenuCommandInput::Construct(this, 2, 9, 50);
  return Command && AddControlEx(Command, UiText(14884).c_str(), false, 0, false) && AddStdButtons(0x0040 | 0x0100);
}

void TMenuItemDialog::GetCaption(bool newRecord, std::string& text) { text = UiText(newRecord ? 14881 : 14882); }

void TMenuItemDialog::AfterShow() {
  TTableRecordDialog::AfterShow();
  // Without the grid there is no row to load: the given item is shown.
  if (!HasTable()) ShowItem();
}

void TMenuItemDialog::ShowItem() {
  SetWindowTextA(Text->Window, Item.Text.c_str());
  SetWindowTextA(Command->Window, Item.Command.c_str());
  // Item.Kind already holds this value, so the refresh that follows sees no change of kind and
  // does not clear the texts just set.
  Kind->SetData(std::min<uint16_t>(Item.Kind, 8));
  Refresh();
}

bool TMenuItemDialog::PrepareNewRecord() {
  Item = TUserMenuItem();
  Item.Kind = kActBlank;
  WasSubmenu = false;
  ShowItem();
  return true;
}

bool TMenuItemDialog::LoadRecord() {
  auto* item = Grid ? static_cast<TUserMenuItem*>(Grid->GetItem(0, Grid->CurrentRow, 0)) : nullptr;
  // GetItem's pointer is a menu item only on level 1, so the level is checked before anything is
  // read through it.
  if (!item || Grid->LevelKind != 1) return false;
  Item = *item;
  WasSubmenu = item->Kind == kActSubmenu;
  ShowItem();
  return true;
}

void TMenuItemDialog::RefreshControls() {
  TTableRecordDialog::RefreshControls();
  if (!Kind || !Kind->Window) return;
  uint8_t kind = uint8_t(Kind->GetData());
  // Item.Kind doubles as the kind last seen. The fields are therefore cleared once, when the
  // selection changes, and not on every refresh; switching back does not bring the old texts back.
  if (kind != Item.Kind) {
    Item.Kind = kind;
    // A submenu has no command; a separator neither, nor a text.
    if (kind == kActSubmenu || kind == kActSeparator) SetWindowTextA(Command->Window, "");
    if (kind == kActSeparator) SetWindowTextA(Text->Window, "");
  }
  EnableControl(Command, kind != kActSubmenu && kind != kActSeparator);
  EnableControl(Text, kind != kActSeparator);
}

bool TMenuItemDialog::StoreRecord() {
  // False means nothing was stored and the dialog stays on this record. A separator is the one
  // kind allowed to have no text.
  uint8_t kind = uint8_t(Kind->GetData());
  std::string text = FieldText(Text);
  if (kind != kActSeparator && trw::Trim(text).empty()) {
    ShowErrorBox(this, UiText(14888));
    Text->Focus();
    return false;
  }
  // WasSubmenu is needed because RefreshControls has already moved Item.Kind to the new selection.
  // The question quotes Item.Text, the text as loaded, not what is in the field now.
  if (WasSubmenu && kind != kActSubmenu && !AskYesNo(this, DeleteSubmenuQuestion(Item.Text), 0)) return false;
  Item.Kind = kind;
  Item.Text = kind == kActSeparator ? std::string() : text;
  Item.Command = kind == kActSubmenu || kind == kActSeparator ? std::string() : FieldText(Command);
  if (!Grid) return true;
  Grid->StoreItem(Grid->CurrentRow, IsNewRecord(), Item);
  // A stored submenu keeps its items; the next question is about the stored kind.
  WasSubmenu = Item.Kind == kActSubmenu;
  return true;
}

void TMenuItemDialog::EndModal(int code) {
  // Without the grid the record dialog stores nothing itself.
  if (!HasTable() && code != IDCANCEL) {
    TUiHold hold(this);
    // Validation and storing can both show message boxes, so the hold is asked afterwards whether
    // the dialog may still be used; otherwise the base call is skipped.
    if (!ValidateInput() || !StoreRecord() || !hold.Alive()) return;
  }
  TTableRecordDialog::EndModal(code);
}

//--- TFavouriteDialog

TFavouriteDialog::TFavouriteDialog(TUiObject* owner, const TFavouriteBlank& favourite, bool add, TMenuEditGrid* grid)
    : TTableRecordDialog(owner, UiText(add ? 14876 : 14877).c_str(), 1, add, grid), Favourite(favourite), Grid(grid) {
  HelpContext = 4207;
}

bool TFavouriteDialog::BuildRecordControls() {
  Name = TUiInputLine::Construct(this, 2, 3, kTextLimit, 1, kTextLimit);
  if (!Name || !AddControlEx(Name, UiText(14878).c_str(), false, 0, false)) return false;
  Archive = TUiGridCheckBox::Construct(this, UiText(14880).c_str(), 2, 5);
  if (!Archive || !AddControl(Archive, nullptr)) return false;
  File = TUiInputLine::Construct(this, 2, 8, 50, 1, 255);
  return File && AddControlEx(File, UiText(14879).c_str(), false, 0, false) && AddStdButtons(0x0040 | 0x0100);
}

void TFavouriteDialog::GetCaption(bool newRecord, std::string& text) { text = UiText(newRecord ? 14876 : 14877); }

void TFavouriteDialog::AfterShow() {
  TTableRecordDialog::AfterShow();
  if (!HasTable()) ShowFavourite();
}

void TFavouriteDialog::ShowFavourite() {
  SetWindowTextA(Name->Window, Favourite.Name.c_str());
  SetWindowTextA(File->Window, Favourite.File.c_str());
  Archive->SetCheck(Favourite.Archive ? BST_CHECKED : BST_UNCHECKED);
}

bool TFavouriteDialog::PrepareNewRecord() {
  Favourite = TFavouriteBlank();
  ShowFavourite();
  return true;
}

bool TFavouriteDialog::LoadRecord() {
  auto* f = Grid ? static_cast<TFavouriteBlank*>(Grid->GetItem(0, Grid->CurrentRow, 0)) : nullptr;
  // The same pointer rule as for menu items: it is a favourite only on level 2.
  if (!f || Grid->LevelKind != 2) return false;
  Favourite = *f;
  ShowFavourite();
  return true;
}

bool TFavouriteDialog::StoreRecord() {
  std::string name = FieldText(Name);
  // The name must contain more than blanks but is stored as typed, untrimmed. The file may be
  // empty and is stored in upper case.
  if (trw::Trim(name).empty()) {
    ShowErrorBox(this, UiText(14888));
    Name->Focus();
    return false;
  }
  Favourite.Name = name;
  Favourite.File = trw::Upper(FieldText(File));
  Favourite.Archive = Archive->GetCheck() != 0;
  if (Grid) Grid->StoreFavourite(Grid->CurrentRow, IsNewRecord(), Favourite);
  return true;
}

void TFavouriteDialog::EndModal(int code) {
  // With a grid, the record dialog does the storing. Without one it happens here, and a failed
  // check keeps the dialog open.
  if (!HasTable() && code != IDCANCEL) {
    TUiHold hold(this);
    if (!ValidateInput() || !StoreRecord() || !hold.Alive()) return;
  }
  TTableRecordDialog::EndModal(code);
}
