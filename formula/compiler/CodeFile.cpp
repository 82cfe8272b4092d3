/*
 * Converts a compiled program between a tree of owned objects in memory and a tagged byte stream
 * on disk. Save and Load walk the same sequence: signature, version, fixed header, then sections
 * opened by a letter, so a change to one side needs the same change on the other. The counts in
 * the header and in the 'M' and 'F' records drive the loops that follow, and an entry's position
 * serves as its number. The writer latches its first failure, while the reader measures each
 * request against the bytes left. Load adapts to older layouts through the version text; Save
 * writes just the current one.
 */
#include "formula/compiler/CodeFile.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/TBufferedFile.h"
#include "core/TStrItem.h"
#include "core/UiText.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"

namespace {
// Contains zero bytes, so it has to be compared by length with memcmp; a string comparison would
// stop after "TR".
constexpr unsigned char kSignature[6] = {'T', 'R', 0, 'P', 'L', 0};
// Save fills bytes 0 to 3 and 8 to 37; the others go out as zero and Load does not look at them.
// The size is part of the format, since the 'S' section starts right behind it.
constexpr int kHeaderSize = 50;
// The stream calls are given 16-bit lengths, so longer data has to be cut into pieces that fit.
constexpr int32_t kPiece = 4096;
// More variables than this in one segment or function is no program this compiler
// makes; index variables without names take no bytes in the file, so their counts
// cannot be checked against its size.
constexpr int32_t kMaxVariables = 1 << 20;

// Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12. GetU16 and
// GetI32 undo exactly this.
void PutU16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t GetU16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
// The bytes are joined as unsigned values so that shifting the top one cannot overflow a signed
// int. FF FF FF FF comes back as -1, which is why callers must check for negative sizes.
int32_t GetI32(const unsigned char* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                 uint32_t(p[3]) << 24);
}
int32_t CountOf(int32_t stored) { return stored < 1 ? 0 : stored; }
}  // namespace

//--- Variables

TIndexVar::~TIndexVar() { delete Elements; }

// Stops at the first element that refuses, leaving the later ones unasked; a variable without a
// list counts as closed.
bool TIndexVar::Close() {
  if (!Elements) return true;
  for (int32_t i = 0; i < Elements->Count; ++i)
    if (!static_cast<TNamedItem*>(Elements->At(i))->Close()) return false;
  return true;
}

TIndexVar* TIndexVar::Create(const unsigned char* name) {
  TIndexVar* v = NewObj<TIndexVar>();
  if (!v) return nullptr;
  v->Elements = new (std::nothrow) TNamedValueList(10, 10);
  if (!v->Elements) {
    // Elements is still null here, which the destructor's delete accepts.
    delete v;
    return nullptr;
  }
  SetHeapPStr(v->Name, name);
  v->Kind = kTypeIndexVar22;
  return v;
}

TVarSegment::~TVarSegment() {
  for (int32_t i = 0; i < count_; ++i) delete items_[i];
  delete[] items_;
}

// Sets the capacity only; the segment starts with Count 0 and Add fills it from index 0.
TVarSegment* TVarSegment::Create(int32_t capacityBytes) {
  TVarSegment* s = NewObj<TVarSegment>();
  if (!s) return nullptr;
  if (capacityBytes < 0) capacityBytes = 0;
  // Rounds up to whole entries: 10 bytes give 2 + 1 = 3 slots, so capacity_ becomes 12. Zero bytes
  // allocate nothing, and the first Add then goes through Grow.
  int32_t slots = capacityBytes / 4 + (capacityBytes % 4 ? 1 : 0);
  if (slots) {
    s->items_ = new (std::nothrow) TNamedItem*[slots]();
    if (!s->items_) {
      delete s;
      return nullptr;
    }
  }
  s->capacity_ = slots * 4;
  return s;
}

// Adds about 8 KB of entries at a time: from capacity 0, 8191 / 4 gives 2047 slots and a capacity
// of 8188. The sum is done in 64 bits and capped at the int32 limit; once the cap leaves no room
// beyond count_, it fails just as running out of memory does. On failure the old array and its
// variables stay in place.
bool TVarSegment::Grow() {
  int64_t bytes = int64_t(capacity_) + 8191;
  if (int64_t(count_) * 4 > bytes) bytes = int64_t(count_) * 4;
  if (bytes > 0x7fffffff) bytes = 0x7fffffff;
  int32_t slots = int32_t(bytes / 4);
  TNamedItem** items = slots > count_ ? new (std::nothrow) TNamedItem*[slots]() : nullptr;
  if (!items) {
    PStr text;
    PStrFromResId(22193, text);
    ReportFatalNoModule(text);
    return false;
  }
  // Only the pointers move. The variables stay at their addresses, so deleting the old array must
  // not delete them.
  if (count_) memcpy(items, items_, sizeof(TNamedItem*) * count_);
  delete[] items_;
  items_ = items;
  capacity_ = slots * 4;
  return true;
}

// The segment takes ownership only when an index is returned; after -1 the caller still has to
// delete the variable.
int32_t TVarSegment::Add(TNamedItem* variable) {
  if (count_ >= capacity_ / 4 && !Grow()) return -1;
  items_[count_] = variable;
  return count_++;
}

TNamedItem* CreateCodeVariable(const unsigned char* name, uint8_t type) {
  // Both ends of the object range are included; any type outside it becomes a plain typed value.
  if (type >= kTypeFirstObject && type <= kTypeLastObject) return CreateFormulaObject(name, type);
  return TTypedValue::Create(name, type);
}

// Must cope with members that are still null, because CreateProgram deletes a half-built program
// when one of its allocations fails.
TCodeProgram::~TCodeProgram() {
  delete[] Code;
  delete Locals;
  delete IndexVars;
  delete Commons;
  delete CommonIndexVars;
}

TFunctionCode::~TFunctionCode() {
  // The kept frames belong to the function, so a frame still in use by a running call must not be
  // in this list.
  for (TBaseObj* frame : SpareFrames) delete frame;
  DisposeHeapPStr(Name);
  delete[] Code;
  for (int32_t i = 0; i < VarCount; ++i) DisposeHeapPStr(Vars[i].name);
  delete[] Vars;
  for (int32_t i = 0; i < IndexVarCount; ++i) DisposeHeapPStr(IndexVarNames[i]);
  delete[] IndexVarNames;
}

// Allocates the three arrays for a caller that fills them in afterwards; Load does so entry by
// entry. Negative sizes are refused before anything is allocated.
TFunctionCode* TFunctionCode::Create(int32_t codeSize, int32_t varCount, int32_t indexVarCount) {
  if (codeSize < 0 || varCount < 0 || indexVarCount < 0) return nullptr;
  TFunctionCode* f = NewObj<TFunctionCode>();
  if (!f) return nullptr;
  // A size of 0 still allocates one entry, so a null pointer means out of memory and nothing else.
  f->Code = new (std::nothrow) uint8_t[codeSize ? codeSize : 1]();
  f->Vars = new (std::nothrow) TVarDesc[varCount ? varCount : 1];
  f->IndexVarNames = new (std::nothrow) HeapPStr[indexVarCount ? indexVarCount : 1]();
  if (!f->Code || !f->Vars || !f->IndexVarNames) {
    delete f;
    return nullptr;
  }
  // The counts are set only after all three arrays exist. The destructor loops by these counts, so
  // setting them earlier would make it walk a null array after a failed allocation.
  f->CodeSize = codeSize;
  f->VarCount = varCount;
  f->IndexVarCount = indexVarCount;
  return f;
}

void TFunctionCode::DisplayName(PStr& out) const {
  PStrFromHeap(Name, out);
  // Overwrites the characters but not the length byte at b[0], so a hidden name of 5 characters
  // shows as 5 stars.
  if (HiddenFlag) memset(out.b + 1, '*', out.Len());
}

TGraphCode::~TGraphCode() { ReleaseShared(Code); }

TGraphCode* TGraphCode::Create(const unsigned char* name, uint8_t type, uint16_t flags,
                               TByteBlock* code) {
  TGraphCode* g = NewObj<TGraphCode>();
  if (!g) return nullptr;
  SetHeapPStr(g->Name, name);
  g->Kind = type;
  g->Flags = flags;
  // The graph holds its own reference to the block, which its destructor releases; the caller's
  // reference remains the caller's to release.
  AssignByteBlock(g->Code, code);
  return g;
}

//--- The container

TCodeFile::~TCodeFile() {
  delete Program;
  DisposeHeapPStr(Version);
}

// The capacities are in bytes, so callers pass 4 times the number of variables. The result is
// complete or null, and its segments are empty until variables are added.
TCodeProgram* TCodeFile::CreateProgram(int32_t codeSize, int32_t locals, int32_t indexVars,
                                       int32_t commons, int32_t commonIndexVars) {
  if (codeSize < 0) return nullptr;
  TCodeProgram* p = NewObj<TCodeProgram>();
  if (!p) return nullptr;
  p->Code = new (std::nothrow) uint8_t[codeSize ? codeSize : 1]();
  p->Locals = TVarSegment::Create(locals);
  p->IndexVars = TVarSegment::Create(indexVars);
  p->Commons = TVarSegment::Create(commons);
  p->CommonIndexVars = TVarSegment::Create(commonIndexVars);
  if (!p->Code || !p->Locals || !p->IndexVars || !p->Commons || !p->CommonIndexVars) {
    delete p;
    return nullptr;
  }
  p->CodeSize = codeSize;
  return p;
}

void SetCodeVersion(TCodeFile* code, const unsigned char* text) { SetHeapPStr(code->Version, text); }
void GetCodeFileVersion(TCodeFile* code, PStr& text) { PStrFromHeap(code->Version, text); }

//--- Writing

namespace {
// Once a write fails, ok_ stays false and later calls write nothing. This lets Save chain calls
// with && and test only the end result.
class TCodeWriter {
 public:
  explicit TCodeWriter(TBufferedFile* f) : f_(f) {}
  // Writes in pieces: 10000 bytes go out as 4096, 4096 and 1808. A length of 0 writes nothing and
  // returns the state so far.
  bool Bytes(const void* p, int32_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    while (ok_ && n > 0) {
      int32_t piece = n < kPiece ? n : kPiece;
      ok_ = StreamWriteOk(*f_, b, uint16_t(piece));
      b += piece;
      n -= piece;
    }
    return ok_;
  }
  bool U8(uint8_t v) { return Bytes(&v, 1); }
  bool U16(uint16_t v) {
    unsigned char b[2];
    PutU16(b, v);
    return Bytes(b, 2);
  }
  bool U32(uint32_t v) {
    unsigned char b[4];
    PutU32(b, v);
    return Bytes(b, 4);
  }
  bool Str(const unsigned char* s) {
    // The length byte goes out with the text, hence s[0] + 1. A null string becomes a single zero
    // byte, which reads back as an empty string.
    return s ? Bytes(s, s[0] + 1) : U8(0);
  }
  // One letter and three 32-bit values make 13 bytes, the size of the record buffer in Load.
  bool Record(char letter, int32_t a, int32_t b, int32_t c) {
    return U8(uint8_t(letter)) && U32(a) && U32(b) && U32(c);
  }
  // Scalar variables (type and name) and index variables (name).
  bool Scalars(const TVarSegment* s, bool names) {
    for (int32_t i = 0; s && i < s->Count(); ++i) {
      TNamedItem* v = s->At(i);
      // An empty entry is written as type 0 with an empty name instead of being skipped, since a
      // skipped one would shift the numbers of all variables after it.
      if (!U8(v ? v->Kind : 0) || (names && !Str(v ? v->Name : nullptr))) return false;
    }
    return ok_;
  }
  bool IndexNames(const TVarSegment* s, bool names) {
    // Without names nothing is written here, so the count in the header or in the 'M' record is
    // the only trace of the index variables.
    for (int32_t i = 0; names && s && i < s->Count(); ++i) {
      TNamedItem* v = s->At(i);
      if (!Str(v ? v->Name : nullptr)) return false;
    }
    return ok_;
  }
  bool Graphs(TNamedValueList& list) {
    for (int32_t i = 0; i < list.Count; ++i) {
      auto* g = static_cast<TGraphCode*>(list.At(i));
      // The length field has 16 bits, and a graph without code is stored with length 0 and no code
      // bytes.
      uint16_t length = g->Code ? g->Code->Length() : 0;
      if (!Str(g->Name) || !U8(g->Kind) || !U16(g->Flags) || !U16(length) ||
          (length && !Bytes(g->Code->Data(), length)))
        return false;
    }
    return ok_;
  }

 private:
  TBufferedFile* f_;
  bool ok_ = true;
};

int32_t SegCount(const TVarSegment* s) { return s ? s->Count() : 0; }
}  // namespace

// A missing Program is written as zero counts and empty sections, so the section letters are the
// same in either case.
bool TCodeFile::Save(std::string_view fileName, uint32_t kindFlags) {
  TBufferedFile* f = TBufferedFile::Create(fileName, fmCreate | fmOpenOrCreate);
  if (!f) return false;
  TCodeWriter w(f);
  const TCodeProgram* p = Program;
  unsigned char header[kHeaderSize] = {};
  // Only the source bit is taken from the caller; the two low bits come from this object. A source
  // program with names but no positions gives 4 | 1 = 5.
  uint32_t flags = (kindFlags & kCodeKindSource) | (NamesFlag ? 1 : 0) | (PositionsFlag ? 2 : 0);
  PutU32(header, flags);
  PutU32(header + 8, InputGraphs.Count);
  PutU32(header + 12, OutputGraphs.Count);
  PutU32(header + 16, p ? SegCount(p->Commons) : 0);
  PutU32(header + 20, p ? SegCount(p->CommonIndexVars) : 0);
  PutU32(header + 24, Functions.Count);
  PutU32(header + 28, Sources.Count);
  // The field holds 16 bits, so a larger block size is capped: 70000 is stored as 65535, not as
  // its low half.
  PutU16(header + 32, uint16_t(StackBlockSize > 0xFFFF ? 0xFFFF : StackBlockSize));
  PutU32(header + 34, p ? p->InitLength : 0);
  bool names = NamesFlag != 0;
  // Writes the constant version rather than the Version field: a file loaded from an older layout
  // is saved in the current one and has to be marked so. The five characters have no length byte
  // in front.
  bool ok = w.Bytes(kSignature, 6) && w.Bytes(kCodeVersion.data(), 5) && w.Bytes(header, kHeaderSize) &&
            w.U8('S');
  for (int32_t i = 0; ok && i < Sources.Count; ++i)
    ok = w.Str(static_cast<TStrItem*>(Sources.At(i))->Text);
  // && stops at the first failure and fixes the section order. Commons come before locals here,
  // and their counts are in the header, while those of the locals and index variables are in the
  // 'M' record.
  ok = ok && w.U8('I') && w.Graphs(InputGraphs) && w.U8('O') && w.Graphs(OutputGraphs) &&
       w.Record('M', p ? SegCount(p->Locals) : 0, p ? SegCount(p->IndexVars) : 0,
                p ? p->CodeSize : 0) &&
       w.U8('C') && w.Scalars(p ? p->Commons : nullptr, names) &&
       w.IndexNames(p ? p->CommonIndexVars : nullptr, names) && w.U8('V') &&
       w.Scalars(p ? p->Locals : nullptr, names) &&
       w.IndexNames(p ? p->IndexVars : nullptr, names) && w.U8('P') &&
       (!p || w.Bytes(p->Code, p->CodeSize)) && w.U8('T');
  for (int32_t i = 0; ok && i < Functions.Count; ++i) {
    auto* fn = static_cast<TFunctionCode*>(Functions.At(i));
    // A hidden function keeps neither its name nor its source.
    bool keep = fn->NamesFlag && !fn->HiddenFlag;
    // Bit 1 says names follow, bit 2 that a source index follows, bit 4 that the function is
    // hidden. A named function gets 3, a hidden one 4, and one without names 0.
    uint8_t fflags = (keep ? 3 : 0) | (fn->HiddenFlag ? 4 : 0);
    // The index is stored in 16 bits, so -1 (no source) becomes FFFF and Load turns it back
    // through int16_t. The optional fields here must follow the flags byte, as the reader needs it
    // to know whether they are present.
    ok = w.Record('F', fn->VarCount, fn->IndexVarCount, fn->CodeSize) && w.U8(fflags) &&
         (!keep || w.U16(uint16_t(fn->SourceIndex))) && w.U8(fn->ResultType) &&
         w.U8(fn->MethodType) && w.U32(fn->ExitOffset) && (!keep || w.Str(fn->Name)) && w.U8('V');
    for (int32_t v = 0; ok && v < fn->VarCount; ++v)
      ok = w.U8(fn->Vars[v].type) && (!keep || w.Str(fn->Vars[v].name));
    for (int32_t v = 0; ok && keep && v < fn->IndexVarCount; ++v) ok = w.Str(fn->IndexVarNames[v]);
    ok = ok && w.U8('P') && w.Bytes(fn->Code, fn->CodeSize);
  }
  // A failed Close counts as a failed save even when all the writes before it succeeded.
  if (ok && f->Close()) {
    delete f;
    return true;
  }
  delete f;  // the replaced file stays as it was
  return false;
}

bool SaveCodeFile(TCodeFile* code, std::string_view fileName, uint32_t kindFlags) {
  return code && code->Save(fileName, kindFlags);
}

//--- Reading

namespace {
// Reads from the file and knows how much of it is left, so that no count or
// length is trusted beyond the bytes that could hold it.
class TCodeReader {
 public:
  TCodeReader(TBufferedFile* f) : f_(f), size_(f->GetSize()) {}
  int32_t Left() { return size_ - f_->GetPos(); }
  // Refuses a request beyond the end of the file before reading any of it, so a short file cannot
  // leave a half-filled buffer from this check.
  bool Bytes(void* p, int32_t n) {
    if (n < 0 || n > Left()) return false;
    uint8_t* b = static_cast<uint8_t*>(p);
    while (n > 0) {
      int32_t piece = n < kPiece ? n : kPiece;
      if (!StreamReadOk(*f_, b, uint16_t(piece))) return false;
      b += piece;
      n -= piece;
    }
    return true;
  }
  bool U8(uint8_t& v) { return Bytes(&v, 1); }
  bool U16(uint16_t& v) {
    unsigned char b[2];
    if (!Bytes(b, 2)) return false;
    v = GetU16(b);
    return true;
  }
  bool I32(int32_t& v) {
    unsigned char b[4];
    if (!Bytes(b, 4)) return false;
    v = GetI32(b);
    return true;
  }
  // The length byte is read straight into s.b[0] and then bounds the text. With dos set, the text
  // is converted in place after it has been read.
  bool Str(PStr& s, bool dos) {
    if (!U8(s.b[0]) || !Bytes(s.b + 1, s.b[0])) return false;
    if (dos) PStrDosToWin(s.b);
    return true;
  }
  // A section letter: false (broken structure) for any other byte, and the read
  // error stays apart.
  int Letter(char expected) {
    uint8_t c;
    if (!U8(c)) return kCodeReadError;
    return c == uint8_t(expected) ? kCodeLoaded : kCodeBroken;
  }

 private:
  TBufferedFile* f_;
  int32_t size_;
};

// Counts read from a file: none below 1; more than the bytes left can hold (each
// entry at least perEntry bytes) or than kMaxVariables is a damaged file.
bool FitCount(int32_t stored, int32_t perEntry, int32_t left, int32_t max, int32_t& count) {
  // A negative count is treated as 0, not as damage. With 21 bytes per entry and 20000 bytes left,
  // a count of 1000 is refused because it needs 21000; the product is taken in 64 bits so that a
  // huge count cannot wrap round and pass.
  count = CountOf(stored);
  if (count > max) return false;
  // perEntry is 0 for index variables without names, which take no bytes; for them only max sets a
  // limit.
  return perEntry == 0 || int64_t(count) * perEntry <= left;
}
}  // namespace

// Checks run from the outside in: signature, version, kind, counts, then contents. Each result
// code therefore means that the earlier checks passed.
int TCodeFile::Load(std::string_view fileName, uint32_t expectedKind) {
  DWORD error = 0;
  TBufferedFile* f = TBufferedFile::CreateEx(fileName, GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, false, &error);
  if (!f) return kCodeMissing;
  // Frees the file on each of the many returns below.
  std::unique_ptr<TBufferedFile> file(f);
  TCodeReader r(f);
  unsigned char signature[6];
  if (!r.Bytes(signature, 6)) return kCodeReadError;
  if (memcmp(signature, kSignature, 6) != 0) return kCodeNotProgram;
  PStr version;
  // The file holds only the five characters; the length byte is set here so that the buffer is a
  // complete string for SetHeapPStr.
  version.b[0] = 5;
  if (!r.Bytes(version.b + 1, 5)) return kCodeReadError;
  // Comparing bytes orders the versions correctly because they have the same width: "1.022" is
  // above "1.021" and is refused, "1.009" is below it and is read.
  if (memcmp(version.b + 1, kCodeVersion.data(), 5) > 0) return kCodeNewer;
  SetHeapPStr(Version, version);
  // These three tests select the layout. A file of version 1.007, for example, has names that need
  // no conversion, functions without a flags byte and graphs without a flags word.
  DosNamesFlag = memcmp(version.b + 1, "1.006", 5) < 0;
  FunctionFlagsFlag = memcmp(version.b + 1, "1.008", 5) >= 0;
  bool graphFlags = memcmp(version.b + 1, "1.010", 5) >= 0;
  bool dos = DosNamesFlag != 0;

  unsigned char header[kHeaderSize];
  if (!r.Bytes(header, kHeaderSize)) return kCodeReadError;
  uint32_t flags = uint32_t(GetI32(header));
  // The XOR leaves the bits that differ and the mask keeps the source bit alone. Flags 5 against
  // an expected 4 give 1 and pass; against 0 they give 5, whose bit 4 means the wrong kind.
  if ((flags ^ expectedKind) & kCodeKindSource) return kCodeWrongKind;
  NamesFlag = flags & 1;
  PositionsFlag = (flags >> 1) & 1;
  StackBlockSize = GetU16(header + 32);
  bool names = NamesFlag != 0;
  int32_t inputs, outputs, commons, commonIndex, functions, sources;
  // Entries take at least: a source 1 byte, a graph 4 (6 with flags), a scalar
  // variable 1 (its type), a function 21 (its record, types, exit offset, 'V', 'P').
  int32_t left = r.Left();
  // Each count is checked on its own against all the bytes left, before anything is allocated by
  // it. This is only an upper bound; the reads of the single entries still check what they need.
  if (!FitCount(GetI32(header + 8), graphFlags ? 6 : 4, left, INT32_MAX, inputs) ||
      !FitCount(GetI32(header + 12), graphFlags ? 6 : 4, left, INT32_MAX, outputs) ||
      !FitCount(GetI32(header + 16), 1, left, kMaxVariables, commons) ||
      !FitCount(GetI32(header + 20), names ? 1 : 0, left, kMaxVariables, commonIndex) ||
      !FitCount(GetI32(header + 24), 21, left, INT32_MAX, functions) ||
      !FitCount(GetI32(header + 28), 1, left, INT32_MAX, sources))
    return kCodeReadError;
  // Cannot be judged yet: its limit is the code size, which arrives with the 'M' record.
  int32_t initLength = GetI32(header + 34);

  int rc = r.Letter('S');
  if (rc) return rc;
  // Source names are read without conversion even in files whose other names need it. They must
  // keep their order, because functions refer to them by position.
  for (int32_t i = 0; i < sources; ++i) {
    PStr name;
    if (!r.Str(name, false)) return kCodeReadError;
    TStrItem* item = TStrItem::Create(name);
    if (!item || !Sources.Insert(item)) {
      delete item;
      return kCodeReadError;
    }
  }
  // Both graph lists have the same layout and differ only in letter, count and target.
  for (char letter : {'I', 'O'}) {
    if ((rc = r.Letter(letter))) return rc;
    TNamedValueList& list = letter == 'I' ? InputGraphs : OutputGraphs;
    for (int32_t i = 0, n = letter == 'I' ? inputs : outputs; i < n; ++i) {
      PStr name;
      uint8_t type = 0;
      uint16_t gflags = 0, length = 0;
      if (!r.Str(name, dos) || !r.U8(type) || (graphFlags && !r.U16(gflags)) || !r.U16(length) ||
          length > r.Left())
        return kCodeReadError;
      // One byte is allocated for an empty graph, so that null again means out of memory only.
      std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length ? length : 1]);
      if (!bytes || !r.Bytes(bytes.get(), length)) return kCodeReadError;
      TByteBlock* block = TByteBlock::Create(bytes.get(), length);
      TGraphCode* g = block ? TGraphCode::Create(name, type, gflags, block) : nullptr;
      // Gives up the local reference: the graph now holds its own, and if creating it failed this
      // frees the block.
      ReleaseShared(block);
      if (!g) return kCodeReadError;
      if (!list.Insert(g)) delete g;  // a second graph of a name is dropped
    }
  }

  unsigned char record[13];
  if (!r.Bytes(record, 13)) return kCodeReadError;
  if (record[0] != 'M') return kCodeBroken;
  int32_t locals, indexVars, codeSize = GetI32(record + 9);
  left = r.Left();
  // Commons and locals are also checked as a sum, since both are still to be read. With 100 bytes
  // left, 60 of each pass one by one, but together they need at least 120. The initial part may be
  // as long as the whole code, but not longer.
  if (!FitCount(GetI32(record + 1), 1, left, kMaxVariables, locals) ||
      !FitCount(GetI32(record + 5), names ? 1 : 0, left, kMaxVariables, indexVars) ||
      codeSize < 0 || codeSize > left || int64_t(commons) + locals > left ||
      initLength < 0 || initLength > codeSize)
    return kCodeReadError;
  delete Program;
  // Turns counts into bytes at 4 per variable. FitCount has limited each to kMaxVariables, so the
  // products stay within 4 MB and cannot overflow.
  Program = CreateProgram(codeSize, 4 * locals, 4 * indexVars, 4 * commons, 4 * commonIndex);
  if (!Program) return kCodeReadError;
  Program->InitLength = initLength;

  // Each variable must land at its own number.
  auto scalars = [&](TVarSegment* segment, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      PStr name;
      uint8_t type = 0;
      if (!r.U8(type) || (names && !r.Str(name, dos))) return false;
      // Checked before the variable is created, so CreateCodeVariable is not asked for a type
      // above the known range.
      if (type > kTypeLastObject) return false;  // no variable of the language has it
      TNamedItem* v = CreateCodeVariable(name, type);
      if (!v) return false;
      // The segment was empty at the start, so Add returns either i or -1. After -1 the variable
      // was not taken over and has to be deleted here.
      if (segment->Add(v) != i) {
        delete v;
        return false;
      }
    }
    return true;
  };
  // Without names this reads nothing from the file and creates count index variables with empty
  // names.
  auto indexes = [&](TVarSegment* segment, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      PStr name;
      if (names && !r.Str(name, dos)) return false;
      TIndexVar* v = TIndexVar::Create(name);
      if (!v) return false;
      if (segment->Add(v) != i) {
        delete v;
        return false;
      }
    }
    return true;
  };
  if ((rc = r.Letter('C'))) return rc;
  if (!scalars(Program->Commons, commons) || !indexes(Program->CommonIndexVars, commonIndex))
    return kCodeReadError;
  if ((rc = r.Letter('V'))) return rc;
  if (!scalars(Program->Locals, locals) || !indexes(Program->IndexVars, indexVars))
    return kCodeReadError;
  if ((rc = r.Letter('P'))) return rc;
  if (!r.Bytes(Program->Code, codeSize)) return kCodeReadError;
  if ((rc = r.Letter('T'))) return rc;

  for (int32_t i = 0; i < functions; ++i) {
    if (!r.Bytes(record, 13)) return kCodeReadError;
    if (record[0] != 'F') return kCodeBroken;
    // Functions in files before 1.008 have no flags byte, so the file's own names flag decides for
    // them. Bit 2 has no effect then, because the source index is read only inside the block
    // below; source stays -1.
    uint8_t fflags = names ? 3 : 0;
    int16_t source = -1;
    uint16_t stored = 0;
    if (FunctionFlagsFlag) {
      if (!r.U8(fflags)) return kCodeReadError;
      if (fflags & 2) {
        if (!r.U16(stored)) return kCodeReadError;
        // The signed cast turns a stored FFFF back into -1. Other negative values and indexes past
        // the source list are refused below.
        source = int16_t(stored);
      }
    }
    bool keep = fflags & 1;
    int32_t vars, fIndexVars, fCodeSize = GetI32(record + 9);
    left = r.Left();
    if (!FitCount(GetI32(record + 1), 1, left, kMaxVariables, vars) ||
        !FitCount(GetI32(record + 5), keep ? 1 : 0, left, kMaxVariables, fIndexVars) ||
        fCodeSize < 0 || fCodeSize > left || source < -1 || source >= Sources.Count)
      return kCodeReadError;
    // The function is held here until the list accepts it, so a return in between frees it with
    // whatever was already filled in.
    std::unique_ptr<TFunctionCode> fn(TFunctionCode::Create(fCodeSize, vars, fIndexVars));
    if (!fn) return kCodeReadError;
    // Names are tracked per function: a file with names can still contain hidden functions stored
    // without them.
    fn->NamesFlag = keep;
    fn->HiddenFlag = (fflags & 4) ? 1 : 0;
    fn->SourceIndex = source;
    PStr name;
    if (!r.U8(fn->ResultType) || !r.U8(fn->MethodType) || !r.I32(fn->ExitOffset) ||
        (keep && !r.Str(name, dos)))
      return kCodeReadError;
    // "ВЫХОД" continues at the exit offset: it must lie inside the function's code.
    if (fn->ExitOffset < 0 || fn->ExitOffset > fCodeSize) return kCodeReadError;
    // When names were not kept, nothing was read into name and an empty one is stored.
    SetHeapPStr(fn->Name, name);
    if ((rc = r.Letter('V'))) return rc;
    for (int32_t v = 0; v < vars; ++v) {
      PStr vname;
      if (!r.U8(fn->Vars[v].type) || (keep && !r.Str(vname, dos))) return kCodeReadError;
      if (fn->Vars[v].type > kTypeLastObject) return kCodeReadError;
      SetHeapPStr(fn->Vars[v].name, vname);
    }
    // Without names the count stays in IndexVarCount while the entries of IndexVarNames stay null.
    for (int32_t v = 0; keep && v < fIndexVars; ++v) {
      PStr vname;
      if (!r.Str(vname, dos)) return kCodeReadError;
      SetHeapPStr(fn->IndexVarNames[v], vname);
    }
    if ((rc = r.Letter('P'))) return rc;
    if (!r.Bytes(fn->Code, fCodeSize)) return kCodeReadError;
    if (!Functions.Insert(fn.get())) return kCodeReadError;
    // Must come after the successful Insert: from here on the list owns the function, and keeping
    // it in fn as well would free it twice.
    fn.release();
  }
  return kCodeLoaded;
}

int LoadCodeFile(TCodeFile* code, std::string_view fileName, uint32_t expectedKind) {
  // A null object gives the general read error, so callers need no separate test.
  return code ? code->Load(fileName, expectedKind) : kCodeReadError;
}

std::string CodeLoadErrorText(int result, TCodeRunner runner, std::string_view fileName) {
  // The default text serves for kCodeReadError and for any value outside the known codes.
  uint16_t n = 22130;
  switch (result) {
    // Success has no message: the result is an empty string, without even the file name.
    case kCodeLoaded: return {};
    case kCodeMissing: n = 22131; break;
    case kCodeNotProgram: n = 22132; break;
    case kCodeBroken: n = 22133; break;
    case kCodeNewer: n = 22134; break;
    case kCodeWrongKind:
      n = runner == TCodeRunner::Blank ? 22135 : runner == TCodeRunner::TipOperation ? 22136 : 22137;
      break;
    default: break;
  }
  return trw::UiText(n) + " (" + PathRelToCurDir(fileName) + ")";
}
