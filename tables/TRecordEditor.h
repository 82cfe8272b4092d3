#pragma once
// The record editor: one record edited either in a dialog or in place, in the
// row of a table window, through one set of field operations, so that a
// concrete editor's code is the same in both modes. In place its field objects
// are the row's cell values, which it owns; the edit controller of the grid
// keeps it for the row, checks the fields and has it store the record.
//
// A field passed to the field operations is the field object: a cell value in
// place, a control of the dialog in dialog mode.
#include <windows.h>
#include <cstdint>
#include <string>
#include "core/TBaseObj.h"

class TCellValue;
class TEditController;
class TRecordDialog;
class TUiObject;
class TUiWindow;
class TTableGrid;
class TTableFrame;

constexpr int kRecordFieldCount = 16;

// The part the edit controller sees: the field objects, the failing field and
// the first ten operations, which both editors below share.
class TRecordEditorBase : public TBaseObj {
 public:
  TCellValue* Fields[kRecordFieldCount] = {};  // in place the row's cell values, owned
  int32_t FailingField = -1;

  virtual bool IsInPlace() = 0;
  virtual bool ReservedFlag() = 0;
  // Loads the row in place; false when neither loading nor a new record succeeds.
  virtual bool OpenInPlace() = 0;
  virtual void EndInsert() {}
  virtual bool RefreshControls() = 0;
  virtual bool LoadRecord() { return false; }
  virtual bool PrepareNewRecord() = 0;
  virtual bool StoreRecord() { return false; }
  virtual bool BuildInPlace() { return true; }

  // Frees the field objects (those of an in-place editor are its own).
  void FreeFields();
  // Asks each existing field, in order, to validate itself (with messages when
  // report is set): 0 all valid; 1 refused with nothing shown; 2 refused after a
  // message, the field's index kept in FailingField.
  int CheckFields(bool report);
};

// The owner given to the constructor: the edit controller in place, the parent
// window in dialog mode.
struct TRecordOwner {
  TEditController* Controller = nullptr;
  TUiObject* Window = nullptr;
  TRecordOwner(TEditController* controller) : Controller(controller) {}
  TRecordOwner(TUiObject* window) : Window(window) {}
};

class TRecordEditor : public TRecordEditorBase {
 public:
  TRecordDialog* Dialog = nullptr;        // nil in place
  TEditController* Controller = nullptr;  // in place; nil in dialog mode
  uint8_t InPlaceNew = 0;                 // in-place loading fell back to a new record
  uint8_t NewRecord = 0;
  TTableGrid* TableWindow = nullptr;
  TTableFrame* EmbeddedControl = nullptr;  // embedding variant
  int32_t MinEmbeddedRows = 0;

  // Made with NewObj: InitFields decides the mode by IsInPlace, after which an
  // in-place editor builds the row's cell values and a dialog editor makes its
  // dialog (whose construction runs BuildControls). A dialog that cannot be
  // made leaves Dialog nil.
  TRecordEditor(TRecordOwner owner, const char* title, int side, bool newRecord, TTableGrid* table);
  // The embedding variant: the dialog holds a table frame of its own (PlaceEmbedded).
  TRecordEditor(TRecordOwner owner, const char* title, int side, bool newRecord, TTableGrid* table,
                int32_t minEmbeddedRows);
  ~TRecordEditor() override;
  bool InitFields() override;

  // Virtual operations in their order (dialog mode / in place).
  bool IsInPlace() override { return false; }
  bool ReservedFlag() override { return false; }
  bool OpenInPlace() override;
  void EndInsert() override;
  bool RefreshControls() override;
  bool LoadRecord() override;
  bool PrepareNewRecord() override;
  bool StoreRecord() override;
  // The destructor's work that the dialog's destructor runs: in place frees
  // the field objects.
  virtual void DestructFields();
  virtual bool QueryClose();
  virtual bool AfterShow();
  // Makes the dialog's controls (each editor type); run by the dialog's construction.
  virtual bool BuildControls() { return true; }
  virtual bool AddStdButtons(uint32_t flags);
  virtual bool HandleButton(unsigned command);
  virtual void EndModal(int code);
  virtual void Move(int direction);
  virtual bool CanMove(bool forward);
  // Dialog: whether the user changed the field since last asked.
  virtual bool FieldChanged(void* inputField);
  virtual void LoadFromBuffer(void* buffer);
  virtual void StoreToBuffer(void* buffer);
  virtual void GetCaption(bool newRecord, std::string& text);
  virtual bool Refresh() { return RefreshControls(); }

  // Runs the dialog modally; its end code, 2 without a dialog.
  int Execute(void* buffer);
  // Runs the dialog and frees it, and with it this editor; true for OK or Yes.
  // Without a dialog the editor is freed and false answered.
  bool ExecuteAndFree(void* buffer);
  TRecordDialog* GetDialog() const { return Dialog; }
  bool IsNewRecord() const;
  void SetHelpContext(uint16_t context);

  // Field operations: on the dialog's controls or the row's cell values; a nil
  // field is ignored.
  void EnableField(void* field, bool enable);
  void EnableCommand(unsigned command, bool enable);
  void EnableItems(void* field, uint16_t mask, bool enable);
  uint16_t EnabledItems(void* field);
  // Number fields take a double, money fields kopecks; in place the cell text
  // is rewritten with the decimals.
  void PutNumber(void* field, const void* value8, int decimals);
  void GetNumber(void* field, void* value8);
  void GetWord(void* field, uint16_t& value);
  void SetCheck(void* field, uint16_t state);
  void GetCheck(void* field, uint16_t& state);
  void SetValueText(void* field, const std::string& text);
  bool IsFieldEmpty(void* field);
  bool AddControl(TUiWindow* control, const char* label);
  bool AddControlEx(TUiWindow* control, const char* label, bool labelAtLeft, int offset, bool grow);
  bool AddButton(const char* caption, unsigned command, uint32_t flags);
  void CharSize(int32_t& width, int32_t& height);
  RECT CellRect(int column, int row, int widthChars, int heightLines);
  void DisableEnterAdvance();
  bool DefaultStoreRecord();
  // Places the embedding variant's table frame: at least max(5, the minimal
  // rows) rows; Enter stops moving between fields also without a frame.
  void PlaceEmbedded(TTableFrame* control, int column, const char* label, int row);
  bool TableInDialog();
  void Repaint();

 protected:
  TCellValue* InPlaceField(void* field);
  // The field as a control of the dialog; nil in place.
  TUiObject* DialogField(void* field);
  // The value's cell text is rewritten (in place).
  void RewriteCellText(TCellValue* value, const std::string& text);

 private:
  TRecordOwner owner_;
  std::string title_;
  int side_;
};

// An in-place-only editor: the owner (the controller), the new-record flag and
// the object whose record it edits. Its descendants load, store and build the row.
class TRowRecordEditor : public TRecordEditorBase {
 public:
  TEditController* Owner = nullptr;
  uint8_t NewRecord = 0;
  void* Source = nullptr;

  // Made with NewObj, which fails when BuildInPlace fails.
  TRowRecordEditor(TEditController* owner, bool newRecord, void* source)
      : Owner(owner), NewRecord(newRecord), Source(source) {}
  bool InitFields() override { return BuildInPlace(); }
  bool IsInPlace() override { return true; }
  bool ReservedFlag() override { return true; }
  ~TRowRecordEditor() override { FreeFields(); }
  bool OpenInPlace() override;  // as the record editor's, without the edit lock
  bool RefreshControls() override { return true; }
  bool PrepareNewRecord() override { return true; }

 private:
  uint8_t inPlaceNew_ = 0;
};
