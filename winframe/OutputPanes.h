#pragma once
// The output panes of the pane library trpane3.dll: the binding of its
// fourteen entries, the one pane environment and the two panes of the program
// ("Результаты поиска" and "Отладочные сообщения"), their places in TRW.INI and
// the environment's state in "trpane.cfg". The library is optional: without it
// there are no panes and their callers skip their output.
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/TBaseObj.h"
#include "outside/trpane3/trpane3.h"

class TPaneLibrary : public TBaseObj {
 public:
  // Nil when envManageState, the library or any of its entries is missing.
  static TPaneLibrary* Create(const char* fileName = "trpane3.dll");
  ~TPaneLibrary() override;
  uint16_t InstanceSize() const override { return sizeof(TPaneLibrary); }

  // Every call into the library is preceded by envManageState.
  void Manage() const;
  decltype(&ffcCreateEnv) CreateEnv = nullptr;
  decltype(&ffcDestroyEnv) DestroyEnv = nullptr;
  decltype(&ffcSetEnvProp) SetEnvProp = nullptr;
  decltype(&ffcGetEnvProp) GetEnvProp = nullptr;
  decltype(&ffcEnvEvent) EnvEvent = nullptr;
  decltype(&ffcCreateOutput) CreateOutput = nullptr;
  decltype(&ffcCreateChildOutput) CreateChildOutput = nullptr;
  decltype(&ffcDestroyOutput) DestroyOutput = nullptr;
  decltype(&ffcSetOutProp) SetOutProp = nullptr;
  decltype(&ffcGetOutProp) GetOutProp = nullptr;
  decltype(&ffcRegOutputAttr) RegOutputAttr = nullptr;
  decltype(&ffcOutputText) OutputText = nullptr;
  decltype(&ffcGoFind) GoFind = nullptr;
  decltype(&ffcGoSilentFind) GoSilentFind = nullptr;

 private:
  TPaneLibrary() = default;
  HMODULE module_ = nullptr;
  void(WINAPI* envManage_)() = nullptr;
};

class TPaneEnv : public TBaseObj {
 public:
  static TPaneEnv* Create(TPaneLibrary* library);  // nil when the library gives no environment
  ~TPaneEnv() override;
  uint16_t InstanceSize() const override { return sizeof(TPaneEnv); }
  uint32_t Handle() const { return handle_; }
  bool SetProp(int32_t prop, intptr_t value);
  bool GetProp(int32_t prop, intptr_t& value);
  bool Event(int32_t event, const void* in, void* out);
  bool GoFind();
  bool GoSilentFind(const FfcSilentFind& request);

 private:
  TPaneEnv() = default;
  TPaneLibrary* library_ = nullptr;  // not owned
  uint32_t handle_ = 0;
};

class TPaneOutput : public TBaseObj {
 public:
  static TPaneOutput* Create(TPaneLibrary* library, const FfcOutputRecord& record);
  ~TPaneOutput() override;
  uint16_t InstanceSize() const override { return sizeof(TPaneOutput); }
  uint32_t Handle() const { return handle_; }
  bool SetProp(int32_t prop, intptr_t value);
  bool GetProp(int32_t prop, intptr_t& value);
  bool OutputText(const FfcText& text);

 private:
  TPaneOutput() = default;
  TPaneLibrary* library_ = nullptr;  // not owned
  uint32_t handle_ = 0;
};

//--- The program's panes
void OutputPanesCreate();   // start-up: the library, the environment and its state
void OutputPanesSave();     // shutdown: the places of the panes and the environment's state
void OutputPanesDestroy();  // final clean-up
bool OutputPanesAvailable();
bool MainWindowEnabled();
TPaneEnv* PaneEnvironment();
TPaneOutput* GetFindResultsPane();    // made on first use; nil without the library
TPaneOutput* GetDebugMessagesPane();
void ShowFindResultsPane();
void ShowDebugMessagesPane();
// The main window takes input, the environment exists and runs no search:
// find in files may be offered (command 172 of the editors, grids and main window).
bool IsOutputPaneReady();

// Messages to the debug-messages pane (nothing without it): a first "!",
// "?" or "@" is taken off and gives the level 3, 2 or 1; the zero-terminated
// form keeps it and writes at level 0.
void DebugPaneMessage(const std::string& text);
void DebugPaneText(const char* text);
// One message of the given kind (3 "!", 2 "?", 1 "@", 0 plain), its mark already taken off.
void DebugPaneLevelText(uint8_t kind, const char* text);

// Where a picked place is opened: the file and the place's text (1251). The
// shell installs it; the pane's callback hands every pick to it.
void SetPaneLocationHandler(void (*open)(const std::string& file, const std::string& location));

// Moves the rectangle into the area: left and top edges first, then right and
// bottom; one larger than the area keeps its size and hangs over right or bottom.
RECT FitRectInto(RECT rect, const RECT& area);
// "Coords" of the section (left, top, width, height) as a rectangle; false when
// the key is missing or not four numbers.
bool ReadPaneCoords(const char* section, RECT& rect);
