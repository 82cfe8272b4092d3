#pragma once
// Indicators: small named displays that programs put on the main window, a
// window in the toolbar right of its buttons (kind 1) or a pane of the status
// line (kinds 2 and 3). The registry owns them; showing one makes its window
// or repaints the status line and starts the refresh timer of its kind, whose
// tick runs the Indicator hook with the name of the first indicator of that kind.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/TListNode.h"
#include "formula/builtins/IndicatorCommand.h"
#include "winframe/TUiWindow.h"

class TMainFrame;

// The window of a toolbar indicator: its text is its title, drawn in its own
// font or, without one, the status line's, in its colour, on one line with an
// ellipsis when it does not fit.
class TToolBarIndicator : public TUiWindow {
 public:
  TToolBarIndicator(TUiWindow* toolbar, const std::string& text);

  const char* ClassName() override { return "trToolBarIndicator"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  bool Dispatch(TUiMessage& m) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void HandleDestroy(TUiMessage& m) override;

  void SetColour(uint32_t colour);
  void SetFont(const LOGFONTA* font);  // nil: the status line's font
  void SetAlignment(uint8_t alignment);
  void SetText(const std::string& text);
  // Fills its share of the space right of the toolbar's buttons: share index
  // of count equal shares.
  void Relayout(int index = 0, int count = 1);

  uint32_t Colour = 0;
  HFONT Font = nullptr;  // owned
  uint8_t Alignment = 1;
};

class TIndicator {
 public:
  TIndicator(const std::string& name, uint8_t kind, const TIndicatorSettings& settings);

  void Apply(const TIndicatorSettings& settings);
  // Apply, keeping the mask for the next update of the window.
  void Change(const TIndicatorSettings& settings);
  const std::string& GetName() const { return name_; }
  uint8_t GetKind() const { return kind_; }
  int32_t GetPeriod() const { return period_; }

  // Nil when the window cannot be made.
  TToolBarIndicator* MakeToolbarWindow(TUiWindow* toolbar) const;
  void UpdateToolbarWindow(TToolBarIndicator* window) const;
  // One more pane in front for the status kinds; the list as it was for others.
  TTaggedStrNode* AddStatusPane(TTaggedStrNode* panes) const;

  const std::string& GetText() const { return text_; }
  bool RefreshStopped = false;  // its handler failed: the timer no longer runs it

 private:
  std::string name_;
  uint8_t kind_;
  int32_t period_ = 0, width_ = 0;
  uint8_t stretch_ = 0, alignment_ = 1;
  std::string text_;
  uint32_t colour_ = 0;
  std::optional<LOGFONTA> font_;
  uint32_t changeMask_ = 0;
};

// The registry of the application. The frame it shows on is asked anew each
// time (nil while there is none), so indicators outlive the main window.
class TIndicatorRegistry {
 public:
  explicit TIndicatorRegistry(TMainFrame* (*frame)()) : frame_(frame) {}
  ~TIndicatorRegistry() { Clear(); }

  // Takes the indicator over and shows it.
  void Add(TIndicator* indicator);
  void Update(TIndicator* indicator);
  // Removes its window or pane and frees it.
  void Remove(TIndicator* indicator);
  // By exact name; nil when none.
  TIndicator* Find(const std::string& name) const;
  TIndicator* FirstOfKind(uint8_t kind) const;
  void Clear();
  // The panes of the first indicators of kinds 2 and 3, in front of panes.
  TTaggedStrNode* AddStatusPanes(TTaggedStrNode* panes) const;
  // The refresh timer of a kind: run has the first indicator of the kind
  // refreshed and answers false only when its handler failed. The failure was
  // reported by then; the indicator's refresh stops until a new period is set.
  void Refresh(uint8_t kind, bool (*run)(const std::string& name));
  void StopRefresh(TIndicator* indicator);
  size_t Count() const { return list_.size(); }

 private:
  void Show(TIndicator* indicator, bool made);
  TMainFrame* (*frame_)();
  std::vector<std::unique_ptr<TIndicator>> list_;
};

// Refresh timers of the main frame: 180, 181, 182 for kinds 1, 2, 3.
constexpr UINT_PTR kIndicatorTimerFirst = 180, kIndicatorTimerLast = 182;
inline UINT_PTR IndicatorTimer(uint8_t kind) { return kIndicatorTimerFirst + kind - 1; }

// The application's registry (nothing before the application object exists).
void AddIndicator(TIndicator* indicator);
void UpdateIndicator(TIndicator* indicator);
void RemoveIndicator(TIndicator* indicator);
TIndicator* FindIndicator(const std::string& name);
void ClearIndicators();
// The statement's hooks onto a registry: the application's when nil.
void InstallIndicatorHooks(TIndicatorRegistry* (*registry)() = nullptr);
