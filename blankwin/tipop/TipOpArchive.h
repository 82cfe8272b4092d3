#pragma once
// Remembered inputs of a typical operation: "TipOpArc.ini" beside the file of
// the definition, a section per definition (switched on by its key
// "UseArchive" = "YES"), a key per input field. A key "<NO SAVE>" is never
// read nor overwritten; "<NO LOAD>" is not read but replaced on the next save.
#include <cstdint>
#include <string>

#include "core/TBaseObj.h"

class TModuleBase;

class TTipOpArchive : public TBaseObj {
 public:
  std::string File, Section;
};

// Nil unless the module's section switches the remembered inputs on; the caller frees it.
TTipOpArchive* OpenTipOpArchive(TModuleBase* module);
// The archive of a definition's file and name (what OpenTipOpArchive makes of a module).
TTipOpArchive* OpenTipOpArchiveFor(const std::string& sourceFile, const std::string& name);
// value: a value buffer of the type (1 number, 2 text, 3 date, 4 logical, 7 time).
bool ReadTipOpArchiveValue(TTipOpArchive* archive, const std::string& field, void* value, uint8_t type);
bool WriteTipOpArchiveValue(TTipOpArchive* archive, const std::string& field, const void* value, uint8_t type);
