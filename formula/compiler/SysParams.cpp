// System parameters of programs.
#include "formula/compiler/SysParams.h"

#include "formula/compiler/Batch.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "accounting/ConfigFile.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/OfficeExport.h"
#include "core/TClipboardStream.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "database/ProgramSettings.h"
#include "database/TDbTable.h"
#include "database/Users.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/runtime/DialogState.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

namespace {

// Starts with null pointers, so each use tests the hook before calling it. SetSysParamHooks
// replaces the whole set at once.
TSysParamHooks gHooks;
// Made by the first GetGlobalValues call and kept until the program ends, unlike the "$" values,
// which hang on a top module.
std::unique_ptr<TAttrStore> gGlobal;
uint8_t gSectionByte = 0;
uint8_t gDocOptions = 0;
uint8_t gContinueExport = 0;

constexpr uint8_t kMultiLevelSections = 4, kAlternativeSections = 8, kThousandsInDocs = 2;
constexpr uint16_t kLockDateRight = 4;

std::string Str(const unsigned char* p) {
  PStr t;
  PStrFromHeap(p, t);
  return std::string(t.View());
}
// A PStr keeps its length in one byte, so text beyond 255 bytes is cut here instead of
// overflowing; a text of 300 bytes keeps its first 255.
void Set(PStr& out, std::string_view text) { out = PStr(text.substr(0, 255)); }
std::string Trimmed(const std::string& s) {
  PStr t;
  PStrTrim(PStr(s), t);
  return std::string(t.View());
}

// The list owns the item once Insert succeeds; otherwise the item is still ours and is freed here.
// Text beyond 255 bytes is cut.
bool AddText(TStrCollection* list, std::string_view text) {
  TStrItem* item = TStrItem::Create(PStr(text.substr(0, 255)));
  if (item && list->Insert(item)) return true;
  delete item;
  return false;
}

// "ДА" and "НЕТ", exactly; anything else is no logical value.
bool ReadLogical(const unsigned char* value, bool& flag) {
  std::string v = Str(value);
  if (v == "ДА"_ru) flag = true;
  else if (v == "НЕТ"_ru) flag = false;
  else return false;
  return true;
}
void Logical(PStr& out, bool flag) { LogicalText(flag, out); }

// A logical switch of the settings: a getter and a setter over one bit.
struct TSwitch {
  const char* name;  // lower case, 1251
  bool (*get)();
  void (*set)(bool);
};

// The casts are needed because "|" and "~" work on int; they bring the result back to the width of
// the word. The other bits are kept.
template <class T>
void SetBit(T& word, T bit, bool on) {
  word = on ? T(word | bit) : T(word & ~bit);
}

uint16_t OptWord() { return OptionsWord(); }
// Reads the whole word, changes one bit and writes the whole word back, so the neighbouring
// options survive. SetTraceBit and SetCompilerBit work the same way on their own settings.
void SetOptBit(uint16_t bit, bool on) {
  uint16_t w = OptionsWord();
  SetBit<uint16_t>(w, bit, on);
  SetSettingsWord(OptionsBlock, kOptionsWordByte, w);
}
void SetTraceBit(uint16_t bit, bool on) {
  uint16_t w = TraceWord();
  SetBit<uint16_t>(w, bit, on);
  SetTraceWord(w);
}
void SetCompilerBit(uint16_t bit, bool on) {
  TCompilerSettings s = GetCompilerSettings();
  SetBit<uint16_t>(s.Options, bit, on);
  SetCompilerSettings(s);
}
// The blank list is refreshed only when the byte really changed, so setting a switch to the value
// it already has costs nothing.
void SetSectionBit(uint8_t bit, bool on) {
  uint8_t before = gSectionByte;
  SetBit<uint8_t>(gSectionByte, bit, on);
  if (gSectionByte != before && gHooks.RefreshBlankList) gHooks.RefreshBlankList();
}

// GetModuleAttr and SetModuleAttr both reach these switches through FindSwitch, so a new row
// becomes readable and settable at once. The names must be in lower case, because FixedName lowers
// the requested name before the comparison.
const TSwitch kSwitches[] = {
    {"многоуровневые разделы", [] { return (gSectionByte & kMultiLevelSections) != 0; },
     [](bool on) { SetSectionBit(kMultiLevelSections, on); }},
    {"альтернативные разделы", [] { return (gSectionByte & kAlternativeSections) != 0; },
     [](bool on) { SetSectionBit(kAlternativeSections, on); }},
    {"вывод в окно отладки", [] { return (OptWord() & kDebugWindowFlag) != 0; },
     [](bool on) { SetOptBit(kDebugWindowFlag, on); }},
    {"вывод в файл отладки", [] { return (OptWord() & kDebugFileFlag) != 0; },
     [](bool on) { SetOptBit(kDebugFileFlag, on); }},
    {"трассировка функций", [] { return (TraceWord() & kTraceFunctions) != 0; },
     [](bool on) { SetTraceBit(kTraceFunctions, on); }},
    {"трассировка sql", [] { return (TraceWord() & kTraceSql) != 0; },
     [](bool on) { SetTraceBit(kTraceSql, on); }},
    {"continue_export", [] { return GetContinueExport(); }, [](bool on) { SetContinueExport(on); }},
    {"авто_инд_перем", [] { return (GetCompilerSettings().Options & kCoAutoIndex) != 0; },
     [](bool on) { SetCompilerBit(kCoAutoIndex, on); }},
    {"графы_ввода_общ_перем", [] { return (GetCompilerSettings().Options & kCoInputCommon) != 0; },
     [](bool on) { SetCompilerBit(kCoInputCommon, on); }},
    {"выд_тыс_в_докум", [] { return (gDocOptions & kThousandsInDocs) != 0; },
     [](bool on) { SetBit<uint8_t>(gDocOptions, kThousandsInDocs, on); }},
};

// The table's names are converted to the ANSI code page at each comparison, as the requested name
// is already in it. The result points into the static table and must not be freed; null means the
// name is no switch.
const TSwitch* FindSwitch(const std::string& name) {
  for (const TSwitch& s : kSwitches)
    if (name == trw::Utf8ToAnsi(s.name)) return &s;
  return nullptr;
}

// The fixed names are compared trimmed and in lower case.
std::string FixedName(const unsigned char* name) {
  PStr trimmed, lower;
  PStrTrim(name, trimmed);
  PStrLower(trimmed, lower);
  return std::string(lower.View());
}

// Drops the marker character of a name: "$abc" of length 4 becomes "abc" of length 3. The copy
// starts at name + 2 to skip both the length byte and the marker. A null name or a lone marker
// gives an empty string.
PStr Rest(const unsigned char* name) {
  PStr rest;
  if (name && name[0] > 1) {
    rest.b[0] = uint8_t(name[0] - 1);
    std::memcpy(rest.b + 1, name + 2, rest.b[0]);
  }
  return rest;
}

// Climbs to the module that has no parent; a null module stays null.
TModuleBase* TopModule(TModuleBase* m) {
  while (m && m->GetParent()) m = m->GetParent();
  return m;
}

// The words of a "^" request, split at ",".
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t from = 0;
  for (;;) {
    size_t comma = text.find(',', from);
    words.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return words;
    from = comma + 1;
  }
}

}  // namespace

//--- Stores

TAttrStore::~TAttrStore() {
  // The map holds plain pointers, so the lists must be deleted here by hand; the texts free
  // themselves.
  for (auto& [name, list] : Lists) delete list;
}

// On false the text is left as the caller had it.
bool GetAttrText(TAttrStore* store, const unsigned char* name, PStr& text) {
  if (!store) return false;
  auto it = store->Texts.find(Str(name));
  if (it == store->Texts.end()) return false;
  Set(text, it->second);
  return true;
}

bool SetAttrText(TAttrStore* store, const unsigned char* name, const unsigned char* value) {
  if (!store) return false;
  std::string key = Str(name), v = Str(value);
  // An empty value is a removal, so this function stores no empty text, and reading a removed name
  // reports it as unknown.
  if (v.empty()) return store->Texts.erase(key) > 0;
  store->Texts[key] = v;
  return true;
}

bool ListAttrTextNames(TAttrStore* store, TStrCollection* list) {
  if (!store || !list) return false;
  for (auto& [name, text] : store->Texts) AddText(list, name);
  return true;
}

bool GetAttrList(TAttrStore* store, const unsigned char* name, TStrCollection* list) {
  if (!store || !list) return false;
  auto it = store->Lists.find(Str(name));
  if (it == store->Lists.end()) return false;
  // The texts are copied into new items added to the caller's list; what the list held before
  // stays, and the store keeps its own list.
  for (int32_t i = 0; i < it->second->Count; ++i) AddText(list, Str(it->second->ItemAt(i)->Text));
  return true;
}

bool SetAttrList(TAttrStore* store, const unsigned char* name, TStrCollection*& list) {
  if (!store) return false;
  std::string key = Str(name);
  auto it = store->Lists.find(key);
  // On this path the passed list is not taken: an empty list stays with the caller, who still has
  // to free it. Removing a name that is not there returns false.
  if (!list || list->Count == 0) {
    if (it == store->Lists.end()) return false;
    delete it->second;
    store->Lists.erase(it);
    return true;
  }
  if (it != store->Lists.end()) {
    delete it->second;
    it->second = list;
  } else {
    store->Lists[key] = list;
  }
  // Clearing the caller's pointer marks the change of owner; a caller that frees its list
  // afterwards then frees nothing.
  list = nullptr;
  return true;
}

bool ListAttrListNames(TAttrStore* store, TStrCollection* list) {
  if (!store || !list) return false;
  for (auto& [name, l] : store->Lists) AddText(list, name);
  return true;
}

TAttrStore* GetGlobalValues() {
  if (!gGlobal) gGlobal.reset(NewObj<TAttrStore>());
  return gGlobal.get();
}

// The values hang on the resources of the top module, so all modules under the same top share one
// store. Without resources the result is null, which the store functions answer with false.
TAttrStore* GetModuleValues(TModuleBase* m) {
  TModuleResources* r = GetModuleResources(TopModule(m));
  if (!r) return nullptr;
  return static_cast<TAttrStore*>(r->GetModuleValues([]() -> TBaseObj* { return NewObj<TAttrStore>(); }));
}

void SetSysParamHooks(const TSysParamHooks& hooks) { gHooks = hooks; }

void RebuildMainMenus() {
  if (gHooks.RebuildMenus) gHooks.RebuildMenus();
}
// A write through this reference does not refresh the blank list; the switches do that through
// SetSectionBit.
uint8_t& SectionSettingsByte() { return gSectionByte; }
uint8_t& DocumentOptionsByte() { return gDocOptions; }
bool GetContinueExport() { return gContinueExport != 0; }
void SetContinueExport(bool on) { gContinueExport = on ? 1 : 0; }

//--- Single values

bool GetModuleAttr(TModuleBase* m, const unsigned char* name, PStr& text) {
  // Cleared before anything else because some branches below return without writing the text,
  // OfficeQuery's failed "DEFAULT" among them.
  text = PStr();
  if (!name || name[0] == 0) return false;
  // The marker is tested on the raw name, before trimming and lowering, so the rest of a "$" or
  // "&" name keeps its case and spaces. A name with a space before the marker is treated as a
  // fixed name.
  switch (name[1]) {
    case '$': return GetAttrText(GetModuleValues(m), Rest(name), text);
    case '&': return GetAttrText(GetGlobalValues(), Rest(name), text);
    case '^': return OfficeQuery(Rest(name), text);
  }
  std::string n = FixedName(name);
  TUiObject* owner = GetOwnerWindow(m);
  if (n == "файл"_ru) {
    PStr doc;
    GetDocName(m, doc);
    Set(text, FileNamePart(doc.View()));
  } else if (n == "название"_ru) {
    GetModuleName(m, text);
  } else if (n == "файл_бланка"_ru) {
    // Names that concern a window need both an owner window and the hook; without either they are
    // reported as unknown.
    return owner && gHooks.BlankFileName && gHooks.BlankFileName(owner, text);
  } else if (n == "раздел"_ru) {
    return owner && gHooks.BlankSection && gHooks.BlankSection(owner, text);
  } else if (n == "mode") {
    // A null module reads as "INTERPRETER", like every engine number but 3.
    Set(text, m && m->GetEngine() == 3 ? "TRX" : "INTERPRETER");
  } else if (n == "доб_заголовок"_ru) {
    // Without the hook the subtitle reads as empty, but the name still counts as known and the
    // result is true.
    std::string subtitle;
    if (gHooks.GetMainSubtitle) gHooks.GetMainSubtitle(subtitle);
    Set(text, subtitle);
  } else if (n == "буфер обмена"_ru) {
    ClipboardGetPStr(nullptr, text);
  } else if (n == "last_error") {
    GetModuleLastError(m, text);
  } else if (n == "batch_success" || n == "batch_errors" || n == "batch_skip") {
    Set(text, std::to_string(n == "batch_success" ? GetBatchSuccess()
                             : n == "batch_errors" ? GetBatchErrors()
                                                   : GetBatchSkipped()));
  } else if (const TSwitch* s = FindSwitch(n)) {
    // The switches are tried before the dialog state, so a dialog parameter with the same name as
    // a switch would be hidden by it.
    Logical(text, s->get());
  } else if (!GetDialogStateParam(n, text)) {
    return false;
  }
  return true;
}

// Accepts fewer names than GetModuleAttr: "файл", "mode" and the batch counters, for example, can
// be read but end here in false, and so does a "^" request.
bool SetModuleAttr(TModuleBase* m, const unsigned char* name, const unsigned char* value) {
  if (!name || name[0] == 0) return false;
  if (name[1] == '$') return SetAttrText(GetModuleValues(m), Rest(name), value);
  if (name[1] == '&') return SetAttrText(GetGlobalValues(), Rest(name), value);
  std::string n = FixedName(name);
  TUiObject* owner = GetOwnerWindow(m);
  if (const TSwitch* s = FindSwitch(n)) {
    bool flag;
    // A value that is no logical word leaves the switch as it was.
    if (!ReadLogical(value, flag)) return false;
    s->set(flag);
    return true;
  }
  if (n == "название"_ru) {
    SetModuleName(m, value);
    // The caption follows the module's name when there is a window to show it; the rename itself
    // succeeds without one.
    if (owner && gHooks.SetWindowCaption) gHooks.SetWindowCaption(owner, value);
    return true;
  }
  if (n == "строг"_ru) {
    // The right is checked before the value is looked at, so it is needed for turning the lock off
    // as well as for setting a date.
    if (!HasUserRight(kLockDateRight)) return false;
    // "0" only clears the switch; the stored lock date keeps its value.
    if (Trimmed(Str(value)) == "0") {
      SetOptBit(kLockSwitchFlag, false);
      return true;
    }
    DayNum date = TextToDayNum(value);
    // The date is checked before any setting is touched, so a bad text leaves both the switch and
    // the old date in force.
    if (date == 0) return false;  // not a date
    SetOptBit(kLockSwitchFlag, true);
    LockDateSetting = date;
    return true;
  }
  if (n == "доб_заголовок"_ru) {
    if (gHooks.SetMainSubtitle) gHooks.SetMainSubtitle(Str(value));
    return true;
  }
  if (n == "буфер обмена"_ru) return ClipboardPutPStr(nullptr, value);
  if (n == "last_error") {
    SetModuleLastError(m, value);
    return true;
  }
  if (n == "insert_text") return owner && gHooks.InsertText && gHooks.InsertText(owner, value);
  return false;
}

//--- Lists

bool GetModuleAttrList(TModuleBase* m, const unsigned char* name, TStrCollection* list) {
  if (!name || !list) return false;
  // List names are compared exactly as given, with no trimming or lowering, unlike the single
  // values.
  std::string n = Str(name);
  if (n == "$") return ListAttrTextNames(GetModuleValues(m), list);
  if (n == "&") return ListAttrTextNames(GetGlobalValues(), list);
  // The doubled markers must be tested before the prefix tests below, or "$$" would be looked up
  // as a list named "$". An empty name is harmless there, since n[0] of an empty string is a zero
  // character.
  if (n == "$$") return ListAttrListNames(GetModuleValues(m), list);
  if (n == "&&") return ListAttrListNames(GetGlobalValues(), list);
  if (n[0] == '$') return GetAttrList(GetModuleValues(m), Rest(name), list);
  if (n[0] == '&') return GetAttrList(GetGlobalValues(), Rest(name), list);
  // The kind is 0 for requisites and 1 for definitions; the field is 0 for names, 1 for comments
  // and 2 for values. Both are passed on to ListRekvOprTexts.
  static const struct {
    const char* name;
    int kind, field;
  } kRekvOpr[] = {{"имена реквизитов", 0, 0}, {"имена определений", 1, 0}, {"комментарии реквизитов", 0, 1},
                  {"комментарии определений", 1, 1}, {"значения реквизитов", 0, 2}, {"значения определений", 1, 2}};
  for (const auto& r : kRekvOpr) {
    if (n == trw::Utf8ToAnsi(r.name)) {
      ListRekvOprTexts(r.kind, r.field, list);
      return true;
    }
  }
  if (n == "командная строка"_ru) {
    // Starts at 1 because argument 0 is the program itself.
    for (int i = 1; i < __argc; ++i) AddText(list, __argv[i]);
    return true;
  }
  if (n == "настройки печати"_ru) {
    TUiObject* owner = GetOwnerWindow(m);
    return owner && gHooks.GetPrintSettings && gHooks.GetPrintSettings(owner, list);
  }
  if (n == "call stack") {
    // Runs from the current module outwards to the top one, leaving out modules without a name.
    for (TModuleBase* at = m; at; at = at->GetParent()) {
      PStr shown;
      at->GetName(shown);
      if (shown.Len()) AddText(list, shown.View());
    }
    return true;
  }
  if (n == "бд_ред_поля"_ru) return ListScopeNames(list);
  if (n == "бд_ред_параметры"_ru) return ListEditFields(list);
  if (n == "бд_статистика"_ru) {
    // A table that is not open counts as 0, so the three lines appear even without a database.
    auto count = [](TDbTable* t) { return std::to_string(t ? GetRecordCount(t) : 0); };
    AddText(list, "Счетов всего="_ru + count(PlScetDb));
    AddText(list, "Хозяйственных операций="_ru + count(HozOpDb));
    AddText(list, "Проводок="_ru + count(HozOpDb ? HozOpDb->Provs : nullptr));
    return true;
  }
  // The order matters: the code files are asked only when the blank list does not know the name.
  if (gHooks.BlankListAttr && gHooks.BlankListAttr(name, list)) return true;
  return gHooks.CodeFileAttr && gHooks.CodeFileAttr(name, list);
}

bool SetModuleAttrList(TModuleBase* m, const unsigned char* name, TStrCollection*& list) {
  if (!name || name[0] == 0) return false;
  // The length test keeps a bare "$" or "&" from storing a list under an empty name; such a name
  // ends in false. On success SetAttrList takes the list over and clears the caller's pointer.
  if (name[1] == '$' && name[0] > 1) return SetAttrList(GetModuleValues(m), Rest(name), list);
  if (name[1] == '&' && name[0] > 1) return SetAttrList(GetGlobalValues(), Rest(name), list);
  if (Str(name) == "настройки печати"_ru) {
    TUiObject* owner = GetOwnerWindow(m);
    return owner && gHooks.SetPrintSettings && gHooks.SetPrintSettings(owner, list);
  }
  return false;
}

//--- Office programs

bool OfficeQuery(const unsigned char* request, PStr& text) {
  // For "detect, app" the words are "detect" and " app"; the keyword is trimmed and raised to
  // "DETECT", while the argument is trimmed but keeps its case.
  std::vector<std::string> words = Words(Str(request));
  PStr keyword;
  PStrUpper(PStr(Trimmed(words[0])), keyword);
  std::string argument = words.size() > 1 ? Trimmed(words[1]) : std::string();
  if (keyword.View() == "DETECT") {
    if (argument.empty()) return false;
    int r = OexpDetectApp(argument.c_str());
    // A result of 0 from the library is reported as a true logical value. The function returns
    // true either way, because the question itself was understood.
    Logical(text, r == 0);
    return true;
  }
  if (keyword.View() == "DEFAULT") {
    std::string third = words.size() > 2 ? Trimmed(words[2]) : std::string();
    // A missing or unrecognized task type falls back to 0 instead of failing the request.
    int task = argument.empty() ? 0 : OexpTaskTypeFromString(argument.c_str());
    if (task < 0) task = 0;
    // The library is told of 255 bytes and the last byte is zeroed afterwards, so the answer ends
    // in a zero even when the buffer is filled.
    char answer[256] = {};
    int size = 255;
    int r = OexpRevealDefaultApp(task, third.c_str(), answer, &size);
    answer[255] = 0;
    // On an error the text is left alone and the request still succeeds, so GetModuleAttr, which
    // cleared the text first, gives an empty answer.
    if (r == 0) Set(text, answer);
    return true;
  }
  return false;
}
