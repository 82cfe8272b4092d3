#pragma once
// The record editor: one record edited either in a dialog or in place, in the
// row of a table window, through one set of field operations, so that a
// concrete editor's code is the same in both modes. In place its field objects
// are the row's cell values, which it owns; the edit controller of the grid
// keeps it for the row, checks the fields and has it store the record.
//
// A field passed to the field operations is the field object: a cell value in
// place, a control of the dialog in dialog mode.
#include <cstdint>
#include <string>
#include "core/TBaseObj.h"

class TCellValue;
class TEditController;
class TRecordDialog;
class TUiObject;
class TTableGrid;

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

  // Made with NewObj: InitFields decides the mode by IsInPlace, after which an
  // in-place editor builds the row's cell values.
  TRecordEditor(TRecordOwner owner, const char* title, int side, bool newRecord, TTableGrid* table);
  ~TRecordEditor() override;
  bool InitFields() override;

  // Virtual operations in their order (dialog mode / in place).
  bool IsInPlace() override { return false; }
  bool ReservedFlag() override { return false; }
  bool OpenInPlace() override;
  void EndInsert() override;
  bool RefreshControls() override;
  bool PrepareNewRecord() override { return false; }
  virtual bool QueryClose() { return true; }
  virtual bool AfterShow() { return true; }
  virtual bool BuildControls() { return true; }
  virtual bool AddStdButtons(uint32_t flags) { return false; }
  virtual bool HandleButton(unsigned command) { return true; }
  virtual void EndModal(int code) {}
  virtual void Move(int direction) {}
  virtual bool CanMove(bool forward) { return true; }
  virtual bool FieldChanged(void* inputField) { return true; }
  virtual void LoadFromBuffer(void* buffer);
  virtual void StoreToBuffer(void* buffer);
  virtual void GetCaption(bool newRecord, std::string& text) { text.clear(); }
  virtual bool Refresh() { return RefreshControls(); }

  TRecordDialog* GetDialog() const { return Dialog; }
  bool IsNewRecord() const { return NewRecord; }
  void SetHelpContext(uint16_t context) {}

  // Field operations; a nil field is ignored.
  void EnableField(void* field, bool enable);
  void EnableCommand(unsigned command, bool enable) {}
  void EnableItems(void* field, uint16_t mask, bool enable);
  uint16_t EnabledItems(void* field);
  // Number fields take a double, money fields kopecks; the cell text is
  // rewritten with the decimals.
  void PutNumber(void* field, const void* value8, int decimals);
  void GetNumber(void* field, void* value8);
  void GetWord(void* field, uint16_t& value);
  void SetCheck(void* field, uint16_t state);
  void GetCheck(void* field, uint16_t& state);
  void SetValueText(void* field, const std::string& text);
  bool IsFieldEmpty(void* field) { return false; }
  bool AddControl(TUiObject* control, const char* label) { return false; }
  bool AddControlEx(TUiObject* control, const char* label, bool labelAtLeft, int offset, bool grow) {
    return false;
  }
  bool AddButton(const char* caption, unsigned command, uint32_t flags) { return true; }
  void DisableEnterAdvance() {}
  bool DefaultStoreRecord() { return true; }
  bool TableInDialog();
  void Repaint();

 protected:
  TCellValue* InPlaceField(void* field);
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
