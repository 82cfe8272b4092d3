#pragma once
// Judgement of every database engine result: a code becomes success or a
// Russian message naming the table, file, field, folder, drive or user that
// the engine's error context gives. Lock conflicts have their own question
// (retry) and their own messages for a record held by another user.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"

class TUiObject;

// Codes the program acts on beyond the engine's own list.
constexpr uint16_t kDbErrNoEngine = 8456;       // engine library missing
constexpr uint16_t kDbErrEngineLoad = 8457;     // engine library cannot be loaded
constexpr uint16_t kDbErrNoFolder = 10018;
constexpr uint16_t kDbErrNoEntry = 10758;
constexpr uint16_t kDbErrPathNotFound = 11011;
constexpr uint16_t kDbErrNetDirDiffers = 11270;
constexpr uint16_t kDbErrException = 11047;     // an exception left an engine call

// True for 0; otherwise shows the code's message and answers false. The ends
// of a cursor and "no current record" are silent.
bool CheckDbResult(uint16_t code);
// The same message as a text, shown nowhere; false for every code but 0, and
// for 8706 the text is left as it was.
bool DbErrorText(uint16_t code, PStr& text);
// An exception left an engine call.
void ReportDbException();
// With a text: the lock holder's name of the last engine failure goes into it,
// nothing is asked, false. Without: asks whether to try the lock again (as
// AskDbQuestion does).
bool AskRetryLocked(PStr* holder);
// Every question of the table layer: the user may take his time, so the
// engine's gathered writes are committed first and no other workstation waits
// on this one meanwhile. A failed commit is reported and counts as No.
bool AskDbQuestion(std::string_view text, uint16_t kind);
void ReportLockedEdit(TUiObject* owner, const unsigned char* holder);
void ReportLockedDelete(TUiObject* owner, const unsigned char* holder);

namespace trw {
// Runs an engine call; an exception inside it is reported and gives fallback.
template <class F, class R>
R GuardDb(F&& call, R fallback) {
  try {
    return call();
  } catch (...) {
    ReportDbException();
    return fallback;
  }
}
}  // namespace trw
