// The exchange options of the run, the password setting and the questions
// that the dialogs above this layer answer.
#include "accounting/exchange/ExchangeOptions.h"

#include <algorithm>
#include <memory>

#include "accounting/ConfigFile.h"
#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "core/ScramblePassword.h"
#include "database/Users.h"

TExchangeOptions ExchangeOptions;

namespace {
TExchangeHooks gHooks;
// The chart a running load will leave, empty when no load is asking. It is set and restored only
// by TLoadChartScope and read by FindLoadScet.
TLoadScetLookup gLoadChart;
bool gLoadKeepsStored = false;
}

void SetExchangeHooks(const TExchangeHooks& hooks) { gHooks = hooks; }
const TExchangeHooks& GetExchangeHooks() { return gHooks; }

// The text is cut before it is scrambled, because the scrambling is given the length: cutting
// afterwards would give a different form.
void ScrambleExchangePassword(std::string_view typed, PStr& out) {
  out = PStr(typed.substr(0, kExchangePasswordMax));
  ScramblePassword(out, out.Len());
}

void GetExchangePasswordSetting(PStr& out) {
  out = PStr(std::string_view(ConfigSettings.ExchangePassword).substr(0, kExchangePasswordMax));
}

// Takes a length-prefixed text; null clears the setting.
void SetExchangePasswordSetting(const unsigned char* scrambled) {
  std::string_view text = scrambled ? std::string_view(reinterpret_cast<const char*>(scrambled + 1), scrambled[0])
                                    : std::string_view();
  ConfigSettings.ExchangePassword = std::string(text.substr(0, kExchangePasswordMax));
}

void TakeJournalWidths(TExchangeOptions& options) {
  options.CommentWidth = 0;
  options.DocumentWidth = 0;
  if (!HozOpDb) return;
  uint16_t comment = GetHozNameLen(HozOpDb), document = GetDocNumLen(HozOpDb);
  // The cap fits the width into its byte: 101 is kept as 0, 80 as 80 and 300 as 255.
  if (comment != 101) options.CommentWidth = static_cast<uint8_t>(std::min<uint16_t>(comment, 255));
  if (document != 15) options.DocumentWidth = static_cast<uint8_t>(std::min<uint16_t>(document, 255));
}

bool PasswordDialog(const std::string& fileName, const unsigned char* stored) {
  if (!stored || stored[0] == 0) return true;
  // The setting is compared exactly, length included; an empty setting opens nothing.
  PStr setting;
  GetExchangePasswordSetting(setting);
  if (setting.Len() > 0 && setting.View() == std::string_view(reinterpret_cast<const char*>(stored + 1), stored[0]))
    return true;
  return gHooks.AskPassword && gHooks.AskPassword(fileName, stored);
}

bool ExchangeOptionsDialog(TExchangeOptions& options, const std::string& fileName) {
  if (!gHooks.AskOptions) return true;
  // The dialog edits a copy, so a cancel leaves the caller's options untouched. HasPassword is
  // then derived again from the password, whatever the dialog set.
  TExchangeOptions edited = options;
  if (!gHooks.AskOptions(edited, fileName)) return false;
  edited.HasPassword = edited.Password.Len() > 0;
  options = edited;
  return true;
}

int AskEntryScets(const std::string& caption, PStr& debit, PStr& credit, bool& quantity, PStr& lastDebit,
                  PStr& lastCredit) {
  if (!gHooks.AskEntryScets) return 1;
  return gHooks.AskEntryScets(caption, debit, credit, quantity, lastDebit, lastCredit);
}

// The scope keeps what was set before it and puts it back in the destructor, so scopes may be
// nested but must end in reverse order.
TLoadChartScope::TLoadChartScope(TLoadScetLookup inFile, bool keepsStored)
    : previous_(std::move(gLoadChart)), previousKeeps_(gLoadKeepsStored) {
  gLoadChart = std::move(inFile);
  gLoadKeepsStored = keepsStored;
}
TLoadChartScope::~TLoadChartScope() {
  gLoadChart = std::move(previous_);
  gLoadKeepsStored = previousKeeps_;
}

bool FindLoadScet(const unsigned char* code, PStr& out, bool& quantity) {
  quantity = false;
  PStr wanted = code ? PStr(std::string_view(reinterpret_cast<const char*>(code + 1), code[0])) : PStr();
  if (wanted.Len() > kProvCodeMax) wanted.b[0] = kProvCodeMax;
  if (gLoadChart) {
    // The access check comes before the file is asked, so an account hidden from the user is not
    // found even when the file holds it.
    if (!CanAccessScet(wanted, 0)) return false;
    if (gLoadChart(wanted, quantity)) {
      out = wanted;
      return true;
    }
    // The load will replace the stored chart, so an account found only there would be gone when
    // the entry is written.
    if (!gLoadKeepsStored) return false;
  }
  if (!GetStoredScetCode(wanted, out)) return false;
  std::unique_ptr<TScetRec> account(FindScet(out));
  quantity = account && IsQtyScet(account.get());
  return true;
}
