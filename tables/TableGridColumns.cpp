// The table grid's column settings (widths, search and sort column per table)
// and the menu on the column headers.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/IniFile.h"
#include "core/ModalSeam.h"
#include "core/Text1251.h"
#include "tables/TEditController.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiApp.h"

//--- "ColsWid"

std::string FormatColumnWidths(const int32_t* widths, int32_t count) {
  // Automatic columns at the end are left out: widths 80, -1, 120, -1 give "80,,120", and a table
  // with nothing but automatic columns gives an empty text.
  int32_t last = count - 1;
  while (last >= 0 && widths[last] < 0) --last;
  std::string text;
  for (int32_t c = 0; c <= last; ++c) {
    std::string entry = (c > 0 ? "," : "") + (widths[c] >= 0 ? std::to_string(widths[c]) : std::string());
    if (text.size() + entry.size() > 255) break;  // only whole entries
    text += entry;
  }
  return text;
}

void ParseColumnWidths(std::string_view text, int32_t limit, int32_t* widths, int32_t count) {
  // -1 means automatic, so columns the text doesn't reach, or whose entry is refused below, end up
  // automatic.
  std::fill(widths, widths + count, -1);
  int32_t column = 0;
  std::string entry;
  auto take = [&] {
    // At most five digits keep std::stol in range; a sign or a letter refuses the entry.
    bool digits = !entry.empty() && entry.size() <= 5 &&
                  std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      long v = std::stol(entry);
      // 0 passes and means a hidden column. A width as large as the limit or larger is refused, so
      // "1920" on a work area 1920 wide leaves -1.
      if (v <= 0xFFFF && v < limit) widths[column] = int32_t(v);
    }
    entry.clear();
    // A refused entry still uses up its column, or the later widths would shift: "80,x,120" gives
    // 80, -1, 120.
    ++column;
  };
  for (char c : text) {
    // Tested before take() can run, so widths[column] stays inside the array when the text has
    // more entries than columns.
    if (column >= count) return;
    if (c == ' ') continue;
    if (c == ',') take();
    else entry += c;
  }
  // The last entry has no comma behind it to trigger take().
  if (column < count && !entry.empty()) take();
}

//--- load and save

bool TTableGrid::UsesOwnColumnSettings() { return false; }
// LoadColumnSettings turns these defaults into automatic widths, search column 0 and no sorting.
int32_t TTableGrid::LoadColumnWidth(const PStr&, int32_t) { return -1; }
int32_t TTableGrid::LoadFindColumn(const PStr&) { return -1; }
int32_t TTableGrid::LoadSortColumn(const PStr&) { return -1; }
bool TTableGrid::LoadSortDescending(const PStr&) { return false; }
void TTableGrid::SaveColumnWidth(const PStr&, int32_t, int32_t) {}
void TTableGrid::SaveFindColumn(const PStr&, int32_t) {}
void TTableGrid::SaveSortColumn(const PStr&, int32_t) {}
void TTableGrid::SaveSortDescending(const PStr&, int32_t) {}

static int32_t WorkAreaWidth() {
  RECT r = GetWorkArea();
  return r.right - r.left;
}

// A damaged value leaves the default.
static int32_t ColumnOrDefault(int32_t value, int32_t lowest, int32_t def) {
  // Column numbers are accepted only below kStoredWidths, the size of the stored widths, even if
  // the table itself has fewer columns.
  return value >= lowest && value < kStoredWidths ? value : def;
}

// A column number from the settings file; anything but a whole number is the default.
static int32_t ReadColumn(const PStr& section, const char* key, int32_t lowest, int32_t def) {
  std::string text = SysIniReadString(section.View(), key, "");
  size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  if (start == std::string::npos) return def;
  text = text.substr(start, end - start + 1);
  // A minus is let through because SaveColumnSettings writes -1 for "not sorted"; with lowest 0
  // that value then falls back to the default, which is -1 for SortBy.
  size_t digits = text[0] == '-' ? 1 : 0;
  // A lone minus is refused here, and six characters at most keep std::stoi from overflowing.
  if (text.size() == digits || text.size() > 6 ||
      !std::all_of(text.begin() + long(digits), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return def;
  return ColumnOrDefault(std::stoi(text), lowest, def);
}

void TTableGrid::LoadColumnSettings(const PStr& section) {
  const int32_t limit = WorkAreaWidth();
  if (UsesOwnColumnSettings()) {
    for (int32_t c = kStoredWidths - 1; c >= 0; --c) {
      int32_t w = LoadColumnWidth(section, c);
      // A loaded 0, or a width not below the work area's, leaves the stored width as it was; a
      // negative one is taken over and means automatic.
      if (w != 0 && w < limit) StoredWidths[c] = w;
    }
    SearchColumn = ColumnOrDefault(LoadFindColumn(section), 0, 0);
    SortColumn = ColumnOrDefault(LoadSortColumn(section), 0, -1);
    SortDescending = LoadSortDescending(section) ? 1 : 0;
    return;
  }
  // Without a section name there is nowhere to read from, and the members keep their present
  // values.
  if (section.Len() == 0) return;
  ParseColumnWidths(SysIniReadString(section.View(), "ColsWid", ""), limit, StoredWidths, kStoredWidths);
  SearchColumn = ReadColumn(section, "FindCol", 0, 0);
  SortColumn = ReadColumn(section, "SortBy", 0, -1);
  // The settings file holds no direction, so a sort column read from it starts ascending.
  SortDescending = 0;
}

void TTableGrid::SaveColumnSettings(const PStr& section) {
  if (UsesOwnColumnSettings()) {
    for (int32_t c = kStoredWidths - 1; c >= 0; --c) SaveColumnWidth(section, c, StoredWidths[c]);
    SaveFindColumn(section, SearchColumn);
    SaveSortColumn(section, SortColumn);
    SaveSortDescending(section, SortDescending ? 1 : 0);
    return;
  }
  if (section.Len() == 0) return;
  SysIniWriteString(section.View(), "ColsWid", FormatColumnWidths(StoredWidths, kStoredWidths));
  SysIniWriteInt(section.View(), "FindCol", SearchColumn);
  SysIniWriteInt(section.View(), "SortBy", SortColumn);
}

//--- column commands

bool TTableGrid::HandleColumnCommand(unsigned id) {
  // ShowContextMenu remembered this column; its command arrives later as a posted message, when
  // the mouse may be elsewhere.
  const int32_t column = headerMenuColumn_;
  const bool stored = column >= 0 && column < kStoredWidths;
  switch (id) {
    case CmdHideColumn:
      if (stored) StoredWidths[column] = 0;
      break;
    case CmdAutoWidth:
      headerMenuColumn_ = -1;
      // The column is automatic already, so the layout and the repaint below are spared.
      if (!stored || StoredWidths[column] < 0) return true;
      StoredWidths[column] = -1;
      break;
    case CmdAutoWidthAll: std::fill(std::begin(StoredWidths), std::end(StoredWidths), -1); break;
    case CmdSortColumnUp:
    case CmdSortColumnDown:
      // Sorting returns at once and skips the layout work below, which is for changed widths.
      if (column >= 0) Sort(column, id == CmdSortColumnDown);
      return true;
    case CmdNoSorting:
      if (SortColumn >= 0) Sort(-1, false);
      return true;
    default: return false;
  }
  headerMenuColumn_ = -1;
  // The widths on the screen are worked out anew from StoredWidths at the next layout, so the
  // change needs this flag as well as the repaint.
  LayoutDirty = 1;
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  if (Controller && id != CmdHideColumn) Controller->RepositionEditor();
  return true;
}

//--- the header menu

// The grid's MDI child, when it has one, is made active first; false when it cannot be.
static bool ActivateOwnerMdiChild(HWND window) {
  // Climbs from the grid through its parents to the first MDI child; a grid outside any MDI child
  // falls out of the loop and counts as active.
  for (HWND w = window; w; w = GetParent(w)) {
    if (!(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_MDICHILD)) continue;
    HWND client = GetParent(w);
    if (!client) return false;
    if (HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) != w) SendMessageA(client, WM_MDIACTIVATE, WPARAM(w), 0);
    // Activation can be refused, so the client is asked again instead of taking the message as
    // done.
    return HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == w;
  }
  return true;
}

void TTableGrid::ShowContextMenu(LPARAM clientPoint) {
  POINT p{short(LOWORD(clientPoint)), short(HIWORD(clientPoint))}, offset{};
  int32_t cs, rs;
  // Only the header row has this menu; a click elsewhere goes to the base class.
  if (!Window || !HitTest(p, cs, rs, offset) || rs != 0) {
    TCommandWindow::ShowContextMenu(clientPoint);
    return;
  }
  // Over a marker column this stays -1, which greys the commands for a single column and keeps the
  // sort marks off.
  int32_t column = -1, row;
  const bool marker = cs < MarkerCount;
  if (!marker) VisibleToDataCell(cs, rs, column, row);  // false on the header row, the column still holds
  headerMenuColumn_ = column;
  const bool stored = column >= 0 && column < kStoredWidths;
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT id, const char* text, bool enabled, bool checked) {
    AppendMenuA(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED) | (checked ? MF_CHECKED : 0), id, text);
  };
  add(CmdHideColumn, "&Скрыть"_ru, !marker, false);
  add(CmdAutoWidth, "Ширина &автоматически"_ru, !marker, stored && StoredWidths[column] < 0);
  add(CmdAutoWidthAll, "Ширина автоматически для &всех"_ru, true, false);
  const bool up = IsCommandEnabled(117), down = IsCommandEnabled(118);
  if (up || down) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const bool sorted = column >= 0 && SortColumn == column;
    add(CmdSortColumnUp, "Сортировка по &возрастанию"_ru, up, sorted && !SortDescending);
    add(CmdSortColumnDown, "Сортировка по &убыванию"_ru, down, sorted && SortDescending);
    add(CmdNoSorting, "&Без сортировки"_ru, SortColumn >= 0, SortColumn < 0);
  }
  // TrackPopupMenu takes screen coordinates, while the hit test above needed client ones.
  ClientToScreen(Window, &p);
  int command = 0;
  if (ActivateOwnerMdiChild(Window)) {
    TModalRequest request;
    request.kind = TModalKind::PopupMenu;
    request.owner = Window;
    request.dialog = menu;
    request.at = p;
    command = RunModal(request, [&] {
      // TPM_RETURNCMD hands back the chosen id instead of sending it; 0 means the menu was
      // dismissed.
      return int(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, Window, nullptr));
    });
  }
  DestroyMenu(menu);
  // The window may have gone while the menu was open. Posting lets the command run after this
  // method has returned.
  if (command && Window) PostMessageA(Window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}
