// The pane windows: a floating tool window (or a child) holding a list in
// virtual mode, so that any number of rows costs only the visible ones. The
// results pane lists file, line and text with a status line and a stop
// button; the message pane lists messages coloured by level.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <deque>

#include "outside/trpane3/PaneInternal.h"

// Keeps the rows of a pane in memory and hands them to its list cell by cell, so adding rows only
// changes the item count. PaneTakeJob ties a results pane to a new search; on each kMsgFresh,
// TakeFresh moves the new hits from the job into the pane's own vector, which painting and picking
// then read without a lock. Messages go straight from PaneAddMessage into a deque. The window
// carries its Pane pointer from WM_NCCREATE to WM_NCDESTROY, and both PaneProc and ResultsPaneOf
// reach the pane through it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ffc {

// Each hit names its file by an index into job->files, so job and hits must be replaced together,
// as PaneTakeJob does. Sharing the job keeps those names alive while its rows are shown.
struct Pane {
  HWND wnd = nullptr, list = nullptr, status = nullptr, stopButton = nullptr;
  bool results = false;
  // The address of the program's cell, not the callback itself: Pick reads the cell anew each
  // time, so the program can change or clear the callback later.
  FfcGotoCallback* gotoCell = nullptr;
  COLORREF colours[4] = {RGB(0, 0, 0), RGB(96, 96, 96), RGB(0, 0, 160), RGB(192, 0, 0)};
  struct Message {
    std::wstring text;
    int32_t level;
  };
  std::deque<Message> messages;
  std::shared_ptr<SearchJob> job;
  std::vector<Hit> hits;
  RunCounts counts;
  // The pane's own view of the search, which turns true in TakeFresh together with the last hits.
  // It may lag behind job->done.
  bool finished = true;
  FfcHelpCallback help = nullptr;
  // The list reads the text after OnNotify has returned, so the buffer must outlive that call; the
  // next cell asked for overwrites it.
  std::wstring cell;  // the text handed to the list for one cell
};

namespace {

constexpr wchar_t kClassName[] = L"TrPane3Output";
constexpr int kStopId = 100, kListId = 101;
constexpr int kStripHeight = 26;
constexpr size_t kMessagesMax = 100000;  // the oldest messages go beyond this

// The linker places __ImageBase at the start of this module, so its address is the library's own
// instance handle, not the program's.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

void Layout(Pane* p) {
  RECT rc;
  GetClientRect(p->wnd, &rc);
  int top = 0;
  if (p->results) {
    MoveWindow(p->status, 6, 5, std::max(0, int(rc.right) - 90), kStripHeight - 8, TRUE);
    MoveWindow(p->stopButton, rc.right - 78, 2, 74, kStripHeight - 4, TRUE);
    top = kStripHeight;
  }
  MoveWindow(p->list, 0, top, rc.right, std::max(0, int(rc.bottom) - top), TRUE);
  // The last column gets what the others leave. With columns of 300 and 60 in a pane 700 wide it
  // gets 700 - 360 - 24 = 316; in one 400 wide the floor of 120 applies.
  int fixed = 0, columns = p->results ? 3 : 1;
  for (int i = 0; i + 1 < columns; ++i) fixed += int(SendMessageW(p->list, LVM_GETCOLUMNWIDTH, i, 0));
  SendMessageW(p->list, LVM_SETCOLUMNWIDTH, columns - 1, std::max(120, int(rc.right) - fixed - 24));
}

// The column only grows. A text 100 pixels wide asks for 116, since the measured width has no cell
// padding, and a very long one stops at 240. Layout then takes the difference from the text
// column.
void WidenLocationColumn(Pane* p, const std::wstring& location) {
  constexpr int kMostWidth = 240;
  int now = int(SendMessageW(p->list, LVM_GETCOLUMNWIDTH, 1, 0));
  if (now >= kMostWidth) return;
  int want = std::min(kMostWidth, int(SendMessageW(p->list, LVM_GETSTRINGWIDTHW, 0, LPARAM(location.c_str()))) + 16);
  if (want <= now) return;
  SendMessageW(p->list, LVM_SETCOLUMNWIDTH, 1, want);
  Layout(p);
}

// Reads the pane's copies of the counts, not the job's, so it needs no lock.
void UpdateStatus(Pane* p) {
  if (!p->results || !p->job) return;
  wchar_t text[600];
  const SearchJob& j = *p->job;
  if (!p->finished)
    swprintf(text, 600, L"Поиск \x00AB%ls\x00BB (%ls): просмотрено файлов %u, найдено %u. Esc \x2014 остановить",
             j.pattern.c_str(), j.where.c_str(), p->counts.filesRead, unsigned(p->hits.size()));
  else
    // A stopped search says so first: a narrow pane cuts the end of the line.
    swprintf(text, 600, L"%ls\x00AB%ls\x00BB (%ls): найдено %u в файлах: %u, просмотрено файлов %u",
             j.stop ? L"Поиск остановлен. " : L"", j.pattern.c_str(), j.where.c_str(), unsigned(p->hits.size()),
             p->counts.filesWithHits, p->counts.filesRead);
  SetWindowTextW(p->status, text);
  EnableWindow(p->stopButton, !p->finished);
}

// The file as the list shows it: below the folder searched, without that folder.
std::wstring ShownName(const SearchJob& j, const std::wstring& file) {
  // Tries the folders in order and cuts the first that holds the file: with "C:\Db;D:\Work\" the
  // file "D:\Work\a\b.txt" shows as "a\b.txt". A file under none of them keeps its full name.
  size_t from = 0;
  const std::wstring& folders = j.target.folders;
  while (from < folders.size()) {
    size_t to = folders.find(L';', from);
    if (to == std::wstring::npos) to = folders.size();
    std::wstring folder = folders.substr(from, to - from);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    // The size test comes first, so the index is within the name. The backslash test keeps "C:\Db"
    // from matching "C:\Db2\x.txt".
    if (!folder.empty() && file.size() > folder.size() + 1 && file[folder.size()] == L'\\' &&
        _wcsnicmp(file.c_str(), folder.c_str(), folder.size()) == 0)
      return file.substr(folder.size() + 1);
    from = to + 1;
  }
  return file;
}

void Pick(Pane* p, int index) {
  if (!p->results || index < 0 || size_t(index) >= p->hits.size() || !p->gotoCell || !*p->gotoCell) return;
  const Hit& hit = p->hits[index];
  // The request points into these local copies, not into the hit, so its texts stay valid even if
  // the callback leads to a new search that clears hits.
  std::wstring file = p->job->files[hit.file];
  std::wstring location = !hit.location.empty() ? hit.location
                          : hit.line > 0          ? std::to_wstring(hit.line)
                                                  : std::wstring();
  FfcLocation request{file.c_str(), location.c_str()};
  (*p->gotoCell)(&request);
}

void TakeFresh(Pane* p) {
  if (!p->job) return;
  SearchJob& j = *p->job;
  // Done is read before the take: every hit sent before it is in the take.
  j.posted = false;
  // The posted flag was cleared before this take, so a mark set for hits that arrive during it
  // survives. Clearing it afterwards could wipe the mark of hits not yet taken.
  bool finished = j.done;
  {
    std::lock_guard<std::mutex> hold(j.lock);
    for (Hit& h : j.fresh) {
      // A place named in words (inside a blank) widens its column to be read.
      if (!h.location.empty()) WidenLocationColumn(p, h.location);
      p->hits.push_back(std::move(h));
    }
    j.fresh.clear();
    p->counts = j.counts;
  }
  bool ended = finished && !p->finished;  // the end is heard once, later news may repeat it
  p->finished = finished;
  // The two flags keep the list from scrolling away from the user's place while hits stream in;
  // the visible rows are repainted by the next call.
  SendMessageW(p->list, LVM_SETITEMCOUNT, p->hits.size(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  InvalidateRect(p->list, nullptr, FALSE);
  UpdateStatus(p);
  // Waits for the end, because a single hit found earlier may not stay the only one. It comes
  // last, when the pane's state is complete, since the callback runs program code.
  if (ended && j.goToSingle && p->hits.size() == 1) Pick(p, 0);
}

// Only raises the flag and does not wait. The pane counts as running until TakeFresh sees the job
// done.
void StopRunning(Pane* p) {
  if (p->job && !p->finished) p->job->stop = true;
}

void Help(Pane* p) {
  if (p->help) p->help(p->finished ? 3 : 2);
}

LRESULT OnNotify(Pane* p, NMHDR* n) {
  if (n->hwndFrom != p->list) return 0;
  switch (n->code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(n)->item;
      if (!(item.mask & LVIF_TEXT)) return 0;
      p->cell.clear();
      // The cast turns a negative index into a huge one, so one comparison covers both ends; a row
      // out of range gets an empty text.
      if (p->results && size_t(item.iItem) < p->hits.size()) {
        const Hit& hit = p->hits[item.iItem];
        if (item.iSubItem == 0) p->cell = ShownName(*p->job, p->job->files[hit.file]);
        else if (item.iSubItem == 1)
          p->cell = !hit.location.empty() ? hit.location : hit.line > 0 ? std::to_wstring(hit.line) : std::wstring();
        else p->cell = hit.text;
      } else if (!p->results && size_t(item.iItem) < p->messages.size()) {
        p->cell = p->messages[item.iItem].text;
      }
      item.pszText = p->cell.data();
      return 0;
    }
    // Enter and a double click pick (the list's own activation differs between systems).
    case NM_RETURN: Pick(p, int(SendMessageW(p->list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED))); return 0;
    case NM_DBLCLK: Pick(p, reinterpret_cast<NMITEMACTIVATE*>(n)->iItem); return 0;
    case LVN_KEYDOWN: {
      WORD key = reinterpret_cast<NMLVKEYDOWN*>(n)->wVKey;
      if (key == VK_ESCAPE) StopRunning(p);
      if (key == VK_F1) Help(p);
      return 0;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(n);
      // Without this answer the list would not send the per-item stage in which the colour is set.
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && !p->results && cd->nmcd.dwItemSpec < p->messages.size()) {
        int level = p->messages[cd->nmcd.dwItemSpec].level;
        // Looked up at painting, so a changed level colour also reaches older messages once they
        // are redrawn. A level outside 0 to 3 is drawn as 0.
        cd->clrText = p->colours[level >= 0 && level <= 3 ? level : 0];
      }
      return CDRF_DODEFAULT;
    }
  }
  return 0;
}

void AddColumn(HWND list, int index, const wchar_t* title, int width) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.pszText = const_cast<wchar_t*>(title);
  c.cx = width;
  SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&c));
}

// Runs inside CreateWindowExW, at WM_CREATE. The children start with no size and get their places
// from Layout at WM_SIZE.
void MakeChildren(Pane* p) {
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (p->results) {
    p->status = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 0,
                                p->wnd, nullptr, Module(), nullptr);
    p->stopButton = CreateWindowExW(0, L"BUTTON", L"Стоп", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 0, 0,
                                    0, 0, p->wnd, reinterpret_cast<HMENU>(kStopId), Module(), nullptr);
    SendMessageW(p->status, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageW(p->stopButton, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
  if (!p->results) style |= LVS_NOCOLUMNHEADER;
  p->list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"", style, 0, 0, 0, 0, p->wnd,
                            reinterpret_cast<HMENU>(kListId), Module(), nullptr);
  SendMessageW(p->list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  if (p->results) {
    AddColumn(p->list, 0, L"Файл", 300);
    AddColumn(p->list, 1, L"Строка", 60);
    AddColumn(p->list, 2, L"Текст", 300);
  } else {
    AddColumn(p->list, 0, L"Сообщение", 500);
  }
}

LRESULT CALLBACK PaneProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The handle is stored here because CreateWindowExW has not returned yet when MakeChildren needs
  // it as the parent. The message still goes on to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    static_cast<Pane*>(cs->lpCreateParams)->wnd = wnd;
  }
  auto* p = reinterpret_cast<Pane*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  // Some messages come before WM_NCCREATE or after WM_NCDESTROY, when no pane is attached.
  if (!p) return DefWindowProcW(wnd, msg, wp, lp);
  switch (msg) {
    case WM_CREATE: MakeChildren(p); return 0;
    case WM_SIZE: Layout(p); return 0;
    case WM_SETFOCUS: SetFocus(p->list); return 0;
    // Closing only hides: the pane lives as long as the program keeps it.
    case WM_CLOSE: ShowWindow(wnd, SW_HIDE); return 0;
    // A host that runs dialog keys over its floating windows turns Enter and
    // Esc into IDOK and IDCANCEL before the list sees them.
    case WM_COMMAND:
      if (LOWORD(wp) == kStopId || LOWORD(wp) == IDCANCEL) StopRunning(p);
      if (LOWORD(wp) == IDOK) Pick(p, int(SendMessageW(p->list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)));
      return 0;
    case WM_NOTIFY: return OnNotify(p, reinterpret_cast<NMHDR*>(lp));
    case WM_HELP: Help(p); return TRUE;
    case WM_NCDESTROY: SetWindowLongPtrW(wnd, GWLP_USERDATA, 0); break;
    default:
      if (msg == kMsgFresh) {
        TakeFresh(p);
        return 0;
      }
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

// Only success is remembered, so after a failure the next pane tries again.
bool RegisterPaneClass() {
  static bool done = false;
  if (done) return true;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaneProc;
  wc.hInstance = Module();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  done = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}

}  // namespace

Pane* NewPane(const FfcOutputRecord& record, bool child, uint32_t env) {
  if (!RegisterPaneClass()) return nullptr;
  auto* p = new Pane;
  // Must be set before the window is created, because WM_CREATE already chooses the children by
  // it.
  p->results = env != 0;
  RECT r = record.rect ? *record.rect : RECT{50, 50, 650, 250};
  // A child is visible at once; a floating pane starts hidden, and a message pane shows itself at
  // its first message.
  DWORD style = child ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN
                      : WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  DWORD exStyle = child ? 0 : WS_EX_TOOLWINDOW;
  HWND wnd = CreateWindowExW(exStyle, kClassName, record.caption ? record.caption : L"", style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, record.owner, nullptr, Module(), p);
  if (!wnd) {
    delete p;
    return nullptr;
  }
  return p;
}

// The window goes first: messages sent during its destruction still use the pane.
void DeletePane(Pane* p) {
  if (p->wnd) DestroyWindow(p->wnd);
  delete p;
}

HWND PaneWindow(Pane* p) { return p->wnd; }
void SetPaneGotoCell(Pane* p, FfcGotoCallback* cell) { p->gotoCell = cell; }
void SetPaneLevelColour(Pane* p, int32_t level, COLORREF colour) { p->colours[level] = colour; }

void PaneAddMessage(Pane* p, const wchar_t* text, int32_t level) {
  if (p->results) return;
  p->messages.push_back(Pane::Message{text, level});
  // Message 100001 pushes out the oldest, so every row moves up by one while the count stays the
  // same. The count is therefore set without LVSICF_NOINVALIDATEALL, and the list redraws.
  if (p->messages.size() > kMessagesMax) p->messages.pop_front();
  SendMessageW(p->list, LVM_SETITEMCOUNT, p->messages.size(), LVSICF_NOSCROLL);
  SendMessageW(p->list, LVM_ENSUREVISIBLE, p->messages.size() - 1, FALSE);
  // Brings back a pane the user closed, without taking the focus from the program.
  if (!IsWindowVisible(p->wnd)) ShowWindow(p->wnd, SW_SHOWNA);
}

Pane* ResultsPaneOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  // The class is checked before the user data is read, because in a window of another class that
  // value need not be a Pane.
  if (wcscmp(name, kClassName) != 0) return nullptr;
  auto* p = reinterpret_cast<Pane*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return p && p->results ? p : nullptr;
}

// Clearing finished lets TakeFresh notice the end of this job. A kMsgFresh left from an earlier
// search does no harm: TakeFresh looks only at the current job.
void PaneTakeJob(Pane* p, std::shared_ptr<SearchJob> job, FfcHelpCallback help) {
  p->job = std::move(job);
  p->hits.clear();
  p->counts = RunCounts{};
  p->finished = false;
  p->help = help;
  SendMessageW(p->list, LVM_SETITEMCOUNT, 0, 0);
  UpdateStatus(p);
}

}  // namespace ffc
