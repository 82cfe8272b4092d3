/*
 * Event names are bound to library functions here, kept in lists that load from and store to a
 * stream, and fired by name. Lookups compare names trimmed and in upper case, so the spelling in a
 * stored event need not match the caller's. Firing finds the event, fills a THandlerRef from it
 * and passes that to CallLibFunction3. The call code is shared by reference and not stored, so a
 * freshly loaded event has none until SetCallCode; without it the call is built from the library
 * and function names.
 */
#include "formula/handlers/BlankEvents.h"

#include <algorithm>

#include "core/TByteBlock.h"
#include "core/TDataStream.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "formula/handlers/HandlerCalls.h"

namespace {

// A null name gives an empty one. Lowering the length byte is enough to cut the text, as the
// characters behind it no longer count.
void CutName(const unsigned char* name, PStr& out) {
  out = PStr(name ? std::string_view(reinterpret_cast<const char*>(name + 1), name[0]) : std::string_view());
  if (out.b[0] > kBlankEventNameMax) out.b[0] = kBlankEventNameMax;
}

// The common form for comparing names: both sides of a comparison must go through it, or blanks
// and letter case would count.
std::string TrimUpper(const unsigned char* text) {
  PStr trimmed;
  PStrTrim(text ? text : PStr().b, trimmed);
  return trw::Upper(std::string(trimmed.View()));
}

std::string TrimUpper(const std::string& text) { return TrimUpper(PStr(std::string_view(text)).b); }

// The function keys that have an event, in the order they are offered.
const char* const kKeyNames[] = {
    "Shift+F2", "Ctrl+Shift+F2", "Ctrl+F3", "Shift+F3", "Ctrl+Shift+F3", "Shift+F4", "Ctrl+F5",
    "Shift+F5", "Ctrl+Shift+F5", "Shift+F6", "Ctrl+F7", "Shift+F7", "Ctrl+Shift+F7", "Ctrl+F8",
    "Shift+F8", "Ctrl+Shift+F8", "Ctrl+F9", "Shift+F9", "Ctrl+Shift+F9"};

}  // namespace

//--- TBlankEvent

TBlankEvent::~TBlankEvent() {
  DisposeHeapPStr(name_);
  DisposeHeapPStr(library_);
  DisposeHeapPStr(function_);
  // The three texts belong to this event alone, but the call code may be held by copies too, so
  // just this event's reference is given up.
  ReleaseShared(callCode_);
}

TBlankEvent* TBlankEvent::Create() { return NewObj<TBlankEvent>(); }

TBlankEvent* TBlankEvent::CreateNamed(const unsigned char* name) {
  TBlankEvent* e = Create();
  if (e) e->SetName(name);
  return e;
}

TBlankEvent* TBlankEvent::Copy() const {
  TBlankEvent* e = Create();
  if (!e) return nullptr;
  SetHeapPStr(e->name_, name_);
  e->SetHandler(library_, function_, options_);
  // The copy takes its own reference, so either event can be deleted first.
  e->SetCallCode(callCode_);
  return e;
}

void TBlankEvent::GetName(PStr& out) const { PStrFromHeap(name_, out); }

void TBlankEvent::SetName(const unsigned char* name) {
  PStr cut;
  CutName(name, cut);
  // An empty name is held as a null pointer, as SetHandler does for the library and function.
  if (cut.Len()) SetHeapPStr(name_, cut);
  else DisposeHeapPStr(name_);
}

void TBlankEvent::SetHandler(const unsigned char* library, const unsigned char* function, uint16_t options) {
  // Copies first: the texts may be this event's own.
  PStr lib, fn;
  PStrFromHeap(library, lib);
  PStrFromHeap(function, fn);
  if (lib.Len()) SetHeapPStr(library_, lib);
  else DisposeHeapPStr(library_);
  if (fn.Len()) SetHeapPStr(function_, fn);
  else DisposeHeapPStr(function_);
  options_ = options;
}

void TBlankEvent::SetCallCode(TByteBlock* code) { AssignByteBlock(callCode_, code); }

bool TBlankEvent::Load(TDataStream& stream) {
  unsigned char name[256], lib[256], fn[256];
  // Everything is read into local buffers first, so a failed read leaves the event as it was. The
  // order must stay that of Store.
  if (!StreamReadPStr(stream, name, 255) || !StreamReadPStr(stream, lib, 255) || !StreamReadPStr(stream, fn, 255))
    return false;
  uint16_t options = StreamReadU16(stream);
  // StreamReadU16 returns the word itself, so a failure shows just in the stream's status.
  if (stream.Status != stOk) return false;
  SetName(name);
  SetHandler(lib, fn, options);
  return true;
}

bool TBlankEvent::Store(TDataStream& stream) const {
  StreamWritePStr(stream, name_);
  StreamWritePStr(stream, library_);
  StreamWritePStr(stream, function_);
  StreamWriteU16(stream, options_);
  return stream.Status == stOk;
}

//--- TBlankEventList

TBlankEventList::~TBlankEventList() { FreeAll(); }

void TBlankEventList::FreeItem(void* item) {
  // A selection leaves its events to the list they came from; deleting them here would free them
  // twice.
  if (owns_) delete static_cast<TBlankEvent*>(item);
}

bool TBlankEventList::Load(TDataStream& stream) {
  // Loading replaces the contents; events held before are dropped even when the read then fails.
  FreeAll();
  uint16_t count = StreamReadU16(stream);
  if (stream.Status != stOk) return false;
  for (uint16_t i = 0; i < count; ++i) {
    TBlankEvent* e = TBlankEvent::Create();
    if (!e || !e->Load(stream) || !Insert(e)) {
      // The event that failed is not in the list and is deleted by itself; those inserted before
      // it go with FreeAll.
      delete e;
      FreeAll();
      return false;
    }
  }
  return true;
}

bool TBlankEventList::Store(TDataStream& stream) {
  StreamWriteU16(stream, uint16_t(Count));
  for (int32_t i = 0; i < Count && stream.Status == stOk; ++i) EventAt(i)->Store(stream);
  return stream.Status == stOk;
}

//--- Lookups

TBlankEvent* FindBlankEvent(const unsigned char* name, TBlankEventList* events) {
  if (!events) return nullptr;
  // A null name counts as empty and so matches an event that has no name.
  std::string wanted = TrimUpper(name);
  for (int32_t i = 0; i < events->Count; ++i) {
    PStr n;
    events->EventAt(i)->GetName(n);
    if (TrimUpper(n) == wanted) return events->EventAt(i);
  }
  return nullptr;
}

TBlankEventList* SelectBlankEventsByPrefix(TBlankEventList* events, const unsigned char* upperPrefix) {
  if (!events) return nullptr;
  // The caller must delete the returned list, and may use it just as long as the events in the
  // source list live.
  auto* chosen = new TBlankEventList(false);
  std::string prefix = upperPrefix ? std::string(reinterpret_cast<const char*>(upperPrefix + 1), upperPrefix[0]) : "";
  for (int32_t i = 0; i < events->Count; ++i) {
    PStr n;
    events->EventAt(i)->GetName(n);
    // The prefix is taken as given, neither trimmed nor raised, so a lower-case letter in it
    // matches nothing; an empty prefix selects every event.
    if (TrimUpper(n).rfind(prefix, 0) == 0) chosen->Insert(events->EventAt(i));
  }
  return chosen;
}

TBlankEventList* CopyBlankEventList(TBlankEventList* events) {
  auto* copy = new TBlankEventList(true);
  // A null list gives an empty copy, so a null answer here means that copying failed.
  for (int32_t i = 0; events && i < events->Count; ++i) {
    TBlankEvent* e = events->EventAt(i)->Copy();
    if (!e || !copy->Insert(e)) {
      delete e;
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

//--- The names

std::string ClickEventName(bool shift, bool alt, bool ctrl) {
  if (!shift && !alt) return {};  // Ctrl+Click alone and a plain click have no name
  // The order Ctrl, Alt, Shift must agree with the click names in BuildBlankEventNames, since
  // lookups compare whole names.
  std::string name = std::string(ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + (shift ? "Shift+" : "") + "Click";
  return name;
}

std::string KeyEventName(int digit, bool shift, bool ctrl) {
  if (digit < 2 || digit > 9) return {};
  // The table decides which combinations exist: digit 5 with ctrl makes "Ctrl+F5" and is found,
  // while "Ctrl+F2" and a plain "F5" are not and give an empty name.
  std::string name = std::string(ctrl ? "Ctrl+" : "") + (shift ? "Shift+" : "") + "F" + char('0' + digit);
  for (const char* k : kKeyNames)
    if (name == k) return name;
  return {};
}

uint16_t TimerEventPeriod(const unsigned char* name) {
  std::string n = TrimUpper(name);
  // The prefix takes 6 characters, which leaves one to five digits. The sum thus stays within
  // 99999 and cannot overflow 32 bits before the 16-bit test: "Timer:1000" gives 1000,
  // "Timer:70000" gives 0.
  if (n.rfind("TIMER:", 0) != 0 || n.size() == 6 || n.size() > 11) return 0;
  uint32_t period = 0;
  for (size_t i = 6; i < n.size(); ++i) {
    if (n[i] < '0' || n[i] > '9') return 0;
    period = period * 10 + uint32_t(n[i] - '0');
  }
  return period > 0 && period <= 0xFFFF ? uint16_t(period) : 0;
}

std::vector<std::string> BuildBlankEventNames(const std::vector<std::string>& objectEvents, TBlankEventList* events) {
  std::vector<std::string> offered(objectEvents.rbegin(), objectEvents.rend());
  for (const char* click : {"Alt+Click", "Alt+Shift+Click", "Shift+Click", "Ctrl+Shift+Click", "Ctrl+Alt+Click",
                            "Ctrl+Alt+Shift+Click"})
    offered.push_back(click);
  offered.insert(offered.end(), std::begin(kKeyNames), std::end(kKeyNames));
  for (const char* other : {"Recalc", "Export:Text", "Export:Spreadsheet", "Timer:100", "Timer:1000", "Timer:10000"})
    offered.push_back(other);
  std::vector<std::string> names;
  // A null list finds nothing, so all names are offered. A bound "timer:100" also hides
  // "Timer:100", as FindBlankEvent ignores case.
  for (const std::string& n : offered)
    if (!FindBlankEvent(PStr(std::string_view(n)).b, events)) names.push_back(n);
  return names;
}

bool FireBlankEventHandler(TModuleBase* module, TBlankEventList* events, const unsigned char* name,
                           const unsigned char* text1, bool fromTimer, const unsigned char* text2) {
  TBlankEvent* e = FindBlankEvent(name, events);
  if (!e || !module) return false;
  // The handler gets the name as stored in the event, not as the caller spelled it. The reference
  // points into this local text, which therefore has to last until the call returns.
  PStr eventName;
  e->GetName(eventName);
  THandlerRef h;
  h.Name = eventName.b;
  h.Library = e->GetLibrary();
  h.Function = e->GetFunction();
  h.Module = module;
  h.CallCode = e->GetCallCode();
  // The flag 1 for a timer sets NoWait for the length of the run. The event's options are not
  // looked at here; they are left to the caller.
  return CallLibFunction3(h, eventName.b, text1, fromTimer ? 1 : 0, text2);
}
