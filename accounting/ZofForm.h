#pragma once
// Journal-order forms: a stored, named definition of an account report
// (accounts, row grouping, column groups, depths), the default form of each
// report kind kept in the configuration file and the user's forms in "TR.ZOF";
// and the report definition a form makes for a period.
#include <cstdint>
#include <string>

#include "core/Dates.h"
#include "core/PStr.h"
#include "core/TBaseObj.h"

struct TConfigObjectMakers;

// Option word of a form and of a report definition.
constexpr uint16_t zoDebitTotal = 0x0001;
constexpr uint16_t zoDebitExpanded = 0x0002;
constexpr uint16_t zoCreditTotal = 0x0004;
constexpr uint16_t zoCreditExpanded = 0x0008;
constexpr uint16_t zoEmptyPeriods = 0x0010;
constexpr uint16_t zoBalances = 0x0020;
constexpr uint16_t zoSumOnly = 0x0040;
constexpr uint16_t zoOwnWidths = 0x0080;
constexpr uint16_t zoByRows = 0x1000;
constexpr uint16_t zoKnownOptions = 0x10FF;

constexpr int kZofKindCount = 7;  // five report kinds, "Разное", "Налоговый отчет"
constexpr int kZofMaxName = 60;
constexpr int kZofMaxAccounts = 127;

class TZofForm : public TBaseObj {
 public:
  PStr Name, Accounts;
  // The 40-byte settings block as stored.
  uint16_t Options = 0;
  uint16_t MaxCorrOrder = 0;  // 1-10
  uint16_t MaxSubOrder = 0;   // 1-10
  uint8_t Kind = 0;
  uint8_t Detail = 0;         // 0-7
  uint8_t Reserved[32] = {};

  TZofForm() = default;
  // A form of a kind with that kind's defaults.
  explicit TZofForm(int kind);
  bool WriteTo(TDataStream& stream, uint16_t mode) override;
  // Nil when the record cannot be read.
  static TZofForm* Load(TDataStream& stream, int version);
  // Empty when the form is sound, else what is wrong with it.
  std::string Check() const;
};

uint16_t ZofKindFlags(int kind);
uint16_t ZofKindNameText(int kind);
uint16_t ZofGroupNameText(int kind);
// The default form of a report kind 0-4 (the configuration file's); nil else.
TZofForm* ZofDefaultForm(int kind);

// What builds an account report: the form's settings for one period.
struct TScetReportDef {
  PStr Name;             // at most 60
  PStr Accounts;         // at most 127: a code, masks separated by ";", "*" or empty
  DayNum PeriodStart = 0;
  DayNum PeriodEnd = 0;  // the day after the last
  uint16_t Options = 0;
  uint16_t CorrLevel = 0;  // the highest order of correspondent accounts minus 1
  uint16_t SubLevel = 0;   // the highest order of subaccounts minus 1
  uint8_t Kind = 0;
  uint8_t Detail = 0;
  uint8_t NamesMode = 0;
  PStr Breakdown;        // the account "в разрезе", at most 50
  bool ClearFilterOnClose = false;
  bool Frozen = false;
};

// From the form and the reporting period; a nil form gives zeros.
void MakeScetReportDef(const TZofForm* form, TScetReportDef& def);
// name + " (сч. " + accounts + ")".
void ZofFormCaption(const unsigned char* name, const unsigned char* accounts, PStr& text);

// The makers of the configuration file's form objects, set into makers.
void SetZofFormMakers(TConfigObjectMakers& makers);
