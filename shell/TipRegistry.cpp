// The tip registry over the configuration's list of tips.
#include "shell/TipRegistry.h"

#include <algorithm>

#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/UiText.h"

namespace {

constexpr int kStateUnknown = 0, kStateNotToday = 1, kStateToday = 2, kStateNever = 3;
constexpr int kActionShown = 1, kActionShownNever = 2, kActionForget = 3;

// A string_view must not be built from a null pointer, so a null name is treated as an empty one.
std::string_view NameOf(const char* name) { return name ? std::string_view(name) : std::string_view(); }

}  // namespace

TTipEntry* FindTipRecord(std::string_view name) {
  auto it = std::find_if(TipHistory.begin(), TipHistory.end(), [&](const TTipEntry& t) { return t.Name == name; });
  return it == TipHistory.end() ? nullptr : &*it;
}

TTipEntry* GetOrAddTipRecord(std::string_view name) {
  if (TTipEntry* t = FindTipRecord(name)) return t;
  TTipEntry fresh;
  fresh.Name = std::string(name);
  // Inserting in front moves the other records, so record pointers taken earlier are no longer
  // valid.
  TipHistory.insert(TipHistory.begin(), std::move(fresh));
  return &TipHistory.front();
}

int __stdcall TipStateCallback(const char* name) {
  const TTipEntry* t = FindTipRecord(NameOf(name));
  if (!t) return kStateUnknown;
  // Off is tested before the day: a tip refused today reports "never", not "today".
  if (t->Off) return kStateNever;
  return t->Shown == TodayDayNum() ? kStateToday : kStateNotToday;
}

void __stdcall TipUpdateCallback(const char* name, int action) {
  std::string_view n = NameOf(name);
  if (action == kActionShown || action == kActionShownNever) {
    TTipEntry* t = GetOrAddTipRecord(n);
    t->Shown = TodayDayNum();
    // The count stops at 65535 instead of wrapping round to 0.
    if (t->Count < 0xFFFF) ++t->Count;
    if (action == kActionShownNever) t->Off = 1;
  } else if (action == kActionForget) {
    // Removes each record of that name; a name not in the list changes nothing.
    std::erase_if(TipHistory, [&](const TTipEntry& t) { return t.Name == n; });
  }
}

void ShowTipsOfTheDay(HWND main) {
  // Done before the language test, so the list is tidied even when no window opens. It also has to
  // end before EnvWBTip, whose callbacks read and change the same list.
  std::erase_if(TipHistory, [](const TTipEntry& t) { return EnvWBGetTipKind(t.Name.c_str()) == 0; });
  if (LangLibNotRussian()) return;
  EnvWBTip(main, TipStateCallback, TipUpdateCallback);
}
