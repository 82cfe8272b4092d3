#pragma once
// Closed libraries kept in step with their source libraries: synchronising
// rewrites the closed libraries that exist, creating writes one for every
// library whose file options ask for it. Both run as batch steps (flags,
// counters, progress, log and summary of the batch compilation).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The name with the extension KCL, in the library folder unless it has a
// folder, absolute and upper-cased.
std::string GetKclFileName(std::string_view name);
// The source library's lines (866 converted unless its options say Windows)
// written as a closed library; an existing one is replaced only when the new
// one was written whole.
bool WriteKclFromSource(std::string_view sourceFile, std::string_view kclFile);
// The closed libraries matching a mask, in the library folder and below it.
std::vector<std::string> CollectKclFiles(std::string_view mask);

void SyncAllLibs(uint16_t flags);
void SyncLib(std::string_view path, uint16_t flags);
void SyncLibsMatching(std::string_view mask, uint16_t flags);
void CreateAllKcl(uint16_t flags);
void CreateKcl(std::string_view mask, uint16_t flags);
// Each name's closed library from its source library (same name, extension TRL).
void SyncLibList(const std::vector<std::string>& names, uint16_t flags, bool create);
