#pragma once
// What the entries, the pane windows and the find dialog of trpane3 share.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outside/trpane3/FileSearch.h"
#include "outside/trpane3/trpane3.h"

namespace ffc {

// The private message a search posts to its pane when it found more or ended.
constexpr UINT kMsgFresh = WM_APP + 0x51;

struct Group {
  std::wstring title, key, folders, mask;
  int32_t kind = 1;
  uint32_t flags = 0;
  const FfcSearchOps* ops = nullptr;  // the program reads the group's files
};

// One search: its worker thread fills the fresh hits; the pane takes them.
struct SearchJob {
  std::wstring pattern, where;  // what and where, for the pane's status line
  ffc::Target target;
  ffc::Query query;
  std::string caseTable;  // the bytes query.caseTable points at
  bool goToSingle = false;
  HWND pane = nullptr;
  std::thread worker;
  std::atomic<bool> stop{false}, done{false}, posted{false};
  std::mutex lock;
  std::vector<std::wstring> files;  // written before the first hit, then read only
  std::vector<Document> documents;  // the texts of files the program read
  std::vector<Hit> fresh;           // under lock
  RunCounts counts;                 // under lock
};

// What the environment keeps between runs ("trpane.cfg").
struct State {
  std::wstring groupKey, folder;
  bool matchCase = false, wholeWord = false;
  std::vector<std::wstring> history;  // latest first
};
std::vector<uint8_t> WriteState(const State& state);
bool ReadState(const uint8_t* data, size_t size, State& state);

struct Env {
  HWND owner = nullptr, results = nullptr;
  std::wstring findText, folder, startFolder;
  FfcHelpCallback help = nullptr;
  unsigned char caseTable[256];
  bool hasCaseTable = false;
  std::vector<Group> groups;
  Group allText;
  bool hasAllText = false;
  State state;
  std::shared_ptr<SearchJob> job;

  bool Busy() const { return job && !job->done; }
  void StopSearch();  // stops and waits for the worker
  // Starts the search over the group in the results pane.
  bool StartSearch(const Group& group, const std::wstring& pattern, uint32_t flags, bool goToSingle);
  const Group* FindGroup(const std::wstring& key) const;
};

// The pane windows (PaneWindow.cpp).
struct Pane;
Pane* NewPane(const FfcOutputRecord& record, bool child, uint32_t env);
void DeletePane(Pane* pane);
HWND PaneWindow(Pane* pane);
void SetPaneGotoCell(Pane* pane, FfcGotoCallback* cell);
void SetPaneLevelColour(Pane* pane, int32_t level, COLORREF colour);
void PaneAddMessage(Pane* pane, const wchar_t* text, int32_t level);
// The results pane behind a window, nil when the window is no results pane.
Pane* ResultsPaneOf(HWND window);
void PaneTakeJob(Pane* pane, std::shared_ptr<SearchJob> job, FfcHelpCallback help);

Env* FindEnv(uint32_t handle);
// The modal find dialog (FindDialog.cpp): true when the user confirmed.
bool RunFindDialog(Env& env);

}  // namespace ffc
