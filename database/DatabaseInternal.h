#pragma once
// Helpers shared inside the database layer: names for temporary tables, and
// the wait window of a long operation.
#include <cstdint>
#include <string>

#include "core/TItemList.h"
#include "core/TListNode.h"

namespace trw {

// A new unique name in the Windows temporary folder, without extension. The
// empty "TRT*.tmp" that making the name leaves is removed: only the name is used.
bool TakeTempTableName(std::string& name);

// The window framework's wait window, through the hooks it installs at start;
// without them (tests, before the framework starts) nothing is shown.
class TDbWaitWindow {
 public:
  TDbWaitWindow(int32_t total, uint16_t textId, uint16_t flags);
  TDbWaitWindow(int32_t total, const unsigned char* title, uint16_t flags);
  ~TDbWaitWindow();
  TDbWaitWindow(const TDbWaitWindow&) = delete;
  TDbWaitWindow& operator=(const TDbWaitWindow&) = delete;
  bool Step(int32_t done);  // false: the user asked to stop

 private:
  void* window_ = nullptr;
};

}  // namespace trw

namespace trw {

// Keeps the main window disabled while one exchange with a server runs.
class TMainWindowOff {
 public:
  TMainWindowOff();
  ~TMainWindowOff();
  TMainWindowOff(const TMainWindowOff&) = delete;
  TMainWindowOff& operator=(const TMainWindowOff&) = delete;

 private:
  void* window_ = nullptr;
};

}  // namespace trw
