// The "Net" section of the settings.
#include "database/NetSettings.h"

#include "core/IniFile.h"

// Moves the network settings between the "Net" section of a settings file and this one global
// structure, which the rest of the program reads directly. NetSettingsFile picks the file anew for
// each full read or write, and the server keys have their own pair of functions so that they can
// also be used with a file the caller names.
TNetSettings NetSettings;

namespace {
constexpr const char* kNet = "Net";
}

std::string NetSettingsFile() {
  // The switch itself is looked up in the user settings file, even when the answer leads to the
  // program's own.
  std::string shared = SysIniPath();
  return IniReadBool(shared, kNet, "PrivateSettings", false) ? AppIniPath() : shared;
}

void ReadServerSettings(const std::string& file) {
  NetSettings.UseServer = IniReadBool(file, kNet, "UseServer", false);
  NetSettings.ServerIP = IniReadString(file, kNet, "ServerIP", "127.0.0.1").substr(0, kServerIpLength);
  NetSettings.ServerPort = IniReadInt(file, kNet, "ServerPort", 85);
  NetSettings.ServerVer = IniReadInt(file, kNet, "ServerVer", 1);
}

void WriteServerSettings(const std::string& file) {
  IniWriteString(file, kNet, "ServerIP", NetSettings.ServerIP.substr(0, kServerIpLength));
  IniWriteInt(file, kNet, "ServerPort", NetSettings.ServerPort);
  IniWriteInt(file, kNet, "ServerVer", NetSettings.ServerVer);
  IniWriteBool(file, kNet, "UseServer", NetSettings.UseServer);
}

void ReadNetSettings() {
  std::string file = NetSettingsFile();
  TNetSettings& s = NetSettings;
  s.LockRetryTime = IniReadInt(file, kNet, "LockRetryTime", 3);
  // Seconds in the file, milliseconds in memory: 15 becomes 15000, and WriteNetSettings divides
  // back, dropping any part of a second.
  s.RefreshTime = IniReadInt(file, kNet, "RefreshTime", 15) * 1000;
  s.SoundOnChanged = IniReadBool(file, kNet, "SoundOnChanged", false);
  s.Force866CP = IniReadBool(file, kNet, "Force866CP", false);
  s.ReadOnly = IniReadBool(file, kNet, "ReadOnly", false);
  s.AutoRefresh = IniReadBool(file, kNet, "AutoRefresh", true);
  s.LockWaitTime = IniReadInt(file, kNet, "LockWaitTime", 200);
  s.SmartUpdate = IniReadBool(file, kNet, "SmartUpdate", false);
  ReadServerSettings(file);
}

void WriteNetSettings() {
  std::string file = NetSettingsFile();
  const TNetSettings& s = NetSettings;
  IniWriteInt(file, kNet, "LockRetryTime", s.LockRetryTime);
  IniWriteInt(file, kNet, "RefreshTime", s.RefreshTime / 1000);
  IniWriteBool(file, kNet, "SoundOnChanged", s.SoundOnChanged);
  IniWriteBool(file, kNet, "Force866CP", s.Force866CP);
  IniWriteBool(file, kNet, "ReadOnly", s.ReadOnly);
  IniWriteBool(file, kNet, "AutoRefresh", s.AutoRefresh);
  WriteServerSettings(file);
}

// Only the switch is written; address, port and version stay in the file for when the server is
// turned on again.
void DisableServer(const std::string& file) {
  NetSettings.UseServer = false;
  IniWriteBool(file, kNet, "UseServer", false);
}
