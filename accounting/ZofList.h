#pragma once
// The user's journal-order report forms, kept in "TR.ZOF" next to the
// program, and the lookup of the program's data files "TR.<extension>".
#include <cstdint>
#include <string>
#include <string_view>

#include "core/TItemList.h"

class TBaseObj;
class TBufferedFile;

// Sorted by the forms' order (ConfigObjectMakers().CompareForms); equal names
// are allowed. The list owns its forms.
class TZofList : public TSortedObjList {
 public:
  bool Changed = false;
  // The records of the file that the last load could not take in, as they
  // stood there, and how many they are: written back after the forms, so a
  // save never drops what a damaged file still holds.
  std::string Kept;
  uint16_t KeptCount = 0;

  TZofList();
  ~TZofList() override;
  int Compare(const void* a, const void* b) override;
  void FreeItem(void* item) override;
  // Each form by its stream form (WriteTo with mode 0).
  void PutItem(TDataStream& stream, void* item) override;
  // The count of forms and kept records, every form, then the kept records.
  bool WriteTo(TDataStream& stream) override;
};

// Created empty at start-up (InitDataPaths), freed at exit.
extern TZofList* ZofFormList;

// "TR.<ext>" in the current folder, then in the program's folder; else the
// program file's own name with that extension, looked up the same way; else
// "TR.<ext>". Always a full name.
std::string FindProgramDataFile(std::string_view extension);
// Nil when the file cannot be opened.
TBufferedFile* OpenProgramDataFile(std::string_view extension);
// Queues "Отсутствует файл <kind>".
void WarnMissingFile(uint16_t kindText);

bool LoadZofList();
// Writes only a changed list.
bool SaveZofList();
