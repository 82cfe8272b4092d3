// Run-time items and lists of the blank language.
#include "formula/runtime/RunItems.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/EnvLib.h"
#include "core/MessageBox.h"
#include "core/TSharedObj.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "formula/runtime/Module.h"

namespace {
// Holds the small containers a run works with: short-string lists cut from long texts and joined
// back, field descriptions, numbered library paths, and the wrapper of the environment library's
// progress window. Sorted lists are filled by Search and then AtInsert at the index it gave, which
// keeps them ordered and free of duplicates. These two variables serve TVariableList::Error: the
// stop to call, and a flag that lets one overflow be reported until ResetVariableOverflow.
void (*gOverflowStop)() = nullptr;
bool gOverflowReported = false;

const unsigned char* ItemText(const void* item) {
  return static_cast<const TStrItem*>(item)->Text;
}
}  // namespace

int TSortedStrList::Compare(const void* key1, const void* key2) {
  auto a = static_cast<const unsigned char*>(key1), b = static_cast<const unsigned char*>(key2);
  // The same comparison decides order and equality, so in path mode two spellings that
  // ComparePaths finds equal count as one key.
  return paths_ ? ComparePaths(a, b) : PStrCompare(a, b);
}
const void* TSortedStrList::KeyOf(void* item) { return ItemText(item); }

void THeapTextList::FreeItem(void* item) {
  HeapPStr text = static_cast<HeapPStr>(item);
  DisposeHeapPStr(text);
}
int THeapTextList::Compare(const void* key1, const void* key2) {
  return PStrCompare(static_cast<const unsigned char*>(key1),
                     static_cast<const unsigned char*>(key2));
}

TStrItem* StrItemFromChars(const char* chars, int count) {
  // A short string keeps its length in one byte: a count of 300 is cut to 255, and a negative one
  // gives an empty item.
  if (count > 255) count = 255;
  if (count < 0) count = 0;
  return TStrItem::Create(PStr(std::string_view(chars, count)));
}

char* JoinStrList(TItemList* list) {
  if (!list) return nullptr;
  std::string joined;
  for (int32_t i = 0; i < list->Count; ++i) {
    PStr t;
    PStrFromHeap(ItemText(list->At(i)), t);
    joined += t.View();
  }
  // Null also comes back when all items are empty, so it does not tell an empty text from a
  // missing list.
  return joined.empty() ? nullptr : CStrNew(joined.c_str());
}

TStrCollection* SplitTextToStrList(const char* text, bool byLines) {
  if (!text) return nullptr;
  auto* list = new (std::nothrow) TStrCollection(10, 10);
  if (!list) return nullptr;
  auto add = [&](const char* p, size_t n) {
    TStrItem* item = StrItemFromChars(p, static_cast<int>(n));
    if (item && list->Insert(item)) return true;
    // An item the list did not take is still ours; deleting null is harmless.
    delete item;
    return false;
  };
  // A piece longer than 255 goes as items of 255 and a shorter last one.
  auto addPiece = [&](const char* p, size_t n) {
    // 600 characters give items of 255, 255 and 90, and 510 give two with no empty tail. The body
    // runs at least once, so an empty text split by lines gives one empty item, while without
    // byLines it gives an empty list.
    do {
      size_t take = n > 255 ? 255 : n;
      if (!add(p, take)) return false;
      p += take;
      n -= take;
    } while (n > 0);
    return true;
  };
  size_t len = std::strlen(text);
  bool ok = true;
  if (byLines) {
    size_t start = 0;
    do {
      const void* lf = std::memchr(text + start, '\n', len - start);
      // The line feed stays with its line, so JoinStrList restores the text: "ab\ncd" gives "ab\n"
      // and "cd". A final line feed adds no empty item after it.
      size_t end = lf ? static_cast<const char*>(lf) - text + 1 : len;
      ok = addPiece(text + start, end - start);
      start = end;
    } while (ok && start < len);
  } else if (len > 0) {
    ok = addPiece(text, len);
  }
  // A partly filled list is not returned: it is freed and the caller gets null.
  if (!ok) FreeObjNil(list);
  return list;
}

bool ListContains(TSortedList* list, const void* key) {
  int32_t index;
  return list && list->Search(key, index);
}

void AddUniqueText(THeapTextList* list, const unsigned char* text) {
  int32_t index;
  // On a miss, Search leaves in index the place where the new text belongs.
  if (!list || list->Search(text, index)) return;
  HeapPStr copy = NewHeapPStr(text);
  if (copy && !list->AtInsert(index, copy)) DisposeHeapPStr(copy);
}

void RemoveListItem(TItemList* list, void* item) {
  if (!list) return;
  int32_t i = list->IndexOf(item);
  if (i >= 0) list->AtDelete(i);
}

TFieldDesc::~TFieldDesc() {
  DisposeHeapPStr(Name);
  DisposeHeapPStr(ListText1);
  DisposeHeapPStr(ListText2);
  DisposeHeapPStr(Caption);
  // Only the code block's reference is released; the controls and the handler module are not
  // owned.
  if (code_) SharedReleaseDestroy(code_);
}

TFieldDesc* TFieldDesc::Create(const unsigned char* name, uint8_t controlKind, uint8_t valueType,
                               int32_t column, int32_t line, int32_t width, int32_t limit) {
  TFieldDesc* d = NewObj<TFieldDesc>();
  if (!d) return nullptr;
  SetHeapPStr(d->Name, name);
  d->ControlKind = controlKind;
  d->ValueType = valueType;
  d->Column = column;
  d->Line = line;
  d->Number = line;
  d->Width = width;
  d->Limit = limit;
  return d;
}

void TFieldDesc::GetName(PStr& out) const { PStrFromHeap(Name, out); }
void TFieldDesc::GetCaption(PStr& out) const {
  // Flag 2 alone is not enough: without a caption text the name is shown.
  PStrFromHeap((Flags & 2) && Caption ? Caption : Name, out);
}
void TFieldDesc::SetText(TByteBlock* code) {
  TByteBlock* old = code_;
  // The new reference is taken before the old one is dropped, so setting the block already held
  // cannot destroy it in between.
  code_ = TByteBlock::AddRef(code);
  if (old) SharedReleaseDestroy(old);
}
void TFieldDesc::SetListTexts(const unsigned char* first, const unsigned char* second,
                              uint16_t flags) {
  SetHeapPStr(ListText1, first);
  SetHeapPStr(ListText2, second);
  // All flags are replaced, including the bit GetCaption tests.
  Flags = flags;
}

// Both lists hold the same pointers, so ByNumber lets go of them and ByPath alone frees the items.
TPathList::~TPathList() { ByNumber.DeleteAll(); }

bool AddPath(TPathList* list, const unsigned char* path, int32_t& number, bool& isNew) {
  isNew = false;
  number = -1;
  if (!list) return false;
  int32_t index;
  if (list->ByPath.Search(path, index)) {
    number = static_cast<TPathItem*>(list->ByPath.At(index))->Number;
    return true;
  }
  TPathItem* item = NewObj<TPathItem>();
  if (!item) return false;
  item->Path = NewHeapPStr(path);
  // The number is the item's coming place in ByNumber: the first path gets 0, the third 2.
  // GetPathByNumber depends on this.
  item->Number = list->ByNumber.Count;
  if (!item->Path || !list->ByPath.AtInsert(index, item)) {
    delete item;
    return false;
  }
  if (!list->ByNumber.Insert(item)) {
    // ByPath already owns the item, so it is removed and freed there; a plain delete would leave a
    // dangling pointer in the list.
    list->ByPath.AtFree(index);
    return false;
  }
  number = item->Number;
  isNew = true;
  return true;
}

const unsigned char* GetPathByNumber(TPathList* list, int32_t number) {
  if (!list || number < 0 || number >= list->ByNumber.Count) return nullptr;
  auto* item = static_cast<TPathItem*>(list->ByNumber.At(number));
  return item->Number == number ? item->Path : nullptr;
}

void ClearPaths(TPathList* list) {
  if (!list) return;
  // Emptied first, so it never points at freed items. Numbering then starts again from 0, and
  // numbers given out earlier no longer hold.
  list->ByNumber.DeleteAll();
  list->ByPath.FreeAll();
}

void SetVariableOverflowStop(void (*stop)()) { gOverflowStop = stop; }
void ResetVariableOverflow() { gOverflowReported = false; }

void TVariableList::Error(int32_t code, int32_t info) {
  if (code == coOverflow && !gOverflowReported) {
    // Set before the box opens, so another overflow meanwhile does not open a second one.
    gOverflowReported = true;
    ShowErrorBox(nullptr, "Слишком много переменных"_ru);
    gLangAbort = true;
    if (gOverflowStop) gOverflowStop();
  }
  TNamedValueList::Error(code, info);
}

TPropItem::~TPropItem() {
  if (!(Flags & 4)) std::free(Value);
}

TPropItem* TPropItem::Create(const unsigned char* name, uint16_t flags, void* value) {
  // After a null result the value still belongs to the caller; after success without bit 2 the
  // item frees it.
  if ((flags & 1) && !value) return nullptr;
  TPropItem* item = NewObj<TPropItem>();
  if (!item) return nullptr;
  SetHeapPStr(item->Text, name);
  item->Flags = flags;
  item->Value = value;
  return item;
}

TEnvProgressWin* TEnvProgressWin::Create() {
  auto alloc = reinterpret_cast<void*(TRW8EVP_CALL*)()>(GetEnvProc("envProgressWinAlloc"));
  FARPROC freeProc = GetEnvProc("envProgressWinFree");
  FARPROC update = GetEnvProc("envProgressWinUpdate");
  // All three functions are required before a window is allocated, so one that could not be
  // updated or freed is never opened.
  if (!alloc || !freeProc || !update) return nullptr;
  void* handle = alloc();
  if (!handle) return nullptr;
  TEnvProgressWin* w = NewObj<TEnvProgressWin>();
  if (!w) {
    // No object exists yet whose destructor would release the handle.
    reinterpret_cast<void(TRW8EVP_CALL*)(void*)>(freeProc)(handle);
    return nullptr;
  }
  w->free_ = reinterpret_cast<void*>(freeProc);
  w->update_ = reinterpret_cast<void*>(update);
  w->handle_ = reinterpret_cast<intptr_t>(handle);
  return w;
}

bool TEnvProgressWin::Update(const unsigned char* first, const unsigned char* second) {
  char a[256], b[256];
  auto fn = reinterpret_cast<BOOL(TRW8EVP_CALL*)(void*, HWND, const char*, const char*)>(update_);
  return fn(reinterpret_cast<void*>(handle_), trw::UiMainWindow(), PStrToCStr(a, first),
            PStrToCStr(b, second)) != 0;
}

TEnvProgressWin::~TEnvProgressWin() {
  if (handle_)
    reinterpret_cast<void(TRW8EVP_CALL*)(void*)>(free_)(reinterpret_cast<void*>(handle_));
}

void WaitWindowClosed(TUiObject* window) {
  if (!window) return;
  // The object is asked again on each pass, so it must outlive the wait. Messages are handled
  // meanwhile, which lets the user close the window.
  HWND h;
  while (trw::UiObjectWindow(window, &h) && h && IsWindow(h)) trw::UiWaitWithMessages(50);
}
