#pragma once
// The record every message handler receives, the private routing numbers of
// commands and the command ids the framework itself declares.
#include <windows.h>
#include <cstdint>

// A window message as the window procedure got it. Rerouted commands keep the
// real message (WM_COMMAND or a scroll message) and carry their private number
// in Route, so that real messages numbered 0x8000 and above never meet them.
struct TUiMessage {
  HWND Window = nullptr;
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  uint16_t Route = 0;  // private routing number, 0 for a real message
  bool Defaulted = false;  // left to default processing that gives no answer of its own (dialogs)
};

// Private routing numbers (16 bits, modulo 0x10000).
constexpr uint16_t kRouteChildCommand = 0x8000;  // + child id (below 0x1000), to the parent
constexpr uint16_t kRouteNotify = 0x9000;        // + notification code (below 0x1000), to the control
constexpr uint16_t kRouteCommand = 0xA000;       // menu or accelerator id (below 0x6000) +, to the focus

constexpr uint16_t ChildCommandRoute(unsigned id) { return uint16_t(kRouteChildCommand + id); }
constexpr uint16_t NotifyRoute(unsigned code) { return uint16_t(kRouteNotify + code); }
constexpr uint16_t CommandRoute(unsigned id) { return uint16_t(id + kRouteCommand); }

// Framework command ids.
constexpr unsigned CmdCut = 24320;
constexpr unsigned CmdCopy = 24321;
constexpr unsigned CmdPaste = 24322;
constexpr unsigned CmdDeleteSelection = 24323;
constexpr unsigned CmdClearText = 24324;
constexpr unsigned CmdUndo = 24325;
constexpr unsigned CmdFind = 24326;
constexpr unsigned CmdReplace = 24327;
constexpr unsigned CmdArrangeIcons = 24335;
constexpr unsigned CmdTile = 24336;
constexpr unsigned CmdTileVertical = 24337;
constexpr unsigned CmdCascade = 24338;
constexpr unsigned CmdCloseAll = 24339;
constexpr unsigned CmdNewChild = 24340;
constexpr unsigned CmdExit = 24341;
constexpr unsigned CmdHelp = 901;

// Flag bits of a window object.
constexpr uint8_t UiFlagDialogKeys = 1;
constexpr uint8_t UiFlagBoundItem = 2;
constexpr uint8_t UiFlagCreateWithParent = 4;
constexpr uint8_t UiFlagMdiChild = 8;
constexpr uint8_t UiFlagExchange = 16;

// Status codes of window objects; a negative status stays.
constexpr int32_t UiStatusNotCreated = -1;
constexpr int32_t UiStatusChildFailed = -4;
constexpr int32_t UiStatusNoMainWindow = -5;
constexpr int32_t UiStatusRefused = -7;

// Directions of data exchange.
constexpr uint16_t UiExchangeSize = 0;
constexpr uint16_t UiExchangeRead = 1;   // control into the buffer
constexpr uint16_t UiExchangeWrite = 2;  // buffer into the control
