// The status line of a table frame.
#include "tables/TTableStatusBar.h"

#include "tables/TTableGrid.h"

// Ties a status line to one grid both ways: the hold tells when the grid is gone, and the grid's
// StatusPanel points back here until Destruct clears it.
TTableStatusBar::TTableStatusBar(TUiObject* frame, TTableGrid* grid) : TStatusBarWindow(frame) {
  grid_.Reset(grid);
  if (grid) grid->StatusPanel = this;
}

void TTableStatusBar::Destruct() {
  // Another status line may have taken the grid meanwhile; its link is left alone.
  if (TTableGrid* g = Grid(); g && g->StatusPanel == this) g->StatusPanel = nullptr;
  grid_.Reset();
  TStatusBarWindow::Destruct();
}

TTableGrid* TTableStatusBar::Grid() const {
  return grid_.Alive() ? static_cast<TTableGrid*>(grid_.Get()) : nullptr;
}

TTaggedStrNode* TTableStatusBar::GetPanes() {
  TTableGrid* g = Grid();
  return g ? g->GetStatusTexts() : nullptr;
}
