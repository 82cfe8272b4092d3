// The events of a blank: names offered, lookup, stored form and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/CodePage.h"
#include "core/TMemBlockStream.h"
#include "formula/handlers/BlankEvents.h"

namespace {
// The tests check which event names a blank offers, how names are parsed and found, and that a
// list of events survives storing and copying. P and Name convert between the UTF-8 of the
// literals here and the ANSI text the events hold.
PStr P(const std::string& utf8) { return PStr(trw::Utf8ToAnsi(utf8)); }
std::string Name(TBlankEvent* e) {
  PStr n;
  e->GetName(n);
  return trw::AnsiToUtf8(std::string(n.View()));
}
}  // namespace

TEST(BlankEvents, ClickAndKeyNamesExistOnlyForTheirCombinations) {
  struct Click {
    bool shift, alt, ctrl;
    const char* name;
  } clicks[] = {{false, false, false, ""},         {false, false, true, ""},
                {true, false, false, "Shift+Click"}, {false, true, false, "Alt+Click"},
                {true, true, false, "Alt+Shift+Click"}, {true, false, true, "Ctrl+Shift+Click"},
                {false, true, true, "Ctrl+Alt+Click"},  {true, true, true, "Ctrl+Alt+Shift+Click"}};
  // A click has an event name only with Shift or Alt held; Ctrl adds to such a name but gives none
  // alone.
  for (const Click& c : clicks) EXPECT_EQ(ClickEventName(c.shift, c.alt, c.ctrl), c.name);
  EXPECT_EQ(KeyEventName(2, true, true), "Ctrl+Shift+F2");
  EXPECT_EQ(KeyEventName(2, false, true), "");  // Ctrl+F2 has no event
  EXPECT_EQ(KeyEventName(4, false, true), "");
  EXPECT_EQ(KeyEventName(9, false, true), "Ctrl+F9");
  EXPECT_EQ(KeyEventName(10, true, false), "");
  // Case and outer blanks do not matter. A result of 0 means the name gives no usable timer
  // period.
  EXPECT_EQ(TimerEventPeriod(P(" timer:1000 ")), 1000);
  EXPECT_EQ(TimerEventPeriod(P("Timer:0")), 0);
  // A period too large is refused, not cut to 16 bits, which would give 4464.
  EXPECT_EQ(TimerEventPeriod(P("Timer:70000")), 0);
  EXPECT_EQ(TimerEventPeriod(P("Recalc")), 0);
}

TEST(BlankEvents, BoundNamesAreNoLongerOffered) {
  TBlankEventList events;
  events.Insert(TBlankEvent::CreateNamed(P("Timer:1000")));
  events.Insert(TBlankEvent::CreateNamed(P("Кнопка")));
  std::vector<std::string> names = BuildBlankEventNames({trw::Utf8ToAnsi("Кнопка"), trw::Utf8ToAnsi("Флажок")}, &events);
  auto has = [&](const char* n) { return std::find(names.begin(), names.end(), trw::Utf8ToAnsi(n)) != names.end(); };
  EXPECT_FALSE(has("Timer:1000"));
  EXPECT_FALSE(has("Кнопка"));
  EXPECT_TRUE(has("Timer:100"));
  EXPECT_TRUE(has("Timer:10000"));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], trw::Utf8ToAnsi("Флажок"));
  EXPECT_EQ(names[1], "Alt+Click");
  // One of the two control names is left, and the 6 are the click names from the table in the
  // first test.
  EXPECT_EQ(names.size(), 1u + 6 + 19 + 3 + 2);
}

TEST(BlankEvents, StoredFormAndCopiesKeepEveryPart) {
  TBlankEventList events;
  TBlankEvent* full = TBlankEvent::CreateNamed(P(std::string(60, 'x')));  // cut to 50
  full->SetHandler(P("LIB.TRL"), P("Функция"), kEventRefresh | kEventReload);
  events.Insert(full);
  events.Insert(TBlankEvent::CreateNamed(P("Recalc")));  // no library, no function, options 0
  std::unique_ptr<TMemBlockStream> s(TMemBlockStream::Create(64, 64));
  ASSERT_TRUE(events.Store(*s));
  // Storing leaves the stream at its end, so it goes back to the start before loading.
  s->Seek(0);
  TBlankEventList back;
  ASSERT_TRUE(back.Load(*s));
  ASSERT_EQ(back.Count, 2);
  EXPECT_EQ(Name(back.EventAt(0)), std::string(50, 'x'));
  EXPECT_EQ(back.EventAt(0)->GetOptions(), kEventRefresh | kEventReload);
  // A part that was never set comes back as null, not as an empty string.
  EXPECT_EQ(back.EventAt(1)->GetLibrary(), nullptr);
  EXPECT_EQ(back.EventAt(1)->GetFunction(), nullptr);
  EXPECT_EQ(back.EventAt(1)->GetOptions(), 0);
  // A list cut short is not half read.
  s->Seek(0);
  // The missing bytes belong to the second event. The first is still complete, yet the list must
  // stay empty.
  s->DataSize -= 3;
  TBlankEventList cut;
  EXPECT_FALSE(cut.Load(*s));
  EXPECT_EQ(cut.Count, 0);

  std::unique_ptr<TBlankEventList> copy(CopyBlankEventList(&events));
  ASSERT_EQ(copy->Count, 2);
  // The copy has event objects of its own.
  EXPECT_NE(copy->EventAt(0), events.EventAt(0));
  EXPECT_EQ(FindBlankEvent(P(" recalc "), copy.get()), copy->EventAt(1));
  std::unique_ptr<TBlankEventList> timers(SelectBlankEventsByPrefix(&events, P("RE")));
  ASSERT_EQ(timers->Count, 1);
  // Unlike the copy, the selection holds the very events of the source list; the prefix matches
  // without regard to case.
  EXPECT_EQ(timers->EventAt(0), events.EventAt(1));
  // Searching a null list finds nothing and is allowed.
  EXPECT_EQ(FindBlankEvent(P("Recalc"), nullptr), nullptr);
}
