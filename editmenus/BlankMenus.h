#pragma once
// The Edit-menu items of the blank windows: the blank chooser in edit mode,
// the filled blank and the blank editor.
#include "winframe/TMenuExtension.h"

class TBlankListMenuExt : public TMenuExtension {
 protected:
  void AddItems() override;
};

// "Редактировать" is offered to a user with the right to the settings.
class TBlankViewMenuExt : public TMenuExtension {
 protected:
  void AddItems() override;
};

// What the blank editor tells its menu; an owner without it is taken for an
// editable blank whose program is not compiled.
class TBlankEditState {
 public:
  virtual ~TBlankEditState() = default;
  virtual bool BlankReadOnly() = 0;
  // The blank's header marks its program as compiled.
  virtual bool BlankCompiled() = 0;
};

class TBlankEditMenuExt : public TMenuExtension {
 protected:
  void AddItems() override;
};

// Commands of the blanks' menus.
constexpr unsigned kCmdBlankParams = 1001, kCmdFormulaSection = 1005, kCmdEditBlank = 1011, kCmdImportDosBlanks = 1014,
                   kCmdCompileSection = 1015, kCmdBlankEvents = 1018, kCmdExportBlankList = 1021,
                   kCmdRenameFields = 1024, kCmdUserSettings = 1026, kCmdBlankFont = 14614, kCmdPageLayout = 45008;
