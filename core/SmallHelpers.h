#pragma once
// Small helpers used across the program: byte swaps, the system beep, the final check
// of an edit's input validator, accelerator keys and the active MDI child command.
#include <windows.h>

#include <cstdint>

uint16_t SwapBytes(void* a, void* b, uint16_t length);  // returns length
void SwapByte(uint8_t& a, uint8_t& b);
uint16_t MinWord(uint16_t a, uint16_t b);

// MessageBeep only while the system's beep setting is on.
void BeepIfEnabled(UINT sound);
void BeepOk();      // the default sound (0)
void BeepSimple();  // the simple beep (-1)

// Asks an edit's validator (its check object) whether the text is a valid final value
// and lets it report the error when not. No validator: valid.
template <class Validator>
bool ValidatorCheck(Validator* validator, char* text) {
  if (!validator || validator->CheckFinal(text)) return true;
  validator->ShowError();
  return false;
}

// The pressed key matches the accelerator's key, or, with the Ctrl flag, that key
// plus 128 (the sum is not cut to 16 bits).
bool AccelKeyMatches(uint16_t accelKey, uint8_t ctrl, uint16_t pressed);

// Sends command 1040 to the active MDI child of the main window, if any.
void ActivateChildCommand();
constexpr WPARAM kCmdActivateChild = 1040;

// Destructors hand their consistency conditions to it; it does nothing.
inline void CheckCondition(bool) {}
