#pragma once
// Measuring many texts of one grid (every code and name of a level): one
// device context with the grid's font is kept for the scope, as getting and
// releasing one per text costs more than the measuring.
class TTableGrid;

class TTextMeasureScope {
 public:
  explicit TTextMeasureScope(TTableGrid* grid);
  ~TTextMeasureScope();
  TTextMeasureScope(const TTextMeasureScope&) = delete;
  TTextMeasureScope& operator=(const TTextMeasureScope&) = delete;

 private:
  bool owner_ = false;  // the outermost scope of its grid
};
