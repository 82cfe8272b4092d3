#pragma once
// Opening libraries, source programs, logs and information texts in the
// editor window their kind asks for: the advanced editor with the editor
// control, the library editor or the plain editor without it. An open window
// of the file only comes forward, moved to the position.
#include <windows.h>

#include <cstdint>
#include <string>

#include "winframe/TCommandWindow.h"

class TUiObject;

// Texts above this size go to the log viewer.
constexpr int64_t kLargeTextLimit = 33554432;

// Kinds of windows asked whether they show a file: 1 a plain view frame, 2 the
// blank editor, 3 the blank view, 4 the library and text editors.
constexpr uint16_t kFileWindowView = 1, kFileWindowBlankEditor = 2, kFileWindowBlankView = 3, kFileWindowText = 4;
// The last MDI child that answers the message (word, text) with 666; nil when none.
HWND FindChildAnswering(UINT message, WPARAM word, const std::string& text);
// The MDI child of the kind that shows the file; nil when none.
TUiObject* FindFileWindow(const std::string& file, uint16_t kind);
TUiObject* FindFileWindow(const std::string& file);  // kind 4

bool OpenLibraryFile(const std::string& file, const std::string& caption, bool source, const TGotoPosition* pos);
bool OpenLibraryEditorWindow(const std::string& file, const std::string& caption, bool source,
                             const TGotoPosition* pos);
bool OpenSourceFile(const std::string& file, const std::string& caption, const TGotoPosition* pos);
// A closed library opens nothing and answers true.
bool OpenLibraryText(const std::string& file, const TGotoPosition* pos);
// A log: at its end unless a position is given; above the limit, in the log viewer.
bool OpenTextFile(const std::string& file, bool dos, const TGotoPosition* pos);
void ShowLargeLogFile(const std::string& file, bool dos);
// Read-only under a caption of its own (news, version, the dealer's text).
bool OpenCaptionedText(const std::string& file, const std::string& caption, bool dos, const TGotoPosition* pos);
// The language's source or library in its editor; false for a closed library.
bool OpenSourceInEditor(const std::string& file, const TGotoPosition* pos, const std::string& title);

bool ChooseLibraryFile(TUiObject* owner, const std::string& title, std::string& file);
bool AskSourceFile(TUiObject* owner, std::string& file);
// "Библиотеки функций": a library chosen, remembered among the recent sources and opened.
void ChooseAndOpenLibrary(void (*addRecentSource)(const std::string& file));
