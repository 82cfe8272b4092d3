#pragma once
// The report settings the report windows read: the report flags, the names
// mode, the highest order of correspondent accounts and the reporting period.
#include <cstdint>

#include "core/Dates.h"
#include "database/ProgramSettings.h"

constexpr uint16_t rfNamesMask = 0x0003;     // 0 no names, 1 partly, 2 in full
constexpr uint16_t rfSumOnly = 0x0004;
constexpr uint16_t rfExpandedChart = 0x0008; // the sheets show deeper levels too
constexpr uint16_t rfShowUnused = 0x0010;
constexpr uint16_t rfShowOffBalance = 0x0020;
constexpr uint16_t rfEmptyPeriods = 0x0200;
constexpr uint16_t rfVLines = 0x0400;
constexpr uint16_t rfHLines = 0x2000;
constexpr uint16_t rfAutoRecalc = 0x4000;
constexpr uint16_t rfAutoFilter = 0x8000;
constexpr int kMaxCorrOrderByte = 5;

inline uint16_t ReportFlags() { return SettingsWord(ReportingBlock, kReportFlagsByte); }
// The general settings' further flags (word 12); 0x80: the sheets give unit,
// quantity, price and sum columns of their own ("Развернутые столбцы кол. учета").
constexpr int kGeneralFurtherFlagsByte = 12;
constexpr uint16_t rfExpandedQtyColumns = 0x0080;
inline uint16_t ReportFurtherFlags() { return SettingsWord(OptionsBlock, kGeneralFurtherFlagsByte); }
inline int ReportNamesMode() { return ReportFlags() & rfNamesMask; }
inline int MaxCorrOrder() {
  int n = ReportingBlock[kMaxCorrOrderByte];
  return n < 1 ? 1 : n > 10 ? 10 : n;
}
// The reporting period: its first day and the day after its last.
inline DayNum ReportPeriodStart() { return SettingsWord(ReportingBlock, kReportPeriodStartByte); }
inline DayNum ReportPeriodEnd() { return SettingsWord(ReportingBlock, kReportPeriodEndByte); }
