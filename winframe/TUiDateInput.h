#pragma once
// Date and time fields: the user types over a fixed picture and the field puts
// the separators in itself; the spin and Up and Down step a day or the hours,
// minutes or seconds under the caret; the date field's button opens the
// calendar (Ctrl+F2 writes today). A date with a part left empty and a time
// with a part out of range are refused on OK, never completed in silence.
#include <bitset>
#include <string>
#include "core/Dates.h"
#include "winframe/TUiNumberInput.h"

// Shared by the date and the time field: typing over the picture.
class TUiPictureInput : public TUiSpinInput {
 public:
  std::bitset<256> SeparatorAt;  // 1-based positions of separators in the picture
  std::string Caption;           // the calendar's title

  using TUiSpinInput::TUiSpinInput;
  void HandleChar(TUiMessage& m) override;
  int PixelWidth() override;

 protected:
  char Separator = '.';
  std::string Sample;       // a full text: sets the field's width
  std::string EmptyText;    // the picture with its letters as "_"
  bool SetupPicture(int column, int row, uint16_t options, const std::string& picture, char separator,
                    const std::string& sample);
};

class TUiDateInput : public TUiPictureInput {
 public:
  static TUiDateInput* Construct(TUiDialog* parent, int column, int row, const char* caption);
  // The base of Construct; without the calendar button when `calendar` is false.
  static TUiDateInput* ConstructBase(TUiDialog* parent, int column, int row, bool calendar);

  using TUiPictureInput::TUiPictureInput;
  uint16_t DataSize() override { return 2; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool Validate(PStr& text) override;
  bool ButtonPressed(PStr& text) override;
  bool RunButton(PStr& text) override;
  bool StepValue(bool up) override;
};

class TUiTimeInput : public TUiPictureInput {
 public:
  static TUiTimeInput* Construct(TUiDialog* parent, int column, int row, const char* caption);
  static TUiTimeInput* ConstructBase(TUiDialog* parent, int column, int row);

  using TUiPictureInput::TUiPictureInput;
  uint16_t DataSize() override { return 4; }
  void SetData(const void* buffer) override;
  void GetData(void* buffer) override;
  bool Validate(PStr& text) override;
  bool StepValue(bool up) override;
};

// The date of a text by the date picture; kNoDate when it is no date or a part
// of it is left empty (an empty year would otherwise read as 2000).
DayNum FieldTextToDate(const PStr& text);
// The time of a text; kNoTime when it is none, also for an empty text.
TimeSecs FieldTextToTime(const PStr& text);
