#pragma once
// A field of a blank: an input field names a variable of the blank's program
// and the way its value is entered; an output field holds an expression whose
// value the program shows, with its own font, colours and text direction.
// Kind byte A holds the field's switches, kind byte B whether it takes input.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editors/EditorObjects.h"

// The identifier of a field or an option: a name and a number. Ordered by
// name, byte order, then by number; only the name is stored.
class TIdentItem {
 public:
  std::string Name;
  int32_t Number = 0;
  TIdentItem(std::string name, int32_t number) : Name(std::move(name)), Number(number < 0 ? 0 : number) {}
  std::string GetText() const { return Name + " #" + std::to_string(Number); }
  bool operator<(const TIdentItem& o) const { return Name != o.Name ? Name < o.Name : Number < o.Number; }
};

// Kind byte A of a field.
enum : uint8_t {
  kFieldNotPrinted = 1, kFieldAnyLevel = 2, kFieldBold = 4, kFieldNullPad = 8, kFieldRefresh = 16,
  kFieldReload = 32, kFieldReread = 64, kFieldDecimalsSet = 128
};
// Option bits of a field.
enum : uint16_t {
  kFieldNoValidation = 1, kFieldDeclLocal = 2, kFieldDeclCommon = 4, kFieldCommentAsTitle = 8,
  kFieldButtonAlways = 16
};
// Input types.
enum : uint8_t {
  kInputString = 0, kInputNumber = 1, kInputDate = 2, kInputAccount = 3, kInputDbf = 4, kInputFunction = 5,
  kInputTime = 6
};

// The transfer data of the field parameters dialog. Option word: 0 printed,
// 1 last level only, 2 bold, 3 zero padding, 4 refresh, 5 reload, 6 reread,
// 7 no validation, 8 comment as title, 9 button always.
struct TFieldOptionsData {
  std::string Text, Comment, IdentName, Source, SourceItem;
  uint8_t Decl = 0, FieldKind = 0, InputIndex = 0, ParamType = 0, Orientation = 0;
  int32_t Width = 0, Height = 0, DecimalsPlus1 = 0;
  uint16_t Options = 0;
  bool Editable = true;
  LOGFONTA Font{}, NormalFont{}, BoldFont{};
  bool HasTextColor = false, HasBackColor = false;
  uint32_t TextColor = 0, BackColor = 0;
  std::vector<std::string> OtherNames;  // identifiers the blank's other objects use
  std::string JumpLibrary, JumpFunction;  // "Перейти": the definition to show after OK
};
// The blank windows install the field parameters dialog; without it the
// dialog answers Cancel. True for OK, with the data changed.
using TFieldOptionsDialogFn = bool (*)(TUniEditor* owner, TFieldOptionsData& data);
extern TFieldOptionsDialogFn gFieldOptionsDialog;
// The names the blank's other objects use, which the dialog is given; the
// blank editor installs the collector.
using TBlankNamesFn = std::vector<std::string> (*)(TUniEditor* owner, const TBlankObject* except);
extern TBlankNamesFn gCollectBlankNames;

class TFieldObject : public TBlankObject {
 public:
  std::string Text;
  uint8_t FieldKind = 0;  // 0 input, 1 output
  uint8_t InputType = kInputString;
  int16_t Decimals = -1;
  uint8_t Orientation = 0;  // 0 normal, 1 270 degrees, 2 180, 3 90
  uint16_t OptionBits = 0;
  std::unique_ptr<LOGFONTA> OwnFont;
  std::optional<std::string> Source, SourceItem;
  std::string Comment;
  std::unique_ptr<TIdentItem> Ident;
  std::optional<uint32_t> TextColor, BackColor;

  TFieldObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height);

  bool IsInput() const { return FieldKind == 0; }
  void SetIdent(const std::string& name, int32_t number);
  bool GetBit(uint8_t bit) const { return (KindByteA & bit) != 0; }
  bool SetBit(uint8_t bit, bool on);  // the old value
  bool IsPrinted() const { return !GetBit(kFieldNotPrinted); }
  bool SetPrinted(bool on) { return !SetBit(kFieldNotPrinted, !on); }
  bool IsLastLevel() const { return !GetBit(kFieldAnyLevel); }
  bool SetLastLevel(bool on) { return !SetBit(kFieldAnyLevel, !on); }
  int GetDecl() const;
  void SetDecl(int decl);
  bool IsReadOnly() const { return (Flags & 2) != 0; }
  void SetReadOnly(bool on) { Flags = uint8_t(on ? Flags | 2 : Flags & ~2); }
  int GetParamType() const;
  void SetParamType(int type);
  uint8_t GetParamValueType() const;  // 1 number, 3 date, 2 string
  bool IsRotatedOutput() const { return FieldKind == 1 && Orientation != 0; }
  void SetFont(const LOGFONTA& font);
  // True when it made a font that the caller deletes.
  bool GetFieldFont(HFONT& font, bool useBold, bool keepScale);
  void RotatedTextOrigin(const RECT& rect, int32_t& x, int32_t& y, bool inset) const;
  void Normalize(bool afterEdit);
  static void ClampDecimals(int16_t& decimals) {
    if (decimals < -1 || decimals > 6) decimals = -1;
  }
  static int InputTypeToListIndex(int type);
  static int ListIndexToInputType(int index);

  bool WriteXml(const unsigned char* cursor) override;
  bool ReadXml(const unsigned char* cursor) override;
  int32_t MinWidth() override { return 2; }
  bool PaintsLast() override { return true; }
  void Store(TDataStream& stream) override;
  bool LoadRecord(TDataStream& stream) override;
  bool EditOptions(RECT& rect) override;
  void Assign(const TBlankObject& source) override;
  void Paint(HDC dc, int mode) override;
  void GetKindName(std::string& text) override;
  void GetDrawMargins(RECT& offsets) override { BlankObjectMargins(offsets); }
};

bool IsInputField(const TBlankObject* o);
// a and b are different input fields with the same variable name.
bool SameInputVariable(const TBlankObject* a, const TBlankObject* b);
