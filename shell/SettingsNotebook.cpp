// The settings notebook: the tab control, the transfer record and the apply step.
#include "shell/SettingsNotebook.h"

#include <commctrl.h>

#include <cstring>
#include <memory>

#include "blankwin/AppHooks.h"
#include "core/MessageBox.h"
#include "core/UiText.h"
#include "database/Users.h"
#include "formula/compiler/CompilerOptions.h"
#include "shell/AccountingApp.h"
#include "shell/SettingsPages.h"
#include "shell/UserMenus.h"
#include "winframe/TUiApp.h"

using trw::UiText;

// The pages for menus and events have no segment in the transfer record, so comparing it with the
// snapshot cannot show their edits. These two flags carry that news to ApplySettingsIfChanged and
// to the questions in QueryCancel.
bool MenuSettingsChanged = false;
bool EventSettingsChanged = false;

namespace {

// Indexed by page, not by offset: the journal (page 6) starts at 2278, behind the view page (7) at
// 2264. The segments join without a gap and end at 2896 + 8 = 2904, which is kTransferSize, so
// resizing one moves those behind it.
constexpr TSettingsSegment kSegments[spPageCount] = {
    {0, 12}, {12, 8}, {20, 8}, {28, 14}, {42, 2066}, {2108, 156}, {2278, 18}, {2264, 14}, {2296, 600},
    {0, 0},  {0, 0},  {2896, 8}, {0, 0},
};
// Captions and factories use the same page index as the segments; a page added or moved must
// change place in the three tables and in the enum together.
constexpr uint16_t kCaptions[spPageCount] = {15005, 15006, 15007, 15008, 15009, 15010, 15011,
                                             15012, 15013, 15014, 22258, 15016, 15017};
constexpr TPageFactory kFactories[spPageCount] = {
    NewGeneralPage, NewFormatsPage, NewDocumentsPage, NewReportsPage, NewFoldersPage, NewHighlightPage, NewJournalPage,
    NewViewPage,    NewFontsPage,   NewMenusPage,     NewEventsPage,  NewNetworkPage, NewUsersPage};
constexpr uint16_t kTitle = 14994, kMenusChangedQuestion = 14893, kEventsChangedQuestion = 22260,
                   kMenusSaveError = 14885, kEventsSaveError = 22261;

}  // namespace

// A page outside the range gets the empty segment too. Its offset 0 is also where the general page
// begins, so a caller must test Size before it uses the address.
TSettingsSegment SettingsSegment(int page) {
  return page >= 0 && page < spPageCount ? kSegments[page] : TSettingsSegment{0, 0};
}

// An index that is no page falls to the default and asks for urSettings.
uint32_t SettingsPageRight(int page) {
  switch (page) {
    case spFormats:
    case spReports:
    case spJournal:
    case spView:
    case spFonts: return 0;
    case spUsers: return urSettings | urUserList;
    default: return urSettings;
  }
}

bool SettingsPageAllowed(int page) {
  // Every right of the mask is needed, not one of them.
  uint32_t right = SettingsPageRight(page);
  // Walks the mask bit by bit. The test of bit itself ends the loop when the shift runs out of the
  // top, and a mask of 0 makes no pass, so a page without a needed right is allowed.
  for (uint32_t bit = 1; bit && bit <= right; bit <<= 1)
    if ((right & bit) && !HasUserRight(bit)) return false;
  return true;
}

//--- load and apply

namespace {

// The transfer routines in the order of the segments.
void TransferAll(TSettingsTransfer& t, TCompilerSettings* compiler, bool load) {
  // Menus, events and users are absent because they have no segment. This order follows the
  // offsets in the record, hence the view page before the journal.
  static constexpr int kOrder[] = {spGeneral, spFormats, spDocuments, spReports, spFolders,
                                   spHighlight, spView, spJournal, spFonts, spNetwork};
  for (int page : kOrder) {
    // A page the user may not change is not applied: its controls are disabled,
    // and the record is not trusted to say so.
    if (!load && !SettingsPageAllowed(page)) continue;
    // While loading, pages the user may not change get here as well, since they are still shown,
    // with their controls disabled.
    uint8_t* s = t.Segment(page);
    switch (page) {
      case spGeneral: TransferGeneralPage(s, load); break;
      case spFormats: TransferFormatsPage(s, load); break;
      case spDocuments: TransferDocumentsPage(s, compiler, load); break;
      case spReports: TransferReportsPage(s, load); break;
      case spFolders: TransferFoldersPage(s, load); break;
      case spHighlight: TransferHighlightPage(s, load); break;
      case spView: TransferViewPage(s, load); break;
      case spJournal: TransferJournalPage(s, load); break;
      case spFonts: TransferFontsPage(s, load); break;
      case spNetwork: TransferNetworkPage(s, load); break;
    }
  }
}

}  // namespace

void LoadSettingsTransfer(TSettingsTransfer& t, TCompilerSettings* compiler) {
  // Bytes that no transfer routine writes, such as the rest of a folder row behind a short name,
  // get a fixed value this way and do not disturb the comparison of whole records.
  memset(t.Bytes, 0, sizeof t.Bytes);
  TransferAll(t, compiler, true);
}

void ApplySettingsTransfer(TSettingsTransfer& t, TCompilerSettings* compiler) { TransferAll(t, compiler, false); }

bool ApplySettingsIfChanged(TUiObject* owner, TSettingsTransfer& t, const TSettingsTransfer& snapshot,
                            TCompilerSettings* compiler) {
  // A changed table counts only if the user holds the right to its page; otherwise it is neither
  // saved nor a reason to apply.
  bool menus = MenuSettingsChanged && SettingsPageAllowed(spMenus);
  bool events = EventSettingsChanged && SettingsPageAllowed(spEvents);
  // One differing byte, or one changed table, is enough to apply the segments of all permitted
  // pages, not just the page concerned.
  if (memcmp(t.Bytes, snapshot.Bytes, sizeof t.Bytes) == 0 && !menus && !events) return false;
  ApplySettingsTransfer(t, compiler);
  if (menus && !SaveUserMenus()) ShowErrorBox(owner, UiText(kMenusSaveError));
  if (events && !SaveAppHooks()) ShowErrorBox(owner, UiText(kEventsSaveError));
  return true;
}

//--- TTabControl

TTabPageItem* NewTabPageItem(const std::string& caption, TPageFactory factory, void* transfer, bool enabled,
                             TTabPageItem* next) {
  auto* item = new TTabPageItem;
  item->Caption = caption;
  item->Factory = factory;
  item->Transfer = transfer;
  item->Enabled = enabled;
  item->Next = next;
  return item;
}

namespace {
// Takes the chain by reference and leaves it nil, so freeing it again does nothing. Destruct
// relies on this after SetupItems has already released the items.
void FreeItems(TTabPageItem*& items) {
  while (items) {
    TTabPageItem* next = items->Next;
    delete items;
    items = next;
  }
}
}  // namespace

TTabControl::TTabControl(TUiDialog* parent, const RECT& r, DWORD style)
    : TUiControl(parent, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top), owner_(parent) {
  Style |= style;
}

// Takes over the items in every case: on failure they are freed here, so the caller must not touch
// the chain afterwards.
TTabControl* TTabControl::Construct(TUiDialog* parent, bool multiLine, int column, int line, int columns, int lines,
                                    TTabPageItem* items) {
  if (!parent || !items) {
    FreeItems(items);
    return nullptr;
  }
  // Registers the tab control's window class, which has to exist before the window is created.
  InitCommonControls();
  // Characters become pixels. With characters of 8 by 16, the notebook's call (1, 0, 81, 33) gives
  // left 8, top 0, right 656 and bottom 528.
  RECT r = {column * parent->CharWidth, line * parent->CharHeight, (column + columns) * parent->CharWidth,
            (line + lines) * parent->CharHeight};
  auto* tabs = new TTabControl(parent, r, WS_CLIPSIBLINGS | WS_TABSTOP | (multiLine ? TCS_MULTILINE : 0));
  tabs->Items = items;
  return tabs;
}

// Items are still here only if the window was never set up. The image list is destroyed by hand
// because a tab control does not destroy the list assigned to it.
void TTabControl::Destruct() {
  FreeItems(Items);
  if (Images) ImageList_Destroy(Images);
  Images = nullptr;
  TUiControl::Destruct();
}

void TTabControl::AfterCreate() {
  TUiControl::AfterCreate();
  SetupItems();
}

// Runs once the window exists: turns the item chain into tabs and page records, frees the chain,
// then works out where pages are placed.
void TTabControl::SetupItems() {
  // The notebook names no bitmaps: the image list is made only for items that do.
  int bitmaps = 0;
  for (TTabPageItem* i = Items; i; i = i->Next)
    if (!i->Bitmap.empty()) ++bitmaps;
  if (bitmaps > 0) {
    // The first bitmap that loads sets the image size for the whole list; the loop stops as soon
    // as the list exists.
    for (TTabPageItem* i = Items; i && !Images; i = i->Next) {
      if (i->Bitmap.empty()) continue;
      HBITMAP b = LoadBitmapA(GetModuleHandleA(nullptr), i->Bitmap.c_str());
      BITMAP info{};
      if (b && GetObjectA(b, sizeof info, &info)) Images = ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR | ILC_PALETTE, 5, 3);
      if (b) DeleteObject(b);
    }
  }
  int index = 0, added = 0;
  for (TTabPageItem* i = Items; i; i = i->Next) {
    TCITEMA tab{};
    tab.mask = TCIF_TEXT | TCIF_IMAGE;
    tab.pszText = const_cast<char*>(i->Caption.c_str());
    tab.iImage = -1;
    if (Images && !i->Bitmap.empty()) {
      HBITMAP b = LoadBitmapA(GetModuleHandleA(nullptr), i->Bitmap.c_str());
      if (b) {
        tab.iImage = ImageList_Add(Images, b, nullptr);
        if (tab.iImage >= 0) ++added;
        DeleteObject(b);
      }
    }
    Pages.push_back({index, i->Factory, i->Transfer, i->Enabled});
    if (SendMessageA(Window, TCM_INSERTITEMA, WPARAM(index), LPARAM(&tab)) >= 0) ++index;
  }
  // The control keeps its own copy of each caption and Pages holds the rest, so the chain can go.
  FreeItems(Items);
  // The images are shown only if every named bitmap was added; otherwise the tabs stay plain text.
  if (Images && added == bitmaps) SendMessageA(Window, TCM_SETIMAGELIST, 0, LPARAM(Images));

  GetClientRect(Window, &PageArea);
  SendMessageA(Window, TCM_ADJUSTRECT, FALSE, LPARAM(&PageArea));
  // Pages are children of the owner dialog, not of the tab control, so the area is converted to
  // the owner's coordinates. The 2 stands for the two corner points of the rectangle.
  MapWindowPoints(Window, owner_->Window, reinterpret_cast<POINT*>(&PageArea), 2);
  int cw = owner_->CharWidth, ch = owner_->CharHeight;
  // Shifting and then shrinking moves the left edge by two characters and leaves the right edge in
  // place: with cw = 8, 12..648 becomes 20..656 and then 28..648. The vertical step below does the
  // same to the top edge.
  OffsetRect(&PageArea, cw, 0);
  InflateRect(&PageArea, -cw, 0);
  if (ch > 20) {
    OffsetRect(&PageArea, 0, ch);
    InflateRect(&PageArea, 0, -ch);
  }
  // Selecting by message raises no TCN_SELCHANGE, so no page opens yet; the notebook's AfterCreate
  // does that.
  SendMessageA(Window, TCM_SETCURSEL, 0, 0);
}

int TTabControl::TabCount() { return Window ? int(SendMessageA(Window, TCM_GETITEMCOUNT, 0, 0)) : 0; }

int TTabControl::GetCurSel() { return Window ? int(SendMessageA(Window, TCM_GETCURSEL, 0, 0)) : -1; }

uint16_t TTabControl::PageHelpContext() { return Page ? Page->HelpContext : 0; }

// An index out of range means the first tab. Nothing happens if the tab is already selected, and
// since the message sends no notification, the page is switched here directly.
void TTabControl::SelectPage(int index) {
  if (index < 0 || index >= TabCount()) index = 0;
  if (index == GetCurSel()) return;
  SendMessageA(Window, TCM_SETCURSEL, WPARAM(index), 0);
  ShowCurrentPage();
}

bool TTabControl::CanLeavePage() {
  if (!Page) return MayLeave = true;
  // A page that cannot be changed has nothing to check.
  if (!IsWindowEnabled(Page->Window)) return MayLeave = true;
  // The result of QueryCancel is ignored; QueryClose alone decides. The answer stays in MayLeave
  // for the ShowCurrentPage call that follows.
  Page->QueryCancel();
  MayLeave = Page->QueryClose();
  return MayLeave;
}

void TTabControl::ShowCurrentPage() {
  // After a refusal the control still reports the new tab. That one call is swallowed and the flag
  // reset, so the old page stays open with its fields.
  if (!MayLeave) {
    MayLeave = true;
    return;
  }
  ClosePage();
  OpenPage();
}

void TTabControl::ClosePage() {
  if (!Page) return;
  TUiDialog* page = Page;
  // Cleared first, so that anything reached while the page is stored and freed finds no current
  // page.
  Page = nullptr;
  auto* settingsPage = dynamic_cast<TSettingsPage*>(page);
  int sel = -1;
  // The selection may already be on the new tab by now, so the page is recognised by the buffer
  // OpenPage gave it. A page without a buffer, or a disabled one, is freed without storing.
  for (const TPageRecord& r : Pages)
    if (r.Transfer && page->ExchangeBuffer == r.Transfer) sel = r.Index;
  if (sel >= 0 && IsWindowEnabled(page->Window)) {
    if (settingsPage) settingsPage->BeforeStore();
    page->StoreToBuffer(Pages[size_t(sel)].Transfer);
  }
  TUiObject::Free(page);
}

void TTabControl::OpenPage() {
  ClosePage();
  int sel = GetCurSel();
  if (sel < 0 || sel >= int(Pages.size())) return;
  const TPageRecord& r = Pages[size_t(sel)];
  if (!r.Factory) return;
  TUiDialog* page = r.Factory(owner_);
  if (!page) return;
  if (!page->CreateAsChild()) {
    TUiObject::Free(page);
    return;
  }
  // A page has no frame of its own: the tab control is its frame.
  SetWindowLongA(page->Window, GWL_STYLE,
                 (GetWindowLongA(page->Window, GWL_STYLE) & ~(WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) |
                     WS_CHILD);
  if (r.Transfer) {
    // Besides serving the exchange, this pointer is how ClosePage finds the page's record again.
    page->ExchangeBuffer = r.Transfer;
    page->LoadFromBuffer(r.Transfer);
  }
  // AfterLoad comes after the buffer is loaded, so a page can set controls the buffer does not
  // fill.
  if (auto* settingsPage = dynamic_cast<TSettingsPage*>(page)) settingsPage->AfterLoad();
  page->Refresh();
  if (!r.Enabled) {
    // Disabling the page alone would stop input but leave its controls looking active, so each
    // child is disabled too. ClosePage and CanLeavePage test the page window itself.
    for (HWND c = GetWindow(page->Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) EnableWindow(c, FALSE);
    EnableWindow(page->Window, FALSE);
  }
  Page = page;
  // SWP_FRAMECHANGED makes Windows take up the frame styles changed above.
  SetWindowPos(page->Window, HWND_TOP, PageArea.left, PageArea.top, PageArea.right - PageArea.left,
               PageArea.bottom - PageArea.top, SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  SetFocus(owner_->Window);
}

void TTabControl::HandleDestroy(TUiMessage& m) {
  // The page is stored and freed while the tab window still exists.
  if (Page) {
    Page->QueryCancel();
    ClosePage();
  }
  TUiControl::HandleDestroy(m);
}

//--- TSettingsNotebook

TSettingsNotebook::TSettingsNotebook(TUiObject* owner, int startPage, TSettingsTransfer* transfer)
    : TUiDialog(owner, UiText(kTitle).c_str(), 1), StartPage(startPage), Transfer(transfer) {
  MenuSettingsChanged = false;
  EventSettingsChanged = false;
}

bool TSettingsNotebook::BuildControls() {
  TTabPageItem* items = nullptr;
  // Goes from the last page to the first because each item is chained in front of the others. A
  // page without a segment gets a nil buffer, which keeps it from loading or storing the general
  // page's bytes.
  for (int i = spPageCount - 1; i >= 0; --i) {
    TSettingsSegment s = SettingsSegment(i);
    items = NewTabPageItem(UiText(kCaptions[i]), kFactories[i], s.Size ? Transfer->Bytes + s.Offset : nullptr,
                           SettingsPageAllowed(i), items);
  }
  Tabs = TTabControl::Construct(this, true, 1, 0, 81, 33, items);
  if (!Tabs || !AddControl(Tabs, nullptr)) return false;
  return AddStdButtons(0x0040 | 0x0100 | 0x1000);
}

void TSettingsNotebook::AfterCreate() {
  TUiDialog::AfterCreate();
  if (!Tabs) return;
  int start = StartPage < 0 || StartPage >= Tabs->TabCount() ? 0 : StartPage;
  // Tab 0 is already selected after setup, and SelectPage would return without opening anything,
  // so the page is shown directly.
  if (start == Tabs->GetCurSel()) Tabs->ShowCurrentPage();
  else Tabs->SelectPage(start);
  HelpContext = Tabs->PageHelpContext();
}

bool TSettingsNotebook::Dispatch(TUiMessage& m) {
  if (m.Msg == WM_NOTIFY && Tabs && Tabs->Window &&
      reinterpret_cast<NMHDR*>(m.LParam)->hwndFrom == Tabs->Window) {
    HandleNotify(m);
    return true;
  }
  return TUiDialog::Dispatch(m);
}

void TSettingsNotebook::HandleNotify(TUiMessage& m) {
  auto* header = reinterpret_cast<NMHDR*>(m.LParam);
  if (header->code == TCN_SELCHANGING) {
    int old = Tabs->GetCurSel();
    // The result stays 0, so the control goes on with the change. Leaving page 6 for 3 and being
    // refused: TCN_SELCHANGE for 3 is swallowed by ShowCurrentPage, then the posted message puts
    // the selection back on 6.
    if (!Tabs->CanLeavePage()) PostMessageA(Tabs->Window, TCM_SETCURSEL, WPARAM(old), 0);
  } else if (header->code == TCN_SELCHANGE) {
    Tabs->ShowCurrentPage();
    HelpContext = Tabs->PageHelpContext();
  }
  m.Result = 0;
}

void TSettingsNotebook::HandleCommand(TUiMessage& m) {
  unsigned id = LOWORD(m.WParam);
  // Takes commands with no notification code and no control handle, as menus send them, and hands
  // ids 3000 to 3009 to the page shown. A button's own message carries its handle and goes to the
  // base class.
  if (HIWORD(m.WParam) == 0 && id >= 3000 && id <= 3009 && CurrentPage() && !m.LParam) {
    CurrentPage()->HandleButton(int(id));
    return;
  }
  TUiDialog::HandleCommand(m);
}

bool TSettingsNotebook::QueryClose() {
  // The page shown is checked first, so that a refused field keeps its tab.
  if (Tabs && !Tabs->CanLeavePage()) return false;
  return TUiDialog::QueryClose();
}

void TSettingsNotebook::ExchangeChildren(uint16_t direction) {
  // Closing the page writes its controls into the record; after this the notebook has no current
  // page.
  if (direction == UiExchangeRead && Tabs && Tabs->Page) {
    Tabs->Page->QueryCancel();
    Tabs->ClosePage();
  }
  TUiDialog::ExchangeChildren(direction);
}

bool TSettingsNotebook::QueryCancel() {
  // Each step is asked only if those before it agreed, so a refusal by the dialog or the page
  // spares the user the questions about menus and events.
  bool yes = TUiDialog::QueryCancel();
  if (yes && CurrentPage()) yes = CurrentPage()->QueryCancel();
  if (yes && MenuSettingsChanged) yes = AskYesNo(this, UiText(kMenusChangedQuestion), 0);
  if (yes && EventSettingsChanged) yes = AskYesNo(this, UiText(kEventsChangedQuestion), 0);
  return yes;
}

void TSettingsNotebook::Cancel(TUiMessage& m) { TUiDialog::Cancel(m); }

//--- running it

bool ShowSettings(int startPage, TCompilerSettings* compiler) {
  auto transfer = std::make_unique<TSettingsTransfer>();
  auto snapshot = std::make_unique<TSettingsTransfer>();
  TCompilerSettings copy = GetCompilerSettings();
  // Without a caller's record the page edits the local copy, which is dropped on return.
  if (!compiler) compiler = &copy;
  LoadSettingsTransfer(*transfer, compiler);
  *snapshot = *transfer;
  bool applied = false;
  // The notebook only points to the record, which therefore has to outlive the dialog's run.
  auto* notebook = NewUiDialog<TSettingsNotebook>(nullptr, startPage, transfer.get());
  if (notebook && RunDialogAndFree(notebook, nullptr))
    applied = ApplySettingsIfChanged(nullptr, *transfer, *snapshot, compiler);
  // Done after a cancel as well: the menu and event pages work on their tables directly, not on
  // the record.
  UpdateMainTitle();
  FreeUserMenus();
  if (MainWindowHandle()) RebuildUserMenus(true);
  ReloadAppHooks();
  return applied;
}

void RunSettingsCommand() {
  TCompilerSettings compiler = GetCompilerSettings();
  // The compiler settings are handed back to the program only if the notebook was applied.
  if (ShowSettings(spJournal, &compiler)) SetCompilerSettings(compiler);
}
