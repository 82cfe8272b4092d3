#pragma once
// Opening libraries, source programs, logs and information texts in the
// editor window their kind asks for: the advanced editor with the editor
// control, the library editor or the plain editor without it. An open window
// of the file only comes forward, moved to the position.
#include <cstdint>
#include <string>

#include "winframe/TCommandWindow.h"

class TUiObject;

// Texts above this size go to the log viewer.
constexpr int64_t kLargeTextLimit = 33554432;

// The MDI child that shows the file (query kind 4: the library and text
// editors of this file); nil when none.
TUiObject* FindFileWindow(const std::string& file);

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
