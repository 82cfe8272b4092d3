/*
 * Decides which operations pass the journal's filter, and reads and writes the filter's saved
 * forms. HozOpFilterMatches tests one operation, its header first and its entries last; the
 * installed THozOpRecordFilter calls it with the global HozOpFilter. SetScetAutoFilter changes
 * that global filter and then has ApplyHozOpFilterChange rebuild the view between two notices.
 * Loading starts from the defaults of ResetHozOpFilter, so conditions an older format lacks keep
 * usable values.
 */
#include "accwindows/HozOpFilter.h"

#include <algorithm>
#include <cstring>

#include "accounting/HozOp.h"
#include "core/CodePage.h"
#include "core/PStr.h"
#include "core/TDataStream.h"
#include "database/ProgramSettings.h"
#include "database/TFilterTable.h"
#include "core/TItemList.h"
#include "winframe/TUiApp.h"

namespace {

// Notices of the main window: the filter was edited, the filter was applied.
constexpr uint16_t kNoticeFilterEdited = 50007, kNoticeFilterApplied = 50006;

// "*" or empty: no condition. A text of separators alone names no pattern and
// matches nothing.
bool NoCondition(const PStr& pattern) { return pattern.Len() == 0 || IsStarOnly(pattern.b); }

bool Matches(const unsigned char* text, const PStr& pattern, bool ignoreCase) {
  if (NoCondition(pattern)) return true;
  if (pattern.View().find_first_not_of(';') == std::string_view::npos) return false;
  return TextMatchesMasks(text, pattern.b, ignoreCase);
}

PStr Code50(const PStr& code) {
  PStr c = code;
  if (c.b[0] > 50) c.b[0] = 50;
  return c;
}

// The state is 0 with no entry switched off, 1 with some and 2 with all. Choice 2 thus refuses
// only wholly switched-off operations, choice 4 only wholly active ones; a choice outside 1 to 5
// sets no condition.
bool StateAccepted(uint8_t choice, int state) {
  switch (choice) {
    case 1: return state == 0;
    case 2: return state <= 1;
    case 3: return state == 1;
    case 4: return state >= 1;
    case 5: return state == 2;
    default: return true;
  }
}

int FrozenState(THozOpRec* op) {
  int32_t count = op->Entries ? op->Entries->Count : 0;
  // Without entries to count, the record's own State letter decides.
  if (count == 0) return op->State == 'A' ? 2 : op->State == 'H' ? 1 : 0;
  int off = 0;
  for (int32_t i = 0; i < count; ++i) off += IsProvSwitchedOff(op->Entries->Entry(i)) ? 1 : 0;
  return off == 0 ? 0 : off == count ? 2 : 1;
}

DayNum JanuaryFirst(int year) { return EncodeDayNum(1, 1, year); }
int YearOf(DayNum d) {
  int day, month, year;
  DecodeDayNum(d, day, month, year);
  return year;
}

// Takes the value's raw bytes from the stream. Callers test Status after a group of reads, before
// they rely on the values.
template <class T>
T ReadValue(TDataStream& s) {
  T v{};
  s.Read(&v, sizeof v);
  return v;
}

bool ReadPattern(TDataStream& s, PStr& pattern) {
  if (!StreamReadPStr(s, pattern.b, 255)) return false;
  if (DosConvSwitch) PStrDosToWin(pattern.b);
  return true;
}

// A fixed field: a length byte and room for size - 1 characters.
bool ReadFixedPattern(TDataStream& s, PStr& pattern, uint16_t size) {
  // The size passed must not exceed this buffer; the callers use 50 and 13.
  unsigned char buffer[64] = {};
  s.Read(buffer, size);
  if (s.Status != 0) return false;
  // The length byte is held to the field's room: a 13-byte field yields at most 12 characters.
  buffer[0] = std::min<unsigned char>(buffer[0], uint8_t(size - 1));
  memcpy(pattern.b, buffer, buffer[0] + 1);
  if (DosConvSwitch) PStrDosToWin(pattern.b);
  return true;
}

void ReadDates(TDataStream& s, THozOpFilter& f) {
  // Declarators in one statement are initialised left to right, so the start is read before the
  // end, as they lie in the stream.
  uint16_t from = ReadValue<uint16_t>(s), to = ReadValue<uint16_t>(s);
  if (s.Status != 0) return;
  // 0 stands for a bound the file never set.
  f.DateFrom = from;
  // A start of 0 already lies below the other dates, but an end of 0 would shut them out, so it
  // becomes the last day.
  f.DateTo = to ? DayNum(to) : kLastDayNum;
}

class THozOpRecordFilter : public TRecordFilter {
 public:
  bool IsOn() override { return HozOpFilter && HozOpFilter->IsEnabled(); }
  bool Matches(TDbRecord* record, int32_t position) override {
    auto op = dynamic_cast<THozOpRec*>(record);
    // A record that is not an operation fails here even under an inverted filter, because the cast
    // is tested before the inversion can apply.
    return HozOpFilter && op && HozOpFilterMatches(*HozOpFilter, op, position);
  }
};

}  // namespace

void ResetHozOpFilter(THozOpFilter& f, DayNum periodStart, DayNum periodEnd, DayNum today) {
  f = THozOpFilter();
  // The range covers whole years. If the period began two years ago, it starts on 1 January of
  // that year and runs to 1 January of next year, or to the period's end if that is later. A
  // period start of 0 counts as today.
  f.DateFrom = JanuaryFirst(YearOf(std::min(periodStart ? periodStart : today, today)));
  f.DateTo = std::max(JanuaryFirst(YearOf(today) + 1), periodEnd);
}

void ResetHozOpFilter(THozOpFilter& f) {
  DayNum today = WorkDate ? DayNum(WorkDate) : TodayDayNum();
  ResetHozOpFilter(f, SettingsWord(ReportingBlock, kReportPeriodStartByte),
                   SettingsWord(ReportingBlock, kReportPeriodEndByte), today);
}

void ApplyHozOpFilterChange() {
  PostAppNotify(kNoticeFilterEdited);
  // The journal's view is built anew by the query of the changed filter.
  if (HozOpDb) PrepareFilter(HozOpDb);
  PostAppNotify(kNoticeFilterApplied);
}

void SetScetAutoFilter(const unsigned char* code) {
  if (!HozOpFilter) return;
  ResetHozOpFilter(*HozOpFilter);
  HozOpFilter->Flags = hfEnabled | hfReports;
  std::string pattern(reinterpret_cast<const char*>(code + 1), code[0]);
  // The star lets longer codes that begin with this one pass. A code of 50 characters still fits
  // with its star, 51 in all.
  HozOpFilter->CorrPattern = PStr((pattern + "*").substr(0, 51));
  ApplyHozOpFilterChange();
  // The notices are taken (turnover caches dropped) before the next report is made.
  PumpMessagesBusy();
}

bool HozOpFilterMatches(const THozOpFilter& f, THozOpRec* op, int32_t position) {
  bool invert = (f.Flags & hfInvert) != 0;
  // Every exit goes through here, so inversion turns the verdict on all conditions together, not
  // each condition by itself.
  auto result = [&](bool passed) { return passed != invert; };
  if (!op) return result(false);
  bool ignoreCase = (f.Flags & hfIgnoreCase) != 0;
  if (f.DateRangeOn() && (op->Date < f.DateFrom || op->Date > f.DateTo)) return result(false);
  // Position is 0-based and journal numbers start at 1; 64 bits keep the addition from
  // overflowing.
  int64_t number = int64_t(position) + 1;
  if (number < f.NumberFrom || number > f.NumberTo) return result(false);
  if (!NoCondition(f.WorkPlacePattern) && !Matches(PStr(std::to_string(op->WorkPlace)).b, f.WorkPlacePattern, false))
    return result(false);
  if (!NoCondition(f.DatePattern)) {
    PStr date;
    DayNumToText(op->Date, date);
    if (!Matches(date.b, f.DatePattern, false)) return result(false);
  }
  if (!NoCondition(f.DocumentPattern)) {
    PStr document;
    GetDocumentText(op, document);
    if (!Matches(document.b, f.DocumentPattern, ignoreCase)) return result(false);
  }
  if (!NoCondition(f.ContentPattern)) {
    PStr content;
    PStrFromHeap(op->Content, content);
    if (!Matches(content.b, f.ContentPattern, ignoreCase)) return result(false);
  }
  if (!StateAccepted(f.EntryState, FrozenState(op))) return result(false);
  bool anyEntry = NoCondition(f.CorrPattern) && NoCondition(f.DebitPattern) && NoCondition(f.CreditPattern) &&
                  f.SumFrom == kHozSumNoFrom && f.SumTo == kHozSumNoTo;
  // Without entry conditions an operation with no entries passes too; with any of them set it
  // cannot.
  if (anyEntry) return result(true);
  int32_t count = op->Entries ? op->Entries->Count : 0;
  // One entry has to meet all conditions. With debit 50* and credit 60*, the entries 50/51 and
  // 62/60 do not pass together, though each meets one half. CorrPattern accepts a match on either
  // side.
  for (int32_t i = 0; i < count; ++i) {
    TProvRec* e = op->Entries->Entry(i);
    PStr debit = Code50(e->Debit), credit = Code50(e->Credit);
    if (!NoCondition(f.CorrPattern) && !Matches(debit.b, f.CorrPattern, ignoreCase) &&
        !Matches(credit.b, f.CorrPattern, ignoreCase))
      continue;
    if (!Matches(debit.b, f.DebitPattern, ignoreCase) || !Matches(credit.b, f.CreditPattern, ignoreCase)) continue;
    if (e->Sum < f.SumFrom || e->Sum > f.SumTo) continue;
    return result(true);
  }
  return result(false);
}

// From version 7 on the stream holds only a folder and a file name, and f keeps its defaults;
// older versions hold the conditions themselves. After false, f may be partly filled.
bool LoadHozOpFilter(THozOpFilter& f, TDataStream& s, int version, THozOpFilterFile& file) {
  ResetHozOpFilter(f);
  if (version >= 7) {
    PStr folder, name;
    if (!StreamReadPStr(s, folder.b, 255) || !StreamReadPStr(s, name.b, 255)) return false;
    file.folder = std::string(folder.View());
    file.fileName = std::string(name.View());
    return true;
  }
  ReadDates(s, f);
  if (s.Status != 0) return false;
  if (version <= 2) {
    if (!ReadFixedPattern(s, f.ContentPattern, 50) || !ReadFixedPattern(s, f.DebitPattern, 13) ||
        !ReadFixedPattern(s, f.CreditPattern, 13))
      return false;
    f.Flags = ReadValue<uint8_t>(s);
    return s.Status == 0;
  }
  for (PStr* p : {&f.ContentPattern, &f.DebitPattern, &f.CreditPattern, &f.DatePattern, &f.DocumentPattern,
                  &f.WorkPlacePattern})
    if (!ReadPattern(s, *p)) return false;
  if (version >= 4 && !ReadPattern(s, f.CorrPattern)) return false;
  int32_t from, to;
  // Number bounds take 16 bits up to version 4 and 32 bits after it; a wrong width would shift the
  // sums and flags that follow.
  if (version <= 4) {
    from = ReadValue<int16_t>(s);
    to = ReadValue<int16_t>(s);
  } else {
    from = ReadValue<int32_t>(s);
    to = ReadValue<int32_t>(s);
  }
  if (s.Status != 0) return false;
  // Journal numbers start at 1: a 0 is a bound the file never set.
  f.NumberFrom = from ? from : kHozNumNoFrom;
  f.NumberTo = to ? to : kHozNumNoTo;
  Kopecks sumFrom = ReadValue<Kopecks>(s), sumTo = ReadValue<Kopecks>(s);
  if (s.Status != 0) return false;
  // Only two zeros together mean no sum condition: 0 and 50000 keep 0 as a real lower bound.
  if (sumFrom != 0 || sumTo != 0) {
    f.SumFrom = sumFrom;
    f.SumTo = sumTo;
  }
  f.Flags = ReadValue<uint8_t>(s);
  return s.Status == 0;
}

bool WriteHozOpFilter(TDataStream& s, const THozOpFilterFile& file) {
  std::string name = file.fileName;
  // A name with a colon or a leading backslash is written whole. Otherwise its folders are
  // dropped, so sub\a.flt becomes a.flt, and the rest is cut to 64 characters.
  bool absolute = name.find(':') != std::string::npos || (!name.empty() && name[0] == '\\');
  if (!absolute) {
    size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos) name = name.substr(cut + 1);
    if (name.size() > 64) name.resize(64);
  }
  return StreamWritePStrOk(s, PStr(file.folder).b) && StreamWritePStrOk(s, PStr(name).b);
}

// The answer is viewOnly, true when the database has an active filter while HozOpFilter is not on;
// the return value is true either way.
bool HozOpViewOnlyFilter(bool& viewOnly) {
  viewOnly = HozOpDb && IsFilterActive(HozOpDb) && !(HozOpFilter && HozOpFilter->IsOn());
  return true;
}

void InstallHozOpFilterHooks() {
  // Static because the hook hands out its address long after this function has returned.
  static THozOpRecordFilter filter;
  THozOpHooks hooks;
  hooks.FilterObject = [] { return static_cast<TRecordFilter*>(&filter); };
  SetHozOpHooks(hooks);
}
