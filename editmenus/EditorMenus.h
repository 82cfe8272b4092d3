#pragma once
// The Edit-menu items of the text editors: typical-operation programs, the
// short typical-operation editor, libraries, logs and source texts (source
// programs and libraries, and a blank's formula section). Which groups stand
// at the top level and which inside "Инструменты" the user chooses with
// EditorMenuOptions.
#include <cstdint>
#include <string>

#include "winframe/TMenuExtension.h"

// Bits of EditorMenuOptions: 0x01 no "Недавние места"; 0x02 compiling, 0x04
// the contents, 0x08 opening the file under the caret, 0x10 going to the
// function under the caret are inside "Инструменты".
constexpr uint16_t kEmNoRecentPlaces = 0x01, kEmCompile = 0x02, kEmContents = 0x04, kEmOpenFile = 0x08,
                   kEmGotoFunction = 0x10;
uint16_t EditorMenuOptions();
void SetEditorMenuOptions(uint16_t options);
bool EditorMenuBitSet(uint16_t bit);
// Not every bit of the mask is set.
bool EditorMenuGroupNotAll(uint16_t mask);

// Commands of the editors' menus.
constexpr unsigned kCmdRedo = 171, kCmdCompilerParams = 1009, kCmdCompile = 1012, kCmdContents = 1013,
                   kCmdOpenNamedFile = 1016, kCmdCompileAllInFile = 1017, kCmdGotoFunction = 1019,
                   kCmdOpenInExplorer = 1020, kCmdPublish = 1022, kCmdShowFileInExplorer = 1023,
                   kCmdFileOptions = 1025, kCmdGotoVariable = 1027, kCmdEditorSettings = 3543;
// The recent places of the editors: remember, clear, next, previous; "<нет>"
// stands for an empty list, the places themselves take 1051 to 1060.
constexpr unsigned kCmdRememberPlace = 1040, kCmdClearPlaces = 1041, kCmdNextPlace = 1042, kCmdPreviousPlace = 1043,
                   kCmdNoPlaces = 1050, kCmdFirstPlace = 1051, kCmdLastPlace = 1060;

// The text of an editor command's entry with its shortcut (the blanks' menus share them).
std::string EditorEntryText(unsigned command);

// The common parts; the name entries (1016, 1019, 1027, 1023) have an empty
// name, which the editor fills in when it shows the menu.
class TEditorMenuExt : public TMenuExtension {
 public:
  explicit TEditorMenuExt(bool undo) : undo_(undo) {}

 protected:
  // The four list entries after "Вставить" leave while an editor is active.
  void HideStandardItems() override { HideItemsAt(24322, 1, 4); }

  // "Отменить", "Повторить" and a separator at the top.
  void AddUndoPart();
  // "Параметры редактора..." and a separator in "Инструменты".
  void AddEditorSettingsPart();
  void AddRecentPlacesPart();
  // An entry at the top level, or in the open "Инструменты" when inside.
  void Put(bool inside, unsigned command, bool enabled = true);
  void PutSeparator(bool inside);
  // Where a group's entries go: inside "Инструменты" when its bit is set.
  static bool Inside(uint16_t bit) { return EditorMenuBitSet(bit); }
  void OpenTools();
  void AddTopNameEntries(bool contents);
  void CloseTools(bool contents);

  bool undo_;
};

// Typical-operation programs.
class TProgramTextMenuExt : public TEditorMenuExt {
 public:
  TProgramTextMenuExt(bool undo, bool compile) : TEditorMenuExt(undo), compile_(compile) {}

 protected:
  void AddItems() override;
  // The library's differ: checking in place of compiling, its options, no publishing.
  virtual void AddCompileEntries(bool inside);
  virtual void AddToolsCompileEntries();
  virtual void AddPublish();
  bool compile_;
};

// Libraries.
class TLibraryMenuExt : public TProgramTextMenuExt {
 public:
  explicit TLibraryMenuExt(bool undo) : TProgramTextMenuExt(undo, true) {}

 protected:
  void AddCompileEntries(bool inside) override;
  void AddToolsCompileEntries() override;
  void AddPublish() override {}
};

// The short typical-operation editor.
class TShortEditorMenuExt : public TEditorMenuExt {
 public:
  using TEditorMenuExt::TEditorMenuExt;

 protected:
  void AddItems() override;
};

// The log viewer: only "Изменить" and "Добавить" leave.
class TLogMenuExt : public TEditorMenuExt {
 public:
  using TEditorMenuExt::TEditorMenuExt;

 protected:
  void AddItems() override;
  void HideStandardItems() override { HideItemsAt(130, 0, 2); }
};

// Source programs and libraries, with "Опции файла..."; compiling as the flag says.
class TSourceMenuExt : public TEditorMenuExt {
 public:
  TSourceMenuExt(bool undo, bool compile) : TEditorMenuExt(undo), compile_(compile) {}

 protected:
  void AddItems() override;
  virtual void AddFileOptions();
  virtual void AddUserActions();
  bool compile_;
};

// A blank's formula section: no file options; the blank editor's actions before the sources'.
class TFormulaSectionMenuExt : public TSourceMenuExt {
 public:
  using TSourceMenuExt::TSourceMenuExt;

 protected:
  void AddFileOptions() override {}
  void AddUserActions() override;
};
