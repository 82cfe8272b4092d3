/*
 * Reads and writes the program's settings as one binary stream and owns the globals it fills:
 * settings, tip history, the filter and five report forms. InitDataPaths sets the defaults and
 * builds the objects, which needs the makers set by SetConfigObjectMakers first. ReadConfigFile
 * loads the file into memory, finds the version by its header and parses one of two layouts into a
 * TConfigImage; Apply copies that to the globals only after everything was read. WriteConfigFile
 * writes the newer layout, and its items must keep the order ReadCurrentConfig expects.
 * DoneDataPaths frees the objects.
 */
#include "accounting/ConfigFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "accounting/LockDate.h"
#include "accounting/Rekv.h"
#include "accounting/ZofList.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/PendingWarnings.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/TBaseObj.h"
#include "core/TBufferedFile.h"
#include "core/TDataStream.h"
#include "core/TMemBlockStream.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/ProgramSettings.h"

using trw::UiText;

TConfigSettings ConfigSettings;
TDvizSettings DvizSettings;
std::vector<TTipEntry> TipHistory;
TBaseObj* ConfigFilter = nullptr;

namespace {

// The position in this table is the version number the readers compare: 3 stands for 2.0, the last
// of the older layout, and 7 for 3.2. Inserting an entry in the middle would shift each later
// test.
constexpr const char* kVersions[kConfigVersionCount] = {"1.0", "1.07", "1.5", "2.0", "3.0",
                                                        "3.1", "3.11", "3.2", ""};
constexpr const char* kDefaultConfigName = "TRWN8.CFG";
// The words at bytes 0 and 2 hold the grid modes, the one at 16 the flags and the one at 18 the
// number of tips. WriteConfigFile leaves the rest zero, which ReadCurrentConfig tests.
constexpr int kHeaderBlockSize = 23;
// Says that the code options, the code and source folders and their flags follow at the end of the
// file.
constexpr uint16_t kHeaderItem24 = 0x01;
constexpr uint16_t kReportReadMark = 0x1000;

TConfigObjectMakers gMakers;
std::string gConfigName = kDefaultConfigName;
// The five report forms, by kind 0 to 4.
TBaseObj* gForms[5] = {};

// The order of the forms in the file.
constexpr int kFileFormOrder[5] = {kFormLedger, kFormMaterial, kFormJournalOrder, kFormStatement, kFormChess};

void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Once ok is false, later calls read nothing and return an empty text, so a row of reads can be
// tested once at its end.
std::string ReadText(TDataStream& s, int max, bool& ok) {
  PStr text;
  ok = ok && StreamReadPStr(s, text, max);
  return ok ? std::string(text.View()) : std::string();
}

void WriteText(TDataStream& s, std::string_view text, size_t max = 255) {
  StreamWritePStr(s, PStr(text.substr(0, max)));
}

bool ReadBytes(TDataStream& s, void* buffer, uint16_t n) { return StreamReadOk(s, buffer, n); }

void NumberFormatToBytes(const TNumberFormatSettings& n, uint8_t* b) {
  PutU16(b, n.switches);
  PutU16(b + 2, n.sumDigits);
  PutU16(b + 4, n.qtyDigits);
  PutU16(b + 6, n.priceDecimals);
  memcpy(b + 8, n.rest, sizeof n.rest);
}

void NumberFormatFromBytes(const uint8_t* b, TNumberFormatSettings& n) {
  n.switches = GetU16(b);
  n.sumDigits = GetU16(b + 2);
  n.qtyDigits = GetU16(b + 4);
  n.priceDecimals = GetU16(b + 6);
  memcpy(n.rest, b + 8, sizeof n.rest);
}

// Everything a configuration file sets, read into a copy first: the program's
// settings change only when the whole file was read.
struct TConfigImage {
  // The members start as copies of the current settings, so an item that an older or shorter file
  // does not contain keeps its present value through Apply.
  TConfigSettings settings = ConfigSettings;
  TFolderSettings folders = FolderSettings();
  uint8_t program[5];
  uint8_t options[31];
  uint8_t journal[36];
  uint8_t reporting[10];  // the reports' block: words 6 and 8 the dates of reports
  TNumberFormatSettings numbers = NumberFormatSettings;
  TDvizSettings dviz = DvizSettings;
  std::vector<TTipEntry> tips = TipHistory;
  // Tells a file that lists no tips, which empties the history, from an older one that has no such
  // list and leaves it alone.
  bool tipsRead = false;
  std::unique_ptr<TBaseObj> filter;
  bool filterOn = false, filterOnRead = false;
  std::unique_ptr<TBaseObj> forms[5];
  std::vector<std::unique_ptr<TBaseObj>> oldZofForms;
  uint16_t lockDate = LockDateSetting;
  TRekvRecList oldRequisites;

  TConfigImage() {
    memcpy(program, ProgramSettingsBlock, sizeof program);
    memcpy(options, OptionsBlock, sizeof options);
    memcpy(journal, JournalSettingsBlock, sizeof journal);
    memcpy(reporting, ReportingBlock, sizeof reporting);
  }

  // The word at byte 4 of the options carries the database folder flags in the bits 0x0FF0 and
  // also the lock switch.
  uint16_t OptionsWord() const { return GetU16(options + 4); }

  void Apply() {
    ConfigSettings = settings;
    // The folder flags live in the options block in the file.
    folders.dbFlags = uint16_t(OptionsWord() & 0x0FF0);
    folders.commonFlags = GetU16(options + 14);
    FolderSettings() = folders;
    memcpy(ProgramSettingsBlock, program, sizeof program);
    memcpy(OptionsBlock, options, sizeof options);
    memcpy(JournalSettingsBlock, journal, sizeof journal);
    memcpy(ReportingBlock, reporting, sizeof reporting);
    LockDateSetting = lockDate;
    NumberFormatSettings = numbers;
    DvizSettings = dviz;
    if (tipsRead) TipHistory = tips;
    // release hands the object to the global, so that the image's destructor does not free it too.
    // The old filter goes only when a new one was read; the forms below follow the same rule.
    if (filter) {
      delete ConfigFilter;
      ConfigFilter = filter.release();
    }
    if (ConfigFilter && filterOnRead && gMakers.SwitchFilter) gMakers.SwitchFilter(ConfigFilter, filterOn);
    for (int kind = 0; kind < 5; ++kind)
      if (forms[kind]) {
        delete gForms[kind];
        gForms[kind] = forms[kind].release();
      }
    if (!oldZofForms.empty() && ZofFormList) {
      for (auto& form : oldZofForms) {
        TBaseObj* f = form.release();
        if (!ZofFormList->Insert(f)) delete f;
      }
      ZofFormList->Changed = true;
    }
    if (!oldRequisites.empty()) PutOldRequisites(std::move(oldRequisites));
    RebuildDirLists();
  }
};

bool LoadFilter(TConfigImage& image, TDataStream& s, int version) {
  if (!gMakers.NewFilter || !gMakers.LoadFilter) return false;
  image.filter.reset(gMakers.NewFilter());
  if (!image.filter || !gMakers.LoadFilter(image.filter.get(), s, version)) return false;
  // The newer stream names the filters folder and the filter's own file: the
  // file is read by that name and written back under it.
  std::string folder, file;
  if (version >= 7 && gMakers.FilterNames && gMakers.FilterNames(image.filter.get(), folder, file)) {
    if (!folder.empty()) image.folders.filtersDir = folder;
    if (!file.empty()) image.settings.FilterFile = file;
  }
  return true;
}

std::string FilterFilePath(const TConfigSettings& settings) {
  // No file named yet: nothing to read or keep (an empty name is the file dialog's "*").
  if (!gMakers.FilterFileName || settings.FilterFile.empty()) return {};
  return gMakers.FilterFileName(settings.FilterFile);
}

//--- The older layout (versions 1.0 to 2.0)

bool ReadOldZofLists(TConfigImage& image, TDataStream& s, int kind) {
  // Each list is a number byte, a text of up to 5 characters, a 32-bit count and that many codes
  // of up to 50 characters. It becomes a user form whose accounts are joined by semicolons, such
  // as 51;52.
  uint16_t count = StreamReadU16(s);
  if (s.Status) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t number = StreamReadU8(s);
    bool ok = s.Status == 0;
    std::string numberText = ReadText(s, 5, ok);
    uint32_t codes = ok ? StreamReadU32(s) : 0;
    // The limit on the count keeps a damaged file from asking for billions of codes.
    if (!ok || s.Status || codes > 0xFFFF) return false;
    std::string accounts;
    for (uint32_t c = 0; c < codes; ++c) {
      std::string code = ReadText(s, 50, ok);
      if (!ok) return false;
      if (c) accounts += ";";
      accounts += code;
    }
    if (!gMakers.NewForm || !gMakers.SetOldForm) return false;
    std::unique_ptr<TBaseObj> form(gMakers.NewForm(kFormUser));
    if (!form) return false;
    std::string name = UiText(kind == kFormStatement ? 14532 : 14531) + " N " + numberText;
    gMakers.SetOldForm(form.get(), kind, PStr(name), PStr(accounts), number == 2 ? 3 : number);
    image.oldZofForms.push_back(std::move(form));
  }
  return true;
}

bool OldFormOf(TConfigImage& image, int kind, uint16_t nameText, std::string_view account, uint8_t field) {
  if (!gMakers.NewForm || !gMakers.SetOldForm) return false;
  image.forms[kind].reset(gMakers.NewForm(kind));
  if (!image.forms[kind]) return false;
  gMakers.SetOldForm(image.forms[kind].get(), kind, PStr(UiText(nameText)), PStr(account), field);
  return true;
}

// Version 3 stores the ledger account as a text and adds a material account after it; earlier ones
// have a 13-byte field for the ledger alone.
bool ReadOldLedgerForms(TConfigImage& image, TDataStream& s, int version) {
  bool ok = true;
  std::string account;
  if (version == 3) {
    account = ReadText(s, 50, ok);
  } else {
    // A short string of at most 12 characters in a 13-byte field.
    uint8_t raw[13] = {};
    ok = ReadBytes(s, raw, sizeof raw);
    // The length byte is limited to the field: a damaged 200 still takes only 12 characters.
    account.assign(reinterpret_cast<char*>(raw + 1), std::min<int>(raw[0], 12));
  }
  uint8_t field = ok ? StreamReadU8(s) : 0;
  if (!ok || s.Status || !OldFormOf(image, kFormLedger, 14535, account, field)) return false;
  if (version == 3) {
    std::string material = ReadText(s, 50, ok);
    if (!ok || !OldFormOf(image, kFormMaterial, 14536, material, 0)) return false;
  }
  return true;
}

bool ReadOldConfigFile(TConfigImage& image, TDataStream& s, int version) {
  TConfigSettings& c = image.settings;
  uint8_t skipped[kHeaderBlockSize];
  bool ok = ReadBytes(s, skipped, sizeof skipped);
  // Versions 0 and 1 have no password in the file, so the current one is emptied rather than kept.
  c.ExchangePassword = version >= 2 ? ReadText(s, 10, ok) : std::string();
  ok = ok && ReadBytes(s, image.program, sizeof image.program);
  if (version == 3) {
    ok = ok && ReadBytes(s, image.options, sizeof image.options);
    image.folders.dataDir = ReadText(s, 255, ok);
  }
  // Read and dropped, to keep the position for the texts after it.
  ReadText(s, 255, ok);
  image.folders.topDir = ReadText(s, 255, ok);
  c.ExchangeFileName = ReadText(s, 255, ok);
  c.LastTextFile = ReadText(s, 255, ok);
  ok = ok && LoadFilter(image, s, version) && ReadBytes(s, image.reporting, sizeof image.reporting);
  ok = ok && ReadOldZofLists(image, s, kFormJournalOrder) && ReadOldZofLists(image, s, kFormStatement);
  ok = ok && ReadOldLedgerForms(image, s, version);
  if (ok && version == 3) ok = image.dviz.Load(s, version);
  ok = ok && ReadOldRequisites(s, image.oldRequisites);
  if (version > 0) {
    c.ObsoleteText = ReadText(s, 255, ok);
    ReadText(s, 255, ok);
  }
  return ok;
}

//--- The current layout

bool ReadCurrentConfig(TConfigImage& image, TDataStream& s, int version, bool keepDescFile) {
  TConfigSettings& c = image.settings;
  TFolderSettings& f = image.folders;
  uint8_t block[kHeaderBlockSize];
  bool ok = ReadBytes(s, block, sizeof block);
  if (!ok) return false;
  // If a reserved byte is not zero, neither the tip count nor the grid modes are taken from the
  // block. The flags word is taken in any case.
  bool reservedClear = std::all_of(block + 4, block + 16, [](uint8_t b) { return b == 0; }) &&
                       std::all_of(block + 20, block + 23, [](uint8_t b) { return b == 0; });
  uint16_t headerFlags = GetU16(block + 16);
  uint16_t tipCount = reservedClear ? GetU16(block + 18) : 0;
  if (reservedClear)
    for (int i = 0; i < 2; ++i)
      if (GetU16(block + 2 * i) <= 2) c.GridModes[i] = GetU16(block + 2 * i);

  c.ExchangePassword = ReadText(s, 10, ok);
  ok = ok && ReadBytes(s, image.program, sizeof image.program) && ReadBytes(s, image.options, sizeof image.options);
  f.dataDir = ReadText(s, 255, ok);
  std::string desc = ReadText(s, 255, ok);
  // The name is read in any case to keep the position, but taken only when the caller wants the
  // file's database. A relative name is joined to the start folder, the reverse of the cut in
  // WriteConfigFile: DATA\X under C:\T gives C:\T\DATA\X.
  if (ok && keepDescFile && !desc.empty())
    f.descFile = IsAbsolutePath(desc) || f.startFolder.empty() ? ExpandPath(desc) : JoinDirFile(f.startFolder, desc);
  f.topDir = ReadText(s, 255, ok);
  c.ExchangeFileName = ReadText(s, 255, ok);
  c.LastTextFile = ReadText(s, 255, ok);
  ok = ok && LoadFilter(image, s, version) && ReadBytes(s, image.reporting, sizeof image.reporting);
  if (!ok) return false;

  image.tips.clear();
  image.tipsRead = true;
  for (uint16_t i = 0; i < tipCount; ++i) {
    TTipEntry tip;
    tip.Shown = StreamReadU16(s);
    tip.Count = StreamReadU16(s);
    tip.Off = StreamReadU8(s);
    tip.Name = ReadText(s, 255, ok);
    if (!ok || s.Status) return false;
    image.tips.push_back(std::move(tip));
  }

  // The forms come in the order of kFileFormOrder, not of their kinds, and the movement settings
  // follow the material form. WriteConfigFile uses the same table and the same place.
  for (int kind : kFileFormOrder) {
    if (!gMakers.LoadForm) return false;
    image.forms[kind].reset(gMakers.LoadForm(s, version));
    if (!image.forms[kind] || s.Status) return false;
    // An unsound default form gives way to the kind's defaults.
    if (gMakers.CheckForm && gMakers.NewForm && !gMakers.CheckForm(image.forms[kind].get()))
      image.forms[kind].reset(gMakers.NewForm(kind));
    if (kind == kFormMaterial && !image.dviz.Load(s, version)) return false;
  }
  uint8_t numbers[40];
  ok = ReadBytes(s, image.journal, sizeof image.journal) && ReadBytes(s, numbers, sizeof numbers);
  if (!ok) return false;
  NumberFormatFromBytes(numbers, image.numbers);
  ReadText(s, 255, ok);
  ReadText(s, 255, ok);
  if (!ok) return false;

  // From here on the items are optional. A file may end before a group of them, and StreamAtEnd
  // then leaves the current values instead of failing.
  if (!StreamAtEnd(s)) {
    f.blankDirs = ReadText(s, 255, ok);
    f.archDirs = ReadText(s, 255, ok);
  }
  if (ok && !StreamAtEnd(s)) f.projectDir = ReadText(s, 255, ok);
  // The filter was loaded from the stream already; its own file, if it exists, is then loaded into
  // the same object. The result is not checked, so a bad filter file does not reject the
  // configuration.
  if (ok && version >= 7 && gMakers.LoadFilterFile && image.filter) {
    std::string file = FilterFilePath(c);
    if (!file.empty() && FileExistsFF(file)) gMakers.LoadFilterFile(file, image.filter.get());
  }
  if (ok && !StreamAtEnd(s)) {
    image.filterOn = StreamReadU8(s) != 0;
    image.filterOnRead = s.Status == 0;
  }
  if (ok && !StreamAtEnd(s)) c.ReservedText = ReadText(s, 255, ok);
  // The date is in the file only when the lock switch is on. Reading it without that test would
  // take the first two bytes of the next item.
  if (ok && (image.OptionsWord() & kLockSwitchBit) && !StreamAtEnd(s)) image.lockDate = StreamReadU16(s);
  // A top folder that names a TOP file is reduced to the folder holding it: C:\T\A.TOP gives C:\T.
  if (ok && trw::Upper(FileExtPart(f.topDir)) == "TOP") f.topDir = StripTrailingBackslash(DirPart(f.topDir));
  if (ok && (headerFlags & kHeaderItem24) && !StreamAtEnd(s)) {
    ok = ReadBytes(s, c.CodeOptions, sizeof c.CodeOptions);
    f.codeDir = ReadText(s, 255, ok);
    f.sourceDir = ReadText(s, 255, ok);
    if (ok) f.codeFlags = StreamReadU16(s);
    if (ok) c.ReadOldCompilerCfg = 0;
  }
  if (!ok || s.Status) return false;
  PutU16(image.reporting, GetU16(image.reporting) | kReportReadMark);
  return true;
}

// The configuration file of the first name found; nameKind 0 the configured
// name, 1 the names whose database is taken, 2 the oldest names.
bool FindConfigFile(std::string& path, int& nameKind) {
  const char* older[] = {"TRWN.CFG", "TRWN32.CFG"};
  const char* oldest[] = {"TRW8.CFG", "TRW32.CFG", "TRW.CFG", "TR.CFG"};
  nameKind = 0;
  // The names are tried from the configured one to the oldest, and the first file found wins. With
  // nameKind 2 ReadConfigFile does not take the database name from a file in the newer layout.
  if (FindInProgramPath(gConfigName, &path)) return true;
  nameKind = 1;
  for (const char* name : older)
    if (FindInProgramPath(name, &path)) return true;
  nameKind = 2;
  for (const char* name : oldest)
    if (FindInProgramPath(name, &path)) return true;
  return false;
}

void ReportDamaged(const std::string& path) {
  ShowErrorBox(nullptr, UiText(12057) + " " + path + " " + UiText(12058));
}

// The whole file in memory: a file that breaks off fails here or in the
// reading of its items, never half-way through applying them.
TMemBlockStream* LoadWholeFile(const std::string& path) {
  TBufferedFile* file = TBufferedFile::Create(path, fmRead);
  if (!file) return nullptr;
  int32_t size = file->GetSize();
  // An empty file gets a buffer of size 1, so Create is never asked for zero; the empty stream
  // then fails later, at its header.
  TMemBlockStream* memory = size >= 0 ? TMemBlockStream::Create(size > 0 ? size : 1, 1024) : nullptr;
  if (memory) {
    StreamCopyTo(*file, *memory, size);
    if (file->Status || memory->Status) FreeObjNil(memory);
  }
  delete file;
  if (memory) memory->Seek(0);
  return memory;
}

}  // namespace

//--- Headers

void ProgramFileHeader(int index, std::string_view word, PStr& header) {
  std::string text = "Тарвель"_ru;
  text += " ";
  text += kVersions[index >= 0 && index < kConfigVersionCount ? index : kConfigVersionWritten];
  text += " ";
  text += word;
  text += "\r\n";
  header = PStr(text);
  // The header is a fixed signature: always in 866, whatever the switch says.
  bool saved = DosConvSwitch;
  DosConvSwitch = true;
  PStrWinToDos(header);
  DosConvSwitch = saved;
}

//--- Makers

void SetConfigObjectMakers(const TConfigObjectMakers& makers) { gMakers = makers; }
const TConfigObjectMakers& ConfigObjectMakers() { return gMakers; }

// The form stays owned here. A pointer kept by a caller goes stale when Apply replaces the form or
// DoneDataPaths frees it.
TBaseObj* ConfigForm(int kind) { return kind >= 0 && kind < 5 ? gForms[kind] : nullptr; }

uint16_t OptionsWord() { return GetU16(OptionsBlock + 4); }

//--- The account-movement settings

void TDvizSettings::Reset() {
  From = To = TodayDayNum();
  Code[0] = 0;
  memset(Block, 0, sizeof Block);
}

bool TDvizSettings::Load(TDataStream& stream, int version) {
  if (version < 4) {
    From = To = TodayDayNum();
    return StreamReadPStrDos(stream, Code, 50);
  }
  if (version <= 5) {
    From = StreamReadU16(stream);
    To = StreamReadU16(stream);
    stream.Read(Code, 14);
    stream.Read(Block, sizeof Block);
    if (Code[0] > 50) Code[0] = 50;
    return stream.Status == 0;
  }
  // The code, then 36 bytes over the days and the first 32 bytes of the code
  // field: a code of up to 31 characters survives exactly.
  PStr code;
  if (!StreamReadPStrDos(stream, code, 50)) return false;
  uint8_t raw[36];
  if (!StreamReadOk(stream, raw, sizeof raw)) return false;
  From = GetU16(raw);
  To = GetU16(raw + 2);
  memcpy(Code, code.b, sizeof Code);
  memcpy(Code, raw + 4, 32);
  if (Code[0] > 50) Code[0] = 50;
  // The raw copy covers the length byte and 31 characters, so the remainder comes from the text
  // read first. For a code of 40 characters bytes 32 to 40 are copied, 9 in number.
  if (code.Len() > 31) memcpy(Code + 32, code.b + 32, code.Len() - 31);
  return true;
}

// Writes the code twice, as the counterpart of the last branch in Load: converted as a text, then
// raw within the 36 bytes, 2 and 2 for the days and 32 for the code.
void TDvizSettings::Store(TDataStream& stream) const {
  StreamWritePStrDos(stream, Code);
  uint8_t raw[36];
  PutU16(raw, From);
  PutU16(raw + 2, To);
  memcpy(raw + 4, Code, 32);
  stream.Write(raw, sizeof raw);
}

//--- Defaults and deploy.ini

std::string DefaultExchangeName(std::string_view extension) {
  std::string name;
  // Takes the first NONAME number for which the current folder has no file with any extension. If
  // all of 0 to 99 are in use, the loop ends with NONAME99.
  for (int n = 0; n <= 99; ++n) {
    name = "NONAME" + std::to_string(n);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA((name + ".*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) break;
    FindClose(h);
  }
  if (!extension.empty()) name = ReplaceExt(name, extension);
  // Twelve characters are a name of eight, a dot and an extension of three, as in NONAME99.FLT.
  return name.substr(0, 12);
}

bool InitDataPaths() {
  DosConvSwitch = SysIniReadBool("Conversion", "WIN2DOS", true);
  // Frees the objects of an earlier call, since the pointers are overwritten below.
  DoneDataPaths();
  TFolderSettings& f = FolderSettings();
  std::string start = f.startFolder.empty() ? trw::CurrentFolder() : f.startFolder;
  f.descFile = AddBackslashDrive(trw::CurrentFolder()) + "DATA\\TR\\" + kDatabaseDescName;
  f.dataDir = "DATA";
  f.topDir = "TOP";
  f.blankDirs = "BLANKS";
  f.archDirs = "ARHIV";
  f.projectDir = "PROJECT";
  f.filtersDir = "FILTERS";
  f.startFolder = start;
  ConfigSettings = TConfigSettings();
  ConfigSettings.ExchangeFileName = DefaultExchangeName("");
  DvizSettings.Reset();
  TipHistory.clear();
  // Without the makers the texts and folders have their defaults but no filter or form exists, and
  // the caller learns it by false.
  if (!gMakers.NewFilter || !gMakers.NewForm) return false;
  ConfigFilter = gMakers.NewFilter();
  for (int kind = 0; kind < 5; ++kind) gForms[kind] = gMakers.NewForm(kind);
  if (!ZofFormList) ZofFormList = new (std::nothrow) TZofList();
  if (gMakers.FilterFileName) {
    std::string file = gMakers.FilterFileName(DefaultExchangeName("FLT"));
    std::string folder = AddBackslash(GetFiltersDir());
    // A file inside the filters folder is kept relative to it, compared without regard to case:
    // FILTERS\NONAME0.FLT becomes NONAME0.FLT.
    bool under = file.size() > folder.size() && trw::Upper(file.substr(0, folder.size())) == trw::Upper(folder);
    ConfigSettings.FilterFile = under ? file.substr(folder.size()) : file;
  }
  return ConfigFilter && ZofFormList && std::all_of(gForms, gForms + 5, [](TBaseObj* p) { return p; });
}

void DoneDataPaths() {
  FreeObjNil(ConfigFilter);
  for (TBaseObj*& form : gForms) FreeObjNil(form);
  FreeObjNil(ZofFormList);
}

void ReadDeployFolders() {
  TFolderSettings& f = FolderSettings();
  std::string deploy = JoinDirFile(f.startFolder, "deploy.ini");
  // Without deploy.ini the folder settings stay as they are. With it, each missing key sets its
  // default, so an earlier value does not survive.
  if (!FileExistsFF(deploy)) return;
  std::string common = trw::Trim(IniReadString(deploy, "Folders", "Common", ""));
  f.commonFolder = common.empty() ? std::string() : StripTrailingBackslash(JoinDirFile(f.startFolder, common));
  const struct {
    const char* key;
    std::string* folder;
    uint32_t bit;
  } interfaceFolders[] = {{"UIConfig", &f.uiConfig, 1}, {"UIImages", &f.uiImages, 2}, {"BlankImages", &f.blankImages, 4}};
  for (const auto& e : interfaceFolders) {
    *e.folder = trw::Trim(IniReadString(deploy, "Folders", e.key, ""));
    bool toCommon = trw::Upper(trw::Trim(IniReadString(deploy, "Relative", e.key, "Current"))) == "COMMON";
    // Each folder has its own bit: COMMON for UIImages sets 2, and Current, also the default,
    // clears it.
    f.relativeToCommon = toCommon ? (f.relativeToCommon | e.bit) : (f.relativeToCommon & ~e.bit);
  }
  f.commonIniName = trw::Trim(IniReadString(deploy, "CommonINI", "FileName", ""));
  const struct {
    const char* key;
    uint32_t bit;
  } kinds[] = {{"UserContextMenus", kIniUserContextMenus}, {"DevContextMenus", kIniDevContextMenus},
               {"TraceSettings", kIniTraceSettings},       {"PrintTitles", kIniPrintTitles},
               {"LawSupportSystem", kIniLawSupportSystem}, {"AppFunctions", kIniAppFunctions}};
  for (const auto& k : kinds)
    f.commonIniKinds = IniReadBool(deploy, "CommonINI", k.key, false) ? (f.commonIniKinds | k.bit)
                                                                      : (f.commonIniKinds & ~k.bit);
}

//--- The file

void SetConfigFileName(std::string_view name) { gConfigName = AddDefaultExt(trw::Trim(name), "CFG"); }

std::string ConfigFilePath() {
  std::string path;
  if (FindInProgramPath(gConfigName, &path)) return path;
  // No such file yet: the name is expanded for a new one. The older names that FindConfigFile
  // accepts are not tried here, so settings read from one of them are written under the configured
  // name.
  return ExpandPath(gConfigName);
}

bool ReadConfigFile(int& version) {
  version = 5;
  std::string path;
  int nameKind = 0;
  if (!FindConfigFile(path, nameKind)) {
    AddPendingWarning(PStr(UiText(14722) + " " + UiText(14716)));
    return false;
  }
  std::unique_ptr<TMemBlockStream> s(LoadWholeFile(path));
  if (!s) return false;
  PStr header, known;
  bool ok = StreamReadPStr(*s, header, 255);
  int found = -1;
  for (int i = 0; ok && found < 0 && i < kConfigVersionCount; ++i) {
    // The whole header is compared, built anew for each version, so a file of another kind or an
    // unknown version matches none.
    ProgramFileHeader(i, "Конфигурация"_ru, known);
    if (known == header) found = i;
  }
  TConfigImage image;
  if (found >= 0) {
    version = found;
    ok = found <= 3 ? ReadOldConfigFile(image, *s, found) : ReadCurrentConfig(image, *s, found, nameKind < 2);
  }
  if (found < 0 || !ok) {
    // The one setting changed by a failed read: the exchange password is emptied.
    ConfigSettings.ExchangePassword.clear();
    ReportDamaged(path);
    return false;
  }
  image.Apply();
  return true;
}

bool WriteConfigFile() {
  std::string target = ConfigFilePath();
  TBufferedFile* file = TBufferedFile::Create(target, fmCreate);
  if (!file) return false;
  TDataStream& s = *file;
  const TConfigSettings& c = ConfigSettings;
  const TFolderSettings& f = FolderSettings();
  PStr header;
  ProgramFileHeader(kConfigVersionWritten, "Конфигурация"_ru, header);
  StreamWritePStr(s, header);
  uint8_t block[kHeaderBlockSize] = {};
  PutU16(block, c.GridModes[0]);
  PutU16(block + 2, c.GridModes[1]);
  PutU16(block + 16, kHeaderItem24);
  // The cap matches the loop that writes the tips; count and loop must agree, or the reader would
  // take tips for forms.
  PutU16(block + 18, uint16_t(std::min<size_t>(TipHistory.size(), 0xFFFF)));
  s.Write(block, sizeof block);
  WriteText(s, c.ExchangePassword, 10);
  s.Write(ProgramSettingsBlock, sizeof ProgramSettingsBlock);
  // The folder flags and the lock switch go into the options block.
  uint8_t options[31];
  memcpy(options, OptionsBlock, sizeof options);
  // Replaces the folder bits and keeps the others: 0xF123 with flags 0x0450 gives 0xF453.
  uint16_t word = uint16_t((GetU16(options + 4) & ~0x0FF0) | (f.dbFlags & 0x0FF0));
  PutU16(options + 4, word);
  PutU16(options + 14, f.commonFlags);
  s.Write(options, sizeof options);
  WriteText(s, f.dataDir);
  std::string start = AddBackslash(f.startFolder);
  bool under = !f.startFolder.empty() && f.descFile.size() > start.size() &&
               trw::Upper(f.descFile.substr(0, start.size())) == trw::Upper(start);
  WriteText(s, under ? f.descFile.substr(start.size()) : f.descFile);
  WriteText(s, f.topDir);
  WriteText(s, c.ExchangeFileName);
  WriteText(s, c.LastTextFile);
  // A failed object does not end the writing; ok carries it to the last line, where the outcome of
  // the file is decided.
  bool ok = ConfigFilter && ConfigFilter->WriteTo(s, 0);
  s.Write(ReportingBlock, sizeof ReportingBlock);
  for (size_t i = 0; i < TipHistory.size() && i < 0xFFFF; ++i) {
    const TTipEntry& tip = TipHistory[i];
    StreamWriteU16(s, tip.Shown);
    StreamWriteU16(s, tip.Count);
    StreamWriteU8(s, tip.Off);
    WriteText(s, tip.Name);
  }
  for (int kind : kFileFormOrder) {
    ok = ok && gForms[kind] && gForms[kind]->WriteTo(s, 0);
    if (kind == kFormMaterial) DvizSettings.Store(s);
  }
  s.Write(JournalSettingsBlock, sizeof JournalSettingsBlock);
  uint8_t numbers[40];
  NumberFormatToBytes(NumberFormatSettings, numbers);
  s.Write(numbers, sizeof numbers);
  WriteText(s, c.ObsoleteText);
  WriteText(s, "");
  WriteText(s, f.blankDirs);
  WriteText(s, f.archDirs);
  WriteText(s, f.projectDir);
  StreamWriteU8(s, ConfigFilter && gMakers.FilterOn && gMakers.FilterOn(ConfigFilter) ? 1 : 0);
  if (ok && gMakers.SaveFilterFile && ConfigFilter) {
    std::string filterFile = FilterFilePath(c);
    if (!filterFile.empty()) gMakers.SaveFilterFile(filterFile, ConfigFilter);
  }
  WriteText(s, c.ReservedText);
  // Tests the same word that went into the options block, so the reader, who looks at that bit,
  // expects the date just when it is there.
  if (word & kLockSwitchBit) StreamWriteU16(s, LockDateSetting);
  s.Write(c.CodeOptions, sizeof c.CodeOptions);
  WriteText(s, f.codeDir);
  WriteText(s, f.sourceDir);
  StreamWriteU16(s, f.codeFlags);
  return FinishFileKeepingBak(file, target, ok);
}
