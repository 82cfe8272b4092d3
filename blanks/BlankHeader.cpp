// The blank header's record and accessors, the whole blank file read and
// written, the load messages, the blank file dialogs and the small pieces the
// blank editor keeps with them.
#include "blanks/BlankHeader.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>

#include "blanks/BlankRecordIo.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "editors/EditorFont.h"
#include "editors/TextKeyHelpers.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/runtime/Module.h"
#include "editors/TUniEditor.h"
#include "winframe/FileDialog.h"

// Reads and writes a blank file as a chain of header, page, formula lines, optional events and
// trailer. The header has to come first, because its options decide whether events follow and how
// long the trailer is. Load and Store steps of the header and of the whole file answer true or a
// failure code when something went wrong, and the stream's Status carries the errors of single
// reads and writes. This switch picks which half of a two-variant title is shown.
bool gUseAltBlankTitles = false;
// The constructor copies this into each new header, so a change here reaches only headers made
// afterwards.
TPageSetup gBlankPageDefaults = [] {
  TPageSetup p{};
  DefaultPageSetup(p, false);
  return p;
}();

// Signatures are written into files and compared whole, leading space included; changing one
// character would make existing blanks count as unsupported.
const std::string& StandardBlankSignature() {
  static const std::string s = " ТР(w) : формат бланка : стандарт"_ru;
  return s;
}
const std::string& UsnBlankSignature() {
  static const std::string s = " ТР(w) : формат бланка : УСН"_ru;
  return s;
}

namespace {
// The old signatures are still accepted on reading, where Load replaces them with the present
// ones.
const std::string& OldStandardSignature() {
  static const std::string s = " ТР(w) : Формат бланка "_ru;
  return s;
}
const std::string& OldUsnSignature() {
  static const std::string s = " ТР(w) : Формат бланка УСН"_ru;
  return s;
}
// Major decides first: 2.5 passes for a wanted 1.30, while 1.9 fails for 1.11 because the minor is
// compared as a number.
bool AtLeast(uint32_t major, uint32_t minor, uint32_t wantMajor, uint32_t wantMinor) {
  return major > wantMajor || (major == wantMajor && minor >= wantMinor);
}
// Low byte first whatever the machine: bytes 34 12 (hex) give 0x1234.
uint16_t U16At(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }
void PutU16(uint8_t* b, uint16_t v) { b[0] = uint8_t(v), b[1] = uint8_t(v >> 8); }
}  // namespace

bool IsUsnSignatureText(const std::string& text) { return text == UsnBlankSignature() || text == OldUsnSignature(); }

// The program version in which each format version appeared: ranges of
// format versions, each counting up from its first program version.
std::string FormatVersionText(uint16_t version) {
  struct Range {
    uint16_t first, last;
    int from;
  };
  // The ranges must follow on from one another without gaps. Version 25 falls in 24 to 26 and
  // gives 718 + 1, so "8.719"; version 130 gives 8101 + 7, so "8.8108". Anything above 149 is
  // shown as "ver=" and its number until a range is added.
  static constexpr Range kRanges[] = {{0, 6, 612},    {7, 23, 700},   {24, 26, 718},  {27, 56, 800},
                                      {57, 60, 831},  {61, 70, 836},  {71, 118, 847}, {119, 122, 896},
                                      {123, 148, 8101}, {149, 149, 900}};
  for (const Range& r : kRanges)
    if (version >= r.first && version <= r.last) return "8." + std::to_string(r.from + version - r.first);
  return "ver=" + std::to_string(version);
}

// Version 0 leaves out the bracketed part.
std::string BlankKindVersionText(bool usn, uint16_t formatVersion) {
  std::string t = usn ? "УСН"_ru : trw::UiText(10403);
  if (formatVersion != 0) t += " (" + FormatVersionText(formatVersion) + ")";
  return t;
}

// Only the first "~" divides: "A~B~C" gives "A" and "B~C". Without one the whole title is the
// first variant and the second is empty.
void SplitVariants(const std::string& title, std::string& first, std::string& second) {
  size_t tilde = title.find('~');
  first = title.substr(0, tilde);
  second = tilde == std::string::npos ? std::string() : title.substr(tilde + 1);
}

// "A~B~C" gives "A", or "B" with the switch on; a third variant is never shown. "A~" gives "A"
// either way.
std::string TitleVariant(const std::string& title) {
  size_t tilde = title.find('~');
  if (tilde == std::string::npos) return title;
  std::string first = title.substr(0, tilde), second = title.substr(tilde + 1);
  if (second.empty()) return first;  // one variant loses its "~"
  return gUseAltBlankTitles ? second.substr(0, second.find('~')) : first;
}

//--- the header

TBlankHeader::TBlankHeader(TUniEditor* owner, const std::string& part, const std::string& title)
    : Owner(owner), Signature(StandardBlankSignature()), Title(title), Part(part), Archive(trw::UiText(10073)),
      Ident1(trw::UiText(10074)), Page(gBlankPageDefaults) {
  // Starting values for a header that is not loaded; Load replaces them with what the file holds.
  PackFont(EditorDefaultFont(), Font);
  SetCompileSettings(GetCompilerSettings());
}

TBlankHeader TBlankHeader::CreateCopy(const TBlankHeader& s) {
  TBlankHeader h(s.Owner, s.Part, s.Title);
  h.Signature = s.Signature, h.Archive = s.Archive, h.Ident1 = s.Ident1;
  // Also overwrites the compile settings the constructor has just put into this block, so the copy
  // keeps the source's.
  memcpy(h.Options, s.Options, sizeof h.Options);
  h.Major = s.Major, h.Minor = s.Minor, h.Block = s.Block, h.Page = s.Page;
  for (int i = 0; i < 4; ++i) h.Idents[i] = s.Idents[i];
  h.StampOptions = s.StampOptions, h.Reserved = s.Reserved;
  h.SetupTrx = s.SetupTrx, h.HelpFile = s.HelpFile, h.HelpTopic = s.HelpTopic;
  return h;
}

// The bit is a mask, not a bit number. The option word stands at bytes 12-13 of the block, and its
// other bits stay as they were.
void TBlankHeader::SetOption(uint16_t bit, bool on) {
  uint16_t v = GetOptionBits();
  PutU16(Options + 12, uint16_t(on ? v | bit : v & ~bit));
}

// Answers the former state, so a caller can put it back. The mark is the lowest bit of the first
// byte; the other seven are kept.
bool TBlankHeader::SetCompiledBlank(bool on) {
  bool old = IsCompiledBlank();
  Options[0] = uint8_t(on ? Options[0] | 1 : Options[0] & ~1);
  return old;
}

// The six bytes of the compile settings stand at 2-7 of the option block.
TCompilerSettings TBlankHeader::GetCompileSettings() const {
  return {U16At(Options + 2), U16At(Options + 4), U16At(Options + 6)};
}

void TBlankHeader::SetCompileSettings(const TCompilerSettings& c) {
  PutU16(Options + 2, c.Options), PutU16(Options + 4, c.BufferSize), PutU16(Options + 6, c.SegmentSize);
}

// Either an unknown signature or a too new format version is enough; BlankLoadMessage tells the
// two apart by the version.
bool TBlankHeader::IsUnsupported() const {
  const std::string& s = Signature;
  bool known = s == StandardBlankSignature() || s == UsnBlankSignature() || s == OldStandardSignature() ||
               s == OldUsnSignature();
  return !known || GetFormatVersion() >= kFirstNewerFormatVersion;
}

std::string TBlankHeader::GetBlankTitle() const { return TitleVariant(Title); }
std::string TBlankHeader::GetPartTitle() const { return TitleVariant(Part); }
// Knows the present signature only, which is enough after Load has converted the old one.
// IsUsnSignatureText accepts both.
bool TBlankHeader::IsUsnBlank() const { return Signature == UsnBlankSignature(); }
void TBlankHeader::SetUsnSignature(bool usn) { Signature = usn ? UsnBlankSignature() : StandardBlankSignature(); }

std::string TBlankHeader::GetBlankKindText() const { return BlankKindVersionText(IsUsnBlank(), GetFormatVersion()); }

std::string TBlankHeader::GetSignatureVersionText() const {
  std::string t = Signature;
  if (GetFormatVersion() < kFirstNewerFormatVersion) t += " " + FormatVersionText(GetFormatVersion());
  return t;
}

// True means failure, but only an unreadable signature gives it. A later short read shows in the
// stream's Status alone, so callers must test both. The reads must keep Store's order, with the
// version deciding which fields an older file has.
bool TBlankHeader::Load(TDataStream& s, bool keepFont) {
  if (!ReadCountedText(s, Signature, true)) return true;
  if (Signature == OldStandardSignature()) Signature = StandardBlankSignature();
  else if (Signature == OldUsnSignature()) Signature = UsnBlankSignature();
  for (std::string* t : {&Title, &Part, &Archive, &Ident1}) ReadCountedText(s, *t, true);
  s.Read(Options, sizeof Options);
  Major = StreamReadU16(s);
  Minor = StreamReadU16(s);
  if (Minor >= 34) {
    uint8_t extra[4] = {};
    s.Read(extra, 4);
    // Only the first of the four bytes is used, yet all four must be read to reach the next field.
    SetBlockNumber(extra[0]);
  }
  if (AtLeast(Major, Minor, 1, 11)) {
    uint8_t packed[kCompactFontSize];
    s.Read(packed, sizeof packed);
    LoadCompactFont(packed, Font);
    // The last argument is true for files from 1.11 up to 1.20 and false from 1.21 on.
    ReadPageSetup(s, Page, !AtLeast(Major, Minor, 1, 21));
    // The file's font is in Font by now in any case; keepFont only spares the owner editor from
    // taking it over.
    if (Owner && Owner->FontDesc && !keepFont) {
      UnpackFont(Font, *Owner->FontDesc);
      Owner->ApplyFont(true, false);
    }
  }
  if (AtLeast(Major, Minor, 1, 30)) {
    for (std::string& t : Idents) ReadCountedText(s, t, true);
    StampOptions = StreamReadU16(s);
    Reserved = StreamReadU16(s);
    // These texts are in the file only when their option bit is set, which is why the option block
    // must have been read before.
    if (GetOption(kHdrSetupTrx)) ReadShortText(s, SetupTrx);
    if (GetOption(kHdrHelp)) {
      ReadShortText(s, HelpFile);
      HelpTopic = StreamReadU16(s);
    }
    // The cleared bytes 8-15 include the option word, so this has to follow the two tests above.
    // Done earlier, it would leave the optional texts unread and the stream short of the page
    // data.
    if (Minor < 32) memset(Options + 8, 0, 8);
  }
  if (NeedsDefaultCompileSettings()) {
    SetCompiledBlank(false);
    SetCompileSettings(GetCompilerSettings());
  }
  return false;
}

// Whatever version was loaded, the current one is written, so the fields Load reads by version are
// all stored; only the setup and help texts still depend on their bits. The version must be set
// before the numbers go out. True means failure.
bool TBlankHeader::Store(TDataStream& s) {
  SetCurrentVersion();
  // The owner editor's font wins over the one held, so the file gets what the editor uses now.
  if (Owner && Owner->FontDesc) PackFont(*Owner->FontDesc, Font);
  for (const std::string* t : {&Signature, &Title, &Part, &Archive, &Ident1}) WriteCountedText(s, *t, true);
  s.Write(Options, sizeof Options);
  StreamWriteU16(s, uint16_t(Major));
  StreamWriteU16(s, uint16_t(Minor));
  const uint8_t extra[4] = {Block, 0, 0, 0};
  s.Write(extra, 4);
  uint8_t packed[kCompactFontSize];
  StoreCompactFont(Font, packed);
  s.Write(packed, sizeof packed);
  WritePageSetup(s, Page);
  for (const std::string& t : Idents) WriteCountedText(s, t, true);
  StreamWriteU16(s, uint16_t(StampOptions));
  StreamWriteU16(s, Reserved);
  if (GetOption(kHdrSetupTrx)) WriteShortText(s, SetupTrx);
  if (GetOption(kHdrHelp)) {
    WriteShortText(s, HelpFile);
    StreamWriteU16(s, HelpTopic);
  }
  return s.Status != 0;
}

//--- the whole file

namespace {

size_t TrailerSize(const TBlankHeader& h) { return h.HasEventsSection() ? 20 : 2; }
}  // namespace

// Sets headerRead as soon as the header is whole, so the caller may word its message from it even
// when the rest fails. On failure the page and parts may be half filled; ReadBlankFile clears
// them.
uint8_t LoadBlankFile(TDataStream& s, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts,
                      bool& headerRead) {
  headerRead = false;
  parts.Formula.clear();
  parts.Events.FreeAll();
  if (header.Load(s, false) || s.Status != 0) return kBlankLoadFailed;
  headerRead = true;
  if (header.IsUnsupported()) return kBlankLoadFailed;
  if (page.LoadData(s, false) || s.Status != 0) return kBlankLoadFailed;
  // The page's load normalises its owner, which may give an empty formula
  // section a line: the section is the file's alone.
  parts.Formula.clear();
  uint16_t lines = StreamReadU16(s);
  // Testing Status here keeps a damaged count from running through up to 65535 failing reads.
  for (uint32_t i = 0; i < lines && s.Status == 0; ++i) {
    std::string line;
    if (ReadCountedText(s, line, true)) parts.Formula.push_back(line);
  }
  if (s.Status != 0) return kBlankLoadFailed;
  if (header.HasEventsSection() && (!parts.Events.Load(s) || s.Status != 0)) return kBlankLoadFailed;
  // The trailing block: a file that ends before it is the empty blank's form.
  parts.Trailer.assign(TrailerSize(header), '\0');
  // A remainder that is too short is not read at all: with 20 bytes wanted and 2 left, the trailer
  // stays 20 zeros and the load still succeeds.
  if (s.GetSize() - s.GetPos() >= int32_t(parts.Trailer.size()))
    s.Read(parts.Trailer.data(), uint16_t(parts.Trailer.size()));
  return s.Status == 0 ? kBlankLoaded : kBlankLoadFailed;
}

// The answers of the single steps are not looked at; the stream's Status decides at the end, and
// true means failure.
bool StoreBlankFile(TDataStream& s, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts) {
  header.Store(s);
  page.StoreData(s);
  StreamWriteU16(s, uint16_t(parts.Formula.size()));
  for (const std::string& line : parts.Formula) WriteCountedText(s, line, true);
  if (header.HasEventsSection()) parts.Events.Store(s);
  std::string trailer = parts.Trailer;
  // The events option may have changed since loading: switched on, a 2-byte trailer is filled up
  // with zeros to 20; switched off, it is cut to 2.
  trailer.resize(TrailerSize(header), '\0');
  s.Write(trailer.data(), uint16_t(trailer.size()));
  return s.Status != 0;
}

uint8_t ReadBlankFile(const std::string& fileName, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts,
                      std::string& message) {
  TBufferedFile* file = nullptr;
  int open = TUniEditor::OpenDocumentFile(file, fileName.c_str(), true, true);
  uint8_t result = kBlankLoadFailed;
  bool headerRead = false;
  if (open != 1 && file) result = LoadBlankFile(*file, header, page, parts, headerRead);
  if (file) {
    file->Close();
    delete file;
  }
  if (result != kBlankLoaded) {  // nothing half-read stays
    page.Clear();
    parts.Formula.clear();
    parts.Events.FreeAll();
  }
  // Without a header read from this file, null is passed, so the message does not judge what the
  // header held before.
  message = BlankLoadMessage(result, headerRead ? &header : nullptr, fileName);
  return result;
}

// True says only that the header could be read; an unsupported blank passes too. An Owner with a
// font takes over the file's font even here.
bool ReadBlankHeaderOnly(const std::string& fileName, TBlankHeader& header) {
  TBufferedFile* file = nullptr;
  if (TUniEditor::OpenDocumentFile(file, fileName.c_str(), true, true) == 1 || !file) return false;
  bool ok = !header.Load(*file, false) && file->Status == 0;
  file->Close();
  delete file;
  return ok;
}

bool WriteBlankFile(const std::string& fileName, TBlankHeader& header, TUniEditor& page, TBlankFileParts& parts) {
  TBufferedFile* file = TBufferedFile::Create(fileName, fmCreate);
  if (!file) return false;
  bool ok = !StoreBlankFile(*file, header, page, parts);
  // The outcome so far is handed on with the file, which is not touched here afterwards. The main
  // window is told only when this step succeeds as well.
  ok = FinishFileKeepingBak(file, fileName, ok);
  if (ok) NotifyBlankFileWritten(fileName);
  return ok;
}

std::string BlankLoadMessage(uint8_t result, const TBlankHeader* header, const std::string&) {
  if (result == kBlankReadOnly || result == kBlankLoaded) return {};
  if (result >= kBlankBadData) return trw::UiText(10149);
  // A failure with no header, or with a supported one, gets the general text. An unsupported
  // header of a known version has an unknown signature, which is shown with its version; otherwise
  // the format is too new.
  if (!header || !header->IsUnsupported()) return trw::UiText(10146);
  if (header->GetFormatVersion() < kFirstNewerFormatVersion)
    return header->GetSignatureVersionText() + trw::UiText(10147);
  return trw::UiText(10148);
}

void NotifyBlankFileWritten(const std::string& fileName) {
  // The address stays good until the next notice replaces the text, so a receiver that needs the
  // name longer must copy it.
  static std::string last;  // the message carries the name's address
  last = fileName;
  if (HWND main = trw::UiMainWindow()) SendMessageA(main, kBlankFileWrittenMessage, 0, LPARAM(last.c_str()));
}

bool TBlankHeader::WriteEmptyBlankFile(const std::string& fileName, TUiObject* owner) {
  // Over an existing file the user is asked first, and this header's present contents go into the
  // new one. For a new name the header is reset to the default titles and keeps only its Owner.
  if (PathExists(fileName)) {
    if (!AskYesNo(owner, trw::UiText(10120) + fileName + trw::UiText(10121), 3)) return false;
  } else {
    *this = TBlankHeader(Owner, trw::UiText(10015), trw::UiText(10014));
  }
  return WriteNewBlankFile(fileName);
}

bool TBlankHeader::WriteNewBlankFile(const std::string& fileName) {
  // Written beside and put in place: the replaced file stays whole until then.
  TBufferedFile* file = TBufferedFile::Create(fileName, fmCreate);
  bool ok = false;
  if (file) {
    TUniEditor* keep = Owner;
    Owner = nullptr;  // the empty file keeps the header's own font
    Store(*file);
    Owner = keep;
    WriteEmptyEditorData(*file);
    // The formula section is one line holding a single space. No trailer follows; LoadBlankFile
    // then fills it with zeros.
    StreamWriteU16(*file, 1);
    WriteCountedText(*file, " ", true);
    ok = FinishFileKeepingBak(file, fileName, true);
  }
  NotifyBlankFileWritten(fileName);
  return ok;
}

//--- file dialogs

std::string RunBlankFileDialog(bool save, const std::string& initial, const std::string& filter, bool archiveFolder,
                               int& filterIndex, HWND owner, bool overwritePrompt) {
  char name[256] = {};
  // At most 255 characters go into the zeroed buffer, so the name stays terminated; a longer one
  // is cut.
  strncpy(name, initial.c_str(), 255);
  std::string folder = archiveFolder ? GetArchDir(0) : GetBlankDir(0);
  std::string title = trw::UiText(save ? 10102 : 10101);
  OPENFILENAMEA r{};
  r.lStructSize = sizeof r;
  r.hwndOwner = owner;
  // The dialog reads pairs of texts up to an empty one, so the string itself must hold a closing
  // null besides the one c_str adds.
  r.lpstrFilter = filter.c_str();
  r.nFilterIndex = DWORD(std::max(filterIndex, 1));
  r.lpstrFile = name;
  r.nMaxFile = sizeof name;
  r.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  r.lpstrTitle = title.c_str();
  r.Flags = OFN_NOCHANGEDIR | (save ? OFN_PATHMUSTEXIST | (overwritePrompt ? OFN_OVERWRITEPROMPT : 0)
                                    : OFN_FILEMUSTEXIST);
  // Cancelling gives an empty name and leaves filterIndex as it was.
  if (!(save ? RunSaveFileDialog(r) : RunOpenFileDialog(r))) return {};
  filterIndex = int(r.nFilterIndex);
  return name;
}

std::string RunBlankFileDialogFilter(bool save, const std::string& initial, std::string filter, bool archiveFolder,
                                     int& filterIndex, HWND owner, bool overwritePrompt) {
  // The last character is overwritten, so the filter must end with a separator that can go: "A",
  // null, "*.a|" becomes "A", null, "*.a" and two nulls. Without it the last pattern would lose a
  // letter.
  if (!filter.empty()) filter.back() = '\0';
  filter.push_back('\0');
  return RunBlankFileDialog(save, initial, filter, archiveFolder, filterIndex, owner, overwritePrompt);
}

//--- small pieces

void TNameRefList::Insert(const char* name) {
  // Grown first: growing moves the names and would leave a found place behind.
  if (names_.size() == names_.capacity()) names_.reserve(names_.size() + 100);
  auto at = std::lower_bound(names_.begin(), names_.end(), name,
                             [](const char* a, const char* b) { return strcmp(a, b) < 0; });
  names_.insert(at, name);
}

// Compares the texts, not the addresses, and is case-sensitive. The order must be the one Insert
// uses, or the binary search misses names.
bool TNameRefList::Contains(const char* name) const {
  return std::binary_search(names_.begin(), names_.end(), name,
                            [](const char* a, const char* b) { return strcmp(a, b) < 0; });
}

namespace {
TBlankGraphDeclarer gGraphDeclarer = nullptr;
}

// Has to be set before CompileViewedBlank runs; until then the compiler is given null.
void SetBlankGraphDeclarer(TBlankGraphDeclarer declarer) { gGraphDeclarer = declarer; }

bool CompileViewedBlank(TUiObject* window, const TBlankHeader& header, const std::string& fileName, uint32_t flags) {
  TModuleBase* m = CreateModuleByKind(kModuleCompiler, window, PStr(header.GetBlankTitle()).b, fileName);
  if (!m) return false;
  // The cast rests on the kind asked for above; another kind there would make the fields set below
  // the wrong ones.
  auto* compiler = static_cast<TFormulaCompiler*>(m);
  const TCompilerSettings settings = header.GetCompileSettings();
  // Options take the low 16 bits and the buffer size the high ones: 0x0003 and 0x4000 give
  // 0x40000003.
  compiler->Options = settings.Options | uint32_t(settings.BufferSize) << 16;  // the record's flag word
  compiler->StackBlockSize = settings.SegmentSize;
  compiler->Flags = flags;
  compiler->DeclareBlankSymbols = gGraphDeclarer;
  // The answer is kept first, because the module is freed whether the run succeeded or not.
  bool ok = RunModule(m);
  FreeModuleByKind(m);
  return ok;
}
