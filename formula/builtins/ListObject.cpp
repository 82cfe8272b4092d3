// The list object type, the argument groups of its methods and the string or
// list arguments of other built-ins.
#include "formula/builtins/ListObject.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/EnvLib.h"
#include "core/TTextFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FileObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/TextBuilder.h"

using namespace builtins;

namespace {

// The environment library's string list that the CSV conversions go through.
constexpr int kCsvList = 201;
constexpr int kMaxString = 255;

// Method numbers of the object method table, in the order of the type's
// member table (position = index + 1 = list operation).
constexpr int32_t kMethods[] = {9, 26, 18, 43, 44, 21, 1, 2, 55, 56, 20, 49, 54};

// The numbering starts at 1 because MethodIndex returns 0 for an unknown method. The order must
// follow kMethods entry by entry: method number 18 stands at index 2 there, so it becomes
// operation 3, kOpReplace. A new method needs an entry at the same place in both.
enum : int {
  kOpAdd = 1, kOpDelete, kOpReplace, kOpClear, kOpString, kOpCount, kOpLoad, kOpSave,
  kOpLoadAttr, kOpSaveAttr, kOpSort, kOpFind, kOpFindPos,
};

// Filled in this layout by both InterpretReplace and LoadReplace. The number is kept as the 10
// bytes of a numeric value, the text with its length byte in front, so 256 bytes hold the longest
// string.
struct ReplaceArgs {
  unsigned char number[10];
  unsigned char text[256];
};
// Here whole selects between one long text cut into pieces and one string per file line. It is a
// byte, not a bool, because LoadFileArgs reads a logical value of size 1 straight into it.
struct FileArgs {
  TFormulaObject* file;
  uint8_t whole;
};

// The view points into the string itself and is good only while that buffer lives. Nil gives an
// empty view, so a search for it finds an empty string.
std::string_view View(const unsigned char* p) {
  return p ? std::string_view(reinterpret_cast<const char*>(p + 1), p[0]) : std::string_view();
}

void ResError(TModuleBase* module, uint16_t number) {
  PStr text;
  PStrFromResId(number, text);
  ReportRunError(module, text);
}

// The copy comes from CStrAlloc, so that the caller can free it with CStrDispose like the other
// heap texts handed out by the list. Nil means that memory ran out.
char* NewText(std::string_view text) {
  char* copy = CStrAlloc(text.size() + 1);
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = 0;
  return copy;
}

// Takes off the whole run of CR and LF at the end, so "abc\r\n\n" becomes "abc". Line ends in the
// middle of the text stay.
void TrimLineEnds(std::string_view& s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
}

// Rooms for the list's strings, taken from blocks of the list's own: no heap
// call per string, and a cleared list gives every block back at once. A freed
// room is kept by its size for the next string of that size.
class TPiecePool {
 public:
  TPiecePool() = default;
  // Copying is forbidden because two pools with the same block chain would both free it.
  TPiecePool(const TPiecePool&) = delete;
  TPiecePool& operator=(const TPiecePool&) = delete;
  ~TPiecePool() { Release(); }

  // A string's room: its length byte and characters in whole words, one at the
  // least (a freed room holds the link to the next).
  static size_t RoomFor(size_t length) { return (length + 1 + 7) & ~size_t(7); }

  // Nil when the memory is not there.
  void* Take(size_t bytes) {
    // Rooms are multiples of 8 bytes, so bytes / 8 picks the chain of freed rooms of exactly this
    // size. A text of 10 characters needs 11 bytes, gets a room of 16 and uses chain 2.
    void*& spare = spare_[bytes / 8];
    if (spare) {
      void* room = spare;
      // The first bytes of a freed room hold the link to the next one; moving it into the chain's
      // head takes this room off the chain.
      std::memcpy(&spare, room, sizeof spare);
      return room;
    }
    // Only a request that no freed room could serve cuts from the current block. When the rest of
    // the block is too small, a new block is put in its place first.
    if (left_ < bytes && !NewBlock(bytes)) return nullptr;
    void* room = at_;
    at_ += bytes;
    left_ -= bytes;
    return room;
  }
  // The caller must pass the size the room was taken with, or the room lands in the wrong chain
  // and a later, longer string would overrun it. The link overwrites the start of the old text,
  // which must not be read afterwards.
  void Give(void* room, size_t bytes) {
    void*& spare = spare_[bytes / 8];
    std::memcpy(room, &spare, sizeof spare);
    spare = room;
  }
  void Release() {
    while (blocks_) {
      // The link lies inside the block, so it has to be read before the block is freed.
      Block* next = blocks_->next;
      std::free(blocks_);
      blocks_ = next;
    }
    at_ = nullptr;
    left_ = 0;
    nextSize_ = kFirstBlock;
    // The chains run through the blocks just freed, so they must be emptied too; otherwise the
    // next Take would hand out memory that is gone.
    std::fill(std::begin(spare_), std::end(spare_), nullptr);
  }

 private:
  // The alignment makes the header 16 bytes long, so the rooms behind it start on a word boundary,
  // and sizes in whole words keep the following ones there.
  struct alignas(16) Block {
    Block* next;
  };
  // A short list takes little; a long one grows its blocks up to a ceiling.
  static constexpr size_t kFirstBlock = 256, kLastBlock = 64 * 1024;

  bool NewBlock(size_t bytes) {
    // The room asked for must fit even when the planned size is too small. The first block of 256
    // leaves 240 bytes after the header, so a string of 255 characters, whose room is 256, raises
    // it to 272.
    size_t size = std::max(nextSize_, sizeof(Block) + bytes);
    auto* block = static_cast<Block*>(std::malloc(size));
    if (!block) return false;
    block->next = blocks_;
    blocks_ = block;
    at_ = reinterpret_cast<char*>(block + 1);
    left_ = size - sizeof(Block);
    // Sizes go 256, 512, 1024 and so on, and stay at 65536 once they reach it.
    nextSize_ = std::min(nextSize_ * 2, kLastBlock);
    return true;
  }

  Block* blocks_ = nullptr;
  char* at_ = nullptr;
  size_t left_ = 0;
  size_t nextSize_ = kFirstBlock;
  // Indexed by room size in words. The longest string needs 256 bytes, index 32, so the array has
  // 33 entries; index 0 stays empty because the smallest room is one word.
  void* spare_[(kMaxString + 1 + 7) / 8 + 1] = {};
};

// The list's strings: bare texts (the length byte, then the characters) in
// rooms of the list's pool, a text never changed in place.
class TPieceList final : public TItemList {
 public:
  TPieceList() : TItemList(10, 10) {}
  // The strings must go here: once the base destructor runs, this class's FreeItem and the pool no
  // longer exist.
  ~TPieceList() override { Clear(); }

  const unsigned char* TextAt(int32_t i) const { return static_cast<const unsigned char*>(Items[i]); }
  // Nil when the memory is not there.
  unsigned char* NewText(const unsigned char* text) {
    // The length byte decides both the room and the number of bytes copied, so the text must be a
    // complete string with its length in front, not a zero-terminated one.
    size_t length = text[0];
    auto* room = static_cast<unsigned char*>(pool_.Take(TPiecePool::RoomFor(length)));
    if (room) std::memcpy(room, text, length + 1);
    return room;
  }
  // The room's size is worked out again from the length byte in it. That is why a stored text must
  // not be changed in place: another length would return the room to the wrong chain.
  void FreeItem(void* item) override {
    if (item) pool_.Give(item, TPiecePool::RoomFor(*static_cast<const unsigned char*>(item)));
  }
  // Every string at once: the rooms need no freeing one by one.
  void Clear() {
    // DeleteAll drops the pointers without freeing the items, and it comes first so that the list
    // never points into blocks that Release has given back.
    DeleteAll();
    pool_.Release();
  }

 private:
  TPiecePool pool_;
};

// Every list's strings are a piece list (made by InitFields).
TPieceList* Pieces(TItemList* strings) { return static_cast<TPieceList*>(strings); }

}  // namespace

//--- The object

TListObject::~TListObject() { delete Strings; }

// A false result leaves Strings nil when memory ran out. The other methods therefore test Strings
// or go through Count, which gives 0 for nil.
bool TListObject::InitFields() {
  if (!TFormulaObject::InitFields()) return false;
  Strings = new (std::nothrow) TPieceList;
  return Strings != nullptr;
}

bool TListObject::ClearFields() {
  bool ok = TFormulaObject::ClearFields();
  Clear();
  return ok;
}

void TListObject::Clear() {
  if (Strings) Pieces(Strings)->Clear();
}

// The output is emptied first, so a position outside the list gives an empty string and not what
// the caller had there before.
void TListObject::StringAt(int32_t i, PStr& out) const {
  out = PStr();
  if (Strings && i >= 0 && i < Strings->Count) PStrFromHeap(Pieces(Strings)->TextAt(i), out);
}

// Nil is stored as an empty string. If the list cannot take the pointer, the room goes back to the
// pool; FreeItem accepts nil, so a failed allocation needs no branch of its own.
bool TListObject::Add(const unsigned char* text) {
  if (!Strings) return false;
  unsigned char* item = Pieces(Strings)->NewText(text ? text : PStr().b);
  if (item && Strings->Insert(item)) return true;
  Strings->FreeItem(item);
  return false;
}

bool TListObject::DeleteAt(int32_t i) {
  if (!Strings || i < 0 || i >= Strings->Count) return false;
  Strings->AtFree(i);
  return true;
}

// The new text is copied before the old string is freed. So a lack of memory for the copy leaves
// the old string in place, and the text may even be the string being replaced.
bool TListObject::ReplaceAt(int32_t i, const unsigned char* text) {
  if (!Strings || i < 0 || i >= Strings->Count) return false;
  unsigned char* item = Pieces(Strings)->NewText(text ? text : PStr().b);
  if (!item) return false;
  Strings->AtFree(i);
  if (Strings->AtInsert(i, item)) return true;
  Strings->FreeItem(item);
  return false;
}

// The result is the position that CallMethod later receives and passes to Operation, so the two
// must use the same numbering.
int TListObject::MethodIndex(int32_t methodNumber) {
  for (int i = 0; i < int(std::size(kMethods)); ++i)
    if (kMethods[i] == methodNumber) return i + 1;
  return 0;
}

bool TListObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  return Operation(module, args, result, position);
}

// Turns a program's number, counted from 1, into an index from 0. With 3 strings the numbers 1 to
// 3 give 0 to 2; anything else is reported and index is left untouched. An empty list refuses
// every number.
bool TListObject::CheckNumber(TModuleBase* module, const void* number, int32_t& index) {
  int32_t n = WholeNumber32(Num(number));
  if (n < 1 || n > Count()) {
    ResError(module, 22202);
    return false;
  }
  index = n - 1;
  return true;
}

// A nil result means that the caller does not want the value, which counts as success.
static bool SetResult(TTypedValue* result, const void* data, uint8_t type) {
  if (!result) return true;
  result->SetType(type);
  return result->Assign(data, type);
}

// The meaning of args depends on the operation: a string, a number, or one of the two records
// above. The return value tells whether the call itself worked; loading and saving attributes
// report their outcome through the logical result instead.
bool TListObject::Operation(TModuleBase* module, void* args, TTypedValue* result, int operation) {
  if (!Strings) return false;
  const auto* text = static_cast<const unsigned char*>(args);
  int32_t i = 0;
  switch (operation) {
    case kOpAdd:
      return Add(text);
    case kOpDelete:
      return CheckNumber(module, args, i) && DeleteAt(i);
    case kOpReplace: {
      auto* r = static_cast<ReplaceArgs*>(args);
      return CheckNumber(module, r->number, i) && ReplaceAt(i, r->text);
    }
    case kOpClear:
      Clear();
      return true;
    case kOpString: {
      if (!CheckNumber(module, args, i)) return false;
      PStr s;
      StringAt(i, s);
      return SetResult(result, s.b, kTypeString);
    }
    case kOpCount: {
      unsigned char n[10];
      SetNum(n, Count());
      return SetResult(result, n, kTypeNumber);
    }
    case kOpLoad:
    case kOpSave: {
      auto* f = static_cast<FileArgs*>(args);
      return operation == kOpLoad ? Load(module, f->file, f->whole) : Save(module, f->file, f->whole);
    }
    case kOpLoadAttr: {
      // The attribute is read into a separate collection, so a failed read leaves the present
      // strings as they were.
      TStrCollection read(10, 10);
      bool ok = GetModuleAttrList(module, text, &read);
      if (ok) {
        Clear();
        for (int32_t k = 0; k < read.Count; ++k) Add(read.ItemAt(k)->Text);
      }
      uint8_t b = ok;
      return SetResult(result, &b, kTypeLogical);
    }
    case kOpSaveAttr: {
      TStrCollection* copy = ToStrItems();
      bool ok = copy && SetModuleAttrList(module, text, copy);
      delete copy;  // nil when the store took it
      uint8_t b = ok;
      return SetResult(result, &b, kTypeLogical);
    }
    case kOpSort:
      Sort(text);
      return true;
    case kOpFind:
    case kOpFindPos: {
      // Finds the first string equal to the text byte by byte, case included, and keeps its number
      // from 1; 0 means not found. In the list "a", "b", "b" a search for "b" stops at 2.
      int32_t at = 0;
      for (int32_t k = 0; k < Count() && !at; ++k) {
        PStr s;
        StringAt(k, s);
        if (s.View() == View(text)) at = k + 1;
      }
      if (operation == kOpFindPos) {
        unsigned char n[10];
        SetNum(n, at);
        return SetResult(result, n, kTypeNumber);
      }
      uint8_t b = at != 0;
      return SetResult(result, &b, kTypeLogical);
    }
    default:
      return false;
  }
}

// The file object reports its own "Файл не открыт".
static TTextFile* OpenFileOf(TModuleBase* module, TFormulaObject* file) {
  // The cast gives nil for an object of another type as well as for nil, and both end in the same
  // error as a file object without an open file.
  auto* object = dynamic_cast<TFileObject*>(file);
  TTextFile* f = object ? object->File : nullptr;
  if (!f) RunError(module, "Файл не открыт"_ru);
  return f;
}

// The old strings are dropped before the file is looked at, so a call without an open file still
// leaves the list empty. When reading fails halfway, the lines read so far stay.
bool TListObject::Load(TModuleBase* module, TFormulaObject* file, bool whole) {
  Clear();
  TTextFile* f = OpenFileOf(module, file);
  if (!f) return false;
  if (whole) {
    char* text = nullptr;
    if (!f->ReadAll(text)) {
      ResError(module, 22160);
      return false;
    }
    AssignText(text);
    CStrDispose(text);
    return true;
  }
  while (f->GetPos() < f->GetSize()) {
    PStr line;
    if (!f->ReadLine(line, kMaxString)) {
      ResError(module, 22160);
      return false;
    }
    if (!Add(line)) return false;
  }
  return true;
}

bool TListObject::Save(TModuleBase* module, TFormulaObject* file, bool whole) {
  TTextFile* f = OpenFileOf(module, file);
  if (!f) return false;
  if (whole) {
    // Joining without a separator undoes AssignText: 600 characters kept as 255, 255 and 90 are
    // written as the same 600. Nil here means that there are no characters to write, which is not
    // an error.
    char* text = JoinAll("");
    bool ok = !text || f->WriteCStr(text, false);
    CStrDispose(text);
    if (!ok) ResError(module, 22225);
    return ok;
  }
  for (int32_t k = 0; k < Count(); ++k) {
    PStr s;
    StringAt(k, s);
    if (!f->WriteLine(s)) {
      ResError(module, 22225);
      return false;
    }
  }
  return true;
}

// Options are letters in either case and any order. Strings must not be nil here; Operation has
// checked it before the call.
void TListObject::Sort(const unsigned char* options) {
  PStr upper;
  PStrUpper(options ? options : PStr().b, upper);
  std::string_view o = upper.View();
  bool unique = o.find('U') != o.npos, ignoreCase = o.find('I') != o.npos, down = o.find('D') != o.npos;
  auto compare = [&](const unsigned char* a, const unsigned char* b) {
    PStr x, y;
    PStrFromHeap(a, x);
    PStrFromHeap(b, y);
    int c = ignoreCase ? PStrCompareUpper(x, y) : PStrCompare(x, y);
    return down ? -c : c;
  };
  std::vector<const unsigned char*> items;
  for (int32_t k = 0; k < Count(); ++k) items.push_back(Pieces(Strings)->TextAt(k));
  // The stable sort keeps equal strings in their old order, so with U the one that stood first in
  // the list is the one that remains.
  std::stable_sort(items.begin(), items.end(), [&](auto a, auto b) { return compare(a, b) < 0; });
  // The list is emptied without freeing the texts, because the vector still holds the pointers and
  // they are put back in the new order. TListObject::Clear would release their memory.
  Strings->DeleteAll();
  for (const unsigned char* item : items) {
    // After sorting, equal strings are neighbours, so comparing with the last one kept is enough.
    // The same comparison is used as for sorting: with I, strings that differ only in case count
    // as duplicates.
    if (unique && Strings->Count && compare(Pieces(Strings)->TextAt(Strings->Count - 1), item) == 0) {
      Strings->FreeItem(const_cast<unsigned char*>(item));
      continue;
    }
    Strings->Insert(const_cast<unsigned char*>(item));
  }
}

bool TListObject::CopyFrom(TFormulaObject* other) {
  auto* list = dynamic_cast<TListObject*>(other);
  if (!list) return other == nullptr;
  // A list copied onto itself must return before Clear, which would empty the source as well.
  if (list == this) return true;
  Clear();
  for (int32_t k = 0; k < list->Count(); ++k)
    if (!Add(Pieces(list->Strings)->TextAt(k))) return false;
  return true;
}

// Order and case count: "a", "b" is not equal to "b", "a". An object of another type is unequal,
// and so is nil.
bool TListObject::Equals(const TFormulaObject* other) const {
  auto* list = dynamic_cast<const TListObject*>(other);
  if (!list || list->Count() != Count()) return false;
  for (int32_t k = 0; k < Count(); ++k) {
    PStr a, b;
    StringAt(k, a);
    list->StringAt(k, b);
    if (a.View() != b.View()) return false;
  }
  return true;
}

char* TListObject::Describe(bool joined) const {
  TTextBuilder b;
  PStr word;
  PStrFromResId(17200, word);
  b.AddStr(word);
  b.AddText(": ");
  b.AddText(std::to_string(Count()).c_str());
  b.AddText("\r");
  for (int32_t k = 0; k < Count(); ++k) {
    PStr s;
    StringAt(k, s);
    b.AddStr(s);
    if (!joined) b.AddCharOnce('\n');
  }
  return b.Detach();
}

std::string TListObject::ObjectDescription() const {
  char* text = Describe(false);
  std::string s = text ? text : "";
  CStrDispose(text);
  return s;
}

//--- Text conversions

static char* Join(const TListObject& list, const char* separator, bool skipEmpty) {
  TTextBuilder b;
  for (int32_t k = 0; k < list.Count(); ++k) {
    PStr s;
    list.StringAt(k, s);
    if (skipEmpty && s.Len() == 0) continue;
    b.AddStr(s);
    if (k + 1 < list.Count()) b.AddText(separator);
  }
  if (b.Length() == 0) return nullptr;
  return b.Detach();
}

char* TListObject::JoinText(const char* separator) const { return Join(*this, separator, true); }

char* TListObject::JoinTextOrEmpty(const char* separator) const {
  char* text = JoinText(separator);
  return text ? text : NewText("");
}

char* TListObject::JoinAll(const char* separator) const { return Join(*this, separator, false); }

// Pieces of at most 255 characters; an empty text gives one empty piece.
static void AddPieces(TListObject& list, std::string_view text, bool trim) {
  // The body runs before the test, which is what gives an empty line its empty string. A line of
  // 300 characters with CR and LF is cut into 255 and 47, and trimming leaves 255 and 45.
  do {
    std::string_view piece = text.substr(0, kMaxString);
    text.remove_prefix(piece.size());
    if (trim) TrimLineEnds(piece);
    list.Add(PStr(piece));
  } while (!text.empty());
}

void TListObject::AssignText(const char* text) {
  Clear();
  // An empty text has to stop here, since AddPieces would add one empty string for it.
  if (!text || !*text) return;
  AddPieces(*this, text, false);
}

void TListObject::AssignLines(const char* text, bool keepEnds) {
  Clear();
  std::string_view rest = text ? text : "";
  // What follows the last LF is a line too, even when empty: "a\nb\n" gives "a", "b" and "". For
  // the same reason a nil or empty text gives one empty string, unlike AssignText.
  for (;;) {
    size_t lf = rest.find('\n');
    std::string_view line = lf == rest.npos ? rest : rest.substr(0, lf + 1);
    AddPieces(*this, line, !keepEnds);
    if (lf == rest.npos) break;
    rest.remove_prefix(lf + 1);
  }
}

void TListObject::AssignTextEx(const char* text, bool lines, bool keepEnds) {
  if (lines) AssignLines(text, keepEnds);
  else AssignText(text);
}

void TListObject::SplitBy(const char* text, const char* separator) {
  Clear();
  // An empty separator would be found at position 0 each time and the loop would not move on.
  if (!text || !separator || !*separator) return;
  std::string_view rest = text, sep = separator;
  // Empty parts between separators are kept, but nothing is added after a closing one: "a;;b;"
  // gives "a", "" and "b".
  while (!rest.empty()) {
    size_t at = rest.find(sep);
    Add(PStr(rest.substr(0, at)));
    if (at == rest.npos) break;
    rest.remove_prefix(at + sep.size());
  }
}

// The environment list is shared by the conversions, so its former contents are lost. The strings
// are taken over even when parsing fails, and the result tells the caller which case it was.
bool TListObject::ParseCsv(const char* line, char separator) {
  EnvStrListClear(kCsvList);
  bool ok = EnvCsvParse(line ? line : "", separator, kCsvList);
  FromEnvList(kCsvList);
  return ok;
}

char* TListObject::ToCsv(char separator) const {
  EnvStrListClear(kCsvList);
  ToEnvList(kCsvList);
  char* merged = EnvCsvMerge(kCsvList, separator);
  // The merged line belongs to the environment library and must go back through EnvCsvFree, so the
  // caller gets a copy that CStrDispose can free.
  char* copy = merged ? NewText(merged) : nullptr;
  EnvCsvFree(merged);
  return copy;
}

void TListObject::ToEnvList(int list) const {
  EnvStrListClear(list);
  for (int32_t k = 0; k < Count(); ++k) {
    PStr s;
    StringAt(k, s);
    // The temporary string supplies the closing zero, which the list's own texts do not have.
    EnvStrListAppend(list, std::string(s.View()).c_str());
  }
}

void TListObject::FromEnvList(int list) {
  Clear();
  for (int k = 0, n = EnvStrListSize(list); k < n; ++k) {
    const char* item = EnvStrListItem(list, k);
    Add(PStr(item ? item : ""));
  }
}

bool TListObject::AddChars(const char* chars, int32_t count, bool trimLineEnds) {
  // Nil characters or a count of 0 or less become an empty string, which is still added to the
  // list.
  std::string_view s(chars ? chars : "", chars && count > 0 ? size_t(count) : 0);
  if (trimLineEnds) TrimLineEnds(s);
  return Add(PStr(s));
}

TStrCollection* TListObject::ToStrItems() const {
  auto* copy = new (std::nothrow) TStrCollection(10, 10);
  if (!copy) return nullptr;
  for (int32_t k = 0; k < Count(); ++k) {
    TStrItem* item = TStrItem::Create(Pieces(Strings)->TextAt(k));
    if (!item || !copy->Insert(item)) {
      // An item that was not inserted does not belong to the collection yet, so it is deleted
      // separately before the collection.
      delete item;
      delete copy;
      return nullptr;
    }
  }
  return copy;
}

//--- Arguments of the methods

namespace {

TFormulaObject* MakeList(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TListObject>(name, type);
}

// The three routines of a group must agree on the order of the arguments: this one evaluates them
// from the text, the compiling one writes them as code, and the loading one reads that code back
// into the same record.
bool InterpretReplace(TModuleBase* context, void* args) {
  auto* r = static_cast<ReplaceArgs*>(args);
  TFormulaModule* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalNumberArg(m, r->number) && ExpectChar(m, ',') &&
         EvalArgOfType(m, r->text, kTypeString) && ExpectChar(m, ')');
}

bool CompileReplace(TFormulaCompiler* c, TCompileBuffer* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}

bool LoadReplace(TModuleBase* context, void* args) {
  auto* r = static_cast<ReplaceArgs*>(args);
  return LoadValue(context, r->number, 10, kTypeNumber) && LoadValue(context, r->text, 256, kTypeString);
}

// An object value holds a pointer in its first bytes. It is copied out because the byte buffer
// need not be aligned for a pointer.
TFormulaObject* ObjectOf(const unsigned char* v) {
  TFormulaObject* o = nullptr;
  std::memcpy(&o, v, sizeof o);
  return o;
}

bool InterpretFileArgs(TModuleBase* context, void* args) {
  auto* r = static_cast<FileArgs*>(args);
  TFormulaModule* m = TextModule(context);
  unsigned char v[256] = {};
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, v, kTypeFile)) return false;
  r->file = ObjectOf(v);
  bool whole = false;
  // The second argument may be left out, and then whole stays false. A comma without a valid
  // condition after it is an error.
  if (TryChar(m, ',') && !EvalCondition(m, whole)) return false;
  r->whole = whole;
  return ExpectChar(m, ')');
}

bool CompileFileArgs(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeFile)) return false;
  uint8_t no = 0;
  // A missing argument is written as the constant false, so the code holds two values either way
  // and LoadFileArgs needs no test for the short form.
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeLogical) : EmitConstant(c, b, &no, kTypeLogical);
  return ok && ExpectChar(c, ')');
}

bool LoadFileArgs(TModuleBase* context, void* args) {
  auto* r = static_cast<FileArgs*>(args);
  unsigned char v[256] = {};
  if (!LoadValue(context, v, 256, kTypeFile)) return false;
  r->file = ObjectOf(v);
  return LoadValue(context, &r->whole, 1, kTypeLogical);
}

constexpr TTypeSet kTextOrList = (1u << kTypeString) | (1u << kTypeList);

// A string or list value as one text.
bool TextOfValue(TModuleBase* context, const unsigned char* v, uint8_t type, char*& text,
                 const char* separator, bool syntax) {
  text = nullptr;
  // A definition's or requisite's value is its text.
  if (type == kTypeString || type == kTypeDefinition || type == kTypeRequisite) {
    text = NewPCharFromStr(v);
    return text != nullptr;
  }
  if (type == kTypeList) {
    auto* list = dynamic_cast<TListObject*>(ObjectOf(v));
    if (list) text = list->JoinText(separator);
    return list != nullptr;
  }
  if (syntax) ReportPossibleType(context, kTextOrList);
  else ExpectedTypesError(context, kTextOrList);
  return false;
}

}  // namespace

TListObject* ListOfValue(const void* value) {
  return dynamic_cast<TListObject*>(ObjectOf(static_cast<const unsigned char*>(value)));
}

bool EvalTextOrListArg(TModuleBase* context, char*& text, const char* separator) {
  text = nullptr;
  TFormulaModule* m = TextModule(context);
  unsigned char v[256] = {};
  uint8_t type = 0;
  return m && EvalArg(m, v, type) && TextOfValue(context, v, type, text, separator, true);
}

bool LoadTextOrListArg(TModuleBase* context, char*& text, const char* separator) {
  text = nullptr;
  unsigned char v[256] = {};
  uint8_t type = 0;
  return LoadAny(context, v, type) && TextOfValue(context, v, type, text, separator, false);
}

// Type 0 means that the type is not known yet; such an argument is accepted here and checked by
// TextOfValue when the code runs.
bool CompileTextOrListArg(TFormulaCompiler* c, TCompileBuffer* b) {
  uint8_t type = 0;
  if (!CompileExpr(c, b, type)) return false;
  if (type == 0 || type == kTypeString || type == kTypeDefinition || type == kTypeRequisite || type == kTypeList)
    return true;
  ReportPossibleType(c, kTextOrList);
  return false;
}

// The record sizes are passed along with the routines, so a changed record needs no other change
// here, but its interpret and load routines must follow it.
bool builtins::RegisterListGroups() {
  RegisterObjectType(kTypeList, MakeList);
  return RegisterArgGroup(57, InterpretReplace, CompileReplace, LoadReplace, sizeof(ReplaceArgs)) &&
         RegisterArgGroup(60, InterpretFileArgs, CompileFileArgs, LoadFileArgs, sizeof(FileArgs));
}
