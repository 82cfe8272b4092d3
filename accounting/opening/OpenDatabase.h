#pragma once
// Opening the program's data: the engine, the database handle on the
// database folder, the login, and the program-wide table objects, created in
// a fixed order and all freed again whenever opening fails. Also switching to
// another database, logging in again, the version check, packing, removing
// the lock server's leftover locks, and noticing other workstations' changes.
#include <cstdint>
#include <string>

#include "dbengine/DbEngine.h"

// The engine handle on the database folder; nil while closed.
extern DbeDatabase* EngineDb;
// The open database is read-only (the Net setting, the folder chooser's box,
// or an older format).
extern bool DbReadOnly;

// What the application shell does around a switch of the database; it
// installs these at start. Without them the steps are skipped.
struct TDatabaseShellHooks {
  void (*RunDoneFunc)() = nullptr;
  void (*RunInitFunc)() = nullptr;
  void (*ClearIndicators)() = nullptr;
  void (*BackupOnExit)(int flags) = nullptr;
  void (*BackupOnStart)(int flags) = nullptr;
  void (*UpdateMainTitle)() = nullptr;
};
void SetDatabaseShellHooks(const TDatabaseShellHooks& hooks);
// The same steps around other changes of all data (loading an exchange file).
const TDatabaseShellHooks& GetDatabaseShellHooks();

// Start-up: false when the user gave up (the start-up then ends).
bool OpenDatabase();
// Exit, after FreeDatabaseTables: drops the caches, runs the exit clean-up
// list, frees the server library, closes the handle and stops the engine.
void CloseDatabase();
// Frees the seven program-wide table objects (the shell at exit).
void FreeDatabaseTables();

// Commands: create a new database (true) or open another one.
bool ChangeDatabase(bool createNew);
bool SwitchDatabase(const std::string& descFile, bool readOnly, bool createNew);
// The folder choice with the process's current folder kept.
bool AskDatabaseFolder(std::string& descFile, bool createNew, bool& readOnly);
void Relogin();
bool CheckDbVersion();
void OptimizeDatabase();
void RemoveAllLocks();

// Other workstations' changes: with refresh the changed tables are read
// again and the change announced.
void CheckForChanges(bool refresh);
bool AnyTableChanged();
void DropAccountingCaches();
// Also holds for the tables the opening makes while it is on (a new database).
void SetTablesQuietCreate(bool on);
