#pragma once
// The status line of a table frame: it shows the texts of the grid it holds
// (the block sum, the counts) and is that grid's status line.
#include "winframe/TStatusBarWindow.h"

class TTableGrid;

class TTableStatusBar : public TStatusBarWindow {
 public:
  // A status line of the frame; a given grid takes it as its status line.
  TTableStatusBar(TUiObject* frame, TTableGrid* grid);
  void Destruct() override;
  // The grid's status texts; none once the grid is gone.
  TTaggedStrNode* GetPanes() override;
  TTableGrid* Grid() const;

 private:
  TUiHold grid_;  // keeps the grid's memory, so a freed grid is known as such
};
