#pragma once
// Where help requests go: a numbered context to the help viewer's hook, a
// help text to WinHelp, compiled HTML help or a topic of the viewer.
#include <windows.h>

#include <string>
#include <string_view>

using TGuideTopicShower = void (*)(int topic);  // topic 0: the contents
// The viewer's hook, installed while help is on (a test puts its own).
void SetGuideTopicShower(TGuideTopicShower shower);
// 0 the contents, -3 the page on using help, -13 no help here, else a context.
void ShowGuideTopic(int topic);
void ShowHelpContents();
void ShowHelpUsage();
void ShowHelpKeyword(const char* text);  // an unreadable text reads as empty
// The hook's help is there: help and its mode are offered.
bool HelpAvailable();
// The help viewer's own hook: contexts to its contents, usage page and topics.
void ShowViewerTopic(int topic);

// WinHelp on "TRW.HLP" (current folder, then the program's); nil window: the main window.
BOOL WinHelpMain(HWND window, UINT command, ULONG_PTR data);
void CloseHelp();
// The WinHelp call itself, replaceable by a test.
using TWinHelpCall = BOOL(WINAPI*)(HWND, LPCSTR, UINT, ULONG_PTR);
void SetWinHelpCall(TWinHelpCall call);
// What the compiled HTML help receives, replaceable by a test.
using THtmlHelpCall = bool (*)(HWND window, const char* file, int context);
void SetHtmlHelpCall(THtmlHelpCall call);

enum THelpSourceKind { hsNone = 0, hsHlp = 1, hsChm = 2, hsGuide = 3 };
struct THelpFileSource {
  int kind = hsNone;  // with a name: 0 a file of another kind, shown by WinHelp
  std::string name;
  int context = 0;
  bool found = false;
};
THelpFileSource ResolveHelpSource(std::string_view defaultFile, std::string_view helpText, int context);
// False when no source was found.
bool ShowHelp(std::string_view defaultFile, std::string_view helpText, int context, int menuContext);
int HelpKindOfFile(std::string_view name);  // 1 a blank, 2 typical operations, else 0
bool IsPlainHelpTopic(std::string_view text);
// WM_HELP of a control with a help context: the request ends here.
void ShowControlHelp(HWND control, int context);
