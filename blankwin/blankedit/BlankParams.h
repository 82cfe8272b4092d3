#pragma once
// The parameters of a blank as its author sets them: the two-variant title and
// part, the archive with its identifiers, help, execution and option switches;
// the dialogs that edit them and the header they are read from and written to.
#include <cstdint>
#include <string>

#include "blanks/BlankHeader.h"
#include "winframe/TUiDialog.h"

class TUiChoiceGroup;
class TUiGridCheckBox;
class TUiGridStatic;
class TUiInputLine;
class TUiValueBox;

//--- titles in two variants, the second after "~"

// 2 while the alternative titles are shown, else 1.
int CurrentTitleVariant();
// The variant in use; a single variant loses its "~".
std::string GetTitleVariantText(const std::string& text);
void SplitTitleVariants(const std::string& text, std::string& first, std::string& second);
std::string JoinTitleVariants(const std::string& first, const std::string& second);
// The text with the variant in use replaced.
std::string SetTitleVariantText(const std::string& text, const std::string& variant);

//--- the parameters record

// Option bits of the record, in the order of the dialog's check boxes.
enum : uint16_t {
  kParAutorun = 1, kParInitValidate = 2, kParHidden = 4, kParNoPrintFirst = 8, kParCustomPrintIni = 16,
  kParRecalcOnPrint = 32, kParUseSimilarLib = 64
};

#pragma pack(push, 1)
struct TBlankParamsData {
  unsigned char Title[256], AltTitle[256], Part[256], AltPart[256];
  unsigned char FileName[256];  // shown, not written back
  unsigned char Archive[256], HelpFile[256];
  uint16_t HelpTopic;
  uint16_t Execution;  // 0 interpreter, 1 compiler
  unsigned char SetupProgram[256];
  uint16_t Options;
  unsigned char IdentSummary[256];  // shown only
  unsigned char Idents[4][256];     // archive identifiers 2 to 5
  uint16_t IdentSwitches;           // bit 0 system date, bit 1 system time
  unsigned char MainIdent[256];
  unsigned char SetText[256];  // the blank set and block, shown only
};
#pragma pack(pop)

std::string ParamText(const unsigned char* field);
void SetParamText(unsigned char* field, const std::string& text);

// The record from a header and the file it is in.
void FillBlankParams(const TBlankHeader& header, const std::string& fileName, TBlankParamsData& data);
// The header from the record (the file name stays).
void ApplyBlankParams(const TBlankParamsData& data, TBlankHeader& header);
// The main identifier, " | " and each further one not empty (trimmed in the
// record), " +Д" and " +Т" for the switches on; kept in the record too.
std::string BuildIdentSummary(TBlankParamsData& data);

class TBlankParamsDialog : public TUiDialog {
 public:
  // lockFileName: the file name cannot be edited. The record is read and
  // written by Run.
  TBlankParamsDialog(TUiObject* parent, bool lockFileName, TBlankParamsData& data);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleCommand(TUiMessage& m) override;
  void HandleButton(int command) override;
  // True for OK, with the record changed.
  static bool Run(TUiObject* parent, bool lockFileName, TBlankParamsData& data);

  TBlankParamsData& Data;
  bool LockFileName;
  TUiInputLine *FileName = nullptr, *HelpFile = nullptr, *Topic = nullptr;
  TUiValueBox* Summary = nullptr;
  TUiChoiceGroup* Options = nullptr;
};

class TArchiveIdentsDialog : public TUiDialog {
 public:
  explicit TArchiveIdentsDialog(TUiObject* parent);
  bool BuildControls() override;
  // Runs on the parameters record; true for OK, with the identifiers and switches changed.
  static bool Run(TUiObject* parent, TBlankParamsData& data);
};
