#pragma once
// The author's window for a blank's events: a list of events with their
// library and function, a record dialog per event. Editing works on a copy;
// the blank's list changes only on OK with a change.
#include <cstdint>
#include <string>
#include <vector>

class TUiObject;
class TBlankEventList;

// The definition of a handler to open after the window closed ("Перейти").
struct TBlankEventJump {
  std::string Library, Function;  // 1251; empty: no jump asked
};

// objectEvents: the event names of the blank's buttons and options. choose:
// the window picks an event (no "Перейти"). index: in, the row to start on
// (negative: after the last); out, the row at OK, -1 otherwise. True when
// OK ended it and the list was changed: events then holds the new list.
bool EditBlankEvents(TUiObject* owner, const std::vector<std::string>& objectEvents, bool choose, int32_t& index,
                     TBlankEventList*& events, TBlankEventJump* jump = nullptr);
