#pragma once
// The in-place edit controller of a table grid: what the grid asks of it and
// tells it while it paints and handles keys, clicks and commands. A grid that
// edits in place holds one (made by the concrete table window) and frees it.
// The cell editors and the row's record editor work behind these operations.
#include <cstdint>

#include "core/TListNode.h"

class TTableGrid;

class TEditController {
 public:
  uint8_t SameRowClick = 0;  // set by the grid while it handles a click in its last clicked row

  explicit TEditController(TTableGrid* grid) : grid_(grid) {}
  TEditController(const TEditController&) = delete;
  TEditController& operator=(const TEditController&) = delete;
  virtual ~TEditController() = default;

  // Commands: told before the grid runs one and after it was carried out.
  virtual void HandleCommand(unsigned command) {}
  virtual void AfterCommand(unsigned command) {}
  // The grid's current row changed.
  virtual void SetRow(int32_t row) { (void)row; }

  // Validates and stores the edited row; true when editing may go on normally.
  virtual bool Post(bool advance, bool withMessages) { return true; }
  virtual void Cancel() {}
  virtual void RepositionEditor() {}

  // Queries of the grid.
  virtual bool IsInsertingRow() const { return false; }
  virtual int32_t Row() const { return -1; }
  virtual bool IsRowChanged() const { return false; }
  virtual bool ShowsEditedTexts() const { return false; }
  // A copy of the edited row's texts for painting; nil when there are none.
  virtual TTaggedStrNode* CloneRowTexts() const { return nullptr; }
  // No record editor and not navigating.
  virtual bool IsIdle() const { return true; }
  virtual bool EditorHasFocus() const { return false; }
  // Only with option 0x0040: the editor has the focus or is busy with a picker.
  virtual bool EditorBusyOrFocused() const { return false; }

  TTableGrid* Grid() const { return grid_; }

 protected:
  TTableGrid* grid_;
};
