#pragma once
// The dialogs of the exchange files and the merge: the password of a
// protected file, the options before a save (code page and password), and the
// merge options. InstallExchangeDialogs makes the exchange layer ask through
// them; the program calls it once at start.
#include <cstdint>
#include <string>

#include "accounting/exchange/ExchangeOptions.h"
#include "winframe/TUiDialog.h"

class TUiInputLine;
class TUiValueBox;
class TUiChoiceGroup;

// The password of a protected file: three tries, compared in scrambled form.
class TPasswordDialog : public TUiDialog {
 public:
  PStr Stored;        // the scrambled password to match
  int32_t Tries = 3;
  TUiInputLine* Input = nullptr;

  TPasswordDialog(TUiObject* parent, const std::string& caption, const unsigned char* stored);
  bool BuildControls() override;
  void Ok(TUiMessage& m) override;
};

// Code page and password of the next exchange file.
class TExchangeOptionsDialog : public TUiDialog {
 public:
  std::string FileName;
  PStr Password;  // the scrambled password being edited
  bool Dos866 = false;
  TUiValueBox* FileBox = nullptr;
  TUiChoiceGroup* CodePage = nullptr;
  TUiValueBox* PasswordBox = nullptr;

  TExchangeOptionsDialog(TUiObject* parent, const TExchangeOptions& options, const std::string& fileName);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void HandleButton(int command) override;
  void Ok(TUiMessage& m) override;
};

// How operations are merged: all, only new ones by content, or by identifier
// (optionally overwriting).
class TMergeOptionsDialog : public TUiDialog {
 public:
  uint8_t Mode;
  TUiChoiceGroup* Kind = nullptr;
  TUiChoiceGroup* Checks = nullptr;

  TMergeOptionsDialog(TUiObject* parent, uint8_t mode);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;
};

// The accounts of an entry that an exchange file did not resolve: a side the
// file resolved is shown and fixed, an unresolved one is chosen.
class TScetPairDialog : public TUiDialog {
 public:
  PStr Debit, Credit;  // the known codes, then the chosen ones
  bool DebitKnown, CreditKnown;
  std::string PairText;
  TUiValueBox* PairBox = nullptr;
  class TUiAccountInput* DebitInput = nullptr;
  class TUiAccountInput* CreditInput = nullptr;

  TScetPairDialog(TUiObject* parent, const std::string& caption, const PStr& debit, const PStr& credit,
                  const PStr& lastDebit, const PStr& lastCredit);
  bool BuildControls() override;
  void AfterShow() override;
  void Ok(TUiMessage& m) override;
};

// Runs the change-password dialog on a scrambled password: on OK it holds the
// scrambled new one (empty removes the password).
bool AskChangeExchangePassword(TUiObject* owner, const char* caption, PStr& scrambled);

bool RunPasswordDialog(const std::string& fileName, const unsigned char* stored);
bool RunExchangeOptionsDialog(TExchangeOptions& options, const std::string& fileName);
uint8_t RunMergeOptionsDialog(uint8_t mode);
int RunScetPairDialog(const std::string& caption, PStr& debit, PStr& credit, bool& quantity, PStr& lastDebit,
                      PStr& lastCredit);

void InstallExchangeDialogs();
// The chart's questions: entries and the initial balance of an account that
// got its first sub-account, entries of an account whose fixed price changes.
void InstallChartQuestions();
