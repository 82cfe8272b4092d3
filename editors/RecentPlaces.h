#pragma once
// The editors' side of the environment library's recent places: the editor's
// place and a request go to the library, which opens a file at a place through
// the callback given here; the "Недавние места" submenu lists the places.
#include <cstdint>
#include <string>

class TMenuExtension;

// An editor's place; line and column count from 1.
struct TEditorPlace {
  std::string File;
  int32_t Line = 1, Column = 1;
  std::string Extra;
};

// Requests of the service.
enum : int { kPlacesAny = 1, kPlacesCanNext, kPlacesCanPrevious, kPlacesClear, kPlacesNext, kPlacesPrevious,
             kPlacesRemember, kPlacesGoTo };

// The service's answer; false without the library. index only for kPlacesGoTo.
bool RecentPlacesDispatch(int mode, const TEditorPlace* place, int index = -1);
inline bool RecentPlacesAny() { return RecentPlacesDispatch(kPlacesAny, nullptr); }
inline bool RecentPlacesCanNext(const TEditorPlace& p) { return RecentPlacesDispatch(kPlacesCanNext, &p); }
inline bool RecentPlacesCanPrevious(const TEditorPlace& p) { return RecentPlacesDispatch(kPlacesCanPrevious, &p); }
inline bool RecentPlacesClear() { return RecentPlacesDispatch(kPlacesClear, nullptr); }
inline bool RecentPlacesNext(const TEditorPlace& p) { return RecentPlacesDispatch(kPlacesNext, &p); }
inline bool RecentPlacesPrevious(const TEditorPlace& p) { return RecentPlacesDispatch(kPlacesPrevious, &p); }
inline bool RecentPlacesRemember(const TEditorPlace& p) { return RecentPlacesDispatch(kPlacesRemember, &p); }
inline bool RecentPlacesGoTo(const TEditorPlace& p, int index) { return RecentPlacesDispatch(kPlacesGoTo, &p, index); }

// The submenu's place entries (1051-1060) from the service's list; "<нет>" (1050) when empty.
void BuildRecentPlacesMenu(TMenuExtension* ext);

// The editors' commands 1040-1043 and 1051-1060: whether the id is one of them.
bool IsRecentPlaceCommand(unsigned id);
void RunRecentPlaceCommand(unsigned id, const TEditorPlace& place);
// Enabled or not (1041 rebuilds the submenu first): 1040 with a file and the
// library, a place's entry while the service has that place.
bool RecentPlaceCommandState(unsigned id, const TEditorPlace& place, TMenuExtension* ext);
// Ctrl with the keypad's "*": Ctrl next, Ctrl+Shift previous, Ctrl+Shift+Alt
// remember; true when the keys were one of these.
bool RecentPlaceKey(bool ctrl, bool shift, bool alt, const TEditorPlace& place);
