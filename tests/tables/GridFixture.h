#pragma once
// A table grid over made-up rows that counts what it is asked, in a visible
// top-level window, and helpers that send real input to it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "KeyDrive.h"
#include "core/AppFonts.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiWindow.h"

// Rows "r<row>c<column>"; the header "Колонка <n>" (1251) with the formats given.
class SampleGrid : public TTableGrid {
 public:
  int32_t rows = 100;
  std::vector<uint32_t> formats = std::vector<uint32_t>(5, 10);
  uint16_t layout = 257;
  std::vector<int32_t> asked;     // rows asked of GetRowCells
  std::vector<unsigned> commands;  // commands that reached the descendant
  bool takeCommands = true;
  int32_t numberCalls = 0;
  std::vector<std::string> lines;  // texts of rows by row number, when given
  std::string hint;                // the hint of the first line of row 2's cells

  SampleGrid(TUiObject* parent, uint16_t options) : TTableGrid(parent, options) {}

  int32_t RowCount() override { return rows; }
  bool IsCommandEnabled(unsigned) override { return true; }  // the keys' commands all run
  bool WantsCellHints() override { return !hint.empty(); }
  void GetCellHint(int32_t row, int32_t column, PStr& text, int32_t line) override {
    text = PStr(row == 2 && line == 0 ? hint + " " + std::to_string(column) : "");
  }
  uint16_t GetRowLayout() override { return layout; }
  int32_t GetColumnKind(int32_t column) override { return column == 1 ? 1 : 0; }
  int32_t GetCellNumbers(int32_t column, int32_t row, long double v[2]) override {
    ++numberCalls;
    v[0] = row + 1;
    return 1;
  }
  TTaggedStrNode* GetRowCells(int32_t row) override {
    asked.push_back(row);
    TTaggedStrNode* chain = nullptr;
    for (int32_t c = int32_t(formats.size()) - 1; c >= 0; --c) {
      std::string text;
      int32_t tag = int32_t(formats[size_t(c)] & 0xFFFF);
      if (row == kHeaderRow) {
        text = "\xCA\xEE\xEB\xEE\xED\xEA\xE0 " + std::to_string(c + 1);
        tag = int32_t(formats[size_t(c)]);
      } else if (row == kTotalRow) {
        text = c == 0 ? "total" : "";
      } else if (c == 0 && size_t(row) < lines.size()) {
        text = lines[size_t(row)];
      } else {
        text = "r" + std::to_string(row) + "c" + std::to_string(c);
      }
      PStr t(text);
      chain = NewTaggedStrNode(t, tag, chain);
    }
    return chain;
  }
  void DoCommand(uint16_t& command) override {
    TTableGrid::DoCommand(command);
    if (command == 0) return;
    commands.push_back(command);
    if (takeCommands) command = 0;
  }
};

// The one top-level window of the tests, made once: Wine takes two seconds to
// let a visible top-level window go when no window manager answers it.
inline TUiWindow* TestStage() {
  static TUiWindow* stage = [] {
    auto w = new TUiWindow(nullptr, "stage");
    w->Style = WS_POPUP | WS_VISIBLE;
    w->X = w->Y = 0;
    w->W = 1000;
    w->H = 700;
    w->CreateHandle();
    return w;
  }();
  return stage;
}

// A window of the given size on the stage holding one grid.
class GridHost {
 public:
  TUiWindow* frame = nullptr;
  SampleGrid* grid = nullptr;

  using MakeGrid = SampleGrid* (*)(TUiObject* parent, uint16_t options);
  GridHost(uint16_t options, int rows, int width = 640, int height = 400, MakeGrid make = nullptr) {
    SetDefaultAppFonts();
    frame = new TUiWindow(TestStage(), "grid");
    frame->Style = WS_CHILD | WS_VISIBLE;
    frame->X = 0;
    frame->Y = 0;
    frame->W = width;
    frame->H = height;
    grid = make ? make(frame, options) : new SampleGrid(frame, options);
    grid->rows = rows;
    grid->X = 0;
    grid->Y = 0;
    grid->W = width;
    grid->H = height;
    frame->CreateHandle();
    SetForegroundWindow(TestStage()->Window);
    SetFocus(grid->Window);
    grid->Refresh();
    Settle();
  }
  ~GridHost() { TUiObject::Free(frame); }
  GridHost(const GridHost&) = delete;
  GridHost& operator=(const GridHost&) = delete;

  // Runs waiting messages and paints until nothing is left to do.
  void Settle() { PumpUntilQuiet(grid->Window); }
  // A full paint now; the rows it asked for.
  std::vector<int32_t> PaintNow(bool erase) {
    grid->asked.clear();
    InvalidateRect(grid->Window, nullptr, erase);
    UpdateWindow(grid->Window);
    return grid->asked;
  }
  // Client point of the centre of a data cell (painted).
  POINT CellCentre(int32_t column, int32_t row) {
    int32_t cs, rs;
    grid->DataToVisibleCell(column, row, cs, rs);
    RECT r = grid->VisibleCellRect(cs, rs);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

//--- real input (through the system's input queue: key states are real)

// Presses the modifiers, the key, and releases them in reverse.
inline void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<WORD> held(keys);
  for (WORD k : held) SendKeyEvent(k, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) SendKeyEvent(*it, true);
}

// Latin letters, digits and blanks typed as keys (shift where the layout wants it).
inline void TypeLatin(const std::string& text) {
  for (char c : text) {
    SHORT k = VkKeyScanA(c);
    if (k & 0x100) PressKeys({VK_SHIFT, WORD(k & 0xFF)});
    else PressKeys({WORD(k & 0xFF)});
  }
}

inline void SendMouse(DWORD flags, int x = 0, int y = 0, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = x;
  in.mi.dy = y;
  in.mi.mouseData = data;
  in.mi.dwFlags = flags;
  SendInput(1, &in, sizeof in);
}

// A left click at a client point of a window: the cursor goes there first.
inline void ClickAt(HWND window, POINT client) {
  POINT s = client;
  ClientToScreen(window, &s);
  SetCursorPos(s.x, s.y);
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  SendMouse(MOUSEEVENTF_LEFTUP);
}
