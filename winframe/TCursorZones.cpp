// Cursor zones of the object tracker.
#include "winframe/TCursorZones.h"

// Finds the zone under a point and either shows its cursor or remembers its index. SetCursorAt and
// HitZone both search through ZoneAt and refuse while Frozen is set, which is the initial state,
// so the zones stay inert until it is cleared.
static HCURSOR ProgramCursor(const char* name) {
  return name ? LoadCursorA(GetModuleHandleA(nullptr), name) : nullptr;
}

TCursorZone::TCursorZone(const char* cursorName, const char* secondCursorName)
    : Cursor(ProgramCursor(cursorName)) {
  SecondCursor = secondCursorName ? ProgramCursor(secondCursorName) : Cursor;
}

TCursorZone::~TCursorZone() {
  if (SecondCursor && SecondCursor != Cursor) DestroyCursor(SecondCursor);
  if (Cursor) DestroyCursor(Cursor);
}

bool TCursorZone::Contains(int32_t x, int32_t y) const {
  // Right and bottom are excluded: 10..20 holds 10 and 19 but not 20, so adjoining zones share no
  // point.
  return Rect.left <= x && x < Rect.right && Rect.top <= y && y < Rect.bottom;
}

TCursorZones::TCursorZones() : DefaultCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_IBEAM))) {
  Zones.reserve(128);
}

void TCursorZones::AddZone(TCursorZone* zone) {
  if (zone) Zones.emplace_back(zone);
}

int32_t TCursorZones::ZoneAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < Zones.size(); ++i)
    if (Zones[i]->Contains(x, y)) return int32_t(i);
  return -1;
}

bool TCursorZones::SetCursorAt(int32_t x, int32_t y) {
  int32_t i = ZoneAt(x, y);
  if (Frozen || i < 0) return false;
  SetCursor(Zones[size_t(i)]->Cursor);
  return true;
}

bool TCursorZones::HitZone(int32_t x, int32_t y) {
  // Cleared first, so a miss leaves no earlier index behind.
  HitIndex = -1;
  int32_t i = ZoneAt(x, y);
  if (Frozen || i < 0) return false;
  HitIndex = i;
  return true;
}
