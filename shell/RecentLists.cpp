// The recent typical operations, blanks and source files.
#include "shell/RecentLists.h"

#include <windows.h>

#include <algorithm>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "formula/compiler/FileOptions.h"
#include "shell/CommandIds.h"
#include "shell/MenuActions.h"
#include "shell/MenuUtils.h"

namespace {

// Also the width of the id range that RebuildTail clears, so the saved keys and the menu ids have
// to grow together.
constexpr int kKeys = 10;  // keys saved and ids dispatched per list

// Items stand oldest first: the entry used last is at the back, and dropping starts at the front.
template <class Entry>
struct TRecentList {
  const char* section;
  const char* maxKey;
  const char* key;  // the entries' keys: this and the number
  int max = kKeys;
  std::vector<Entry> items;
};

// The ten given here holds only until ReadMax replaces it with the stored maximum.
TRecentList<std::string> gTipOps{"LastTipOpers", "TipOpMax", "TipOp", kKeys, {}};
TRecentList<TRecentBlank> gBlanks{"LastBlanks", "BlankMax", "Blank", kKeys, {}};
TRecentList<std::string> gSources{"RecentSources", "MaxCount", "File", kKeys, {}};

// Lengths are passed explicitly, so the comparison doesn't rely on a terminator. The locale
// decides which letters differ only in case.
bool SameKey(const std::string& a, const std::string& b, bool ignoreCase) {
  return ignoreCase ? CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), int(a.size()), b.data(),
                                     int(b.size())) == CSTR_EQUAL
                    : a == b;
}
const std::string& KeyOf(const std::string& e) { return e; }
// A blank is identified by its file alone: two blanks with one name but different files are two
// entries.
const std::string& KeyOf(const TRecentBlank& e) { return e.File; }

// The one rule of all three lists: a used entry goes to the end, a new one is
// appended after the oldest are dropped. True when the list changed.
template <class Entry>
bool PutEntry(TRecentList<Entry>& list, Entry entry, bool move, bool ignoreCase) {
  // A maximum below one refuses every entry, and the false result makes the adding functions skip
  // the rebuild and the save.
  if (list.max < 1) return false;
  auto& items = list.items;
  auto found = std::find_if(items.begin(), items.end(),
                            [&](const Entry& e) { return SameKey(KeyOf(e), KeyOf(entry), ignoreCase); });
  if (found != items.end()) {
    // Loading passes move as false, so a repeated key keeps its first place. An entry already at
    // the end counts as no change, which spares a menu rebuild and a write of the settings.
    if (!move || found + 1 == items.end()) return false;
    // The new entry takes the old one's place instead of the old one being moved, so a blank that
    // comes with another name for the same file is shown under the new name.
    items.erase(found);
    items.push_back(std::move(entry));
    return true;
  }
  while (!items.empty() && int(items.size()) > list.max - 1) items.erase(items.begin());
  // The loop above has left at most max - 1 entries: with a maximum of 10 and 10 entries, the
  // oldest goes and the list is back at 10.
  items.push_back(std::move(entry));
  return true;
}

// Emptying the items makes a second load start afresh instead of mixing with what is in memory. A
// missing maximum reads as kKeys.
template <class Entry>
void ReadMax(TRecentList<Entry>& list) {
  list.max = IniReadInt(AppIniPath(), list.section, list.maxKey, kKeys);
  list.items.clear();
}

// Lowering the maximum trims at once from the front: with n = 3 the items a b c d e become c d e.
// A negative n empties the list like zero, though max keeps the value given. The result is false
// when n is already the maximum.
template <class Entry>
bool SetMax(TRecentList<Entry>& list, int n) {
  if (n == list.max) return false;
  list.max = n;
  while (!list.items.empty() && int(list.items.size()) > std::max(n, 0)) list.items.erase(list.items.begin());
  return true;
}

// "TipOp" and 3 give "TipOp3"; numbering starts at 0.
std::string Key(const char* name, int i) { return name + std::to_string(i); }

// A list of names: read up to the first empty key or the maximum; written whole.
void LoadNames(TRecentList<std::string>& list, bool ignoreCase) {
  ReadMax(list);
  for (int i = 0; i < list.max && i < kKeys; ++i) {
    std::string name = IniReadString(AppIniPath(), list.section, Key(list.key, i), "");
    if (name.empty()) break;
    // Appending in key order restores oldest first, the same order SaveNames wrote.
    PutEntry(list, name, false, ignoreCase);
  }
}

void SaveNames(const TRecentList<std::string>& list) {
  const std::string ini = AppIniPath();
  IniWriteInt(ini, list.section, list.maxKey, list.max);
  // All ten keys are written, the unused ones as empty. A list that got shorter thus leaves no old
  // names behind, and the loader stops at the first empty key.
  for (int i = 0; i < kKeys; ++i)
    IniWriteString(ini, list.section, Key(list.key, i), size_t(i) < list.items.size() ? list.items[size_t(i)] : "");
}

// Rebuilds the entries of a range at the end of the popup whose first entry is anchor.
template <class Entry, class Text>
void RebuildTail(const TRecentList<Entry>& list, uint16_t anchor, uint16_t first, Text text) {
  // The whole id range goes, not just as many entries as the list has now, since the previous menu
  // may have held more.
  RemoveItemRange(anchor, first, uint16_t(first + kKeys - 1));
  if (list.items.empty()) return;
  AppendItemToPopup(anchor, 0, "");
  // The entry's place in the list is its id offset, and the run and open functions turn the id
  // back into that index. Any change of the items therefore needs a rebuild before the next
  // command.
  for (size_t i = 0; i < list.items.size(); ++i) AppendItemToPopup(anchor, uint16_t(first + i), text(list.items[i]));
}

std::string ExtensionOf(const std::string& path) {
  size_t dot = path.find_last_of('.'), slash = path.find_last_of("\\/");
  // A dot counts only after the last slash: "A.B\FILE" has no extension, "A.B\FILE.src" gives
  // "SRC".
  std::string ext = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(dot + 1) : "";
  CharUpperBuffA(ext.data(), DWORD(ext.size()));
  return ext;
}

// A source file's folder by its kind.
std::string SourceBase(const std::string& path) {
  // Only the extension decides, so a full path and its relative form get the same base.
  // AddRecentSource and OpenRecentSource depend on this to undo each other.
  std::string ext = ExtensionOf(path);
  if (ext == "TOP") return GetTopDir();
  if (ext == "SRC") return GetProjectDir();
  return GetSourceFolder();
}

}  // namespace

//--- typical operations

void LoadRecentTypicalOps() {
  LoadNames(gTipOps, false);
  RebuildRecentTypicalOpsMenu();
}

void SaveRecentTypicalOps() { SaveNames(gTipOps); }

void FreeRecentTypicalOps() { gTipOps.items.clear(); }

// False means that nothing changed: the operation was already the latest, or the maximum is below
// one.
bool AddRecentTypicalOp(const std::string& name) {
  if (!PutEntry(gTipOps, name, true, false)) return false;
  RebuildRecentTypicalOpsMenu();
  SaveRecentTypicalOps();
  return true;
}

void SetRecentTypicalOpsMax(int n) {
  if (!SetMax(gTipOps, n)) return;
  RebuildRecentTypicalOpsMenu();
  SaveRecentTypicalOps();
}

int RecentTypicalOpsMax() { return gTipOps.max; }
const std::vector<std::string>& RecentTypicalOps() { return gTipOps.items; }

bool RunRecentTypicalOp(uint16_t id) {
  // An id below the first wraps round to a huge index; the range check rejects it before the index
  // is used.
  size_t i = size_t(id - cm::RecentTipFirst);
  if (id < cm::RecentTipFirst || i >= gTipOps.items.size()) return false;
  // A copy, so the name stays valid even if the list changes while the operation runs.
  std::string name = gTipOps.items[i];
  return RunTypicalOperation(name, true);
}

void RebuildRecentTypicalOpsMenu() {
  RebuildTail(gTipOps, cm::Journal, cm::RecentTipFirst, [](const std::string& name) { return name; });
}

//--- blanks

void LoadRecentBlanks() {
  ReadMax(gBlanks);
  for (int i = 0; i < gBlanks.max && i < kKeys; ++i) {
    // A blank takes two keys with one number, the name under "Blank0" and the file under
    // "BlankPath0". An empty name ends the list even if a file is stored beside it.
    TRecentBlank b{IniReadString(AppIniPath(), gBlanks.section, Key(gBlanks.key, i), ""),
                   IniReadString(AppIniPath(), gBlanks.section, Key("BlankPath", i), "")};
    if (b.Name.empty()) break;
    PutEntry(gBlanks, b, false, false);
  }
  RebuildRecentBlanksMenu();
}

void SaveRecentBlanks() {
  const std::string ini = AppIniPath();
  IniWriteInt(ini, gBlanks.section, gBlanks.maxKey, gBlanks.max);
  for (int i = 0; i < kKeys; ++i) {
    bool in = size_t(i) < gBlanks.items.size();
    IniWriteString(ini, gBlanks.section, Key(gBlanks.key, i), in ? gBlanks.items[size_t(i)].Name : "");
    IniWriteString(ini, gBlanks.section, Key("BlankPath", i), in ? gBlanks.items[size_t(i)].File : "");
  }
}

void FreeRecentBlanks() { gBlanks.items.clear(); }

void AddRecentBlank(const std::string& name, const std::string& path) {
  // The colon counts as a separator too, so "C:FORM" is kept as "FORM", just as "C:\DIR\FORM" is.
  size_t slash = path.find_last_of("\\:");
  if (!PutEntry(gBlanks, TRecentBlank{name, slash == std::string::npos ? path : path.substr(slash + 1)}, true, false))
    return;
  RebuildRecentBlanksMenu();
  SaveRecentBlanks();
}

void SetRecentBlanksMax(int n) {
  if (!SetMax(gBlanks, n)) return;
  RebuildRecentBlanksMenu();
  SaveRecentBlanks();
}

int RecentBlanksMax() { return gBlanks.max; }
const std::vector<TRecentBlank>& RecentBlanks() { return gBlanks.items; }

bool OpenRecentBlank(uint16_t id) {
  size_t i = size_t(id - cm::RecentBlankFirst);
  if (id < cm::RecentBlankFirst || i >= gBlanks.items.size()) return false;
  std::string file = gBlanks.items[i].File;
  return OpenBlankFile(file, false, false, true);
}

void RebuildRecentBlanksMenu() {
  RebuildTail(gBlanks, cm::FillBlank, cm::RecentBlankFirst, [](const TRecentBlank& b) { return b.Name; });
}

//--- sources

void LoadRecentSources() {
  LoadNames(gSources, true);
  RebuildRecentSourcesMenu();
}

void SaveRecentSources() { SaveNames(gSources); }

void FreeRecentSources() { gSources.items.clear(); }

void AddRecentSource(const std::string& path) {
  PStr base{std::string_view(SourceBase(path))}, full{std::string_view(path)}, relative;
  // The path is stored relative to the folder of its kind; when no relative form comes out, the
  // path is kept as given.
  std::string kept = EnvGetRelPath(base.b, full.b, relative) && relative.Len() ? std::string(relative.View()) : path;
  if (!PutEntry(gSources, kept, true, true)) return;
  RebuildRecentSourcesMenu();
  SaveRecentSources();
}

const std::vector<std::string>& RecentSources() { return gSources.items; }

bool OpenRecentSource(uint16_t id) {
  size_t i = size_t(id - cm::RecentSourceFirst);
  if (id < cm::RecentSourceFirst || id > cm::RecentSourceFiller || i >= gSources.items.size()) return false;
  // PutEntry below erases the stored string, so the code works on a copy.
  std::string kept = gSources.items[i];
  PStr base{std::string_view(SourceBase(kept))}, rel{std::string_view(kept)}, absolute;
  std::string path = EnvGetAbsPath(base.b, rel.b, absolute) && absolute.Len() ? std::string(absolute.View()) : kept;
  // The missing file's entry stays in the list, and the command still counts as handled.
  if (!FileExistsFF(path)) {
    ShowErrorBox(nullptr, trw::UiText(14710) + " " + path);
    return true;
  }
  // The stored form is put back, not the absolute path, which would not match the entry and would
  // add a second one.
  if (PutEntry(gSources, kept, true, true)) {
    RebuildRecentSourcesMenu();
    SaveRecentSources();
  }
  const TMenuActionHooks& hooks = MenuActionHooks();
  std::string ext = ExtensionOf(path);
  if (ext == "TOP") {
    // Hooks that aren't set are passed over, and the command still counts as handled.
    if (hooks.EditTipOpFile) hooks.EditTipOpFile(path);
  } else if (ext == "SRC") {
    if (hooks.OpenSourceFile) hooks.OpenSourceFile(path, trw::UiText(22027));
  } else if (ext != "KCL") {
    if (hooks.OpenPlainTextFile) hooks.OpenPlainTextFile(path);
  }
  return true;
}

void RebuildRecentSourcesMenu() {
  // The popup is recognised by the ids it holds, so it must never be left without an entry from
  // this range.
  HMENU popup = FindPopupHoldingRange(cm::RecentSourceFirst, cm::RecentSourceFiller);
  if (!popup) return;
  ClearPopup(popup);
  // The latest file comes first here, yet the ids still follow the list index: three items appear
  // with offsets 2, 1, 0.
  for (size_t i = gSources.items.size(); i-- > 0;) AppendEntry(popup, uint16_t(cm::RecentSourceFirst + i), gSources.items[i], true);
  // Besides telling the user that the list is empty, the filler keeps an id of the range in the
  // popup, by which the next rebuild finds it.
  if (gSources.items.empty()) AppendEntry(popup, cm::RecentSourceFiller, trw::UiText(15283), false);
}

void LoadRecentLists() {
  LoadRecentTypicalOps();
  LoadRecentBlanks();
  LoadRecentSources();
}

void FreeRecentLists() {
  FreeRecentTypicalOps();
  FreeRecentBlanks();
  FreeRecentSources();
}

// The comma drops the result of the run or open call: an id within a range is taken even when no
// entry stands behind it, so the dispatcher doesn't pass it on.
bool HandleRecentCommand(uint16_t id) {
  // Each range takes one id past its ten.
  if (id >= cm::RecentTipFirst && id <= cm::RecentTipLast + 1) return RunRecentTypicalOp(id), true;
  if (id >= cm::RecentBlankFirst && id <= cm::RecentBlankLast + 1) return OpenRecentBlank(id), true;
  if (id >= cm::RecentSourceFirst && id <= cm::RecentSourceFiller) return OpenRecentSource(id), true;
  return false;
}
