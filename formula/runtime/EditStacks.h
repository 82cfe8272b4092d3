#pragma once
// What handlers written in the language reach while the database editor windows
// of a program run them: the record being edited, the named values of the
// window, the window itself and the field grid of a record dialog. Dialogs nest,
// so each kind of context is a program-wide stack whose top is the innermost;
// every push has its pop in the same window operation.
//
// The windows live in the window layer; this layer sees them through the two
// link classes below, which the windows implement.
#include <cstdint>
#include <string>

#include "core/PStr.h"
#include "core/TTypedValue.h"

class TItemList;

// A database editor window as its handlers see it: attributes by name.
class TEditorWindowLink {
 public:
  virtual ~TEditorWindowLink() = default;
  virtual bool ReadAttr(const unsigned char* name, void* value, uint8_t& type) = 0;
  virtual bool WriteAttr(const unsigned char* name, const void* value, uint8_t type) = 0;
};

// The field grid of a record dialog. Names are in capitals.
class TFieldGridLink {
 public:
  virtual ~TFieldGridLink() = default;
  virtual void CurrentFieldName(PStr& name) = 0;
  // The field's value type; false when the grid has no field of that name.
  virtual bool FieldType(const unsigned char* name, uint8_t& type) = 0;
  // The text of the in-place editor of the current field; false when none.
  virtual bool EditingText(PStr& text) = 0;
  virtual bool ReadField(const unsigned char* name, void* value, uint8_t& type) = 0;
  virtual void EndEditing() = 0;
  virtual bool WriteField(const unsigned char* name, const void* value, uint8_t type) = 0;  // redraws the row
  virtual bool ReadAttr(const unsigned char* name, void* value, uint8_t& type) = 0;
  virtual bool WriteAttr(const unsigned char* name, const void* value, uint8_t type) = 0;
  virtual bool SetNextField(const unsigned char* name) = 0;
};

// For a window's ReadAttr: a text or a number put into the caller's value,
// refused when the caller asked for another type (0 takes either).
bool PutAttrText(void* value, uint8_t& type, const std::string& text);
bool PutAttrNumber(void* value, uint8_t& type, double number);

//--- Value scopes: copies of the record's values, owned by the stack
TNamedValueList* PushValueScope();  // nil when out of memory
void PopValueScope();
TNamedValueList* TopValueScope();
// A scope with a copy of every value, named in capitals (cut to 31 characters).
void PushRecordValues(TNamedValueList* values);
// The top scope's values go back to the list's values of exactly the same name.
void WriteBackRecordValues(TNamedValueList* values);
TTypedValue* FindScopeValue(const unsigned char* name);  // the name is put in capitals
bool SetScopeValue(const unsigned char* name, const void* value, uint8_t type);
bool ListScopeNames(TItemList* list);  // TStrItem per name, in name order

//--- Edit records: the named values of a database window, not owned
void PushEditRecord(TNamedValueList* record);
void PopEditRecord();
TNamedValueList* TopEditRecord();
TTypedValue* FindEditField(const unsigned char* name);  // exact name
bool ListEditFields(TItemList* list);

//--- Editor windows, not owned
void PushEditorWindow(TEditorWindowLink* window);
void PopEditorWindow();
TEditorWindowLink* TopEditorWindow();
bool IsWindowAttrName(const unsigned char* name);  // "#" and at least one more character
bool ReadWindowAttr(const unsigned char* name, void* value, uint8_t& type);
bool WriteWindowAttr(const unsigned char* name, const void* value, uint8_t type);

//--- Field grids, not owned; a pushed place is nil until the dialog fills it
void PushFieldGrid();
void SetTopFieldGrid(TFieldGridLink* grid);
void PopFieldGrid();
TFieldGridLink* TopFieldGrid();
bool ReadGridField(const unsigned char* name, void* value, uint8_t& type);
bool WriteGridField(const unsigned char* name, const void* value, uint8_t type);
bool SetGridNextField(const unsigned char* name);
void GetGridCurrentFieldName(PStr& name);

//--- The dialog action of record dialogs (custom_dlg_action)
// 1 first, 2 next, 3 prev, 4 last, 5 repeat, 6 continue, 7 ok, 8 cancel; 0 none.
uint8_t GetCustomDlgAction();
void SetCustomDlgAction(uint8_t code);
void CustomDlgActionWord(uint8_t code, PStr& word);
bool ParseCustomDlgAction(const unsigned char* word, uint8_t& code);

// Handlers' reads of a field or named value (РЕД_ПОЛЕ): a "#" name from the top
// window; any other from the top grid, the top scope, then the top edit record.
bool ReadEditValue(const unsigned char* name, void* value, uint8_t& type);
// УСТ_РЕД_ПОЛЕ: the same order without the edit record.
bool WriteEditValue(const unsigned char* name, const void* value, uint8_t type);

// At program exit.
void FreeEditStacks();
