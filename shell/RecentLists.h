#pragma once
// What the user opened last, offered again in the main menu: recent typical
// operations (end of the operations menu), recent blanks (end of the
// documents menu) and recent source files ("Недавние файлы" of the setup
// menu). Kept in the program's settings file, saved at every change.
#include <cstdint>
#include <string>
#include <vector>

struct TRecentBlank {
  std::string Name, File;
};

void LoadRecentTypicalOps();
void SaveRecentTypicalOps();
void FreeRecentTypicalOps();
bool AddRecentTypicalOp(const std::string& name);
void SetRecentTypicalOpsMax(int n);
int RecentTypicalOpsMax();
bool RunRecentTypicalOp(uint16_t id);
void RebuildRecentTypicalOpsMenu();
const std::vector<std::string>& RecentTypicalOps();

void LoadRecentBlanks();
void SaveRecentBlanks();
void FreeRecentBlanks();
// Only the file name part of the path is kept.
void AddRecentBlank(const std::string& name, const std::string& path);
void SetRecentBlanksMax(int n);
int RecentBlanksMax();
bool OpenRecentBlank(uint16_t id);
void RebuildRecentBlanksMenu();
const std::vector<TRecentBlank>& RecentBlanks();

void LoadRecentSources();
void SaveRecentSources();
void FreeRecentSources();
void AddRecentSource(const std::string& path);
bool OpenRecentSource(uint16_t id);
void RebuildRecentSourcesMenu();
const std::vector<std::string>& RecentSources();

// The three lists: loaded at start-up, freed at shutdown without a save.
void LoadRecentLists();
void FreeRecentLists();
// The dispatcher's commands of the three lists (ten ids each and one more); true when taken.
bool HandleRecentCommand(uint16_t id);
