// The configuration file: every item written and read back, the optional
// tail, the older names and layouts, and damaged files refused whole.
#include <gtest/gtest.h>

#include <cstring>

#include "ConfigFixture.h"
#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "accounting/LockDate.h"
#include "accounting/Rekv.h"
#include "database/ProgramSettings.h"

using namespace cfgtest;
using trw::UiText;

namespace {

// Stores the word low byte first in bytes 4 and 5, so 0x1234 becomes 34 12. The other bytes of the
// block keep their values.
void SetOptionsWord(uint16_t word) {
  OptionsBlock[4] = uint8_t(word);
  OptionsBlock[5] = uint8_t(word >> 8);
}

// Bytes of a short string, a 16-bit and a 32-bit number, as the file keeps them.
std::string S(std::string_view text) { return std::string(1, char(text.size())) + std::string(text); }
// Low byte first: U16(0x1234) gives the bytes 34 12.
std::string U16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
// The low word goes first, so U32(2) is 02 00 00 00.
std::string U32(uint32_t v) { return U16(uint16_t(v)) + U16(uint16_t(v >> 16)); }
// The header is itself a short string, and its size counts the length byte. The tests use
// Header(7).size() as the offset of the 23-byte block that follows it.
std::string Header(int version) {
  PStr h;
  ProgramFileHeader(version, "Конфигурация"_ru, h);
  return S(h.View());
}

// The tests share one cycle: FillSettings or single assignments, WriteConfigFile, Restart, then
// ReadConfigFile. Without the Restart in between, a setting could pass a check just because it was
// still in memory.
class ConfigFileTest : public ConfigTest {
 protected:
  // Every setting the file keeps, away from its default.
  void FillSettings() {
    TConfigSettings& c = ConfigSettings;
    c.GridModes[0] = 1;
    c.GridModes[1] = 2;
    c.ExchangePassword = "pw1";
    c.ExchangeFileName = "OBMEN";
    c.LastTextFile = "C:\\notes.txt";
    ReportingBlock[6] = 0x34;
    ReportingBlock[9] = 0x12;
    c.ReservedText = "res";
    c.ObsoleteText = "old";
    memcpy(c.CodeOptions, "\1\2\3\4\5\6", 6);
    TFolderSettings& f = FolderSettings();
    f.dataDir = "DATA2";
    // Lies under the start folder on purpose, so that the write can shorten it to
    // BASES\ONE\TRW.DCF and the read has to put the folder back.
    f.descFile = dir + "\\BASES\\ONE\\TRW.DCF";
    f.topDir = "TOPS";
    f.blankDirs = "B1;B2";
    f.archDirs = "A1";
    f.projectDir = "PRJ";
    f.codeDir = "CODE";
    f.sourceDir = "SRC";
    f.codeFlags = 0x05;
    f.dbFlags = 0x30;
    f.commonFlags = 0x0102;
    memcpy(ProgramSettingsBlock, "\x11\x22\x33\x01\x44", 5);
    // Byte i holds i + 1, so a shifted block would show: OptionsBlock[2] must come back as 3. The
    // options word is set after this loop because its bytes 4 and 5 would otherwise be
    // overwritten.
    for (int i = 0; i < 31; ++i) OptionsBlock[i] = uint8_t(i + 1);
    SetOptionsWord(kLockSwitchBit | 0x0001);
    LockDateSetting = 40000;
    for (int i = 0; i < 36; ++i) JournalSettingsBlock[i] = uint8_t(100 + i);
    NumberFormatSettings.switches = 0x0003;
    NumberFormatSettings.priceDecimals = 4;
    NumberFormatSettings.rest[31] = 9;
    DvizSettings.From = 45000;
    DvizSettings.To = 45031;
    // Eight bytes are the length byte and the seven characters of the code in the one-byte code
    // page.
    memcpy(DvizSettings.Code, S("Счет/10"_ru).data(), 8);
    TipHistory = {{"Совет один"_ru, 44000, 3, 0}, {"Tip two", 29219, 1, 1}};
    Filter()->Data[0] = 7;
    Filter()->Data[3] = 9;
    Filter()->On = true;
    for (int kind = 0; kind < 5; ++kind) Form(kind)->Accounts = PStr("acc" + std::to_string(kind));
  }

  // Back to the defaults, as at the next start.
  void Restart() {
    // The data objects go first, while the folder settings they were made with still exist. The
    // start folder is carried across by hand because FreeFolderSettings drops it, and
    // InitDataPaths comes last so that it builds on cleared blocks.
    DoneDataPaths();
    std::string start = FolderSettings().startFolder;
    FreeFolderSettings();
    FolderSettings().startFolder = start;
    memset(ProgramSettingsBlock, 0, sizeof ProgramSettingsBlock);
    memset(OptionsBlock, 0, sizeof OptionsBlock);
    memset(JournalSettingsBlock, 0, sizeof JournalSettingsBlock);
    memset(ReportingBlock, 0, sizeof ReportingBlock);
    NumberFormatSettings = TNumberFormatSettings();
    LockDateSetting = 0;
    ASSERT_TRUE(InitDataPaths());
  }

  // Must agree with the name given to SetConfigFileName in the fixture's SetUp.
  std::string CfgPath() { return dir + "\\TRWN8.CFG"; }
};

}  // namespace

// A full round trip. A new setting needs a value in FillSettings that differs from its default and
// a check here, or its loss would go unnoticed.
TEST_F(ConfigFileTest, EveryItemIsWrittenAndReadBack) {
  FillSettings();
  ASSERT_TRUE(WriteConfigFile());
  std::string bytes = ReadAll(CfgPath());
  // The database is kept relative to the start folder.
  EXPECT_NE(bytes.find(S("BASES\\ONE\\TRW.DCF")), std::string::npos);
  // The scratch folder's full path may not occur anywhere in the file, in this item or another.
  EXPECT_EQ(bytes.find(dir), std::string::npos);
  ASSERT_EQ(gFilterFilesSaved.size(), 1u);
  Restart();
  // Starts at a value no file has, so the 7 below must come from the header that was read.
  int version = -1;
  ASSERT_TRUE(ReadConfigFile(version));
  EXPECT_EQ(version, 7);
  const TConfigSettings& c = ConfigSettings;
  EXPECT_EQ(c.GridModes[0], 1);
  EXPECT_EQ(c.GridModes[1], 2);
  EXPECT_EQ(c.ExchangePassword, "pw1");
  EXPECT_EQ(c.ExchangeFileName, "OBMEN");
  EXPECT_EQ(c.LastTextFile, "C:\\notes.txt");
  // Byte 0 is 0 and byte 1 is 0x10. Restart had zeroed the block and FillSettings leaves these two
  // bytes alone, so the mark comes from the read.
  EXPECT_EQ(ReportingBlock[0] | ReportingBlock[1] << 8, 0x1000);  // read mark
  EXPECT_EQ(ReportingBlock[6], 0x34);
  EXPECT_EQ(ReportingBlock[9], 0x12);
  EXPECT_EQ(c.ReservedText, "res");
  EXPECT_EQ(LockDateSetting, 40000);
  EXPECT_EQ(memcmp(c.CodeOptions, "\1\2\3\4\5\6", 6), 0);
  const TFolderSettings& f = FolderSettings();
  EXPECT_EQ(f.dataDir, "DATA2");
  EXPECT_EQ(f.descFile, dir + "\\BASES\\ONE\\TRW.DCF");
  EXPECT_EQ(DatabaseDescFile(), f.descFile);
  EXPECT_EQ(f.topDir, "TOPS");
  EXPECT_EQ(f.blankDirs, "B1;B2");
  EXPECT_EQ(f.archDirs, "A1");
  EXPECT_EQ(f.projectDir, "PRJ");
  EXPECT_EQ(f.codeDir, "CODE");
  EXPECT_EQ(f.sourceDir, "SRC");
  EXPECT_EQ(f.codeFlags, 0x05);
  EXPECT_EQ(f.dbFlags, 0x30);
  EXPECT_EQ(f.commonFlags, 0x0102);
  EXPECT_EQ(memcmp(ProgramSettingsBlock, "\x11\x22\x33\x01\x44", 5), 0);
  EXPECT_EQ(OptionsBlock[2], 3);
  // FillSettings put only the lock bit and 1 into this word. The added 0x30 is the value it gave
  // to dbFlags, which shows up in the word after a read.
  EXPECT_EQ(OptionsWord(), (kLockSwitchBit | 0x0001 | 0x30));
  EXPECT_EQ(JournalSettingsBlock[35], 135);
  EXPECT_EQ(NumberFormatSettings.switches, 0x0003);
  EXPECT_EQ(NumberFormatSettings.priceDecimals, 4);
  EXPECT_EQ(NumberFormatSettings.rest[31], 9);
  EXPECT_EQ(DvizSettings.From, 45000);
  EXPECT_EQ(DvizSettings.To, 45031);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DvizSettings.Code + 1), DvizSettings.Code[0]), "Счет/10"_ru);
  ASSERT_EQ(TipHistory.size(), 2u);
  EXPECT_EQ(TipHistory[0].Name, "Совет один"_ru);
  EXPECT_EQ(TipHistory[0].Shown, 44000);
  EXPECT_EQ(TipHistory[0].Count, 3);
  EXPECT_EQ(TipHistory[1].Off, 1);
  EXPECT_EQ(Filter()->Data[0], 7);
  EXPECT_EQ(Filter()->Data[3], 9);
  EXPECT_TRUE(Filter()->On);
  for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(Form(kind)->Accounts.View(), "acc" + std::to_string(kind));

  // The next write keeps the file it replaces as the backup.
  ConfigSettings.ExchangeFileName = "SECOND";
  // The first file's bytes must now be the backup, which also shows that the read in between did
  // not alter that file.
  ASSERT_TRUE(WriteConfigFile());
  EXPECT_EQ(ReadAll(dir + "\\TRWN8.BAK"), bytes);
}

// One-letter folder names make each stored folder exactly two bytes, a length and a letter, so the
// size of the tail can be added up by hand. The cut removes 20 bytes and falls between two items.
// That is accepted as a shorter file, unlike a cut inside an item.
TEST_F(ConfigFileTest, AFileEndingAfterTheTwoTextsIsReadWholeAndTheRestKeepsItsDefaults) {
  FolderSettings().blankDirs = "B";
  FolderSettings().archDirs = "A";
  FolderSettings().projectDir = "P";
  FolderSettings().codeDir = "C";
  FolderSettings().sourceDir = "S";
  FolderSettings().dataDir = "KEPT";
  ASSERT_TRUE(WriteConfigFile());
  std::string bytes = ReadAll(CfgPath());
  // Items 18 to 24: three folders, the filter byte, an empty text, 6 bytes, two folders, 2 bytes.
  WriteAll(CfgPath(), bytes.substr(0, bytes.size() - (2 + 2 + 2 + 1 + 1 + 6 + 2 + 2 + 2)));
  Restart();
  int version = 0;
  TModalRecorder script;
  EXPECT_TRUE(ReadConfigFile(version));
  // A short but valid file must not bring up a message either.
  EXPECT_TRUE(script.Shown().empty());
  // This item lies before the cut and is taken from the file. The folders checked below lay in the
  // removed tail, so they show the defaults and not the letters written above.
  EXPECT_EQ(FolderSettings().dataDir, "KEPT");
  EXPECT_EQ(FolderSettings().blankDirs, "BLANKS");
  EXPECT_EQ(FolderSettings().projectDir, "PROJECT");
  EXPECT_EQ(FolderSettings().codeDir, "TRX");
}

// The cases fail at different depths. The file cut in half still holds many readable items before
// the damage, so it proves that values read before the failure are not applied.
TEST_F(ConfigFileTest, ADamagedFileIsRefusedByNameAndNothingOfItIsApplied) {
  FillSettings();
  ASSERT_TRUE(WriteConfigFile());
  std::string bytes = ReadAll(CfgPath());
  // Used to build the third case: a good header, a zero 23-byte block, then a password of 17
  // characters, which is over the limit for that item.
  std::string header = Header(7);
  struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"cut in the forms", bytes.substr(0, bytes.size() / 2)},
      {"cut in the header block", bytes.substr(0, header.size() + 10)},
      {"a text longer than its maximum", header + std::string(23, '\0') + S("password too long")},
      {"an unknown header", S("Something else") + bytes.substr(header.size())},
  };
  for (const auto& c : cases) {
    WriteAll(CfgPath(), c.content);
    Restart();
    // A value set after Restart, to tell an untouched setting from a reset one. The refused read
    // is expected to leave the password empty, not "before".
    ConfigSettings.ExchangePassword = "before";
    TModalRecorder script;
    int version = 0;
    EXPECT_FALSE(ReadConfigFile(version)) << c.what;
    ASSERT_EQ(script.Shown().size(), 1u) << c.what;
    // The single message has to name the file by its full path.
    EXPECT_NE(script.Last().text.find(CfgPath()), std::string::npos) << c.what;
    EXPECT_EQ(FolderSettings().dataDir, "DATA") << c.what;
    EXPECT_EQ(FolderSettings().topDir, "TOP") << c.what;
    // The file held 3 here, from FillSettings. Zero means the block was left as Restart cleared
    // it.
    EXPECT_EQ(OptionsBlock[2], 0) << c.what;
    EXPECT_TRUE(TipHistory.empty()) << c.what;
    EXPECT_EQ(Form(kFormLedger)->Accounts.Len(), 0) << c.what;
    EXPECT_EQ(ConfigSettings.ExchangePassword, "") << c.what;
  }
}

// Each case changes one byte of the 23-byte block after the header. Offset 0 holds the first
// display mode, where 2 is taken and 5 is not. A 1 at offset 4 or at the last byte, 22, makes the
// stored mode 1 come back as 0. The file as a whole is still accepted in all four cases.
TEST_F(ConfigFileTest, AReservedByteInTheHeaderBlockDropsTheDisplayModes) {
  struct {
    int offset;
    char value;
    uint16_t mode0;
  } cases[] = {{4, 1, 0}, {22, 1, 0}, {0, 5, 0} /* above 2: not taken */, {0, 2, 2}};
  for (const auto& c : cases) {
    Restart();
    ConfigSettings.GridModes[0] = 1;
    ConfigSettings.GridModes[1] = 1;
    ASSERT_TRUE(WriteConfigFile());
    std::string bytes = ReadAll(CfgPath());
    // Patching the written file keeps everything else valid, so the result depends on this byte
    // alone.
    bytes[Header(7).size() + c.offset] = c.value;
    WriteAll(CfgPath(), bytes);
    Restart();
    int version = 0;
    EXPECT_TRUE(ReadConfigFile(version)) << c.offset;
    EXPECT_EQ(ConfigSettings.GridModes[0], c.mode0) << c.offset;
  }
}

// The file is written under its present name and then renamed, so its content is current and only
// the name differs. All five names must be found, but just the first two may replace the database
// path.
TEST_F(ConfigFileTest, OlderNamesAreFoundAndOnlyTheNewerOnesMoveTheDatabase) {
  struct {
    const char* name;
    bool takesDatabase;
  } cases[] = {{"TRWN.CFG", true}, {"TRWN32.CFG", true}, {"TRW8.CFG", false}, {"TRW.CFG", false}, {"TR.CFG", false}};
  for (const auto& c : cases) {
    Restart();
    FolderSettings().descFile = dir + "\\FROMFILE\\TRW.DCF";
    ASSERT_TRUE(WriteConfigFile());
    ASSERT_TRUE(MoveFileA(CfgPath().c_str(), (dir + "\\" + c.name).c_str()));
    Restart();
    // Taken after Restart, so it is the default path. For the three names that do not move the
    // database, the read must leave exactly this value.
    std::string before = FolderSettings().descFile;
    int version = 0;
    EXPECT_TRUE(ReadConfigFile(version)) << c.name;
    EXPECT_EQ(FolderSettings().descFile, c.takesDatabase ? dir + "\\FROMFILE\\TRW.DCF" : before) << c.name;
    // Removed before the next round, so that the next name is not shadowed by this one and the
    // final read finds no file at all.
    DeleteFileA((dir + "\\" + c.name).c_str());
  }
  // None at all: one pending warning, the defaults stay.
  Restart();
  int version = 0;
  EXPECT_FALSE(ReadConfigFile(version));
  ASSERT_EQ(PendingWarningCount(), 1);
  PStr text;
  PendingWarningText(0, text);
  EXPECT_EQ(text.View(), "Отсутствует файл конфигурации"_ru);
}

// TOPS\MAIN.top names a file, and after a write and a read only its folder, TOPS, is left.
TEST_F(ConfigFileTest, ATopLevelFolderGivenAsATopFileBecomesItsFolder) {
  FolderSettings().topDir = "TOPS\\MAIN.top";
  ASSERT_TRUE(WriteConfigFile());
  Restart();
  int version = 0;
  ASSERT_TRUE(ReadConfigFile(version));
  EXPECT_EQ(FolderSettings().topDir, "TOPS");
}

TEST_F(ConfigFileTest, AFailedWriteLeavesTheOldFileAsItWas) {
  ASSERT_TRUE(WriteConfigFile());
  std::string before = ReadAll(CfgPath());
  FolderSettings().dataDir = "CHANGED";
  // TearDown calls this again, so DoneDataPaths has to bear a second call with nothing left to
  // release.
  DoneDataPaths();  // no filter object: its item cannot be written
  EXPECT_FALSE(WriteConfigFile());
  EXPECT_EQ(ReadAll(CfgPath()), before);
  // No backup may appear: the existing file must not be moved aside before the new one has been
  // written in full.
  EXPECT_EQ(GetFileAttributesA((dir + "\\TRWN8.BAK").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Builds a version 3 file byte by byte, since the writer produces version 7. The order and width
// of the pieces are the old layout, and a change to one piece shifts all that follow.
TEST_F(ConfigFileTest, AVersion20FileIsConvertedWithItsJournalOrderForms) {
  std::string oem = "Счет"_ru;
  bool saved = DosConvSwitch;
  // Switched on so that the text conversion takes place both here and in the read. The old value
  // is put back after the read.
  DosConvSwitch = true;
  PStr code(oem + "/41");
  // The file carries this code in the DOS code page. The last check expects it in the Windows one,
  // so the read must convert it.
  PStrWinToDos(code);
  // After the password come five program setting bytes, the last being 5. Then 2 zeros, a 7 and 28
  // zeros make the 31-byte options block, which is why OptionsBlock[2] is 7 below. The four bytes
  // from 0x0A to 0x0D become the filter's data.
  std::string file = Header(3) + std::string(23, '\0') + S("pw") + std::string("\x01\x02\x03\x04\x05", 5) +
                     std::string(2, '\0') + "\x07" + std::string(28, '\0') + S("OLDDATA") + S("discarded") +
                     S("OLDTOP") + S("EXCH") + S("text.txt") + std::string("\x0A\x0B\x0C\x0D", 4) +
                     std::string(10, '\0') +
                     // journal-orders: one definition, number byte 2, number "7", two accounts
                     U16(1) + "\x02" + S("7") + U32(2) + S("10") + S("20") +
                     // statements: none
                     U16(0) +
                     // ledger account, its byte, the material account
                     S("50") + "\x04" + S("41") +
                     // account movement, one requisite, two texts
                     S(code.View()) + U16(1) + S("INN") + S("7701") + "\x06" + S("tax") + S("obsolete") +
                     S("skipped");
  WriteAll(CfgPath(), file);
  int version = -1;
  ASSERT_TRUE(ReadConfigFile(version));
  DosConvSwitch = saved;
  EXPECT_EQ(version, 3);
  EXPECT_EQ(ConfigSettings.ExchangePassword, "pw");
  EXPECT_EQ(ProgramSettingsBlock[4], 5);
  EXPECT_EQ(OptionsBlock[2], 7);
  EXPECT_EQ(FolderSettings().dataDir, "OLDDATA");
  EXPECT_EQ(FolderSettings().topDir, "OLDTOP");
  EXPECT_EQ(ConfigSettings.LastTextFile, "text.txt");
  EXPECT_EQ(Filter()->Data[3], 0x0D);
  EXPECT_EQ(ConfigSettings.ObsoleteText, "obsolete");
  // The requisite waits for the database to open.
  EXPECT_FALSE(StorePendingRequisites());
  // The first call returns false because the INN requisite is still waiting and no database is
  // open. Replacing the waiting list with an empty one leaves nothing to store, and the call
  // succeeds.
  PutOldRequisites({});
  EXPECT_TRUE(StorePendingRequisites());
  ASSERT_TRUE(ZofFormList);
  ASSERT_EQ(ZofFormList->Count, 1);
  // The converted list is marked as changed, although no user has edited it.
  EXPECT_TRUE(ZofFormList->Changed);
  auto* form = static_cast<TTestForm*>(ZofFormList->At(0));
  // The old definition has a number but no name, so the name is made from a program text and that
  // number, "7".
  EXPECT_EQ(form->Name.View(), UiText(14531) + " N 7");
  // The two separately stored accounts are joined with a semicolon.
  EXPECT_EQ(form->Accounts.View(), "10;20");
  EXPECT_EQ(form->Kind, kFormJournalOrder);
  // The stored byte is 2, but the form gets 3. The ledger's byte below, 4, is taken over
  // unchanged.
  EXPECT_EQ(form->Field, 3);
  EXPECT_EQ(Form(kFormLedger)->Name.View(), UiText(14535));
  EXPECT_EQ(Form(kFormLedger)->Accounts.View(), "50");
  EXPECT_EQ(Form(kFormLedger)->Field, 4);
  EXPECT_EQ(Form(kFormMaterial)->Accounts.View(), "41");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(DvizSettings.Code + 1), DvizSettings.Code[0]), oem + "/41");
}

// Codes of 4, 31 and 47 characters are stored and loaded, so that short and long ones are both
// covered. The two dates are checked as well, since a wrong length would displace what is read
// next to it.
TEST_F(ConfigFileTest, TheAccountMovementCodeSurvivesItsTwoStoredForms) {
  for (std::string code : {std::string("10/1"), std::string(31, 'x'), std::string(45, 'y') + "/z"}) {
    TDvizSettings out;
    out.From = 100;
    out.To = 200;
    out.Code[0] = uint8_t(code.size());
    memcpy(out.Code + 1, code.data(), code.size());
    std::string bytes;
    // A stream in memory. Writes append to the string and do not move pos, so Load starts at the
    // first byte after Store without a Seek.
    struct TStringStream : TDataStream {
      std::string* s;
      size_t pos = 0;
      int32_t GetPos() override { return int32_t(pos); }
      int32_t GetSize() override { return int32_t(s->size()); }
      void Read(void* b, uint16_t n) override {
        // A read past the end sets the error state and copies nothing, so a Load that asks for too
        // much is noticed.
        if (pos + n > s->size()) return Error(stReadError, 0);
        memcpy(b, s->data() + pos, n);
        pos += n;
      }
      void Write(const void* b, uint16_t n) override { s->append(static_cast<const char*>(b), n); }
      void Seek(int32_t p) override { pos = size_t(p); }
      void Truncate() override {}
    } stream;
    stream.s = &bytes;
    out.Store(stream);
    TDvizSettings in;
    ASSERT_TRUE(in.Load(stream, 7));
    EXPECT_EQ(in.From, 100);
    EXPECT_EQ(in.To, 200);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(in.Code + 1), in.Code[0]), code);
  }
}

// The spaces around the folder names must be dropped. UIConfig is marked "common" and gives the
// value 1 in relativeToCommon, while UIImages, marked "Current", adds nothing. So the interface
// folder is built from the start folder, "shared" and "ui".
TEST_F(ConfigFileTest, DeployIniNamesTheCommonFolderAndWhatComesFromIt) {
  std::string deploy = dir + "\\deploy.ini";
  IniWriteString(deploy, "Folders", "Common", " shared ");
  IniWriteString(deploy, "Folders", "UIConfig", " ui ");
  IniWriteString(deploy, "Relative", "UIConfig", "common");
  IniWriteString(deploy, "Relative", "UIImages", "Current");
  IniWriteString(deploy, "CommonINI", "FileName", "ALL.INI");
  IniWriteBool(deploy, "CommonINI", "PrintTitles", true);
  IniWriteBool(deploy, "CommonINI", "AppFunctions", true);
  ReadDeployFolders();
  const TFolderSettings& f = FolderSettings();
  EXPECT_EQ(f.commonFolder, dir + "\\shared");
  EXPECT_EQ(f.uiConfig, "ui");
  EXPECT_EQ(f.relativeToCommon, 1u);
  EXPECT_EQ(f.commonIniName, "ALL.INI");
  // Just the two switches written above may be set, with no bits for kinds the file does not
  // mention.
  EXPECT_EQ(f.commonIniKinds, kIniPrintTitles | kIniAppFunctions);
  EXPECT_EQ(GetUIConfigDir(), dir + "\\shared\\ui");
}
