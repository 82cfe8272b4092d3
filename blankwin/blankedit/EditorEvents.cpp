// The blank's events edited from the blank editor and from the properties of
// its buttons and options.
#include <algorithm>

#include "blanks/TButtonObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankevents/BlankEventsDialog.h"
#include "core/SmallText.h"

bool TBlankEditor::EditEvents(TUiObject* owner, const std::string* select, std::string* chosen) {
  if (chosen) chosen->clear();
  // The events the page's buttons and options name are offered first.
  std::vector<std::string> candidates;
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    if (auto* b = dynamic_cast<TButtonObject*>(o)) candidates.push_back(b->EventName);
    else if (auto* p = dynamic_cast<TOptionObject*>(o)) candidates.push_back(p->EventName);
  }
  int32_t index = -1;
  if (select && !trw::Trim(*select).empty()) {
    TBlankEvent* known = FindBlankEvent(PStr(std::string_view(*select).substr(0, 255)).b, &Parts.Events);
    if (known) {
      index = Parts.Events.IndexOf(known);
    } else if (std::none_of(candidates.begin(), candidates.end(), [&](const std::string& c) {
                 return trw::Upper(trw::Trim(c)) == trw::Upper(trw::Trim(*select));
               })) {
      candidates.insert(candidates.begin(), *select);
    }
  }
  // The window works on its own list and hands back a new one after a change.
  auto* events = new TBlankEventList(false);
  for (int32_t i = 0; i < Parts.Events.Count; ++i) events->Insert(Parts.Events.At(i));
  const bool changed = EditBlankEvents(owner ? owner : this, candidates, chosen != nullptr, index, events);
  if (changed) {
    Parts.Events.FreeAll();
    for (int32_t i = 0; i < events->Count; ++i) Parts.Events.Insert(events->At(i));
  }
  events->DeleteAll();
  delete events;
  if (chosen && index >= 0 && index < Parts.Events.Count) {
    PStr name;
    Parts.Events.EventAt(index)->GetName(name);
    *chosen = std::string(name.View());
  }
  if (changed) SetModified(true, true);
  return changed;
}
