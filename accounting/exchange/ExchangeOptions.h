#pragma once
// Options of the exchange files of versions 3.0 and 8.9, kept for the run:
// the code page of the texts and the file's password. Passwords are held and
// compared only in their scrambled form (ScramblePassword), never in clear.
//
// The exchange-file password setting (a protected file whose stored password
// equals it opens without a question) is ConfigSettings.ExchangePassword of the
// configuration file; it is empty unless the user sets one: there is no
// built-in master password.
//
// The questions that need a window (the password dialog, the options dialog,
// the accounts of an unresolved entry) are hooks that the dialogs above this
// layer install; without a hook the question is answered "no".
#include <cstdint>
#include <functional>
#include <string>

#include "core/PStr.h"

constexpr int kExchangePasswordMax = 10;

struct TExchangeOptions {
  bool Dos866 = false;       // texts in code page 866 ("DOS 866"), else as held
  bool HasPassword = false;  // true while Password is not empty
  PStr Password;             // scrambled, at most 10 characters
  uint8_t CommentWidth = 0;  // MCOMMENT width when not 101, else 0 (8.9 files)
  uint8_t DocumentWidth = 0; // DOCUMENT width when not 15, else 0 (8.9 files)
};

extern TExchangeOptions ExchangeOptions;

// The scrambled form of a typed password, cut to 10 characters.
void ScrambleExchangePassword(std::string_view typed, PStr& out);
// The scrambled exchange-file password setting (empty by default).
void GetExchangePasswordSetting(PStr& out);
void SetExchangePasswordSetting(const unsigned char* scrambled);

// Takes the comment and document widths of the journal into the options
// (0 for the standard 101 and 15).
void TakeJournalWidths(TExchangeOptions& options);

//--- Questions asked through hooks
struct TExchangeHooks {
  // Asks for the password of a protected file; true when the typed password's
  // scrambled form equals stored (at most three tries).
  bool (*AskPassword)(const std::string& fileName, const unsigned char* stored) = nullptr;
  // The options dialog before a save; false cancels the save.
  bool (*AskOptions)(TExchangeOptions& options, const std::string& fileName) = nullptr;
  // The accounts of an entry the file did not resolve: debit and credit hold the
  // known codes (empty for an unknown side) and get the chosen ones; lastDebit
  // and lastCredit carry the choice from one entry to the next of an operation.
  // 0 when both accounts are now known, 1 when the user cancelled.
  int (*AskEntryScets)(const std::string& caption, PStr& debit, PStr& credit, bool& quantity, PStr& lastDebit,
                       PStr& lastCredit) = nullptr;
  // Asks for the folder of another database to merge from; false on cancel.
  bool (*AskDatabaseFolder)(std::string& folder, bool& exclusive) = nullptr;
  // The merge options dialog: the mode (1 to 4) or 0 when cancelled.
  uint8_t (*AskMergeMode)(uint8_t current) = nullptr;
  // Asks for the account that is to take every entry of source, offering
  // target, which gets the answer; false when the user cancelled.
  bool (*AskMoveTarget)(PStr& source, PStr& target) = nullptr;
};
void SetExchangeHooks(const TExchangeHooks& hooks);
const TExchangeHooks& GetExchangeHooks();

// True at once when stored is empty or equals the password setting; otherwise
// the password question (false without a hook).
bool PasswordDialog(const std::string& fileName, const unsigned char* stored);
// The options dialog for the file; true (options kept as they are) without a hook.
bool ExchangeOptionsDialog(TExchangeOptions& options, const std::string& fileName);
// 1 (cancelled) without a hook.
int AskEntryScets(const std::string& caption, PStr& debit, PStr& credit, bool& quantity, PStr& lastDebit,
                  PStr& lastCredit);

// The account an unresolved entry may name. A reader asks before its load
// stores anything, so while it asks (TLoadChartScope), the chart the load will
// leave answers: the file's accounts, and the stored chart only when the load
// keeps it; otherwise the stored chart. True when code names such an account
// the user may see: out gets its code as entries keep it, quantity is set when
// it keeps quantities.
bool FindLoadScet(const unsigned char* code, PStr& out, bool& quantity);
// inFile: whether the file holds code, and whether that account keeps quantities.
using TLoadScetLookup = std::function<bool(const PStr& code, bool& quantity)>;
class TLoadChartScope {
 public:
  TLoadChartScope(TLoadScetLookup inFile, bool keepsStored);
  ~TLoadChartScope();
  TLoadChartScope(const TLoadChartScope&) = delete;
  TLoadChartScope& operator=(const TLoadChartScope&) = delete;

 private:
  TLoadScetLookup previous_;
  bool previousKeeps_;
};
