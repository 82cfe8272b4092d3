// Recent places: up to ten remembered places in files and a current one.
#include <windows.h>
#include <cstdio>
#include "outside/trw8evp/EnvInternal.h"

namespace {
// Keeps a history of places in files, oldest first, and an index of the current one. A single
// call, envRPDispatch, asks about, clears, walks and extends it according to its mode, and the
// moves go through Open, which reports the place to the caller's callback. Lines and columns are
// stored counting from 1.
struct Place {
  std::string file, extra;
  int line, column;
};
std::vector<Place> gPlaces;
// -1 only while the list is empty, else a valid index; whatever changes the list must set this
// too.
int gCurrent = -1;

bool Open(int index, EnvRecentPlaceProc open) {
  if (index < 0 || index >= (int)gPlaces.size()) return false;
  // Set before the callback runs, so a query made from inside it already sees the new place.
  gCurrent = index;
  const Place& p = gPlaces[index];
  // The program counts from 1, the callback from 0.
  if (open) open(p.file.c_str(), p.line - 1, p.column - 1);
  return true;
}
}  // namespace

TRW8EVP_API BOOL TRW8EVP_CALL envRPDispatch(int mode, const char* file, int line, int column,
                                            const char* extra, int index, EnvRecentPlaceProc open) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    const int count = (int)gPlaces.size();
    switch (mode) {
      case kRpAny: return count > 0;
      case kRpCanNext: return gCurrent + 1 < count;
      case kRpCanPrevious: return gCurrent > 0;
      case kRpClear:
        gPlaces.clear();
        gCurrent = -1;
        return TRUE;
      // At either end Open refuses the index and the current place stays.
      case kRpNext: return Open(gCurrent + 1, open);
      case kRpPrevious: return Open(gCurrent - 1, open);
      case kRpGoTo: return Open(index, open);
      case kRpRemember: {
        if (!file || !*file) return FALSE;
        Place p{file, evp::TextOrEmpty(extra), line, column};
        for (auto it = gPlaces.begin(); it != gPlaces.end(); ++it) {
          if (it->file == p.file && it->line == p.line) {
            gPlaces.erase(it);  // one entry per place: the newest position wins
            break;
          }
        }
        // Comes after the duplicate is removed, so remembering a known place again in a full list
        // pushes out no other.
        if ((int)gPlaces.size() == kEnvRecentPlacesMax) gPlaces.erase(gPlaces.begin());
        gPlaces.push_back(p);
        gCurrent = (int)gPlaces.size() - 1;
        return TRUE;
      }
      default: return FALSE;
    }
  });
}

TRW8EVP_API int TRW8EVP_CALL envRPCount() {
  return evp::Guarded<int>(0, [&]() -> int { return (int)gPlaces.size(); });
}

// Gives a text such as "a.cpp (12:5) note", with the extra part left out when empty; mark tells
// whether this is the current place.
TRW8EVP_API BOOL TRW8EVP_CALL envRPGet(int index, char* text, BOOL* mark) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (index < 0 || index >= (int)gPlaces.size()) return FALSE;
    const Place& p = gPlaces[index];
    char pos[48];
    std::snprintf(pos, sizeof pos, " (%d:%d)", p.line, p.column);
    evp::PutText(text, p.file + pos + (p.extra.empty() ? "" : " " + p.extra));
    if (mark) *mark = index == gCurrent;
    return TRUE;
  });
}
