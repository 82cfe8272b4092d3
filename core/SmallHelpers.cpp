/*
 * Small independent helpers for swapping bytes, beeping, matching accelerator keys and sending a
 * command to the active MDI child.
 */
#include "core/SmallHelpers.h"

#include <algorithm>

#include "core/UiHooks.h"

uint16_t SwapBytes(void* a, void* b, uint16_t length) {
  // The two ranges must not overlap, as std::swap_ranges requires.
  std::swap_ranges(static_cast<uint8_t*>(a), static_cast<uint8_t*>(a) + length,
                   static_cast<uint8_t*>(b));
  return length;
}

void SwapByte(uint8_t& a, uint8_t& b) { std::swap(a, b); }

uint16_t MinWord(uint16_t a, uint16_t b) { return std::min(a, b); }

void BeepIfEnabled(UINT sound) {
  BOOL on = FALSE;
  if (SystemParametersInfoA(SPI_GETBEEP, 0, &on, 0) && on) MessageBeep(sound);
}

void BeepOk() { BeepIfEnabled(0); }
void BeepSimple() { BeepIfEnabled(static_cast<UINT>(-1)); }

bool AccelKeyMatches(uint16_t accelKey, uint8_t ctrl, uint16_t pressed) {
  // With ctrl set, accelKey 65 accepts 65 and 193. The sum is 32 bits wide, so a large accelKey
  // does not wrap round to a small code.
  return pressed == accelKey || (ctrl && static_cast<uint32_t>(pressed) == accelKey + 128u);
}

void ActivateChildCommand() {
  HWND frame = trw::UiMainWindow();
  HWND client = frame ? FindWindowExA(frame, nullptr, "MDICLIENT", nullptr) : nullptr;
  if (!client) return;
  HWND child = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
  if (child) SendMessageA(child, WM_COMMAND, MAKEWPARAM(kCmdActivateChild, 0), 0);
}
