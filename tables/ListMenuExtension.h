#pragma once
// The Edit-menu items of the language's list windows. The record editor and
// selection windows put "Режим выделения" (checked in selection mode) and
// "Сброс выделения" after "select all", and the program's own menu at the end;
// find in files, replace and recount have no sense there and leave the menu
// while the window is active. The list choice window keeps only the program's
// menu and takes "select all" away as well.
#include "winframe/TMenuExtension.h"

class TExtActionList;

class TRecordListMenuExt : public TMenuExtension {
 public:
  TRecordListMenuExt(bool reset, bool selectionMode, const TExtActionList* actions)
      : reset_(reset), selectionMode_(selectionMode), actions_(actions) {}

 protected:
  void AddItems() override;
  void HideStandardItems() override;
  const TExtActionList* actions_;

 private:
  bool reset_, selectionMode_;
};

class TChoiceListMenuExt : public TRecordListMenuExt {
 public:
  explicit TChoiceListMenuExt(const TExtActionList* actions) : TRecordListMenuExt(false, false, actions) {}

 protected:
  void AddItems() override { AddExtActionList(1, actions_); }
  void HideStandardItems() override;
};
