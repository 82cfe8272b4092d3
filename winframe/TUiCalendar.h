#pragma once
// The date picker: three months side by side with Sundays and holidays in red,
// the holiday's name in a tooltip and in the status line, driven by the arrow
// and page keys, the mouse and two arrow buttons that repeat while held; and
// the small modal dialog around it that returns a date.
#include <string>
#include "core/Dates.h"
#include "winframe/TUiDialog.h"

class TUiCalendar;

struct TCalendarCell {
  TUiCalendar* Owner = nullptr;
  RECT Rect{};
  DayNum Date = kNoDate;

  bool IsCurrent() const;
  void Draw(HDC dc) const;
  void Fill(HDC dc) const;
  const RECT& GetRect() const { return Rect; }
};

struct TCalendarArrow {
  TUiCalendar* Owner = nullptr;
  RECT Rect{};
  bool Left = false;
  bool Pressed = false;
  HBITMAP Bitmap = nullptr;  // owned

  void TogglePressed() { Pressed = !Pressed; }
  void Draw(HDC dc) const;
  const RECT& GetRect() const { return Rect; }
};

class TUiCalendar : public TUiWindow {
 public:
  static constexpr int kCellCount = 94;
  static constexpr UINT_PTR kTimerId = 10;

  HFONT Font = nullptr;  // owned
  int CharHeight = 0, CharWidth = 0;  // of "X"
  DayNum Current;
  DayNum First;  // the first day of the first month shown
  TCalendarArrow RightArrow, LeftArrow;
  TCalendarCell Cells[kCellCount];
  int RepeatTicks = 0;
  bool Capturing = false;
  int CurrentCell = -1;
  HWND Tooltip = nullptr;
  HFONT TooltipFont = nullptr;  // owned
  bool HasTool[kCellCount] = {};
  HWND StatusLine = nullptr;
  HWND MonthTitles[3] = {};

  TUiCalendar(TUiObject* parent, const char* title);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "CALENDCTLL"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  void HandleDestroy(TUiMessage& m) override;
  HFONT GetFont() override { return Font; }
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void HandleLButtonDown(TUiMessage& m) override;
  virtual void ShowStatus();
  virtual void SetFont(TUiMessage& m);
  virtual void DoubleClick(TUiMessage& m);
  virtual void LButtonUp(TUiMessage& m);
  virtual void GetDlgCode(TUiMessage& m);
  virtual void KeyDown(TUiMessage& m);
  virtual void Timer(TUiMessage& m);

  // Moves the current date by days and months and brings the display up to date.
  void MoveCurrent(int days, int months);
  void Layout();
  int ScaleX(int v) const;
  int ScaleY(int v) const;
  std::string StatusText() const;

 private:
  void MakeChildren();
  void RepaintCell(int index);
  void RelayToTooltip(TUiMessage& m);
  int dpiX_ = 96, dpiY_ = 96;
};

// The modal calendar: true when closed with OK, and `date` then holds the day.
// A date of kNoDate starts at today.
bool RunCalendarDialog(TUiObject* owner, DayNum& date, const char* title);
