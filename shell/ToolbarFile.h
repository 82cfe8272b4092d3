#pragma once
// The toolbar file TRTBAR.INI: up to twenty buttons of the site's own, each
// running a menu action; and the default pictures and short captions of the
// built-in commands' buttons.
#include <cstdint>
#include <string>
#include <vector>

class TMainFrame;
class TUiObject;

struct TToolbarAction {
  uint16_t Id = 0;
  uint8_t Kind = 0;
  std::string Command;
};

void LoadToolbarButtons();
// Adds the buttons of the definitions, once, after the frame has built its menu.
void AddToolbarIniButtons(TMainFrame* frame);
// The button's command id; 0 to skip the definition, -1 for a separator.
int AddToolbarAction(TMainFrame* frame, const std::string& type, const std::string& command);
const TToolbarAction* FindToolbarAction(uint16_t id);
// True when the id is a toolbar action, which has then been run.
bool RunToolbarAction(TUiObject* window, uint16_t id);
void FreeToolbarActions();

// The built-in commands' picture resources and short captions; empty for none.
std::string GetCommandName(uint16_t command);
std::string GetCommandShortCaption(uint16_t command);
