// Indicators, their toolbar windows and status panes, and the application's registry.
#include "shell/Indicators.h"

#include <commctrl.h>

#include <algorithm>

#include "core/AppFonts.h"
#include "shell/AccountingApp.h"
#include "shell/MainFrame.h"
#include "winframe/TStatusBarWindow.h"
#include "winframe/TUiToolbar.h"

//--- TToolBarIndicator

TToolBarIndicator::TToolBarIndicator(TUiWindow* toolbar, const std::string& text) : TUiWindow(toolbar, text.c_str()) {
  Style = WS_CHILD | WS_VISIBLE;
}

void TToolBarIndicator::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // Windows takes a system colour index plus one in place of a class brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

bool TToolBarIndicator::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WM_ERASEBKGND) {
    // Paint fills the whole area; erasing first would only flicker.
    m.Result = 1;
    return true;
  }
  return TUiWindow::Dispatch(m);
}

void TToolBarIndicator::Paint(HDC dc, PAINTSTRUCT&) {
  RECT r;
  GetClientRect(Window, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  char text[256];
  // At most 255 characters fit with the closing zero, the same limit to which TIndicator::Apply
  // cuts its text.
  int n = GetWindowTextA(Window, text, sizeof text);
  InflateRect(&r, -2, -2);
  // Without a font of its own it follows the status line's as that is now.
  HFONT font = Font ? Font : AppFontHandles[kFontStatus];
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, Colour);
  SetBkMode(dc, TRANSPARENT);
  // 2 is centred, 3 is right-aligned, and any other value is left-aligned.
  UINT align = Alignment == 2 ? DT_CENTER : Alignment == 3 ? DT_RIGHT : DT_LEFT;
  DrawTextA(dc, text, n, &r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
  // The old font must go back into the device context, because a font still selected there cannot
  // be deleted, and SetFont deletes Font.
  SelectObject(dc, old);
}

// The window owns the font made by SetFont, so it is released here.
void TToolBarIndicator::HandleDestroy(TUiMessage& m) {
  SetFont(nullptr);
  TUiWindow::HandleDestroy(m);
}

void TToolBarIndicator::SetColour(uint32_t colour) {
  Colour = colour;
  if (Window) InvalidateRect(Window, nullptr, FALSE);
}

// Deletes the previous font and makes a new one from a scaled copy, leaving the caller's LOGFONT
// unchanged. Null removes the own font, and Paint then uses the status line's.
void TToolBarIndicator::SetFont(const LOGFONTA* font) {
  if (Font) DeleteObject(Font);
  Font = nullptr;
  if (font) {
    LOGFONTA scaled = *font;
    ScaleLogFontToScreen(scaled);
    Font = CreateFontIndirectA(&scaled);
  }
  if (Window) InvalidateRect(Window, nullptr, FALSE);
}

void TToolBarIndicator::SetAlignment(uint8_t alignment) {
  Alignment = alignment;
  if (Window) InvalidateRect(Window, nullptr, FALSE);
}

void TToolBarIndicator::SetText(const std::string& text) {
  Title = text;
  if (Window) {
    SetWindowTextA(Window, text.c_str());
    InvalidateRect(Window, nullptr, FALSE);
  }
}

// Divides the space right of the toolbar's buttons evenly among count windows. With a client width
// of 500, buttons of 100 and three windows, the share is 133: they start at 100, 233 and 366, and
// the last is 134 wide because it takes the remainder of the division. If the buttons leave no
// room, the widths are 0.
void TToolBarIndicator::Relayout(int index, int count) {
  if (!Window || !Parent || !Parent->Window || count < 1) return;
  RECT r;
  GetClientRect(Parent->Window, &r);
  SIZE buttons{};
  SendMessageA(Parent->Window, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&buttons));
  int left = r.left + int(buttons.cx);
  int share = std::max(0, int(r.right) - left) / count;
  int x = left + index * share;
  int width = index == count - 1 ? std::max(0, int(r.right) - x) : share;
  MoveWindow(Window, x, r.top, width, r.bottom - r.top, TRUE);
  // The status line's font may have changed meanwhile.
  InvalidateRect(Window, nullptr, FALSE);
}

//--- TIndicator

TIndicator::TIndicator(const std::string& name, uint8_t kind, const TIndicatorSettings& settings)
    : name_(name), kind_(kind) {
  Apply(settings);
}

// Copies only the fields whose bit is set in Mask; the others keep their values, so a partial
// change does not reset the rest.
void TIndicator::Apply(const TIndicatorSettings& s) {
  if (s.Mask & kIndicatorPeriod) period_ = s.Period;
  if (s.Mask & kIndicatorWidth) width_ = s.Width;
  if (s.Mask & kIndicatorStretch) stretch_ = s.Stretch;
  if (s.Mask & kIndicatorAlignment) alignment_ = s.Alignment;
  if (s.Mask & kIndicatorText) text_ = s.Text.substr(0, 255);
  if (s.Mask & kIndicatorColour) colour_ = s.Colour;
  if (s.Mask & kIndicatorFont) font_ = s.Font;
}

void TIndicator::Change(const TIndicatorSettings& s) {
  Apply(s);
  // UpdateToolbarWindow reads this mask to touch only what changed. It is replaced, not merged, so
  // each Change should be followed by the registry's Update before the next one.
  changeMask_ = s.Mask;
  // A new period is the program's answer to a failed refresh.
  if (s.Mask & kIndicatorPeriod) RefreshStopped = false;
}

// The caller gets a window that already has its handle, or null. Colour and alignment are set
// directly because nothing is on screen yet to repaint.
TToolBarIndicator* TIndicator::MakeToolbarWindow(TUiWindow* toolbar) const {
  if (!toolbar || !toolbar->Window) return nullptr;
  auto* w = new TToolBarIndicator(toolbar, text_);
  w->Colour = colour_;
  w->Alignment = alignment_;
  w->SetFont(font_ ? &*font_ : nullptr);
  if (!w->CreateHandle() || !w->Window) {
    // A window whose handle could not be made is freed here, so the caller has nothing to clean
    // up.
    TUiObject::Free(w);
    return nullptr;
  }
  return w;
}

void TIndicator::UpdateToolbarWindow(TToolBarIndicator* w) const {
  if (!w) return;
  if (changeMask_ & kIndicatorColour) w->SetColour(colour_);
  if (changeMask_ & kIndicatorFont) w->SetFont(font_ ? &*font_ : nullptr);
  if (changeMask_ & kIndicatorAlignment) w->SetAlignment(alignment_);
  if (changeMask_ & kIndicatorText) w->SetText(text_);
}

// Returns the chain to use from now on: the new node, or the old chain when the indicator is not
// of a status kind or no node was made.
TTaggedStrNode* TIndicator::AddStatusPane(TTaggedStrNode* panes) const {
  if (kind_ != kIndicatorStatus1 && kind_ != kIndicatorStatus2) return panes;
  // Without a positive width the pane is as wide as its text: width 0 with "Ready" gives 5
  // characters.
  int32_t chars = width_ > 0 ? width_ : int32_t(text_.size());
  // The low 16 bits of the tag hold the width in characters, and the flags are joined to it; the
  // mask keeps a large width from spilling into them.
  int32_t tag = (chars & 0xFFFF) | kPaneRight | (stretch_ ? kPaneFill : 0);
  TTaggedStrNode* node = NewTaggedStrNode(PStr(text_).b, tag, panes);
  return node ? node : panes;
}

//--- TIndicatorRegistry

void TIndicatorRegistry::Show(TIndicator* ind, bool made) {
  // Without the main window nothing is drawn and no timer starts, but the indicator stays in the
  // list.
  TMainFrame* f = frame_ ? frame_() : nullptr;
  if (!f || !f->Window) return;
  if (ind->GetKind() == kIndicatorToolbar) {
    if (made) {
      if (TToolBarIndicator* w = ind->MakeToolbarWindow(f->Toolbar)) f->IndicatorWindows.push_back({ind, w});
      f->PlaceIndicators();
    } else {
      for (const TMainFrame::TIndicatorWindow& iw : f->IndicatorWindows)
        if (iw.Owner == ind) ind->UpdateToolbarWindow(iw.Window);
    }
  } else {
    f->RepaintStatus();
  }
  // Setting a timer that already runs replaces it, so an Update starts the period anew. An
  // indicator whose refresh was stopped gets no timer until Change brings a new period and clears
  // the flag.
  if (ind->GetPeriod() > 0 && !ind->RefreshStopped)
    SetTimer(f->Window, IndicatorTimer(ind->GetKind()), UINT(ind->GetPeriod()), nullptr);
}

// The registry owns the indicator from here on. It is listed before it is shown, because the
// status panes are built from the list.
void TIndicatorRegistry::Add(TIndicator* indicator) {
  if (!indicator) return;
  list_.emplace_back(indicator);
  Show(indicator, true);
}

void TIndicatorRegistry::Update(TIndicator* indicator) {
  if (indicator) Show(indicator, false);
}

// Finds the indicator by its pointer; null or an unlisted one changes nothing. After a removal the
// caller's pointer is no longer valid.
void TIndicatorRegistry::Remove(TIndicator* indicator) {
  auto at = std::find_if(list_.begin(), list_.end(), [&](const auto& p) { return p.get() == indicator; });
  if (at == list_.end()) return;
  // Ownership is moved out before the entry is erased, since the kind and address are still needed
  // below. The object is deleted when the method returns.
  std::unique_ptr<TIndicator> gone = std::move(*at);
  list_.erase(at);
  TMainFrame* f = frame_ ? frame_() : nullptr;
  if (!f || !f->Window) return;
  if (gone->GetKind() >= kIndicatorToolbar && gone->GetKind() <= kIndicatorStatus2)
    KillTimer(f->Window, IndicatorTimer(gone->GetKind()));
  if (gone->GetKind() == kIndicatorToolbar) {
    auto& windows = f->IndicatorWindows;
    for (auto w = windows.begin(); w != windows.end();) {
      if (w->Owner == gone.get()) {
        // The window is freed while its entry still holds the pointer, and erase then gives the
        // next position to go on from.
        TUiObject::Free(w->Window);
        w = windows.erase(w);
      } else {
        ++w;
      }
    }
    // The windows that are left share the toolbar's space anew.
    f->PlaceIndicators();
  } else {
    f->RepaintStatus();
  }
}

// Names are compared exactly, case included, and among equal names the one added first is found.
TIndicator* TIndicatorRegistry::Find(const std::string& name) const {
  for (const auto& p : list_)
    if (p->GetName() == name) return p.get();
  return nullptr;
}

TIndicator* TIndicatorRegistry::FirstOfKind(uint8_t kind) const {
  for (const auto& p : list_)
    if (p->GetKind() == kind) return p.get();
  return nullptr;
}

// Goes through Remove so that timers and windows disappear with the indicators. Each pass takes
// the last entry off the list, so the loop ends.
void TIndicatorRegistry::Clear() {
  while (!list_.empty()) Remove(list_.back().get());
}

// Only the first indicator of each status kind gets a pane. The second kind is added before the
// first, so when both exist the node returned as head is the first kind's.
TTaggedStrNode* TIndicatorRegistry::AddStatusPanes(TTaggedStrNode* panes) const {
  if (const TIndicator* i = FirstOfKind(kIndicatorStatus2)) panes = i->AddStatusPane(panes);
  if (const TIndicator* i = FirstOfKind(kIndicatorStatus1)) panes = i->AddStatusPane(panes);
  return panes;
}

void TIndicatorRegistry::Refresh(uint8_t kind, bool (*run)(const std::string& name)) {
  TIndicator* indicator = FirstOfKind(kind);
  if (!indicator) return;
  // A stopped indicator does not run its handler again, as the test ends before the call; its
  // timer is merely stopped once more. A handler that fails stops the refresh in the same way.
  if (indicator->RefreshStopped || !run(indicator->GetName())) StopRefresh(indicator);
}

void TIndicatorRegistry::StopRefresh(TIndicator* indicator) {
  if (!indicator) return;
  // The flag is set before the frame is looked up, so it holds even without a window, and a later
  // Show will not start the timer.
  indicator->RefreshStopped = true;
  TMainFrame* f = frame_ ? frame_() : nullptr;
  if (f && f->Window) KillTimer(f->Window, IndicatorTimer(indicator->GetKind()));
}

//--- The application's registry

namespace {
TIndicatorRegistry* Registry() {
  TAccountingApp* app = AccountingApp();
  return app ? &app->Indicators : nullptr;
}
}  // namespace

// Takes over the indicator in either case: without an application it is deleted at once, so the
// caller must not use it afterwards unless it is known to be listed.
void AddIndicator(TIndicator* indicator) {
  if (TIndicatorRegistry* r = Registry())
    r->Add(indicator);
  else
    delete indicator;
}

void UpdateIndicator(TIndicator* indicator) {
  if (TIndicatorRegistry* r = Registry()) r->Update(indicator);
}

void RemoveIndicator(TIndicator* indicator) {
  if (TIndicatorRegistry* r = Registry()) r->Remove(indicator);
}

TIndicator* FindIndicator(const std::string& name) {
  TIndicatorRegistry* r = Registry();
  return r ? r->Find(name) : nullptr;
}

void ClearIndicators() {
  if (TIndicatorRegistry* r = Registry()) r->Clear();
}

namespace {
// The hooks capture nothing and ask this pointer at every call, so they follow whichever registry
// source was installed last.
TIndicatorRegistry* (*gHookRegistry)() = Registry;
}  // namespace

void InstallIndicatorHooks(TIndicatorRegistry* (*registry)()) {
  gHookRegistry = registry ? registry : Registry;
  TIndicatorHooks hooks;
  hooks.KindOf = [](const std::string& name) -> uint8_t {
    TIndicatorRegistry* r = gHookRegistry();
    TIndicator* i = r ? r->Find(name) : nullptr;
    // 0 means that there is no indicator of this name.
    return i ? i->GetKind() : 0;
  };
  // False means only that there is no registry; true does not promise that a window could be made.
  // The name is not checked for an equal one.
  hooks.Create = [](const std::string& name, uint8_t kind, const TIndicatorSettings& s) {
    TIndicatorRegistry* r = gHookRegistry();
    if (r) r->Add(new TIndicator(name, kind, s));
    return r != nullptr;
  };
  hooks.Change = [](const std::string& name, const TIndicatorSettings& s) {
    TIndicatorRegistry* r = gHookRegistry();
    if (TIndicator* i = r ? r->Find(name) : nullptr) {
      // The new values and the mask must be in place before Update, which passes them on to the
      // window and the timer.
      i->Change(s);
      r->Update(i);
    }
  };
  hooks.Remove = [](const std::string& name) {
    // An unknown name gives null, which Remove ignores because Add lets no null into the list.
    if (TIndicatorRegistry* r = gHookRegistry()) r->Remove(r->Find(name));
  };
  SetIndicatorHooks(hooks);
}
