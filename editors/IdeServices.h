#pragma once
// The language tooling's way into the editor windows: the text a window shows
// for the compiler, and the services of a blank's window (its symbols, the
// viewer's requests) through the interface the blank windows implement.
#include <cstdint>
#include <string>

class TUiObject;
class TItemList;

// Appends the window's text (lines cut at 255 characters; ВЫЧИСЛИТЬ and КОНЕЦ
// lines emptied, КОНЕЦ appended); false when the window has no editor.
bool GetFormulaLines(TUiObject* window, TItemList* list);
// The compiler takes the shown text of the window it is given through this.
void InstallEditorTextSource();

// A blank's symbol as the compiler's visitor sees it.
struct TBlankSymbolRecord {
  uint8_t Kind = 0;       // 1 input, 2 output or picture, 3 chart, 4 module, 5 the blank's library
  uint8_t Type = 0;
  uint8_t Placement = 0;
  uint8_t Attribute = 0;
  std::string Name;
  void* Objects[2] = {nullptr, nullptr};
  void* Holder = nullptr;
  uint8_t ValueType = 0;
  std::string Value;
};
// The visitor of EnumBlankSymbols: its mode and its three visits.
class TBlankSymbolVisitor {
 public:
  virtual ~TBlankSymbolVisitor() = default;
  virtual int Mode() = 0;
  virtual bool Declare(TBlankSymbolRecord& s) = 0;
  virtual bool Load(TBlankSymbolRecord& s) = 0;
  virtual bool Store(TBlankSymbolRecord& s) = 0;
};
// One object of a blank, as the symbol services need it.
struct TBlankObjectView {
  enum Type : uint8_t { kField, kChart, kPicture, kOption } ObjType = kField;
  bool Output = false;
  uint8_t InputType = 0;     // 4 and 5 change the placement
  uint8_t ValueType = 0;
  uint16_t StateBits = 0;
  bool Bound = false;        // a field or option bound to a variable
  bool SkipFlag = false;     // a picture that is no symbol
  std::string Name;          // field or option variable, picture file
  void* Objects[2] = {nullptr, nullptr};
  void* Holder = nullptr;
};
// What a window that shows a blank offers the symbol services.
class TBlankSymbolSource {
 public:
  virtual ~TBlankSymbolSource() = default;
  virtual bool HasBlank() = 0;
  virtual bool Autorun() = 0;
  virtual std::string FileName() = 0;
  virtual int ObjectCount() = 0;
  virtual TBlankObjectView Object(int index) = 0;
  // The current value of an input field or option (refreshed from its control).
  virtual bool CurrentValue(int index, std::string& value, uint8_t& type) = 0;
  // A field, picture or option takes the value as described for setting.
  virtual void SetValue(int index, const std::string& value, uint8_t type) = 0;
  virtual void TakeHolder(int index, void* holder) = 0;
  virtual void Refresh(int index) = 0;
  virtual int ModuleCount() = 0;
  virtual std::string ModuleName(int index, void** objects, void*& holder) = 0;
  virtual void TakeModuleHolder(int index, void* holder) = 0;
};

bool GetBlankSymbolValue(TBlankSymbolSource* blank, const std::string& name, std::string& value, uint8_t& type);
bool SetBlankSymbolValue(TBlankSymbolSource* blank, const std::string& name, const std::string& value, uint8_t type);
// Mode 0 declare, 1 load, 2 store; false when the source is nil or a visit answered false.
bool EnumBlankSymbols(TBlankSymbolSource* blank, TBlankSymbolVisitor& visitor, int mode);
