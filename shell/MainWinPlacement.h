#pragma once
// The main window's place, show state and toolbar style, kept in section
// "MainWin" of the user settings file (TRW.INI); the command line's "W:"
// cell, "X" and "M" come first.
#include <string>

class TMainFrame;

// Toolbar style bits of the frame.
constexpr unsigned kFrameFlatToolbar = 0x04, kFrameToolbarTexts = 0x08;

// Sets the frame's creation rectangle, show state, toolbar style and title
// before its window is created.
void LoadMainWinPlacement(TMainFrame* frame);
// Writes the section when the frame's window is destroyed.
void SaveMainWinPlacement(TMainFrame* frame);
// 0 none, 1 left, 2 right: "W:" L or R, else the stored "Snap".
int ReadSnapSide();
bool ReadFlatToolBar();
bool ReadTextInToolBar();
