// The error window of the blank language and the hooks that hand it to the
// language's error reporting.
#include "blankwin/errorwin/ErrorWin.h"

#include <windows.h>

#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/TUiApp.h"

namespace {
// Set by the window's constructor and cleared by its destructor. It is only a reference: nothing
// frees the window through it.
TErrorWin* gErrorWin = nullptr;
// An opener left null turns its action off, so each one is tested before the call.
TSourceOpeners gOpeners;

const char* LevelName(uint8_t level) {
  switch (level) {
    case kMsgWarning: return "Предупреждение"_ru;
    case kMsgSyntaxError: return "Синтаксическая ошибка"_ru;
    case kMsgFatalError: return "Фатальная ошибка"_ru;
    case kMsgRunError: return "Ошибка времени выполнения"_ru;
    default: return "Сообщение"_ru;
  }
}

// A minimized window is restored first. MDI activation is a request to the client window, the
// parent, with the child's handle as the parameter.
void Activate(TErrorWin* w) {
  if (!w || !w->Window) return;
  if (IsIconic(w->Window)) ShowWindow(w->Window, SW_RESTORE);
  HWND client = GetParent(w->Window);
  if (client) SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w->Window), 0);
}

// Returns the message list, creating the window on request if the main window exists. The list is
// part of the grid, so the pointer must not be kept beyond the window's life.
TErrorList* FindList(bool create, bool activate) {
  if (!gErrorWin && create && UiApplication && UiApplication->MainWindow) {
    TErrorWin* w = TTableFrame::Construct(new TErrorWin(), nullptr);
    bool refused = false;
    if (w) UiApplication->CreateChecked(w, refused);
  }
  // Tested again because the constructor sets gErrorWin and the destructor clears it: a window
  // that could not be created leaves null here.
  if (!gErrorWin) return nullptr;
  if (activate) Activate(gErrorWin);
  return &gErrorWin->ErrorGrid()->List;
}

void RefreshGrid() {
  if (gErrorWin && gErrorWin->Grid) {
    gErrorWin->Grid->Refresh();
  }
}

bool GridHasFocus() {
  return gErrorWin && gErrorWin->Grid && gErrorWin->Grid->Window &&
         GetFocus() == gErrorWin->Grid->Window;
}
}  // namespace

void TErrorWinMenuExt::AddItems() {
  AddSeparator();
  AddItem(1, kCmdClearErrors, true, trw::UiText(15377));
  AddSeparator();
  AddItem(1, kCmdOpenErrorLog, true, trw::UiText(15284));
}

TErrorGrid::TErrorGrid(TUiObject* parent) : TDdeTableGrid(parent, 0x1070) {}

TMenuExtension* TErrorGrid::NewMenuExtension() { return TMenuExtension::Create<TErrorWinMenuExt>(this); }

bool TErrorGrid::IsCommandEnabled(unsigned command) {
  if (command == kCmdClearErrors) return List.Count() > 0;
  if (command == kCmdOpenErrorLog) return true;
  return TDdeTableGrid::IsCommandEnabled(command);
}

bool TErrorGrid::GetSettingsSection(PStr& section) {
  section = PStr("ErrorWin");
  return true;
}

TTaggedStrNode* TErrorGrid::GetRowCells(int32_t row) {
  if (row == kHeaderRow) {
    // Cells are built from the last column to the first, as each new node is placed before the
    // chain so far. The columns shown are time, position, message; the rows below follow the same
    // order.
    TTaggedStrNode* chain = NewTaggedStrNode(PStr("Сообщение"_ru), 0x5002D, nullptr);
    chain = NewTaggedStrNode(PStr("Позиция"_ru), 0x10019, chain);
    return NewTaggedStrNode(PStr("Время"_ru), 0x10016, chain);
  }
  if (row < 0 || row >= List.Count()) return nullptr;
  TErrorMessage* m = List.At(row);
  // Syntax and run errors share one tag, fatal errors have their own, and other levels are left
  // plain.
  int32_t tag = m->Level == kMsgSyntaxError || m->Level == kMsgRunError ? 0x100000
                : m->Level == kMsgFatalError                             ? 0x200000
                                                                          : 0;
  TTaggedStrNode* chain = NewTaggedStrNode(PStr(m->Text), tag, nullptr);
  chain = NewTaggedStrNode(PStr(List.PositionColumnText(*m)), 0, chain);
  PStr time;
  PStrFromHeap(m->Time, time);
  return NewTaggedStrNode(time, 0, chain);
}

void TErrorGrid::GetTitle(PStr& text) { text = PStr("Ошибки - "_ru + List.Title); }

void TErrorGrid::AddStatusTexts(TTaggedStrNode*& chain) {
  // Appended in reverse: the chain is shown from its head.
  TTaggedStrNode* own = nullptr;
  if (List.Count() == 0) own = NewTaggedStrNode(PStr("Ошибок не обнаружено"_ru), 0, nullptr);
  else if (HasCurrentRow() && CurrentRow < List.Count())
    own = NewTaggedStrNode(PStr(LevelName(List.At(CurrentRow)->Level)), 0, nullptr);
  static const char* const kEngines[] = {"", "Интерпретатор"_ru, "Компилятор"_ru, "Программа"_ru};
  // Only 1 to 3 name an engine; the check also keeps the index inside kEngines.
  if (List.EngineLabel >= 1 && List.EngineLabel <= 3) {
    TTaggedStrNode* e = NewTaggedStrNode(PStr(kEngines[List.EngineLabel]), 0x20000, nullptr);
    if (own) ListAppend(own, e);
    else own = e;
  }
  // The base grid's texts are collected first and then hung behind this window's own, which puts
  // the level and the engine at the front.
  TDdeTableGrid::AddStatusTexts(chain);
  if (own) {
    if (chain) ListAppend(own, chain);
    chain = own;
  }
}

void TErrorGrid::DoCommand(uint16_t& command) {
  // The base grid sees the command first. Commands handled below are then set to 0, while others
  // keep the value the base left.
  TDdeTableGrid::DoCommand(command);
  switch (command) {
    case kCmdOpenRowSource:
      if (HasCurrentRow() && CurrentRow < List.Count()) OpenMessageSource(*List.At(CurrentRow));
      break;
    case kCmdClearErrors:
      List.Clear();
      Refresh();
      break;
    case kCmdOpenErrorLog:
      if (gOpeners.errorLog) gOpeners.errorLog(List.LogKind);
      break;
    default:
      return;
  }
  command = 0;
}

TErrorWin::TErrorWin() : TTableFrame(static_cast<TUiObject*>(nullptr), "Ошибки"_ru, 0) {
  WindowKind = kErrorWinKind;
  // Registered on construction, before the window itself exists; FindList relies on this to find
  // the window it has just made.
  gErrorWin = this;
}

TErrorWin::~TErrorWin() {
  // The test keeps a window that is not the registered one from clearing the pointer.
  if (gErrorWin == this) gErrorWin = nullptr;
}

TTableGrid* TErrorWin::CreateGrid(void*) { return new TErrorGrid(this); }

TErrorWin* FindErrorWin() { return gErrorWin; }

// Splits the position into a file and an optional graph at the first semicolon, then picks the
// opener by extension. "a.blw; G1" gives the path of a.blw and the graph "G1". A message without a
// file is ignored.
void OpenMessageSource(const TErrorMessage& message) {
  std::string position = message.PositionText();
  if (position.empty()) return;
  size_t semi = position.find(';');
  PStr word1, graph;
  PStrTrim(PStr(position.substr(0, semi)), word1);
  PStrTrim(PStr(semi == std::string::npos ? std::string() : position.substr(semi + 1)), graph);
  if (word1.Len() == 0) return;
  std::string path = ExpandPath(word1.View());
  PStr ext;
  PStrUpper(PStr(FileExtPart(path)), ext);
  if (ext.View() == "BLW") {
    // A graph name is used only when there is no line number; otherwise the blank is opened by
    // column and line.
    if (message.Line == 0 && graph.Len() > 0) {
      if (gOpeners.blankAtGraph) gOpeners.blankAtGraph(path, std::string(graph.View()), message.Column);
    } else if (gOpeners.blankAtPosition) {
      gOpeners.blankAtPosition(path, message.Column, message.Line);
    }
    return;
  }
  if (ext.View() == "TOP") {
    if (gOpeners.tipOpFile) gOpeners.tipOpFile(path, message.Column, message.Line);
    return;
  }
  // The blank and TOP branches have returned by now, so only files bound for the text editor must
  // exist.
  if (!PathExists(path)) return;
  // Compiled libraries are opened at their source text, which must be there.
  if (ext.View() == "KCL") {
    path = ReplaceExt(path, "TRL");
    if (!PathExists(path)) return;
  }
  if (gOpeners.editor) gOpeners.editor(path, message.Column, message.Line);
}

// Copies the openers and sets the hooks; no window is made until FindList is asked to create one.
void InstallErrorWindow(const TSourceOpeners& openers) {
  gOpeners = openers;
  TErrorWindowHooks hooks;
  hooks.Find = FindList;
  hooks.Refresh = RefreshGrid;
  hooks.GridHasFocus = GridHasFocus;
  hooks.OpenSource = OpenMessageSource;
  SetErrorWindowHooks(hooks);
}
