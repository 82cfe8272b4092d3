#pragma once
// Typed values of the cells edited in place: the edit controller and its cell
// editors keep one per editable column, move it in binary form and ask it to
// validate before the row is stored. Parsing and showing the typed text is the
// editors' job; a value keeps the result, its limits and the editor's hints.
//
// Binary forms (SetValue / GetValue, GetSize bytes):
//   choice   2  selected entry (16-bit)
//   number   8  IEEE double
//   text     the length: a short string (length byte + characters; the buffer
//            holds length + 1 bytes), cut to the length
//   money    8  whole amount, signed 64-bit (hundredths)
//   date     2  DayNum (the parse status is set apart, in Status)
//   account  50 short string of at most 50 characters, as the text
//   time     4  TimeSecs (status apart, as the date)
#include <cstdint>

#include "core/Dates.h"
#include "core/PStr.h"

class TUiObject;

// Kinds (GetKind); the edit controller picks the cell editor by them.
enum : int32_t {
  kCellValueChoice = 0,
  kCellValueNumber = 1,
  kCellValueText = 2,
  kCellValueMoney = 3,
  kCellValueDate = 4,
  kCellValueAccount = 5,
  kCellValueTime = 6,
};

// Answers of Validate.
enum : int32_t { kValueValid = 0, kValueRefused = 1, kValueRefusedShown = 2 };

class TCellValue {
 public:
  int32_t Line;                  // text line of the grid cell, -1 none
  int32_t Column;                // grid column the value belongs to
  uint32_t Length = 254;         // most characters of the value's text
  uint32_t Lines = 1;            // editor lines; above 1 a multi-line editor
  uint32_t VisibleLength = 254;  // the editor's second length limit
  uint32_t CheckPosition = 0;    // texts: start of the part that must not be empty
  uint8_t WithList = 0;          // the editor offers a drop-down list
  uint8_t PartsAtLeft = 0;       // date and time parts at the cell's left border
  uint8_t ActionOnEntry = 0;     // the editor opens its picker on entry
  uint8_t ReadOnly = 0;          // the editor's edit is read-only
  uint8_t RekvOrOpr = 0;         // a requisite or definition code: the picker hook answers
  uint8_t Enabled = 1;           // in a row edited in place: a disabled value's cell is read-only

  TCellValue(int32_t column, int32_t line);
  TCellValue(const TCellValue&) = delete;
  TCellValue& operator=(const TCellValue&) = delete;
  virtual ~TCellValue() = default;  // Destroy

  virtual uint32_t GetSize() const = 0;
  virtual int32_t GetKind() const = 0;
  virtual void SetValue(const void* buffer) = 0;
  virtual void GetValue(void* buffer) const = 0;
  // 0 acceptable; 1 refused, nothing shown; 2 refused after an error box
  // (shown only when show is set, except for texts, whose messages always show).
  virtual int32_t Validate(bool show);

  // Owner of the error boxes; nil: the main window.
  static void SetMessageOwner(TUiObject* owner);
  static TUiObject* MessageOwner();
};

class TChoiceCellValue : public TCellValue {
 public:
  static constexpr int kMaxEntries = 16;
  uint16_t Selected = 0;
  uint16_t EnabledMask;
  int32_t EntryCount;
  HeapPStr ValueTexts[kMaxEntries] = {};
  HeapPStr DisplayTexts[kMaxEntries] = {};
  int32_t EntriesAdded = 0;

  // count entries; the with-list form shows a list with an arrow.
  TChoiceCellValue(int32_t column, int32_t line, int32_t count, bool withList = false);
  ~TChoiceCellValue() override;

  uint32_t GetSize() const override { return 2; }
  int32_t GetKind() const override { return kCellValueChoice; }
  void SetValue(const void* buffer) override;
  void GetValue(void* buffer) const override;

  // The new entry's index; -1 (nothing changed) when 16 exist or a copy fails.
  int32_t AddChoice(const unsigned char* valueText, const unsigned char* displayText);
  void EnableEntries(uint16_t mask, bool on);
};

// The fields number and money share; the value itself is the kind's.
class TNumericCellValue : public TCellValue {
 public:
  uint16_t Width;
  uint8_t Decimals;  // 255: free
  uint8_t Option;    // the cell editors' (0 from every creator)
  double Least, Greatest;
  uint8_t GroupThousands;

  TNumericCellValue(int32_t column, int32_t line, uint16_t width, uint8_t decimals, double least,
                    double greatest, uint8_t option, uint8_t groupThousands);
  uint32_t GetSize() const override { return 8; }

 protected:
  // A number outside least..greatest is refused with the system's range message.
  int32_t CheckRange(long double x, long double least, long double greatest, bool show) const;
};

class TNumberCellValue : public TNumericCellValue {
 public:
  double Value = 0;
  using TNumericCellValue::TNumericCellValue;
  int32_t GetKind() const override { return kCellValueNumber; }
  void SetValue(const void* buffer) override;
  void GetValue(void* buffer) const override;
  int32_t Validate(bool show) override;
};

// Its limits are amounts, as typed; a sum is also held to what a stored money
// field keeps digit for digit (StoredKopecksLimit).
class TMoneyCellValue : public TNumericCellValue {
 public:
  int64_t Value = 0;  // hundredths
  using TNumericCellValue::TNumericCellValue;
  int32_t GetKind() const override { return kCellValueMoney; }
  void SetValue(const void* buffer) override;
  void GetValue(void* buffer) const override;
  int32_t Validate(bool show) override;
  // The largest magnitude of a stored sum, in hundredths.
  static int64_t StoredKopecksLimit();
};

class TTextCellValue : public TCellValue {
 public:
  PStr Text;
  PStr Checked;              // the text from the check position on
  uint16_t EmptyMessage = 0;    // text number shown when the text is empty
  uint16_t CheckedMessage = 0;  // shown when the checked part is empty

  // The with-list form becomes a drop-down list of texts.
  TTextCellValue(int32_t column, int32_t line, uint32_t length, bool withList = false);

  uint32_t GetSize() const override { return Length; }
  int32_t GetKind() const override { return kCellValueText; }
  void SetValue(const void* buffer) override;
  void GetValue(void* buffer) const override;
  int32_t Validate(bool show) override;
};

// Checked against the chart of accounts through the fields' services
// (winframe/FieldServices.h); without a chart the code is taken unchecked.
class TAccountCellValue : public TTextCellValue {
 public:
  TAccountCellValue(int32_t column, int32_t line);
  int32_t GetKind() const override { return kCellValueAccount; }
  int32_t Validate(bool show) override;
};

// A requisite or definition code.
class TCodeCellValue : public TTextCellValue {
 public:
  TCodeCellValue(int32_t column, int32_t line, uint32_t length);
  int32_t Validate(bool show) override;
};

class TDateCellValue : public TCellValue {
 public:
  DayNum Value = 0;
  int32_t Status = 0;  // negative: the typed text was not a date
  TDateCellValue(int32_t column, int32_t line);
  uint32_t GetSize() const override { return 2; }
  int32_t GetKind() const override { return kCellValueDate; }
  void SetValue(const void* buffer) override;
  void GetValue(void* buffer) const override;
  int32_t Validate(bool show) override;
};

class TTimeCellValue : public TCellValue {
 public:
  TimeSecs Value = 0;
  int32_t Status = 0;
  TTimeCellValue(int32_t column, int32_t line);
  uint32_t GetSize() const override { return 4; }
  int32_t GetKind() const override { return kCellValueTime; }
  void SetValue(const void* buffer) override;
  void GetValue(void* buffer) const override;
  int32_t Validate(bool show) override;
};

//--- Packed picker values: the date and time pickers keep their last value in one word.
uint32_t PackPickerDate(int day, int month, int year);
bool UnpackPickerDate(uint32_t packed, int& day, int& month, int& year);
uint32_t PackPickerTime(int hour, int minute, int second);
bool UnpackPickerTime(uint32_t packed, int& hour, int& minute, int& second);

//--- A value for a field of a typed value of the blank language (types of
// core/TTypedValue.h): number, string, requisite, definition, date, logical,
// time; nil for another type. length: a string field's length.
TCellValue* NewCellValueForType(uint8_t type, int32_t column, int32_t line, uint32_t length,
                                bool actionOnEntry, bool readOnly, uint8_t groupThousands);
