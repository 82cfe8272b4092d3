#pragma once
// Zones of a window with their own mouse cursors (the handles and edges of the
// editor's object tracker): the first zone in list order that holds a point wins.
#include <windows.h>
#include <cstdint>
#include <memory>
#include <vector>
#include "core/TBaseObj.h"

class TCursorZone : public TBaseObj {
 public:
  HCURSOR Cursor = nullptr;
  HCURSOR SecondCursor = nullptr;  // equals Cursor when no second name is given
  RECT Rect{};

  // Cursors by resource name from the program; the second name may be nil.
  TCursorZone(const char* cursorName, const char* secondCursorName);
  ~TCursorZone() override;

  bool Contains(int32_t x, int32_t y) const;
  void SetRect(const RECT& rect) { Rect = rect; }
};

class TCursorZones : public TBaseObj {
 public:
  std::vector<std::unique_ptr<TCursorZone>> Zones;
  HCURSOR DefaultCursor = nullptr;
  bool Frozen = true;  // while set the cursor does not follow the zones
  int32_t HitIndex = -1;

  TCursorZones();

  void AddZone(TCursorZone* zone);  // takes ownership
  void SetDefaultCursor(HCURSOR cursor) { DefaultCursor = cursor; }
  // Sets the cursor of the zone under the point; false (cursor untouched) when
  // frozen or outside every zone.
  bool SetCursorAt(int32_t x, int32_t y);
  // HitIndex becomes the zone under the point; false (HitIndex -1) when frozen or none.
  bool HitZone(int32_t x, int32_t y);

 private:
  int32_t ZoneAt(int32_t x, int32_t y) const;
};
