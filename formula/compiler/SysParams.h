#pragma once
// System parameters: named properties of the running system that programs
// read and change (АТРИБУТ, УСТ_АТРИБУТ and their list forms hand every name
// they do not know themselves here). Names beginning with "$" are the program's
// own texts and lists for the run of its top module, "&" the same for the whole
// program, "^" questions to the office-export library; the rest are fixed names.
// Logical parameters read and take exactly "ДА" and "НЕТ".
#include <cstdint>
#include <map>
#include <string>

#include "core/PStr.h"
#include "core/TBaseObj.h"

class TModuleBase;
class TUiObject;
class TStrCollection;

// Named texts and named text lists, in byte order of their names; names are
// exact (case counts).
class TAttrStore : public TBaseObj {
 public:
  ~TAttrStore() override;
  std::map<std::string, std::string> Texts;
  std::map<std::string, TStrCollection*> Lists;  // owned
};
bool GetAttrText(TAttrStore* store, const unsigned char* name, PStr& text);
// An empty value removes the name (true when it was there).
bool SetAttrText(TAttrStore* store, const unsigned char* name, const unsigned char* value);
bool ListAttrTextNames(TAttrStore* store, TStrCollection* list);
bool GetAttrList(TAttrStore* store, const unsigned char* name, TStrCollection* list);
// Takes the list over (list becomes nil); a nil or empty list removes the name.
bool SetAttrList(TAttrStore* store, const unsigned char* name, TStrCollection*& list);
bool ListAttrListNames(TAttrStore* store, TStrCollection* list);
TAttrStore* GetGlobalValues();
TAttrStore* GetModuleValues(TModuleBase* module);  // the top module's; made on first use

// What the windows and outside libraries answer; without a hook the name is
// unknown (false) or its switch reads as off.
struct TSysParamHooks {
  bool (*BlankFileName)(TUiObject* owner, PStr& name) = nullptr;
  bool (*BlankSection)(TUiObject* owner, PStr& section) = nullptr;
  void (*SetWindowCaption)(TUiObject* owner, const unsigned char* caption) = nullptr;
  void (*GetMainSubtitle)(std::string& text) = nullptr;
  void (*SetMainSubtitle)(const std::string& text) = nullptr;
  void (*RefreshBlankList)() = nullptr;
  bool (*InsertText)(TUiObject* owner, const unsigned char* text) = nullptr;
  bool (*GetPrintSettings)(TUiObject* owner, TStrCollection* list) = nullptr;
  bool (*SetPrintSettings)(TUiObject* owner, TStrCollection* list) = nullptr;
  // The two fallbacks of list names: the blank list, then the code files.
  bool (*BlankListAttr)(const unsigned char* name, TStrCollection* list) = nullptr;
  bool (*CodeFileAttr)(const unsigned char* name, TStrCollection* list) = nullptr;
  // Reads the menu files and the user-defined action lists again and rebuilds the menus.
  void (*RebuildMenus)() = nullptr;
};
void SetSysParamHooks(const TSysParamHooks& hooks);
// ОБНОВИТЬ_МЕНЮ: the menus rebuilt from their files; nothing without the program's hook.
void RebuildMainMenus();

// Settings switches that live beside the settings records: the section byte
// (4 multi-level sections, 8 alternative sections) and the document options
// (2 thousands separators in documents).
uint8_t& SectionSettingsByte();
// The program-wide continue-export switch: an export handler of a blank sets
// it to have the program's own export run after it.
bool GetContinueExport();
void SetContinueExport(bool on);
uint8_t& DocumentOptionsByte();

bool GetModuleAttr(TModuleBase* module, const unsigned char* name, PStr& text);
bool SetModuleAttr(TModuleBase* module, const unsigned char* name, const unsigned char* value);
bool GetModuleAttrList(TModuleBase* module, const unsigned char* name, TStrCollection* list);
bool SetModuleAttrList(TModuleBase* module, const unsigned char* name, TStrCollection*& list);
bool OfficeQuery(const unsigned char* request, PStr& text);
