#pragma once
// Requisites and definitions files ("*.rek", "*.opr"): one whole table per
// file, moved between databases. A header line names the kind and version,
// then (version 3.2) a mode word telling whether the texts are in code page
// 866, a reserved word, the count and the records.
#include <string>

class TRekvTable;

// Results of ReadRekvOprFile.
enum : int { rfNothing = 0, rfHeaderDiffers = 1, rfBroken = 2, rfComplete = 3 };

// Writes the table; an empty name writes the default file. False when the
// table cannot be locked or the file cannot be written whole.
bool WriteRekvOprFile(TRekvTable* table, const std::string& fileName, const char* defaultName, const char* extension,
                      bool withMode, const char* kindWord);
// Reads a file into the table; version index as ProgramFileHeader takes it.
// The whole file is read and checked first: a damaged one changes nothing.
// Unless silent, a non-empty table is replaced only after the question.
int ReadRekvOprFile(TRekvTable* table, const std::string& fileName, const char* extension, bool silent, bool withMode,
                    uint16_t missingText, int version, const char* kindWord);

bool ReadRekvFile(const std::string& fileName, bool silent);
bool ReadOprFile(const std::string& fileName, bool silent);
bool WriteRekvFile(const std::string& fileName);
bool WriteOprFile(const std::string& fileName);
