// Recent places of the text editors through the environment library.
#include "editors/RecentPlaces.h"

#include <vector>

#include "core/EnvLib.h"
#include "editmenus/EditorMenus.h"
#include "editors/LangCommands.h"
#include "winframe/TMenuExtension.h"

namespace {
// The library counts lines and columns from 0 here.
void TRW8EVP_CALL OpenPlace(const char* file, int line, int column) {
  // Without a file name, or before the program has set the opening hook, the request is dropped.
  if (!file || !EditorServiceHooks().OpenFileByTypeAt) return;
  TGotoPosition pos;
  pos.Column = column + 1, pos.Line = line + 1, pos.Flags = 4;
  EditorServiceHooks().OpenFileByTypeAt(file, &pos);
}
}  // namespace

bool RecentPlacesDispatch(int mode, const TEditorPlace* place, int index) {
  // An index has a meaning only when going to a listed place, so a stray one is replaced by -1 for
  // the other requests.
  if (mode != kPlacesGoTo) index = -1;
  if (!place) return EnvRPDispatch(mode, nullptr, -1, OpenPlace, index, nullptr, -1);
  // Line and column go out as the place holds them; only OpenPlace converts. The strings belong to
  // the place and are lent for the call.
  return EnvRPDispatch(mode, place->File.c_str(), place->Line, OpenPlace, index, place->Extra.c_str(), place->Column);
}

void BuildRecentPlacesMenu(TMenuExtension* ext) {
  if (!ext) return;
  std::vector<TMenuListEntry> list;
  for (int i = 0, n = EnvRPCount(); i < n; ++i) {
    char text[256] = {};
    BOOL mark = FALSE;
    // A failed entry ends the list, and the entries already gathered are still shown.
    if (!EnvRPGet(i, text, &mark)) break;
    list.push_back({text, true, mark != FALSE});
  }
  ext->ReplaceItemRange(kCmdNoPlaces, kCmdFirstPlace, &list, kCmdLastPlace);
}

bool IsRecentPlaceCommand(unsigned id) {
  // Two separate ranges, so that the "<нет>" entry between them is not taken for a command.
  return (id >= kCmdRememberPlace && id <= kCmdPreviousPlace) || (id >= kCmdFirstPlace && id <= kCmdLastPlace);
}

void RunRecentPlaceCommand(unsigned id, const TEditorPlace& place) {
  switch (id) {
    case kCmdRememberPlace: RecentPlacesRemember(place); return;
    case kCmdClearPlaces: RecentPlacesClear(); return;
    case kCmdNextPlace: RecentPlacesNext(place); return;
    case kCmdPreviousPlace: RecentPlacesPrevious(place); return;
  }
  // The entry's distance from the first id is the library's index: 1053 - 1051 gives place 2, the
  // third one.
  if (id >= kCmdFirstPlace && id <= kCmdLastPlace) RecentPlacesGoTo(place, int(id - kCmdFirstPlace));
}

bool RecentPlaceCommandState(unsigned id, const TEditorPlace& place, TMenuExtension* ext) {
  switch (id) {
    case kCmdClearPlaces:
      // The state of this command is what refreshes the submenu, so the menu has to ask for it
      // before the places are seen.
      BuildRecentPlacesMenu(ext);
      return RecentPlacesAny();
    case kCmdNextPlace: return RecentPlacesCanNext(place);
    case kCmdPreviousPlace: return RecentPlacesCanPrevious(place);
    // The context menu asks every entry: the places and "remember" stay usable there too.
    case kCmdRememberPlace: return !place.File.empty() && EnvLibraryBound();
  }
  // The entry with index 2 is enabled only when the library holds at least three places. Unknown
  // ids end here as disabled.
  return id >= kCmdFirstPlace && id <= kCmdLastPlace && int(id - kCmdFirstPlace) < EnvRPCount();
}

bool RecentPlaceKey(bool ctrl, bool shift, bool alt, const TEditorPlace& place) {
  // Ctrl+Alt without Shift is not one of the combinations and is left to others.
  if (!ctrl || (alt && !shift)) return false;
  if (shift && alt) RecentPlacesRemember(place);
  else if (shift) RecentPlacesPrevious(place);
  else RecentPlacesNext(place);
  // The keys count as used even when the library had nothing to do.
  return true;
}
