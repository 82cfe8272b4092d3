#pragma once
// Settings of network work (section "Net"): how the database is shared by
// several workstations, and whether identifiers and record locks come from the
// lock and counter server or the database-server client instead of the change
// journal. Read at every opening of the database; the shell's settings
// notebook edits them.
#include <cstdint>
#include <string>

struct TNetSettings {
  int32_t LockRetryTime = 3;       // handed to the engine when the database handle opens
  int32_t RefreshTime = 15000;     // ms between looks for other workstations' changes
  bool SoundOnChanged = false;
  bool Force866CP = false;         // program-wide tables store their texts in 866
  bool ReadOnly = false;
  bool AutoRefresh = true;
  int32_t LockWaitTime = 200;      // ms between two looks at the change journal
  bool SmartUpdate = false;
  bool UseServer = false;
  std::string ServerIP = "127.0.0.1";  // at most 16 characters
  int32_t ServerPort = 85;
  int32_t ServerVer = 1;           // 1 the lock and counter server, else the database-server client
};
extern TNetSettings NetSettings;

constexpr size_t kServerIpLength = 16;

// The settings file that holds the "Net" keys: the program's own when
// "PrivateSettings" of the user settings file is on, else the user settings file.
std::string NetSettingsFile();
void ReadNetSettings();
void WriteNetSettings();
// The four server keys, from or into the given settings file.
void ReadServerSettings(const std::string& file);
void WriteServerSettings(const std::string& file);
// Server use off, in memory and in the given settings file.
void DisableServer(const std::string& file);
