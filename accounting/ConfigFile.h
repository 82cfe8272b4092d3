#pragma once
// The configuration file "TRWN8.CFG": the settings records of many parts of
// the program one after another, as raw blocks and as the stream forms of
// settings objects, read at start-up and written back at exit. Also the
// folders of "deploy.ini" and the defaults that hold without a file.
//
// The file is written whole beside the old one and put in its place only when
// every item was written; the old file is kept as "*.BAK". A file that breaks
// off or holds a damaged item is refused with a message naming it: the
// defaults stay, nothing of it is applied.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Dates.h"
#include "core/PStr.h"

class TBaseObj;
class TDataStream;
class TZofList;

// Version indexes of the program's own data files: 0 "1.0", 1 "1.07", 2 "1.5",
// 3 "2.0" (the older configuration layout), 4 "3.0", 5 "3.1", 6 "3.11",
// 7 "3.2" (written), 8 no version.
constexpr int kConfigVersionCount = 9;
constexpr int kConfigVersionWritten = 7;

// "Тарвель <version> <word>" with CR LF, in code page 866.
void ProgramFileHeader(int index, std::string_view word, PStr& header);

//--- Settings objects whose stream forms the accounting windows own (the
// operations filter and the report forms). They install their makers at
// start; without them InitDataPaths cannot make the objects and fails.
struct TConfigObjectMakers {
  TBaseObj* (*NewFilter)() = nullptr;
  bool (*LoadFilter)(TBaseObj* filter, TDataStream& stream, int version) = nullptr;
  bool (*FilterOn)(TBaseObj* filter) = nullptr;
  void (*SwitchFilter)(TBaseObj* filter, bool on) = nullptr;
  // The full name of a filter file (extension FLT, in the filters folder).
  std::string (*FilterFileName)(std::string_view name) = nullptr;
  bool (*LoadFilterFile)(const std::string& file, TBaseObj* filter) = nullptr;
  bool (*SaveFilterFile)(const std::string& file, TBaseObj* filter) = nullptr;
  // The filters folder setting and the filter file name a stream of version 7
  // or later named; false when the filter keeps none.
  bool (*FilterNames)(TBaseObj* filter, std::string& folder, std::string& file) = nullptr;
  // A form of a kind with its defaults; a form from its stream form (nil on failure).
  TBaseObj* (*NewForm)(int kind) = nullptr;
  TBaseObj* (*LoadForm)(TDataStream& stream, int version) = nullptr;
  // False for a form read whole but unsound; the maker has said so, naming it.
  bool (*CheckForm)(TBaseObj* form) = nullptr;
  // The older layout's forms: name, account text, kind with its default
  // options, and the small field taken from the old data.
  void (*SetOldForm)(TBaseObj* form, int kind, const unsigned char* name, const unsigned char* accounts,
                     uint8_t field) = nullptr;
  // The order of the form list (by name; equal names allowed).
  int (*CompareForms)(TBaseObj* a, TBaseObj* b) = nullptr;
};
void SetConfigObjectMakers(const TConfigObjectMakers& makers);
const TConfigObjectMakers& ConfigObjectMakers();

// Kinds of the report forms.
constexpr int kFormJournalOrder = 0;
constexpr int kFormStatement = 1;
constexpr int kFormLedger = 2;
constexpr int kFormMaterial = 3;
constexpr int kFormChess = 4;
constexpr int kFormUser = 5;

//--- The settings record of the account-movement window
struct TDvizSettings {
  DayNum From = 0, To = 0;
  unsigned char Code[51] = {};  // short string, at most 50
  uint8_t Block[32] = {};

  void Reset();  // both days today, no account
  bool Load(TDataStream& stream, int version);
  void Store(TDataStream& stream) const;
};

//--- Tips the environment library has shown
struct TTipEntry {
  std::string Name;
  DayNum Shown = 29219;  // 1 January 1980 for a new entry
  uint16_t Count = 0;
  uint8_t Off = 0;
};

//--- What the configuration file keeps that belongs to no other settings record
struct TConfigSettings {
  uint16_t GridModes[2] = {};       // display modes of the table grids, 0 to 2
  std::string ExchangePassword;     // scrambled, at most 10 characters
  std::string ExchangeFileName;     // the current exchange file
  std::string LastTextFile;         // the text file edited last
  std::string FilterFile;           // the operations filter's own file
  std::string ObsoleteText;         // filled only by the older layout
  std::string ReservedText;
  // The blank language's compiler settings record: option bits, initial compile
  // buffer size, code segment size (16 bits each, little-endian).
  uint8_t CodeOptions[6] = {0x07, 0x00, 0x00, 0x04, 0x00, 0x20};
  // Set until a configuration file supplies the compiler settings; the start-up then
  // reads the older file COMPILER.CFG.
  uint8_t ReadOldCompilerCfg = 1;
};

//--- Program-wide settings (InitDataPaths makes and sets them)
extern TConfigSettings ConfigSettings;
extern TDvizSettings DvizSettings;
extern std::vector<TTipEntry> TipHistory;
// The operations filter and the five report forms (kinds 2, 3, 0, 1, 4 in the
// file's order); owned here.
extern TBaseObj* ConfigFilter;
TBaseObj* ConfigForm(int kind);

// The lock switch: bit 0x2000 of the options word; the date is LockDateSetting.
constexpr uint16_t kLockSwitchBit = 0x2000;
uint16_t OptionsWord();

// Makes the settings objects and sets every default; false when an object
// cannot be made. Also takes the DOS conversion switch from the settings.
bool InitDataPaths();
// Frees the settings objects (at exit).
void DoneDataPaths();
// "deploy.ini" of the start folder: the common folder, the interface folders
// and which kinds of settings come from the common settings file.
void ReadDeployFolders();

// The name given by the command line ("CFG:"); the extension CFG is added.
void SetConfigFileName(std::string_view name);
// The full name: the configured name in the current folder, then in the
// program's folder; where it would be written when it is in neither.
std::string ConfigFilePath();
// false: no file (one pending warning), an unknown header, or a damaged file
// (refused with a message; nothing applied). version: the index of the header.
bool ReadConfigFile(int& version);
bool WriteConfigFile();

// The first "NONAME<n>" for n 0 to 99 that no file of the current folder
// takes (with any extension); with an extension it gets that one.
std::string DefaultExchangeName(std::string_view extension);

