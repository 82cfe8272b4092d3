// The folder chooser: the open-file dialog made to list folders and to
// answer with the folder the user picked by "Выбрать".
#include "tables/FolderDialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include "core/ModalSeam.h"
#include "core/Text1251.h"
#include "winframe/FileDialog.h"

namespace {

// Controls of the system dialog.
enum : int {
  kFileNameField = 1152, kFileNameLabel = 1090, kTypeBox = 1136, kTypeLabel = 1089,
  kFolderArea = 1120, kShellView = 1121,
};
// Ours.
enum : int { kPathField = 2311, kChooseButton = 5464 };

// The hook and the window procedure share their state with SelectFolderDialog through these
// variables, which hold one dialog's worth. gRunning therefore keeps a second dialog from
// starting.
bool gRunning = false;
bool gChosen = false;
std::string gChosenPath;
WNDPROC gPreviousProc = nullptr;

RECT ChildRect(HWND dialog, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // Two points mapped from the screen turn the whole rectangle into the dialog's client
  // coordinates, which SetWindowPos expects for a child.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// "Выбрать" closes the dialog as Cancel does, having marked the choice.
LRESULT CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_COMMAND && wp == MAKEWPARAM(kChooseButton, 0)) {
    // The click is rewritten as one on Cancel, with that button's handle, so the system dialog
    // closes without asking for a file name. gChosen is what later tells this apart from a real
    // Cancel.
    gChosen = true;
    wp = IDCANCEL;
    lp = reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL));
  }
  // Copied before the last message clears gPreviousProc, because that message must still reach the
  // old procedure below.
  WNDPROC previous = gPreviousProc;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    gPreviousProc = nullptr;
  }
  return CallWindowProcA(previous, dialog, message, wp, lp);
}

HWND AddControl(HWND dialog, DWORD exStyle, const char* cls, const char* text, DWORD style, int id, HFONT font) {
  HWND h = CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleA(nullptr), nullptr);
  if (h) SendMessageA(h, WM_SETFONT, WPARAM(font), FALSE);
  return h;
}

int TextWidth(HWND dialog, HFONT font, const char* text) {
  HDC dc = GetDC(dialog);
  if (!dc) return 30;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  bool ok = GetTextExtentPoint32A(dc, text, int(strlen(text)), &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return ok && size.cx > 0 ? size.cx : 30;
}

// The file controls give way to the path field and "Выбрать"; OK, Cancel and
// "Выбрать" stand in a column right of the folder list. The dialog takes its
// new height first: the system dialog moves its controls when it is resized.
void Layout(HWND dialog) {
  for (int id : {kFileNameField, kFileNameLabel, kTypeBox, kTypeLabel}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  HWND area = GetDlgItem(dialog, kFolderArea), ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
  HWND nameField = GetDlgItem(dialog, kFileNameField), view = GetDlgItem(dialog, kShellView);
  if (!area || !ok || !cancel || !nameField) return;
  RECT client, a = ChildRect(dialog, area), o = ChildRect(dialog, ok), n = ChildRect(dialog, nameField);
  GetClientRect(dialog, &client);
  int fieldHeight = n.bottom - n.top, margin = a.left;
  int okWidth = o.right - o.left, okHeight = o.bottom - o.top;
  // This leaves room for the button column and three margins. With a client width of 600, a margin
  // of 10 and a button 75 wide, the list ends at 505 and the buttons run from 515 to 590.
  a.right = a.left + (client.right - 2 * margin - okWidth - margin);
  int buttonX = a.right + margin;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  const char* labelText = "Папка:"_ru;
  int labelWidth = TextWidth(dialog, font, labelText);

  RECT window;
  GetWindowRect(dialog, &window);
  // The frame height is kept and the client part is counted anew: window 400, client 370, list
  // bottom 300, field 20 and margin 10 give 30 + 300 + 20 + 20 = 370.
  int height = (window.bottom - window.top) - client.bottom + a.bottom + fieldHeight + 2 * margin;
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, height, SWP_NOMOVE | SWP_NOZORDER);

  const UINT kMove = SWP_NOZORDER | SWP_NOACTIVATE;
  // These positions come from rectangles measured before the resize, so they override whatever the
  // system dialog did to its controls.
  SetWindowPos(area, nullptr, a.left, a.top, a.right - a.left, a.bottom - a.top, kMove);
  if (view) SetWindowPos(view, nullptr, a.left, a.top, a.right - a.left, a.bottom - a.top, kMove);
  SetWindowPos(ok, nullptr, buttonX, a.top + margin, 0, 0, kMove | SWP_NOSIZE);
  SetWindowPos(cancel, nullptr, buttonX, a.top + 2 * margin + okHeight, 0, 0, kMove | SWP_NOSIZE);
  HWND label = AddControl(dialog, 0, "STATIC", labelText, SS_LEFT, -1, font);
  if (!label) return;
  SetWindowPos(label, nullptr, margin, a.bottom + margin + 3, labelWidth, fieldHeight, kMove);
  HWND path = AddControl(dialog, WS_EX_CLIENTEDGE, "EDIT", "", ES_AUTOHSCROLL | ES_READONLY, kPathField, font);
  if (!path) return;
  SetWindowPos(path, nullptr, 2 * margin + labelWidth, a.bottom + margin, client.right - labelWidth - 4 * margin,
               fieldHeight, kMove);
  HWND choose = AddControl(dialog, 0, "BUTTON", "Выбрать"_ru, BS_PUSHBUTTON | WS_TABSTOP, kChooseButton, font);
  if (!choose) return;
  // After Cancel in the tab order.
  SetWindowPos(choose, cancel, buttonX, a.top + 3 * margin + 2 * okHeight, okWidth, okHeight, SWP_NOACTIVATE);
  // The procedure is replaced last, once the button it serves exists. An earlier return leaves the
  // dialog with its own procedure and gPreviousProc null.
  gPreviousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChoiceProc)));
}

// The path field follows the dialog's folder and the item selected in it.
void ShowChosenPath(HWND dialog) {
  char name[MAX_PATH] = "";
  HWND view = GetDlgItem(dialog, kShellView);
  // The list view is the first child of the shell view. With no view, no list or no selection the
  // item stays -1 and the name empty, so the folder itself is shown.
  HWND list = view ? GetWindow(view, GW_CHILD) : nullptr;
  int item = list ? int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)) : -1;
  if (item >= 0) {
    LVITEMA li{};
    li.pszText = name;
    li.cchTextMax = MAX_PATH;
    SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(item), reinterpret_cast<LPARAM>(&li));
  }
  char folder[MAX_PATH] = "";
  std::string shown;
  // The message returns the length, or a value not above 0 on failure. In that case both the field
  // and gChosenPath become empty, so no stale path is kept.
  if (SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder)) > 0)
    shown = ChosenFolderPath(folder, name);
  SetDlgItemTextA(dialog, kPathField, shown.c_str());
  gChosenPath = shown;
}

UINT_PTR CALLBACK FolderHook(HWND child, UINT message, WPARAM, LPARAM lp) {
  if (message != WM_NOTIFY) return 0;
  auto* notice = reinterpret_cast<const OFNOTIFYA*>(lp);
  // An Explorer-style hook receives its own child window; the dialog with the controls is the
  // parent.
  HWND dialog = GetParent(child);
  switch (notice->hdr.code) {
    // This notice comes when the system has finished arranging its controls, so Layout measures
    // their settled positions.
    case CDN_INITDONE: Layout(dialog); break;
    case CDN_SELCHANGE:
    case CDN_FOLDERCHANGE: ShowChosenPath(dialog); break;
    default: break;
  }
  return 0;
}

}  // namespace

std::string ChosenFolderPath(std::string_view folder, std::string_view item) {
  std::string path(folder);
  if (!item.empty() && !path.empty() && path.back() != '\\') path += '\\';
  path += item;
  // "C:\" with "Temp" gives C:\Temp, and "C:\Work" with "Old" gives C:\Work\Old. The limit of 259
  // leaves room for the terminator in a MAX_PATH buffer; a longer result falls back to the folder
  // without the item.
  return path.size() <= 259 ? path : std::string(folder);
}

void SelectFolderDialog(HWND owner, std::string_view caption, std::string_view initial, std::string& folder) {
  folder.clear();
  // A call made while the dialog is already open returns at once. As the result was cleared first,
  // the caller sees an empty folder, just as after Cancel.
  if (gRunning) return;
  gRunning = true;
  gChosen = false;
  gChosenPath.clear();
  TFolderChoice choice;
  choice.folder = std::string(initial);
  TModalRequest request;
  request.kind = TModalKind::FolderDialog;
  request.owner = owner;
  request.caption = std::string(caption);
  request.dialog = &choice;
  int answer = RunModal(request, [&]() -> int {
    // No file has this extension: only folders are listed.
    static const char kFilter[] = "a\0*.~~~\0";
    char file[MAX_PATH] = "";
    std::string start(choice.folder), title(request.caption);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = owner;
    ofn.hInstance = GetModuleHandleA(nullptr);
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = start.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                OFN_LONGNAMES | OFN_ENABLESIZING;
    ofn.lpfnHook = FolderHook;
    RunOpenFileDialog(ofn);
    // The dialog's own answer is not used, because choosing a folder also ends it through Cancel.
    // Only gChosen turns the outcome into IDOK and passes the path on through choice.
    if (!gChosen) return IDCANCEL;
    choice.folder = gChosenPath;
    return IDOK;
  });
  if (answer == IDOK) folder = choice.folder;
  gRunning = false;
}
