#pragma once
// The events a blank handles: clicks with modifier keys, function keys,
// recalculation, export, timers and the named events of its buttons and
// options, each bound to a library function that the blank's window calls.
#include <cstdint>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TDataStream;
class TByteBlock;
class TModuleBase;

// Options of an event's handler, which the blank's window gives their effect.
enum : uint16_t { kEventRefresh = 1, kEventReload = 2, kEventReread = 4 };
constexpr int kBlankEventNameMax = 50;

class TBlankEvent : public TBaseObj {
 public:
  ~TBlankEvent() override;
  static TBlankEvent* Create();
  static TBlankEvent* CreateNamed(const unsigned char* name);  // cut to 50 characters
  TBlankEvent* Copy() const;  // shares the call code

  void GetName(PStr& out) const;
  void SetName(const unsigned char* name);
  const unsigned char* GetLibrary() const { return library_; }   // nil for empty
  const unsigned char* GetFunction() const { return function_; }
  uint16_t GetOptions() const { return options_; }
  void SetHandler(const unsigned char* library, const unsigned char* function, uint16_t options);
  TByteBlock* GetCallCode() const { return callCode_; }
  void SetCallCode(TByteBlock* code);  // takes a reference of its own

  // Stored form inside the blank file: name, library and function as short
  // strings, then the options as a 16-bit word; the call code is not stored.
  bool Load(TDataStream& stream);
  bool Store(TDataStream& stream) const;

 private:
  HeapPStr name_ = nullptr, library_ = nullptr, function_ = nullptr;
  uint16_t options_ = 0;
  TByteBlock* callCode_ = nullptr;
};

// A blank's events, owned (or, made by a selection, only referred to).
class TBlankEventList : public TItemList {
 public:
  explicit TBlankEventList(bool owns = true) : TItemList(5, 5), owns_(owns) {}
  ~TBlankEventList() override;
  void FreeItem(void* item) override;
  TBlankEvent* EventAt(int32_t i) { return static_cast<TBlankEvent*>(At(i)); }
  // 16-bit count, then each event; a list that cannot be read whole is left empty.
  bool Load(TDataStream& stream);
  bool Store(TDataStream& stream);

 private:
  bool owns_;
};

// The first event whose trimmed name equals the trimmed name, letter case aside; nil for none.
TBlankEvent* FindBlankEvent(const unsigned char* name, TBlankEventList* events);
// The events whose trimmed upper-case name begins with the prefix, not owned; nil for a nil list.
TBlankEventList* SelectBlankEventsByPrefix(TBlankEventList* events, const unsigned char* upperPrefix);
TBlankEventList* CopyBlankEventList(TBlankEventList* events);
// The names offered for a new event: those of the blank's buttons and options
// (last first), then clicks, keys, recalculation, export and timers; names
// already bound are left out.
std::vector<std::string> BuildBlankEventNames(const std::vector<std::string>& objectEvents, TBlankEventList* events);
// "Ctrl+Alt+Shift+Click" and the like; empty for a combination without a name.
std::string ClickEventName(bool shift, bool alt, bool ctrl);
// "Ctrl+Shift+F5" and the like for F2 to F9 (digit 2 to 9); empty for a combination without a name.
std::string KeyEventName(int digit, bool shift, bool ctrl);
// The timer period of a "Timer:N" event; 0 when the name is no timer.
uint16_t TimerEventPeriod(const unsigned char* name);

// Fires the event of that name: its handler is called with the event's name,
// text 1 and text 2 (CallLibFunction3). False when the blank has no such event
// or the handler failed.
bool FireBlankEventHandler(TModuleBase* module, TBlankEventList* events, const unsigned char* name,
                           const unsigned char* text1, bool fromTimer, const unsigned char* text2);
