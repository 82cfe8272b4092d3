/*
 * Reads typical-operation files line by line into sorted lists of definitions and answers lookups
 * in them by name, by line and by file. LoadTipOpList fills the two program-wide lists, first the
 * files and then the definitions found in each; ReadTipOpFile does the parsing both for them and
 * for the temporary list of a single file. A definition belongs to the list it was found in, so a
 * pointer to it ends with that list. The lookups accept a missing global list and then find
 * nothing.
 */
#include "blankwin/tipop/TipOpFiles.h"

#include <windows.h>

#include <memory>

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/TStrItem.h"
#include "core/TTextFile.h"
#include "core/UiText.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/runtime/ErrorReport.h"
#include "winframe/TWaitProgress.h"

TTipOpList* TipOpDefs = nullptr;
TItemList* TipOpFiles = nullptr;

namespace {

constexpr uint16_t kKwOperation = 17074, kKwDialog = 17426, kKwEnd = 17073;
constexpr uint16_t kTextLoading = 14442, kTextUnfinished = 15286, kTextRepeated = 15287;

// The first byte is the length and the text follows it; null reads as an empty string.
std::string Str(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// The length must fit one byte, so a longer text is cut to 255 characters.
void SetText(HeapPStr& field, std::string_view text) { SetHeapPStr(field, PStr(text.substr(0, 255)).b); }

void Report(uint16_t text, const TTipOpDef* def) {
  std::string message = "\"" + def->NameText() + "\"" + trw::UiText(text) + "\"" + def->FileText() + "\".";
  ReportRunErrorNoModule(PStr(message.substr(0, 255)).b);
}

// The header rule: options between "<" and ">", then the name.
void ApplyHeader(TTipOpDef* def, std::string header) {
  // A header rest "<CALC, ?help#3> Close month" gives the options "CALC, ?help#3": CodeName
  // becomes "CALC" with Interpreted 0, HelpRef becomes "help#3" and Name "Close month".
  std::string options = SplitTipOpRef(header);
  size_t start = 0;
  // The last part has no comma after it; comma is then set to the size, and start moves one past
  // it, which ends the loop.
  while (start <= options.size()) {
    size_t comma = options.find(',', start);
    if (comma == std::string::npos) comma = options.size();
    std::string part = trw::Trim(std::string_view(options).substr(start, comma - start));
    start = comma + 1;
    if (part.empty()) continue;
    if (part[0] == '?') {
      SetText(def->HelpRef, part.substr(1));
    } else {
      SetText(def->CodeName, part);
      def->Interpreted = 0;
    }
  }
  SetText(def->Name, header);
}

// The mark is set whatever the flags say; they only decide whether the user is told. LastLine
// stays at the header line.
void MarkUnfinished(TTipOpDef* def, uint32_t flags) {
  def->Unfinished = 1;
  if (flags & kTipOpReportUnfinished) Report(kTextUnfinished, def);
}

}  // namespace

TTipOpDef::~TTipOpDef() {
  DisposeHeapPStr(Name);
  DisposeHeapPStr(CodeName);
  DisposeHeapPStr(FileName);
  DisposeHeapPStr(HelpRef);
}
std::string TTipOpDef::NameText() const { return Str(Name); }
std::string TTipOpDef::FileText() const { return Str(FileName); }
std::string TTipOpDef::CodeText() const { return Str(CodeName); }
std::string TTipOpDef::HelpText() const { return Str(HelpRef); }

int TTipOpList::Compare(const void* a, const void* b) {
  return PStrCompare(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
}
const void* TTipOpList::KeyOf(void* item) {
  static const unsigned char empty[1] = {0};
  // Compare reads the length byte at once, so a null Name is replaced by an empty string.
  const unsigned char* name = static_cast<TTipOpDef*>(item)->Name;
  return name ? name : empty;
}
TTipOpDef* TTipOpList::Find(std::string_view name) {
  int32_t i = 0;
  // The key is cut like the stored names, so a name longer than 255 characters still finds its
  // definition.
  PStr key(name.substr(0, 255));
  return Search(key.b, i) ? Def(i) : nullptr;
}

bool IsTipOpAnsi() { return SysIniReadBool("Options", "TipOpANSI", false); }

// Only letter case is ignored: a relative and a full path to the same file differ, so both sides
// need the same form.
bool SameFileName(std::string_view a, std::string_view b) {
  return trw::Upper(std::string(a)) == trw::Upper(std::string(b));
}

std::string SplitTipOpRef(std::string& text) {
  size_t open = text.find('<');
  size_t close = open == std::string::npos ? std::string::npos : text.find('>', open + 1);
  // Without a closing bracket, or with nothing between the two, the brackets stay part of the
  // text: "A<>" remains "A<>".
  if (close == std::string::npos || close == open + 1) {
    text = trw::Trim(text);
    return {};
  }
  std::string inside = trw::Trim(std::string_view(text).substr(open + 1, close - open - 1));
  // The two sides are joined without a separator: "A<x>B" becomes "AB".
  text = trw::Trim(text.substr(0, open) + text.substr(close + 1));
  return inside;
}

void ReadTipOpFile(TTipOpList* list, std::string_view fileName, uint32_t flags) {
  // Keywords are tested by the formula reader on its own line buffer.
  TLexerState saved;
  SaveLexerState(saved);
  // The destructor puts the caller's reader state back on each of the early returns below as well
  // as at the end.
  struct Restore {
    TLexerState& s;
    ~Restore() { RestoreLexerState(s); }
  } restore{saved};
  if (!list) return;
  // The last argument is true when TipOpANSI is off, that is, for files in code page 866.
  std::unique_ptr<TTextFile> file(TTextFile::Create(fileName, fmRead, !IsTipOpAnsi()));
  if (!file) return;
  std::unique_ptr<TWaitProgress> wait;
  if (flags & kTipOpReadProgress)
    wait.reset(TWaitProgress::Construct(file->GetSize(), trw::UiText(kTextLoading).c_str(), 0));
  uint16_t lineNo = 1;
  TTipOpDef* current = nullptr;
  PStr line;
  while (file->GetPos() < file->GetSize()) {
    if (!file->ReadLine(line, 255)) return;
    SetReaderText(line.b, lineNo);
    uint8_t kind = 0xFF;
    if (TryKeyword(nullptr, kKwOperation)) kind = 0;
    else if (TryKeyword(nullptr, kKwDialog)) kind = 1;
    if (kind != 0xFF) {
      // A new header before the closing keyword ends the previous definition as unfinished, even
      // when the new kind is not wanted.
      if (current) MarkUnfinished(current, flags);
      current = nullptr;
      // A definition of an unwanted kind leaves current null, so its lines and its closing line
      // pass without effect.
      if (flags & (kind == 0 ? kTipOpTakeOperations : kTipOpTakeDialogs)) {
        auto* def = new (std::nothrow) TTipOpDef;
        if (!def) return;
        def->TextPos = file->GetPos();
        def->FirstLine = def->LastLine = lineNo;
        def->Kind = kind;
        const unsigned char* s = ReaderLine();
        uint16_t at = ReaderPos();
        // Positions count from 1 and s[0] is the length: with length 12 and at 10 the last 3
        // characters are taken. A keyword alone on its line gives an empty name.
        std::string rest = at <= s[0] ? std::string(reinterpret_cast<const char*>(s + at), s[0] - at + 1) : "";
        ApplyHeader(def, trw::Trim(rest));
        SetText(def->FileName, fileName);
        int32_t place = 0;
        // Search also answers where a missing name belongs, and inserting at that place keeps the
        // list sorted.
        if (list->Search(list->KeyOf(def), place)) {
          if (flags & kTipOpReportRepeated) Report(kTextRepeated, def);
          delete def;  // the first definition of a name wins
        } else if (list->AtInsert(place, def)) {
          current = def;
        } else {
          delete def;
          return;
        }
      }
    }
    if (current && TryKeyword(nullptr, kKwEnd)) {
      current->LineCount = uint16_t(lineNo - current->FirstLine);
      current->LastLine = lineNo;
      current = nullptr;
    }
    ++lineNo;
    WaitProgressStep(wait.get(), file->GetPos());
  }
  if (current) MarkUnfinished(current, flags);
}

// Adds to the list without emptying it; the caller does that.
void ListTipOpFiles(TItemList* files) {
  std::string folder = GetTopDir();
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(JoinDirFile(folder, "*.TOP").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (TStrItem* item = TStrItem::Create(PStr(JoinDirFile(folder, data.cFileName)).b))
      if (!files->Insert(item)) delete item;
  } while (FindNextFileA(h, &data));
  FindClose(h);
}

// The list objects stay the same, but definition pointers taken earlier become invalid. Files are
// read in enumeration order, which decides which of two equal names in different files is kept.
void LoadTipOpList() {
  if (!TipOpDefs) TipOpDefs = new TTipOpList;
  TipOpDefs->FreeAll();
  if (!TipOpFiles) TipOpFiles = new TItemList(5, 5);
  TipOpFiles->FreeAll();
  ListTipOpFiles(TipOpFiles);
  for (int32_t i = 0; i < TipOpFiles->Count; ++i)
    ReadTipOpFile(TipOpDefs, ExpandPath(Str(static_cast<TStrItem*>(TipOpFiles->At(i))->Text)),
                  kTipOpReadProgress | kTipOpReportUnfinished | kTipOpReportRepeated | kTipOpBothKinds);
}

void FreeTipOpLists() {
  delete TipOpDefs;
  TipOpDefs = nullptr;
  delete TipOpFiles;
  TipOpFiles = nullptr;
}

int32_t TipOpDefCount() { return TipOpDefs ? TipOpDefs->Count : 0; }
int32_t TipOpFileCount() { return TipOpFiles ? TipOpFiles->Count : 0; }

namespace {
bool IsListedFile(std::string_view fileName) {
  if (!TipOpFiles) return false;
  for (int32_t i = 0; i < TipOpFiles->Count; ++i)
    if (SameFileName(Str(static_cast<TStrItem*>(TipOpFiles->At(i))->Text), fileName)) return true;
  return false;
}
}  // namespace

TTipOpList* GetTipOpFileDefs(std::string_view fileName) {
  if (IsListedFile(fileName)) return nullptr;
  auto* list = new (std::nothrow) TTipOpList;
  // No report or progress flags are given, so the file is read silently; one that cannot be opened
  // yields an empty list.
  if (list) ReadTipOpFile(list, fileName, kTipOpBothKinds);
  return list;
}

TTipOpDef* FindTipOpDefAt(std::string_view fileName, int32_t line, TTipOpList* list) {
  if (!list) list = TipOpDefs;
  if (!list) return nullptr;
  for (int32_t i = 0; i < list->Count; ++i) {
    TTipOpDef* d = list->Def(i);
    // An unfinished definition is found only on its header line, because its LastLine never moved.
    if (SameFileName(d->FileText(), fileName) && d->FirstLine <= line && line <= d->LastLine) return d;
  }
  return nullptr;
}

bool LocateTipOpDef(std::string_view name, std::string& fileName, int32_t& line) {
  // A file name given on entry selects the list to search. For a listed file the result is null
  // and TipOpDefs serves. On success fileName becomes the file of the definition; on failure it is
  // left alone.
  std::unique_ptr<TTipOpList> own(fileName.empty() ? nullptr : GetTipOpFileDefs(fileName));
  TTipOpList* list = own ? own.get() : TipOpDefs;
  TTipOpDef* d = list ? list->Find(name) : nullptr;
  if (!d) {
    line = -1;
    return false;
  }
  fileName = d->FileText();
  line = d->FirstLine;
  return true;
}

std::string TipOpFileListText(size_t maximum) {
  std::string out;
  for (int32_t i = 0; TipOpFiles && i < TipOpFiles->Count; ++i) {
    if (!out.empty()) out += ", ";
    out += FileNamePart(Str(static_cast<TStrItem*>(TipOpFiles->At(i))->Text));
  }
  // The dots count towards the maximum: with 10, a longer text becomes its first 7 characters and
  // "...".
  if (out.size() > maximum) out = out.substr(0, maximum >= 3 ? maximum - 3 : 0) + "...";
  return out;
}

std::string TipOpFileMask(std::string_view name) {
  std::string s = trw::Upper(AddDefaultExt(name, "TOP"));
  return IsAbsolutePath(s) ? s : JoinDirFile(GetTopDir(), s);
}
