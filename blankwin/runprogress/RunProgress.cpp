/*
 * Connects the language's status-window hooks to TWaitProgress. Open makes the window and hands it
 * out as an untyped pointer, which SetText, Step and Close cast straight back, so they must get a
 * pointer that came from Open and has not been closed.
 */
#include "blankwin/runprogress/RunProgress.h"

#include <string>

#include "core/TBaseObj.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunProgress.h"
#include "winframe/TWaitProgress.h"

namespace {

// A null text gives an empty string.
std::string Text(const unsigned char* text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

void* Open(int32_t total, const unsigned char* text, uint16_t flags) {
  return TWaitProgress::Construct(total, Text(text).c_str(), flags);
}

void SetText(void* window, const unsigned char* text) {
  static_cast<TWaitProgress*>(window)->SetText(Text(text).c_str());
}

bool Step(void* window, int32_t done) { return static_cast<TWaitProgress*>(window)->Step(done); }

void Close(void* window) {
  auto* w = static_cast<TWaitProgress*>(window);
  FreeObjNil(w);
}

}  // namespace

void InstallRunProgress() {
  TStatusWindowHooks hooks;
  hooks.Open = Open;
  hooks.SetText = SetText;
  hooks.Close = Close;
  SetStatusWindowHooks(hooks);
  SetRunProgressStep(Step);
}
