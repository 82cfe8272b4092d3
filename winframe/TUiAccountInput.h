#pragma once
// Account code fields: one code with the account choice behind its drop
// button, checked against the chart of accounts on OK; and a list of codes
// separated by ";" whose add button appends or replaces the last code.
#include <string>
#include "winframe/TUiInputLine.h"

class TUiAccountInput : public TUiInputLine {
 public:
  bool Leaf = false;    // a code of an account with sub-accounts is not taken by itself
  std::string Caption;  // of the choice; empty for the default

  // Width 0 means 50.
  static TUiAccountInput* Construct(TUiDialog* parent, int column, int row, bool leaf, const char* caption,
                                    int width);
  using TUiInputLine::TUiInputLine;
  bool Validate(PStr& text) override;
  bool ButtonPressed(PStr& text) override;
};

class TUiAccountListInput : public TUiInputLine {
 public:
  static TUiAccountListInput* Construct(TUiDialog* parent, int column, int row, int width, uint16_t options);
  using TUiInputLine::TUiInputLine;
  bool ButtonPressed(PStr& text) override;
};
