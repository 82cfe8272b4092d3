// A value of one field of a dBASE file chosen from the file's records: the
// selection window over the file, read-only, whose chosen row gives the text.
#include <memory>

#include "blankwin/dbwin/DbWindows.h"
#include "core/FileUtils.h"
#include "database/DbfTable.h"
#include "formula/builtins/DbObject.h"

namespace {
// The named field of record row (from 0) as text; false when either cannot be read.
bool FieldTextAt(TDbObject& object, int32_t row, const std::string& field, std::string& text) {
  // No row (an empty file) is no record to go to and nothing to report.
  if (row < 0) return false;
  // Read afresh: the window read rows for showing.
  if (!object.GoToRecord(nullptr, row + 1)) return false;
  TDbfTable* table = object.Table();
  PStr name;
  PStrUpper(PStr(field).b, name);
  uint8_t type = 0;
  unsigned char value[256] = {};
  if (!FindDbfField(table, name.b, type) || !GetDbfFieldValue(object.CurrentRecord(), name.b, value, type))
    return false;
  if (type == kTypeString) {
    text.assign(reinterpret_cast<const char*>(value + 1), value[0]);
    return true;
  }
  PStr shown;
  TypedValueToText(value, type, shown);
  text = std::string(shown.View());
  return true;
}
}  // namespace

bool ChooseDbfFieldValue(TUiObject* owner, std::string& text, const std::string& field, const std::string& fileName) {
  std::unique_ptr<TDbObject> made(TFormulaObject::Create<TDbObject>(PStr().b, kTypeDb));
  if (!made || fileName.empty() || !made->OpenFile(nullptr, PStr(fileName).b, false) || !made->IsOpen() ||
      !FileExistsFF(made->FileName()))
    return false;
  TDbObject& object = *made;
  std::unique_ptr<TDbEditTable> table = NewDbEditTable(nullptr, &object);
  if (!table) return false;
  TDbEditWindowParams params;
  params.Object = &object;
  params.ObjectType = object.Kind;
  params.Table = table.get();
  params.Columns = DbEditTableColumns(&object);
  params.HelpContext = 1152;
  params.Title = fileName;
  params.Rows = 15;
  params.Options = 0;
  params.Buttons = kDbBtnChoose | kDbBtnCancel;
  TNoDbWindowProgram none;
  const TDbEditOutcome outcome = RunDbEditWindow(params, none, owner);
  if (outcome == TDbEditOutcome::Failed) return false;
  if (outcome != TDbEditOutcome::Ok) return true;
  return FieldTextAt(object, params.Row, field, text);
}
