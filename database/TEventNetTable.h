#pragma once
// The change journal of network work, table "EVENTNET": every workstation
// appends an event under the journal's write lock before it changes an
// accounting table by SQL, and the event's key is the next identifier of the
// one sequence that all accounting tables share. Afterwards the event gets
// the engine's result of the change. With the lock and counter server in use
// the journal is not written.
//
// Events in progress (result -1 or -2) hold the other writers back. Each
// session of the program marks its events with a number of its own, so that
// only its own leftovers are removed without asking.
#include <cstdint>
#include <vector>

#include "database/TDbTable.h"

constexpr int32_t kEventInProgress = -1;
constexpr int32_t kEventInProgress2 = -2;

class TEventNetRec : public TDbRecord {
 public:
  char USNAME[16] = {};  // network user name of the writer
  PStr USTABLE;          // the table about to change; "EVENTNET" for a marker
  int32_t USRESULT = 0;
  int32_t USSESSION = 0;  // the writer's session

  bool Read(TDbTable* table, TRecordContext* context);
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  bool InProgress() const { return USRESULT == kEventInProgress || USRESULT == kEventInProgress2; }
};

class TEventNetTable : public TDbTable {
 public:
  TEventNetTable(DbeDatabase* db, uint16_t flags);
  // Takes the engine's network user name first; without it the table is not made.
  bool InitFields() override;
  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  const char* CodeFieldName() const { return "USCOD"; }

  char NetUser[16] = {};   // this workstation's network user name, at most 15 characters
  int32_t SessionId = 0;   // this session's mark on its events, never 0
};

// The program-wide journal; the database opener creates and frees it.
extern TEventNetTable* EventNetDb;

// The accounting tables whose keys come from the journal's sequence (chart,
// operations and their entries, requisites, definitions, initial balances);
// the database opener names them before it writes the start marker.
void SetSequenceTables(const std::vector<TDbTable*>& tables);

// The next identifier; an empty or lagging journal first gets a marker event,
// written under the journal's lock. 0 for a read-only journal.
int32_t WriteEventMarker(TEventNetTable* journal);
// The next identifier of the sequence with its event written; -1 for the
// journal itself; -2 when none was obtained.
int32_t PostEventAndWait(const unsigned char* tableName, bool wait);
bool SetEventResult(const unsigned char* tableName, int32_t id, uint16_t code);
// Writes a marker above largest and above every identifier the journal and
// the sequence tables hold (under the journal's lock, or inside a hold), so
// that the next identifier is above them all; true when one is there. True
// without a journal or with a read-only one.
bool MarkEventJournalAbove(TEventNetTable* journal, int32_t largest);
// Holds the journal's write lock across several changes: other workstations
// wait for it before they change anything, so what this one computes from the
// stored rows stays true until its changes are stored. Nested holds count;
// true when the lock is held (or there is no journal to hold).
bool HoldEventJournal();
// Gives up one hold; the last one releases the lock.
bool ReleaseEventJournal();
// Deletes the events below the identifier.
bool TrimEventJournal(TEventNetTable* journal, int32_t lowestKept);
// Deletes the events in progress, of one session or (0) of all, and tells the user.
bool RemoveLockEvents(int32_t session = 0);

// The table layer's services of the journal and the server, as the table
// gate uses them by default.
TTableServices NetTableServices();
