#pragma once
// The frame, eight size handles and dotted rubber band of the selected object
// of an editor, in character cells that the owner turns into pixels. Every
// figure is drawn inverted, so drawing it twice removes it.
#include <windows.h>

#include <cstdint>

#include "winframe/TCursorZones.h"

// What the tracker asks of the editor that owns it.
class TTrackerOwner {
 public:
  virtual ~TTrackerOwner() = default;
  virtual HWND TrackerWindow() = 0;
  virtual void TrackerCellToClient(int32_t& x, int32_t& y) = 0;  // top-left pixel of a cell
  virtual void TrackerCellsToPixels(int32_t& w, int32_t& h) = 0;  // the span of w columns and h lines
  virtual int32_t TrackerCellWidth() = 0;
  virtual int32_t TrackerLineSpacing() = 0;
  virtual RECT TrackerClip() = 0;  // the text area inside the margins
  // The current object's smallest size in cells; false when no object is current.
  virtual bool TrackerMinSize(int32_t& w, int32_t& h) = 0;
  virtual void TrackerAdjustRect(RECT&) {}
};

// Zones in list order; the editor relies on the numbers.
enum : int32_t {
  kZoneTopLeft, kZoneTop, kZoneTopRight, kZoneLeft, kZoneRight,
  kZoneBottomLeft, kZoneBottom, kZoneBottomRight, kZoneMove
};

class TUiTracker {
 public:
  // States and drawing modes.
  static constexpr uint8_t kShown = 0, kHidden = 1, kTracking = 3;
  static constexpr int kShow = 0, kHide = 1, kHideForMove = 2, kTrack = 3, kTrackMouse = 4, kEndTracking = 5,
                       kRepaint = 6;
  static constexpr int32_t kHandle = 6;

  TTrackerOwner* Owner;
  RECT ObjectRect{};  // left, top, right, bottom in cells
  RECT MovingRect{};
  uint8_t State = kHidden;
  uint8_t Reserved = 0;
  COLORREF Color = RGB(255, 0, 0);
  TCursorZones Zones;

  explicit TUiTracker(TTrackerOwner* owner);
  virtual ~TUiTracker();
  TUiTracker(const TUiTracker&) = delete;
  TUiTracker& operator=(const TUiTracker&) = delete;

  virtual void SetRect(const RECT& r);
  virtual void SetMovingRect(const RECT& r);
  virtual void Update(const RECT& r);
  virtual void Draw(HDC dc, int mode);
  virtual void SetState(HDC dc, int mode);
  virtual HCURSOR SetCursorAt(int32_t x, int32_t y);
  bool HitZone(int32_t x, int32_t y) { return Zones.HitZone(x, y); }
  void DefaultCursor() { SetCursor(Zones.DefaultCursor); }

  // The pixel rectangle of a cell rectangle (the frame's visual top is top - spacing).
  RECT PixelRect(const RECT& cells);

 private:
  void DrawFrame(HDC dc, const RECT& p, bool placeZones);
  void DrawBand(HDC dc, const RECT& p);
  void ClipMouse(int mode);
};
