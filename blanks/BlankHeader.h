#pragma once
// The blank header and the Windows blank file (".blw"). The header names the
// blank set, title, part and archive of a blank with its switches, compile
// settings, page and font; the file is the header, the editor data of the
// text page, the formula section, the events and a trailing block.
//
// Header record (little-endian):
//   stored texts   signature, title, part, archive, first archive identifier
//   16             option block: 2 compiled switch, 4 compile flags, 2 compile
//                  value, 4 reserved, 2 option bits, 2 format version
//   2, 2           major and minor version
//   4              (1.34 on) byte 0 the block number, the rest 0
//   50, 16         (1.11 on) compact font; page settings (10 bytes without the
//                  size word up to 1.20)
//   stored texts   (1.30 on) archive identifiers 2 to 5; then 2 stamp options,
//                  2 reserved; short text setup file (option bit 0); short
//                  text help file and 2 help topic (option bit 1)
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/TPageLayout.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/handlers/BlankEvents.h"
#include "winframe/CompactFont.h"

class TUniEditor;
class TUiObject;
class TDataStream;

// Option bits of the header.
enum : uint16_t {
  kHdrSetupTrx = 1, kHdrHelp = 2, kHdrAutorun = 4, kHdrHidden = 8, kHdrNoPrintFirst = 16,
  kHdrCustomPrintIni = 32, kHdrRecalcOnPrint = 64, kHdrUseSimilarLib = 128, kHdrInitValidate = 256
};
constexpr uint16_t kBlankFormatVersion = 149;     // what the blank editor saves
constexpr uint16_t kFirstNewerFormatVersion = 150;

// The program-wide setting that shows the alternative titles of blanks.
extern bool gUseAltBlankTitles;
// The program-wide default page settings of blanks.
extern TPageSetup gBlankPageDefaults;

class TBlankHeader {
 public:
  TUniEditor* Owner = nullptr;  // not owned
  std::string Signature, Title, Part, Archive, Ident1;
  uint8_t Options[16] = {};
  uint32_t Major = 1, Minor = 1;
  uint8_t Block = 0;
  TPageSetup Page{};
  TCompactFont Font{};
  std::string Idents[4];  // archive identifiers 2 to 5
  uint32_t StampOptions = 3;
  uint16_t Reserved = 0;
  std::string SetupTrx, HelpFile;
  uint16_t HelpTopic = 0;

  TBlankHeader(TUniEditor* owner, const std::string& part, const std::string& title);
  // A copy of everything but the font, which stays the program-wide default.
  static TBlankHeader CreateCopy(const TBlankHeader& source);

  // Stream steps: false on success.
  bool Load(TDataStream& stream, bool keepFont);
  bool Store(TDataStream& stream);
  bool IsUnsupported() const;
  void SetCurrentVersion() { Major = 1, Minor = 34; }
  // A new, empty blank file; false when the user declined or it was not written.
  bool WriteEmptyBlankFile(const std::string& fileName, TUiObject* owner);
  // This header over an empty page, without a question (the old file kept as
  // ".BAK"); false when it was not written.
  bool WriteNewBlankFile(const std::string& fileName);

  std::string GetBlankTitle() const;
  std::string GetPartTitle() const;
  bool IsUsnBlank() const;
  void SetUsnSignature(bool usn);
  uint8_t GetBlockNumber() const { return Block; }
  void SetBlockNumber(int n) { Block = uint8_t(n >= 1 && n <= 8 ? n : 0); }
  uint16_t GetFormatVersion() const { return uint16_t(Options[14] | Options[15] << 8); }
  void SetFormatVersion(uint16_t v) { Options[14] = uint8_t(v), Options[15] = uint8_t(v >> 8); }
  uint16_t GetOptionBits() const { return uint16_t(Options[12] | Options[13] << 8); }
  bool GetOption(uint16_t bit) const { return (GetOptionBits() & bit) != 0; }
  void SetOption(uint16_t bit, bool on);
  bool IsCompiledBlank() const { return (Options[0] & 1) != 0; }
  bool SetCompiledBlank(bool on);  // the previous state
  TCompilerSettings GetCompileSettings() const;
  void SetCompileSettings(const TCompilerSettings& settings);
  bool HasEventsSection() const { return Minor >= 33 && GetFormatVersion() >= 7; }
  bool NeedsDefaultCompileSettings() const { return Major < 1 || (Major == 1 && Minor < 31); }
  std::string GetBlankKindText() const;
  std::string GetSignatureVersionText() const;

  // The children of the "header" element at the cursor (BlankXml.cpp); true
  // when every step succeeded.
  bool WriteXml(const unsigned char* cursor);
  bool ReadXml(const unsigned char* cursor);
};

// The signature texts.
const std::string& StandardBlankSignature();
const std::string& UsnBlankSignature();
// The current or the older signature text of the УСН set.
bool IsUsnSignatureText(const std::string& text);
// The text of a format version 0 to 149.
std::string FormatVersionText(uint16_t version);
// "УСН" or "Стандарт", and the version text in brackets when the version is not 0.
std::string BlankKindVersionText(bool usn, uint16_t formatVersion);
// The shown variant of a two-variant "~" title.
std::string TitleVariant(const std::string& title);
// "v1~v2" into its two variants (the second empty without "~").
void SplitVariants(const std::string& title, std::string& first, std::string& second);

// What a blank file holds besides the header and the editor's page.
struct TBlankFileParts {
  std::vector<std::string> Formula;
  TBlankEventList Events;
  std::string Trailer;  // 20 bytes with the events, 2 without; kept as read
};

// Load results of a blank window.
enum : uint8_t { kBlankNotLoaded = 0, kBlankLoadFailed = 1, kBlankReadOnly = 2, kBlankLoaded = 3, kBlankBadData = 4 };

// The whole file from a stream, into a header and an editor made by the caller.
// The result is one of the load results; headerRead tells whether the header
// was read.
uint8_t LoadBlankFile(TDataStream& stream, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts,
                      bool& headerRead);
// The whole file onto a stream; false on success.
bool StoreBlankFile(TDataStream& stream, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts);
// Reads a blank file by name; with a message for whatever failed (empty on success).
uint8_t ReadBlankFile(const std::string& fileName, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts,
                      std::string& message);
// Reads only the header of a blank file; false when it cannot be read.
bool ReadBlankHeaderOnly(const std::string& fileName, TBlankHeader& header);
// Writes a blank file whole beside and puts it in place; a failure leaves the
// old file as it was. True when written.
bool WriteBlankFile(const std::string& fileName, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts);
// The message of a load result; empty for none.
std::string BlankLoadMessage(uint8_t result, const TBlankHeader* header, const std::string& fileName);
// Tells the main window that a blank file was written.
constexpr UINT kBlankFileWrittenMessage = 6677;
void NotifyBlankFileWritten(const std::string& fileName);

// The open and save dialogs of blank files. Filter: pairs of description and
// pattern, each ended by a zero. Empty when cancelled.
std::string RunBlankFileDialog(bool save, const std::string& initial, const std::string& filter, bool archiveFolder,
                               int& filterIndex, HWND owner, bool overwritePrompt);
// The filter as one text whose last character stands for the ending zero.
std::string RunBlankFileDialogFilter(bool save, const std::string& initial, std::string filter, bool archiveFolder,
                                     int& filterIndex, HWND owner, bool overwritePrompt);

// A sorted list of names the caller keeps alive, compared byte for byte.
class TNameRefList {
 public:
  TNameRefList() { names_.reserve(10); }
  void Insert(const char* name);
  bool Contains(const char* name) const;
  int32_t Count() const { return int32_t(names_.size()); }
  const char* At(int32_t i) const { return names_[size_t(i)]; }

 private:
  std::vector<const char*> names_;
};

class TUiObject;
// Compiles the blank a viewing window shows, with the header's compile
// settings and the flags given; true when the compile succeeded.
bool CompileViewedBlank(TUiObject* window, const TBlankHeader& header, const std::string& fileName, uint32_t flags);
// The blank windows declare the fields of the blank a window shows to its
// compiler (input graphs with the blank's library, then output graphs).
class TFormulaCompiler;
using TBlankGraphDeclarer = bool (*)(TFormulaCompiler* compiler, bool withLibrary);
void SetBlankGraphDeclarer(TBlankGraphDeclarer declarer);
