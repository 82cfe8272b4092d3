#pragma once
// Opening a file in the window that suits its type, at a place inside it:
// libraries, typical-operation files, blanks, source programs, tables, logs and
// plain texts; the places of blank search results; the source-text editor
// ("Редактор") and the table file dialog ("Открыть таблицу").
//
// The windows of libraries, blanks, formula sections, typical operations,
// source programs, logs and the editor control come later: they install their
// openers here; until then their files open nothing.
#include <cstdint>
#include <string>

#include "winframe/TCommandWindow.h"

// The position handed to editor windows; flags 1 the end of the text, 2 paste,
// 4 a position is given.
using TEditPos = TGotoPosition;
constexpr uint32_t kEditPosEnd = 1, kEditPosPaste = 2, kEditPosGiven = 4;

// Code-page modes of a text to open: 0 not stated, 1 Windows, 2 DOS.
constexpr uint8_t kModeNotStated = 0, kModeWindows = 1, kModeDos = 2;

// Kinds of a place inside a blank.
enum TBlankLocationKind : int {
  kLocNone = 0, kLocHeader, kLocSection, kLocArchiveId, kLocLinkedFiles, kLocText, kLocField, kLocFormula
};

struct TOpenByTypeHooks {
  bool (*OpenSourceInEditor)(const std::string& file, const std::string& caption, const TEditPos* pos) = nullptr;
  bool (*EditTipOpFile)(const std::string& file, const TEditPos* pos) = nullptr;
  bool (*OpenBlankEditorAt)(const std::string& file, int32_t column, int32_t line) = nullptr;
  bool (*OpenFileAndFind)(const std::string& file, const std::string& name, int32_t from) = nullptr;
  bool (*OpenFileAtPosition)(const std::string& file, const TEditPos* pos) = nullptr;  // the formula section
  bool (*OpenSourceFile)(const std::string& file, const std::string& caption, const TEditPos* pos) = nullptr;
  bool (*OpenTextFile)(const std::string& file, bool dos, const TEditPos* pos) = nullptr;  // logs
  // The blank in the blank folders; empty when not found.
  std::string (*FindBlankFile)(const std::string& name) = nullptr;
  // The editor control's plain-text window; unset while there is none.
  bool (*OpenAdvancedEditor)(const std::string& file, bool remember, uint8_t choice, const TEditPos* pos) = nullptr;
  bool (*ShowFileInExplorer)(const std::string& file) = nullptr;
};
void SetOpenByTypeHooks(const TOpenByTypeHooks& hooks);
const TOpenByTypeHooks& OpenByTypeHooks();

// "текст бланка: 12" gives kLocText and 12; anything not understood kLocNone.
int ParseBlankLocation(const std::string& text, int32_t& line, std::string& name);
// A result of a search in files: the file at its location text.
void OpenFileAtLocation(const std::string& file, const std::string& location);

bool OpenFileByType(const std::string& name, uint8_t mode, const TEditPos* pos, bool explore);
inline bool OpenFileByTypeAt(const std::string& name, uint8_t mode, const TEditPos* pos) {
  return OpenFileByType(name, mode, pos, false);
}
inline bool OpenFileOrExplore(const std::string& name, bool explore) {
  return OpenFileByType(name, kModeNotStated, nullptr, explore);
}

// The text in the source-text editor (or the editor control when there is one);
// choice: 0 the remembered code page, 1 Windows, 2 DOS.
bool OpenSourceText(const std::string& file, bool remember, uint8_t choice, const TEditPos* pos);
// "Редактор": the last source text, remembered, in the remembered code page.
bool ReopenLastSourceText();
// "Открыть таблицу": a table file chosen in the data folder, in the table viewer.
bool ChooseDbfFile();
