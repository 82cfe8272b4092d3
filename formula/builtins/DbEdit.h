#pragma once
// The database editor built-ins of programs (БД_ВЫБОР, БД_РЕДАКТОР) and what
// they hand to the window layer: the arguments as read, the window's view of
// them, the table behind them, and the calls of the program's handlers.
//
// The window itself belongs to the window layer, which installs it with
// SetDbEditWindow; without it both built-ins answer as for a cancelled window
// and say that the window cannot be opened.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TModuleBase;
class TFormulaObject;
class TNamedValueList;

// Permission bits of the argument record.
constexpr uint16_t kDbEditMayEdit = 0x01, kDbEditMayAdd = 0x02, kDbEditMayDelete = 0x04,
                   kDbEditEnterRunsHandler = 0x08, kDbEditEditor = 0x10;

// Column flags.
constexpr uint32_t kDbColNewOnly = 0x01,       // entered only in a new record
    kDbColHandlerAtStart = 0x04,                // the field handler runs as editing starts
    kDbColHandlerOnly = 0x08,                   // not typed, only the handler changes it
    kDbColHidden = 0x10;                        // dropped before the window opens

// Handler kinds (the letter before the colon).
enum TDbEditHandlerKind : uint8_t {
  kDbhBeforeAdd = 1,      // Д: a new record is about to be stored; false refuses
  kDbhBeforeChange = 2,   // И: a changed record is about to be stored; false refuses
  kDbhDelete = 3,         // У: instead of the delete question
  kDbhOpenNew = 4,        // Н: the record dialog opens for a new record; false: read-only
  kDbhOpenExisting = 5,   // П: the same for an existing record
  kDbhAdd = 6,            // А: instead of the record dialog on add
  kDbhEdit = 7,           // М: instead of the record dialog on edit
  kDbhEnter = 8,          // В: Enter while permission 0x08 is set
  kDbhSelectAll = 9,      // Ж: select all / none (logical parameter)
  kDbhFilter = 10,        // Ф: method, the filter button
  kDbhSort = 11,          // С: method, the sort button
  kDbhSettings = 12,      // Й: method, the settings button
  kDbhCommand = 13,       // К: method, user menu commands and user buttons
};
// The kind of a handler word's first letter (upper-cased 1251); 0 none.
uint8_t DbEditHandlerKind(unsigned char letter);

// Bits of the window option word.
constexpr uint32_t kDbWinToggleEnter = 0x20,  // command 174 toggles permission 0x08
    kDbWinSelectAll = 0x40, kDbWinFilter = 0x280, kDbWinSort = 0x300, kDbWinSettings = 0x4200,
    kDbWinStartAdd = 0x400, kDbWinStartEdit = 0x800, kDbWinStartDelete = 0x1000,
    kDbWinCellCursor = 0x2000;  // посл_ред_столбец gets the current column's name
// The button word: standard dialog buttons.
constexpr uint32_t kDbBtnOk = 0x40, kDbBtnChoose = 0x80, kDbBtnCancel = 0x100;
// User menu and button command numbers.
constexpr int kDbUserMenuFirst = 47552, kDbUserMenuLast = 47600;
constexpr int kDbUserButtonFirst = 47610, kDbUserButtonLast = 47615;

// A program function the window calls: library and function names; in
// compiled code the compiled call (the function's number).
struct TDbEditCall {
  std::string Library, Function;  // 1251
  std::vector<uint8_t> Code;       // empty when interpreted
  uint8_t ParamType = 0;           // the by-reference parameter's type
};

struct TDbEditHandler {
  uint8_t Kind = 0;  // TDbEditHandlerKind
  std::string Name;  // "_Handler_" and the letter, or the kind's number when loaded from code
  TDbEditCall Call;
};

// A column of the window. Type, length and decimals come from the table's
// field of the same name when the window opens.
struct TDbEditColumn {
  std::string Name;     // 1251, capitals
  std::string Caption;  // 1251
  int32_t Width = 0;    // display width in characters
  uint32_t Flags = 0;   // kDbCol*
  uint8_t Type = 0;     // language value type
  uint16_t Length = 0;
  uint8_t Decimals = 0;
  int32_t Field = 0;    // 1-based field number of the table (0 not yet known)
  bool HasHandler = false;  // a field handler is attached
  TDbEditCall Handler;
};

// An option entry as read from the call: number, name (for "@"), and value.
struct TDbEditOption {
  uint8_t Number = 0;  // 1..13, 0 "@" name, 255 "@@"
  std::string Name;    // 1251
  uint8_t Type = 0;
  unsigned char Value[256] = {};  // not for a list
  std::vector<std::string> Texts;  // a list's texts, copied when the call was read
};

// The argument record of both built-ins, owned by the group's record until
// the run routine takes it.
struct TDbEditArgs {
  bool Editor = false;  // БД_РЕДАКТОР
  std::string Title;
  uint16_t HelpContext = 0;
  uint16_t Permissions = 0;
  TFormulaObject* Table = nullptr;  // not owned; nil: the module's current table
  std::vector<TDbEditColumn> Columns;
  int32_t StartRow = 0;    // 0-based
  int32_t SearchColumn = 0;  // 1-based, 0 none
  std::vector<TDbEditHandler> Handlers;
  std::vector<TDbEditOption> Options;
};
// The defaults of either built-in.
void InitDbEditArgs(TDbEditArgs& args, bool editor);

// The records of the table the window shows: a ТИП_SQL or a ТИП_БД object
// seen the same way. Rows count from 0; a write reports its own error.
class TDbEditTable {
 public:
  virtual ~TDbEditTable() = default;
  virtual bool RowCount(int32_t& count) = 0;
  // Makes row the current record (read into the object's record buffer).
  virtual bool GoToRow(int32_t row) = 0;
  // Field n (1-based) of the current record: language type and value.
  virtual bool GetField(int32_t n, uint8_t& type, unsigned char* value256) = 0;
  // A blank new record in the buffer; PutField fills it or changes the current one.
  virtual bool BeginNew() = 0;
  virtual bool PutField(int32_t n, uint8_t type, const void* value) = 0;
  virtual bool Insert() = 0;  // stores the new record
  virtual bool Update() = 0;  // stores the changed current record
  virtual bool Delete() = 0;  // deletes the current record
  virtual std::string FileName() = 0;
};

struct TDbEditSizes {
  int32_t NameWidth = -1;   // field-name column of the record dialog; -1 default
  int32_t ValueWidth = -1;  // value column; -1 default
  int32_t FieldRows = 10;   // rows of the field table of the record dialog
};

// What the window gets. Everything is owned by the run routine for the time
// the window runs.
struct TDbEditWindowParams {
  TModuleBase* Module = nullptr;
  TFormulaObject* Object = nullptr;  // the table object
  uint8_t ObjectType = 0;            // 16 ТИП_SQL, 11 ТИП_БД
  TDbEditTable* Table = nullptr;
  bool Editor = false;
  std::string Title;
  uint16_t HelpContext = 0;
  std::string HelpText;  // opened instead of the help context when not empty
  std::string Message;   // shown above the table when not empty
  std::vector<TDbEditColumn> Columns;
  int32_t SearchColumn = 0;  // 1-based, 0 none
  int32_t StartColumn = 0;   // 1-based, 0 the first
  std::vector<TDbEditHandler> Handlers;
  std::vector<std::string> UserMenu;     // texts of the ТИП_СПИСОК given
  std::vector<std::string> UserButtons;  // each "caption|command"
  std::unique_ptr<TNamedValueList> NamedValues;  // pushed as the edit record while a handler runs
  TDbEditSizes Sizes;
  uint32_t Options = 0;  // window option word (kDbWin*, permission bits 0x01..0x08)
  uint32_t Buttons = 0;  // kDbBtn*
  int32_t Rows = 15;
  int32_t Row = 0;  // in: the start row; out: the row the window closed on (-1 empty table)

  TDbEditWindowParams();
  ~TDbEditWindowParams();
  const TDbEditHandler* FindHandler(uint8_t kind) const;
};

enum class TDbEditOutcome { Ok, Cancel, Failed };
using TDbEditWindow = std::function<TDbEditOutcome(TDbEditWindowParams& params)>;
// The window layer's window; an empty function removes it.
void SetDbEditWindow(TDbEditWindow window);

// The program's handler of that kind on a value of its parameter's type
// (string or logical, 256 bytes); answer is the function's result. When the
// handler answers true the value holds what the parameter held at its end.
// False when the call failed (reported); no handler of the kind: true and answer
// true, value unchanged.
bool CallDbEditHandler(TDbEditWindowParams& params, uint8_t kind, void* value256, bool& answer);
// The same for a column's field handler (its parameter of the column's handler type).
bool CallDbEditFieldHandler(TDbEditWindowParams& params, const TDbEditColumn& column, void* value256,
                            bool& answer);

// The table kinds: how a table object of a type is opened for the window.
// ТИП_SQL is built in; ТИП_БД registers itself.
struct TDbEditTableKind {
  // Checks the object and opens its table (reports "Нет открытой базы данных"
  // itself only when it wants another text; false otherwise suffices).
  std::function<bool(TModuleBase* module, TFormulaObject* object)> Open;
  std::function<std::unique_ptr<TDbEditTable>(TModuleBase* module, TFormulaObject* object)> Make;
  // The table's fields as columns (name, type, length, decimals, field number, width).
  std::function<std::vector<TDbEditColumn>(TFormulaObject* object)> Columns;
  std::function<bool(TFormulaObject* object)> IsTemporary;
  // After the window: the record buffer is cleared.
  std::function<void(TFormulaObject* object)> AfterWindow;
};
void RegisterDbEditTableKind(uint8_t objectType, TDbEditTableKind kind);
// The records and the fields of a table object of a registered kind (an SQL
// object with its table open, a dBASE object); nil / empty for another object.
std::unique_ptr<TDbEditTable> NewDbEditTable(TModuleBase* module, TFormulaObject* object);
std::vector<TDbEditColumn> DbEditTableColumns(TFormulaObject* object);

// The window whose handler runs (innermost), nil when none.
TDbEditWindowParams* RunningDbEditWindow();

namespace builtins {
bool RegisterDbEditGroups();
}  // namespace builtins
