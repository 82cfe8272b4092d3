#pragma once
// The database windows that programs open over their tables: a selection
// dialog with one row per record (the record number first), the record dialog
// that shows one record as a grid of fields and values edited in place, and
// the program's handlers around every command. They are table windows like
// the others: the keys, the block, copying, printing and the column settings
// are the table grid's.
#include <cstdint>
#include <memory>
#include <string>

#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TTypedValue.h"
#include "formula/runtime/EditStacks.h"
#include "tables/TCollectionGrid.h"
#include "tables/TEditController.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "tables/UserCommands.h"
#include "formula/builtins/DbEdit.h"
#include <vector>

class TModuleBase;
class TSqlObject;

// What the window asks of the program that opened it: its handlers. The
// program's own calls them through the built-ins' handler calls; tests give
// handlers of their own.
class TDbWindowProgram {
 public:
  virtual ~TDbWindowProgram() = default;
  virtual bool HasHandler(uint8_t kind) = 0;
  // The handler of the kind with the value passed by reference; true only
  // when it ran and answered true (the value then holds what it left).
  virtual bool CallHandler(uint8_t kind, uint8_t type, void* value) = 0;
  // The column's field handler; true when it ran, its answer in answer.
  virtual bool CallFieldHandler(const TDbEditColumn& column, uint8_t type, void* value, bool& answer) = 0;
};

// A window over a file alone: no program, no handlers.
class TNoDbWindowProgram : public TDbWindowProgram {
 public:
  bool HasHandler(uint8_t) override { return false; }
  bool CallHandler(uint8_t, uint8_t, void*) override { return false; }
  bool CallFieldHandler(const TDbEditColumn&, uint8_t, void*, bool&) override { return false; }
};

// The program behind a window opened by БД_ВЫБОР or БД_РЕДАКТОР.
class TDbEditProgram : public TDbWindowProgram {
 public:
  explicit TDbEditProgram(TDbEditWindowParams& params) : params_(params) {}
  bool HasHandler(uint8_t kind) override { return params_.FindHandler(kind) != nullptr; }
  bool CallHandler(uint8_t kind, uint8_t type, void* value) override;
  bool CallFieldHandler(const TDbEditColumn& column, uint8_t type, void* value, bool& answer) override;

 private:
  TDbEditWindowParams& params_;
};

// Runs the window its description asks for (the installed window of the built-ins).
// The owner: nil for the program module's dialog parent.
TDbEditOutcome RunDbEditWindow(TDbEditWindowParams& params, TDbWindowProgram& program, TUiObject* owner = nullptr);
// Views and edits a table file; false when it cannot be opened.
bool OpenTableFileWindow(TUiObject* owner, const char* fileName);
// The value of the field of a record the user picks from a dBASE file: true
// also when the user cancels (text unchanged); false when the file, the
// chosen record or the field cannot be read. Texts 1251.
bool ChooseDbfFieldValue(TUiObject* owner, std::string& text, const std::string& field, const std::string& fileName);
// A TDbEditTable over an open SQL table object (not owned).
std::unique_ptr<TDbEditTable> NewSqlEditTable(TModuleBase* module, TSqlObject* object);
// One column per field of the open table, captioned by its name.
std::vector<TDbEditColumn> SqlTableColumns(TSqlObject* table);
// The value as the list and the field grid show it; right: numbers and logical values.
std::string DbValueText(const TDbEditColumn& column, const void* value, uint8_t type, bool& right);
std::string DbColumnCaption(const TDbEditColumn& column);

class TSqlListGrid;

// The window's context while one of its handlers runs: the window itself
// and, with a record, a scope holding copies of its values,
// which the handler reads and changes and which go back on WriteBack.
class TDbHandlerContext {
 public:
  TDbHandlerContext(TSqlListGrid* grid, TNamedValueList* record);
  ~TDbHandlerContext();
  TDbHandlerContext(const TDbHandlerContext&) = delete;
  TDbHandlerContext& operator=(const TDbHandlerContext&) = delete;
  void WriteBack();

 private:
  TNamedValueList* record_;
  bool window_ = false, scoped_ = false;
};

class TSqlSelectDialog : public TFilterSelectDialog {
 public:
  TDbEditWindowParams& Params;
  TDbWindowProgram& Program;
  TSqlListGrid* List = nullptr;
  std::unique_ptr<TExtActionList> UserMenu;      // nil: none
  std::unique_ptr<TListCommandList> UserButtons;  // nil: none

  TSqlSelectDialog(TUiObject* owner, TDbEditWindowParams& params, TDbWindowProgram& program);
  bool AddButtons(uint32_t flags) override;
  TTableGrid* CreateGrid(TSelectTableFrame* frame, uint32_t options, void* gridParameter) override;
};

class TSqlListGrid : public TColumnListGrid, public TEditorWindowLink {
 public:
  TDbEditWindowParams& Params;
  TDbWindowProgram& Program;
  TDbEditTable* Table;
  std::vector<TDbEditColumn>& Fields;  // the window description's columns
  bool SqlKind;  // a ТИП_SQL table: copying, pasting, the buttons' handlers, the attributes
  int32_t HeaderLines = 1;
  int32_t BusyCount = 0;  // above 0 while the grid moves the table itself
  TSqlSelectDialog* Dialog;

  TSqlListGrid(TSelectTableFrame* frame, TSqlSelectDialog* dialog, uint32_t options);
  void Destruct() override;

  int32_t ColumnCount() override;
  int32_t RowCount() override;
  int32_t GetFixedColumnCount() override { return 1; }
  int32_t GetHeaderLineCount() override { return HeaderLines; }
  uint16_t GetRowLayout() override { return 0x0301; }
  TTaggedStrNode* GetRowCells(int32_t row) override;
  bool GetSettingsSection(PStr& section) override { return false; }
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;

  void EditRow(bool add) override;
  void ChooseRow() override;
  void DeleteRow() override;
  void MarkRows(bool all) override;
  bool CanCut() override { return SqlKind; }
  void CopyRows() override;
  bool CanPaste() override;
  void PasteRows() override;
  void RunCommand175() override { RunTitleHandler(kDbhFilter); }
  void RunCommand176() override { RunTitleHandler(kDbhSort); }
  void RunCommand177() override;
  void RunListCommand(const std::string& action) override;
  void GetColumnValueText(int32_t column, std::string& text) override;
  int32_t OwnerListRows() override { return Params.Rows; }

  bool ReadAttr(const unsigned char* name, void* value, uint8_t& type) override;
  bool WriteAttr(const unsigned char* name, const void* value, uint8_t type) override;
  TMenuExtension* NewMenuExtension() override;

  // Handler calls: with a record (kinds 1-8) the record's values are the
  // handler's to read and change, and come back when it answers true.
  bool CallRecordHandler(int kind, TNamedValueList* record);
  bool CallPlainHandler(int kind, uint8_t type, void* value);
  bool HasHandler(int kind) { return Program.HasHandler(uint8_t(kind)); }
  // The table at the row (from 0); the record's values read (the caller's); nil reported.
  TNamedValueList* ReadRecordAt(int32_t row);
  // The empty values of a new record, one per column.
  TNamedValueList* NewRecordValues();
  // Stores the values as a new record; false reported.
  bool InsertValues(TNamedValueList* values);
  bool UpdateValuesAt(int32_t row, TNamedValueList* values);
  // The record dialog: 0 edit the current record, 1 a new one, 2 the pasted values.
  void RunRecordDialog(int mode, TNamedValueList* pasted);
  void Changed();
  void ShowErrors();

 private:
  void RunTitleHandler(int kind);
  void AfterHandlerAction(bool add);
  TSqlObject* SqlTable();  // nil unless the table is a ТИП_SQL object
  bool PutRecordValues(TNamedValueList* values);
  TObjList handlerColumns_{5, 5};
};

class TRecordFieldGrid;
class TSqlRecordDialog;

// The in-place editing of the field grid: one value, of the row's field.
class TRecordFieldEditor : public TEditController {
 public:
  TRecordFieldGrid* FieldGrid;
  void* PendingValue = nullptr;  // the value being committed while its handler runs
  uint8_t PendingType = 0;

  explicit TRecordFieldEditor(TRecordFieldGrid* grid);
  int32_t DefaultColumn() override { return 1; }
  void BuildRecordEditor() override;
  bool PickText(HWND owner, std::string& text) override;
  bool PickDate(HWND owner, DayNum& date) override;
  bool PickNumber(HWND owner, double& number) override;
  int32_t RowStep(int32_t row) override;
  int CanEditCell(int32_t row, int32_t column, int32_t& subLine, bool nearest) override;

  // Runs the current field's handler on the value; true puts the value back into the editor.
  bool RunFieldHandler(void* value, uint8_t type);
};

// A record as a table of fields: caption and value.
class TRecordFieldGrid : public TColumnListGrid, public TFieldGridLink {
 public:
  uint8_t ReadOnly = 0;
  std::vector<TDbEditColumn>& Fields;  // the list grid's columns
  const TDbEditColumn* Selected = nullptr;
  int32_t NameWidth = 15, ValueWidth = 35;
  TSqlListGrid* List;
  TSqlRecordDialog* Dialog;
  TNamedValueList* Record = nullptr;  // owned

  TRecordFieldGrid(TUiObject* parent, TSqlListGrid* list, TSqlRecordDialog* dialog);
  void Destruct() override;

  bool IsCommandEnabled(unsigned command) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  int32_t ColumnCount() override { return 2; }
  int32_t RowCount() override { return int32_t(Fields.size()); }
  uint16_t GetRowLayout() override { return 0x0301; }
  bool GetSettingsSection(PStr& section) override { return false; }
  bool EditsInPlace() override { return true; }
  void EditRow(bool add) override;

  const TDbEditColumn* FieldAt(int32_t row);
  const TDbEditColumn* CurrentField() { return FieldAt(CurrentRow); }
  const TDbEditColumn* FindField(const unsigned char* upperName);
  bool GetFieldValue(const TDbEditColumn* field, void* value);
  bool SetFieldValue(const TDbEditColumn* field, const void* value);
  bool GetValueByName(const unsigned char* name, void* value, uint8_t& type);
  bool SetValueByName(const unsigned char* name, const void* value, uint8_t type);
  bool SelectField(const unsigned char* name);
  int32_t NextFieldStep(int32_t current);
  // The field is read-only here: flag 0x01 in a stored record, or the whole grid.
  bool IsFieldReadOnly(const TDbEditColumn* field);
  void TakeRecord(TNamedValueList* record);
  TRecordFieldEditor* Editor() { return static_cast<TRecordFieldEditor*>(Controller.get()); }

  // What the handlers reach.
  void CurrentFieldName(PStr& name) override;
  bool FieldType(const unsigned char* name, uint8_t& type) override;
  bool EditingText(PStr& text) override { return false; }
  bool ReadField(const unsigned char* name, void* value, uint8_t& type) override;
  void EndEditing() override;
  bool WriteField(const unsigned char* name, const void* value, uint8_t type) override;
  bool ReadAttr(const unsigned char* name, void* value, uint8_t& type) override {
    return GetValueByName(name, value, type);
  }
  bool WriteAttr(const unsigned char* name, const void* value, uint8_t type) override {
    return SetValueByName(name, value, type);
  }
  bool SetNextField(const unsigned char* name) override { return SelectField(name); }
};

class TSqlRecordFrame : public TTableFrame {
 public:
  TSqlRecordFrame(TSqlRecordDialog* dialog);
  TTableGrid* CreateGrid(void* gridParameter) override;

 private:
  TSqlRecordDialog* dialog_;
};

class TSqlRecordDialog : public TTableRecordDialog {
 public:
  TSqlListGrid* List;
  TRecordFieldGrid* Fields = nullptr;
  TNamedValueList* Pasted = nullptr;  // owned until handed to the field grid
  int32_t TableRows;

  // mode: 0 an existing record, 1 a new one, 2 the insert of pasted values.
  TSqlRecordDialog(TUiObject* owner, TSqlListGrid* list, int mode, TNamedValueList* pasted);
  void Destruct() override;
  bool BuildRecordControls() override;
  void ShowHelp() override;
  bool PrepareNewRecord() override;
  bool LoadRecord() override;
  bool StoreRecord() override;
};

// Installs the windows as the database windows of the built-in library.
void InstallDbWindows();
