#pragma once
// The property dialogs of a blank's objects in the blank editor: the new
// element's kind, the options of any object, a frame's and a field's
// parameters (with the field's colours), a section's name, and the two
// questions of the blank's transfers (frame characters of a text file, the
// page and resolution of a picture). Each dialog changes only its record;
// true for OK.
#include <cstdint>
#include <string>

#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "editors/EditorObjects.h"

class TUiObject;
class TUniEditor;
struct TGraphicsConversionData;
struct TPictureExportData;

// The kind chosen for a new object: the type code (1, 2, 3, 4, 7, 8, 6 in the
// order of the list); -1 when cancelled.
int RunNewElementDialog(TUiObject* owner);
bool RunObjectOptionsDialog(TUiObject* owner, TObjectOptionsData& data);
bool RunFrameParamsDialog(TUiObject* owner, TFrameOptionsData& data);
bool RunSectionNameDialog(TUiObject* owner, std::string& name);
bool RunFieldParamsDialog(TUiObject* owner, TFieldOptionsData& data);
// The two flags and colours of an output field.
struct TFieldColors {
  bool HasText = false, HasBack = false;
  uint32_t Text = 0, Back = 0;
};
bool RunFieldColorsDialog(TUiObject* owner, TFieldColors& colors);
bool RunGraphicsConversionDialog(TUiObject* owner, TGraphicsConversionData& data);
bool RunPictureExportDialog(TUiObject* owner, TPictureExportData& data);

// What the field parameters dialog enables for the state of its controls.
// Option bits as the dialog's check group numbers them.
enum : uint16_t {
  kOptPrinted = 1, kOptLastLevel = 2, kOptBold = 4, kOptNullPad = 8, kOptRefresh = 16, kOptReload = 32,
  kOptReread = 64, kOptNoValidation = 128, kOptCommentAsTitle = 256, kOptButtonAlways = 512
};
// Indexes of the input-type list.
enum : uint16_t { kListString, kListNumber, kListDate, kListTime, kListAccount, kListDbf, kListFunction };
struct TFieldDialogState {
  uint16_t Kind = 0;       // 0 input, 1 output
  uint16_t InputType = 0;  // list index
  uint16_t Options = 0;
  uint16_t ParamType = 0;  // 0 string, 1 number, 2 date
  bool Manual = false;
  bool CustomFont = false;
};
struct TFieldDialogEnabling {
  bool Decl = false, InputType = false, Rotation = false, Font = false, Colors = false, Jump = false;
  bool Lines = false, Decimals = false, Source = false, Param = false, Manual = false, Choose = false;
  uint16_t Options = 0;       // the enabled items of the options group
  bool ResetInputType = false;  // an output field's type goes back to "Строка"
  bool TickManual = false;      // without a source, input is by hand
};
TFieldDialogEnabling FieldDialogEnabling(const TFieldDialogState& s);

// Hands the blank objects and the blank windows their dialogs.
void InstallBlankPropertyDialogs();
