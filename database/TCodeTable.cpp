// Code items, code-list tables, their selection by SQL or from the list in
// memory, and the lookups by code.
#include "database/TCodeTable.h"

#include <algorithm>
#include <cstring>

#include "core/AcctCode.h"
#include "core/MessageBox.h"
#include "core/TDataStream.h"
#include "core/UiText.h"
#include "database/Users.h"

namespace {

constexpr int kFixedNameBytes = kCodeNameMax + 1;
constexpr int kFixedCodeBytes = kAcctCodeMax + 1;

void CutPStr(PStr& text, int maximum) {
  if (text.Len() > maximum) text.b[0] = static_cast<unsigned char>(maximum);
}

// A short string as a fixed field: its length byte and `width` characters,
// zeros after the text.
void WriteFixed(TDataStream& stream, const PStr& text, int width) {
  unsigned char image[256] = {};
  // A longer text is cut, so the field takes width + 1 bytes whatever its text: 51 for a code, 201
  // for a name.
  int length = std::min(text.Len(), width);
  image[0] = static_cast<unsigned char>(length);
  memcpy(image + 1, text.Chars(), length);
  stream.Write(image, static_cast<uint16_t>(width + 1));
}

// A null text becomes an empty string. The length comes from the first byte, so no closing zero is
// needed.
std::string Chars(const unsigned char* text) {
  return text ? std::string(reinterpret_cast<const char*>(text + 1), text[0]) : std::string();
}

}  // namespace

//--- TCodeItem

bool TCodeItem::InitFields() {
  if (!TDbRecord::InitFields()) return false;
  Code = PStr();
  Name = PStr();
  return true;
}

void TCodeItem::SaveTo(TDataStream& stream) {
  TDbRecord::SaveTo(stream);
  WriteFixed(stream, Code, kAcctCodeMax);
  WriteFixed(stream, Name, kCodeNameMax);
}

bool TCodeItem::StoreCompact(TDataStream& stream) {
  if (!TDbRecord::StoreCompact(stream)) return false;
  StreamWritePStr(stream, Code);
  StreamWritePStr(stream, Name);
  return stream.Status == stOk;
}

// The two added sizes are those of the fields SaveTo writes, 51 + 201 = 252 bytes on top of the
// base record; change both methods together.
uint16_t TCodeItem::InstanceSize() const {
  return static_cast<uint16_t>(TDbRecord::InstanceSize() + kFixedCodeBytes + kFixedNameBytes);
}

bool TCodeItem::PutFields(TDbTable* table, TRecordContext& context) {
  if (!TDbRecord::PutFields(table, context)) return false;
  if (!PutStrField(table, context, "MCOD", Code)) return false;
  return (context.mode & 1) || PutStrField(table, context, "MNAME", Name);
}

// Takes over code and name only. The record state, such as the identifier, stays that of this
// item, unlike in InitCopy.
void TCodeItem::Assign(TCodeItem* from) {
  if (!from) return;
  Code = from->Code;
  Name = from->Name;
}

bool TCodeItem::InitFromCursor(TDbTable* table, TRecordContext* context) {
  if (!TDbRecord::InitFromCursor(table, context)) return false;
  // Without a context there is no record to read from, and the item counts as initialised by the
  // base step alone.
  if (!context) return true;
  GetStrField(table, *context, "MCOD", Code);
  GetStrField(table, *context, "MNAME", Name);
  CutPStr(Code, kAcctCodeMax);
  CutPStr(Name, kCodeNameMax);
  return true;
}

bool TCodeItem::InitCopy(TCodeItem* from) {
  if (!from) return false;
  CopyRecordState(this, from);
  Code = from->Code;
  Name = from->Name;
  return true;
}

// Reads the strings in the order StoreCompact writes them, code before name.
bool TCodeItem::Load(TDataStream& stream) {
  return StreamReadPStr(stream, Code, kAcctCodeMax) && StreamReadPStr(stream, Name, kCodeNameMax);
}

//--- TCodeTable

TCodeTable::~TCodeTable() {
  delete CodeList;
  CodeList = nullptr;
}

uint8_t TCodeTable::CompareRecords(TDbRecord* a, TDbRecord* b) {
  int c = CompareScetCodes(static_cast<TCodeItem*>(a)->Code, static_cast<TCodeItem*>(b)->Code);
  // The result is unsigned, so "less" travels as 255: -1 becomes 255, while 0 and 1 stay as they
  // are.
  return c < 0 ? 255 : static_cast<uint8_t>(c);
}

TCodeNode::~TCodeNode() {
  // The lists only point at items of other nodes.
  for (TItemList* list : {All, Direct}) {
    if (!list) continue;
    list->DeleteAll();
    delete list;
  }
  // The node owns its item, so a node built around a borrowed item must have Item set to null
  // before it is destroyed, as FindCodeNode does.
  delete Item;
}

// Nodes are ordered by the codes of their items, so Item must never be null in a node that is
// inserted or searched for.
int TCodeNodeList::Compare(const void* a, const void* b) {
  return CompareScetCodes(static_cast<const TCodeNode*>(a)->Item->Code,
                          static_cast<const TCodeNode*>(b)->Item->Code);
}

//--- SQL pieces

bool CodeSqlLiteral(const unsigned char* code, const unsigned char* shownCode, std::string& literal) {
  std::string text = Chars(code);
  if (text.find('"') != std::string::npos && text.find('\'') != std::string::npos) {
    PStr message;
    FormatPStr1(PStr(trw::UiText(16044)), shownCode, message);
    ShowWarningBox(nullptr, message.View());
    return false;
  }
  std::string doubled;
  DoubleSingleQuotes(text, doubled);
  literal = "'" + doubled + "'";
  return true;
}

namespace {

// The code followed by "/", the prefix of every code below it.
std::string SubPrefix(const unsigned char* code) { return Chars(code) + "/"; }

// "SUBSTRING(MCOD FROM 1 FOR n)='prefix'": an exact prefix test.
bool PrefixTest(const unsigned char* code, std::string& sql) {
  std::string prefix = SubPrefix(code), literal;
  if (!CodeSqlLiteral(PStr(prefix), code, literal)) return false;
  // The length is that of the bare prefix, not of the literal with its added quotes. For 01 the
  // prefix is "01/" and the length 3, so 01/2 passes while 012 and 01 itself do not.
  sql = FormatOwnText(16710, static_cast<int>(prefix.size()), "", literal.c_str(), "");
  return true;
}

// The selection's text; false when the code cannot be put into SQL. An empty
// text means a walk over the whole table.
bool SelectionSql(TCodeTable* table, const unsigned char* code, bool directOnly, std::string& sql) {
  sql.clear();
  bool hasCode = code && code[0];
  std::string filter;
  table->ItemFilterSql(code, filter);
  // The extra condition limits every selection, the whole table's too: a list
  // loaded without it would show accounts the user may not see.
  if (!hasCode && !directOnly && filter.empty()) return true;
  std::string name;
  if (!GetTableName(table, name)) return false;
  sql = FormatOwnText(11700, "*", name.c_str()) + " WHERE ";
  // The filter begins with " AND", so a condition has to stand before it even when nothing else
  // limits the selection.
  if (!hasCode && !directOnly) sql += "1=1";
  if (directOnly) {
    // Shuts out codes with too many levels by counting slashes. Without a code the pattern is
    // '%/%', which leaves codes with no slash. For 01 the level count is 0, one "/%" is added, and
    // '%/%/%' shuts out 01/2/15 but leaves 01/2; the prefix test then keeps only what lies below
    // 01.
    sql += "NOT MCOD LIKE '%/%";
    for (int i = hasCode ? AcctCodeLevelCount(code) + 1 : 0; i > 0; --i) sql += "/%";
    sql += "'";
    if (hasCode) sql += " AND ";
  }
  if (hasCode) {
    std::string test;
    if (!PrefixTest(code, test)) return false;
    sql += test;
  }
  sql += filter;
  return true;
}

// Carries the typed action and its data through the single untyped pointer of the record walks;
// WalkAction unpacks it again.
struct TCodeWalk {
  TCodeItemAction action;
  void* data;
};

bool WalkAction(TDbRecord* record, void* data) {
  auto* walk = static_cast<TCodeWalk*>(data);
  return walk->action(static_cast<TCodeItem*>(record), walk->data);
}

// The list compares whole nodes, so the code is wrapped in a probe item and a probe node for the
// search. The node returned still belongs to the list.
TCodeNode* FindCodeNode(TCodeTable* table, const unsigned char* code) {
  TCodeItem probeItem;
  probeItem.InitFields();
  probeItem.Code = PStr(Chars(code));
  TCodeNode probe(&probeItem);
  int32_t index = 0;
  bool found = table->CodeList->Search(&probe, index);
  probe.Item = nullptr;  // the probe item lives on the stack
  return found ? static_cast<TCodeNode*>(table->CodeList->At(index)) : nullptr;
}

// Scans the whole list once for the node. For 01, at level 0, both 01/2 and 01/2/15 go into All,
// but only 01/2, at level 1, into Direct.
void BuildSubLists(TCodeTable* table, TCodeNode* node) {
  node->All = new TItemList(10, 10);
  node->Direct = new TItemList(10, 10);
  int level = AcctCodeLevelCount(node->Item->Code);
  TCodeNodeList* list = table->CodeList;
  for (int32_t i = 0; i < list->Count; ++i) {
    TCodeItem* item = static_cast<TCodeNode*>(list->At(i))->Item;
    // Below the node only, as the selection by SQL gives them.
    if (item == node->Item || !AcctCodeMatches(item->Code, node->Item->Code)) continue;
    node->All->Insert(item);
    if (AcctCodeLevelCount(item->Code) == level + 1) node->Direct->Insert(item);
  }
}

int32_t WalkCodeList(TCodeTable* table, const unsigned char* code, TCodeItemAction action, void* data,
                     bool directOnly) {
  TCodeNodeList* list = table->CodeList;
  if (!code || !code[0]) {
    for (int32_t i = 0; i < list->Count; ++i) {
      TCodeItem* item = static_cast<TCodeNode*>(list->At(i))->Item;
      if (directOnly && AcctCodeLevelCount(item->Code) != 0) continue;
      if (action(item, data)) return item->Id;
    }
    return -1;
  }
  TCodeNode* node = FindCodeNode(table, code);
  if (!node) return -1;
  // An item that reports no children ends the walk here, whatever codes the list holds below it.
  if (!node->Item->HasChildren()) return -1;
  // Both lists are built together and kept as long as the node, so a non-null All means that
  // Direct is there too.
  if (!node->All) BuildSubLists(table, node);
  TItemList* items = directOnly ? node->Direct : node->All;
  for (int32_t i = 0; i < items->Count; ++i) {
    auto* item = static_cast<TCodeItem*>(items->At(i));
    if (action(item, data)) return item->Id;
  }
  return -1;
}

}  // namespace

//--- Selection

int32_t SelectCodeItemsFn(TCodeTable* table, const unsigned char* code, TCodeItemAction action, void* data,
                          bool directOnly) {
  // A code of 50 characters leaves no room for "/" and a further level, so nothing can lie below
  // it.
  if (code && code[0] >= kAcctCodeMax) return -1;
  if (table->CodeList) return WalkCodeList(table, code, action, data, directOnly);
  std::string sql;
  if (!SelectionSql(table, code, directOnly, sql)) return -1;
  TCodeWalk walk{action, data};
  // An empty text is not a failure: it asks for a walk over the whole table without SQL.
  if (sql.empty()) return ForEachRecordFn(table, WalkAction, &walk);
  DbeCursor* cursor = nullptr;
  if (!OpenSqlCursor(table, sql.c_str(), cursor)) return -1;
  int32_t result = ForEachCursorRecord(table, cursor, WalkAction, &walk);
  CloseCursor(cursor);
  return result;
}

TCodeItem* FindCodeRecord(TCodeTable* table, TCodeItem* item) {
  if (!item) return nullptr;
  return static_cast<TCodeItem*>(FindFirstByValues(table, item));
}

TCodeItem* FindCodeItem(TCodeTable* table, const unsigned char* code) {
  if (table->CodeList) {
    TCodeNode* node = FindCodeNode(table, code);
    // Cloned because the node keeps its own item while the caller frees the result. A class that
    // does not override Clone gets nil here.
    return node ? node->Item->Clone() : nullptr;
  }
  if (!CanAccessScet(code, 0)) return nullptr;
  TCodeItem probe;
  probe.InitFields();
  probe.Code = PStr(Chars(code));
  CutPStr(probe.Code, kAcctCodeMax);
  return FindCodeRecord(table, &probe);
}

TCodeItem* FindParentCodeItem(TCodeTable* table, const unsigned char* code) {
  int levels = AcctCodeLevelCount(code);
  if (levels <= 0) return nullptr;
  PStr parent;
  // For 01/2/15 the level count is 2, so the parent is taken at level 1: 01/2.
  AcctCodeParent(code, levels - 1, parent);
  return FindCodeItem(table, parent);
}

int32_t CountDirectSubCodes(TCodeTable* table, const unsigned char* code) {
  int32_t count = 0;
  // The action answers false each time so that the walk runs to its end; a selection that cannot
  // start leaves the count at 0.
  SelectCodeItems(table, code, [&](TCodeItem*) { ++count; return false; }, true);
  return count;
}

// Counts in the database even while the list is in memory, so the answer does not depend on
// HasChildren as the walk through CodeList does.
int32_t CountSubCodes(TCodeTable* table, const unsigned char* code) {
  if (!code || code[0] >= kAcctCodeMax) return 0;
  std::string name, test;
  if (!GetTableName(table, name) || !PrefixTest(code, test)) return 0;
  std::string sql = FormatOwnText(11700, "COUNT(*)", name.c_str()) + " WHERE (" + test + ")";
  int32_t count = 0;
  return ReadSqlInt(table, sql.c_str(), count) ? count : 0;
}

bool HasSubCodes(TCodeTable* table, const unsigned char* code) { return CountSubCodes(table, code) > 0; }

//--- The list in memory

bool LoadCodeList(TCodeTable* table) {
  // Only the first of nested uses loads the list; later ones just raise the count, and each needs
  // its own ReleaseCodeList.
  if (++table->ListUsers > 1) return true;
  delete table->CodeList;
  table->CodeList = nullptr;
  auto* list = new TCodeNodeList;
  int32_t result = SelectCodeItems(table, nullptr, [&](TCodeItem* item) {
    TCodeItem* copy = item->Clone();
    if (!copy) return false;
    auto* node = new TCodeNode(copy);
    // An item the list does not take would have no owner, so its node is freed at once, together
    // with the clone.
    if (!list->Insert(node)) delete node;
    return false;
  }, false);
  // The action never answers true, so any result other than -1, such as -2, means that reading
  // broke off. The use is taken back, so a failed call must not be paired with ReleaseCodeList.
  if (result != -1) {
    --table->ListUsers;
    delete list;
    return false;
  }
  // Set only once the list is complete: while CodeList is null, the selection above reads the
  // table and not a half-filled list.
  table->CodeList = list;
  return true;
}

void ReleaseCodeList(TCodeTable* table) {
  if (--table->ListUsers > 0) return;
  // Keeps a surplus release from leaving a negative count, which would upset the next nesting.
  table->ListUsers = 0;
  delete table->CodeList;
  table->CodeList = nullptr;
}

//--- Texts

void CodeNameOneLine(const unsigned char* name, PStr& out) {
  out = PStr(Chars(name));
  ReplaceChar('\r', ' ', out);
  ReplaceChar('\n', ' ', out);
}

void GetCodeNameText(TCodeItem* item, PStr& out) {
  out = PStr();
  if (!item) return;
  std::string head = Chars(item->Code) + " \"";
  // 52 is a code of 50 characters plus the blank and the opening quote. With a name of 200 and the
  // closing quote the text reaches 253 characters, within the 255 of a short string.
  if (head.size() > 52) head.resize(52);
  PStr name;
  CodeNameOneLine(item->Name, name);
  out = PStr(head + std::string(name.View()) + "\"");
}

void GetCodeNameOrCode(TCodeTable* table, const unsigned char* code, PStr& out) {
  TCodeItem* item = FindCodeItem(table, code);
  if (item) GetCodeNameText(item, out); else out = PStr(Chars(code));
  delete item;
}
