/*
 * Decides which help system answers a request and calls it. ShowHelp lets ResolveHelpSource turn a
 * default file, a help text and a context into a source, then passes that to compiled HTML help,
 * the viewer's topics or WinHelp. Numbered contexts go another way, through ShowGuideTopic to the
 * installed hook, and are dropped while there is none. The hook and both help calls are shared
 * pointers: a null call brings back the default, a null hook makes HelpAvailable false.
 */
#include "shell/HelpRouting.h"

#include <cctype>

#include "bridges/HelpContexts.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "winframe/TUiApp.h"

namespace {
TGuideTopicShower gShower = nullptr;
TWinHelpCall gWinHelp = WinHelpA;
THtmlHelpCall gHtmlHelp = EnvRunHtmlHelp;

std::string UpperAscii(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A dot counts only after the last separator: "a.b\file" has no extension, "x\help.chm" gives
// "CHM". The result is in capitals, so callers compare with capitals.
std::string Extension(std::string_view name) {
  size_t dot = name.find_last_of('.'), slash = name.find_last_of("\\/:");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return UpperAscii(std::string(name.substr(dot + 1)));
}

// Replaces an extension or adds a missing one: "d\x.blw" with "HLP" gives "d\x.HLP", and a dot in
// a folder name is left alone.
std::string WithExtension(std::string_view name, const char* ext) {
  size_t dot = name.find_last_of('.'), slash = name.find_last_of("\\/:");
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) name = name.substr(0, dot);
  return std::string(name) + "." + ext;
}

// The separator is kept, so that a file name can be appended directly.
std::string FolderOf(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

std::string NamePart(std::string_view name) {
  size_t slash = name.find_last_of("\\/:");
  return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

bool IsFile(const std::string& name) { return PathExists(name) && !DirExists(name); }

// The current folder, then the program's; the absolute name, empty when in neither.
std::string LocateHelpFile(const std::string& name) {
  if (IsAbsolutePath(name)) return IsFile(name) ? name : std::string();
  if (IsFile(name)) return ExpandPath(name);
  std::string beside = AddBackslash(ProgramFolder()) + name;
  return IsFile(beside) ? beside : std::string();
}
}  // namespace

void SetGuideTopicShower(TGuideTopicShower shower) { gShower = shower; }

void ShowGuideTopic(int topic) {
  if (topic == -13) return;
  if (gShower) gShower(topic);
}

bool HelpAvailable() { return gShower != nullptr; }

void ShowHelpContents() { ShowGuideTopic(0); }
void ShowHelpUsage() { ShowGuideTopic(-3); }

void ShowHelpKeyword(const char* text) {
  if (!text || IsBadStringPtrA(text, 256)) text = "";
  HelpShowKeyword(text);
}

void ShowViewerTopic(int topic) {
  if (topic == 0) HelpShowContents();
  else if (topic == -3) HelpShowUsage();
  else HelpShowContext(topic);
}

void SetWinHelpCall(TWinHelpCall call) { gWinHelp = call ? call : WinHelpA; }
void SetHtmlHelpCall(THtmlHelpCall call) { gHtmlHelp = call ? call : EnvRunHtmlHelp; }

BOOL WinHelpMain(HWND window, UINT command, ULONG_PTR data) {
  std::string file = LocateHelpFile("TRW.HLP");
  // When the file is not found the bare name is still passed on, so the call is made in any case,
  // HELP_QUIT included.
  if (file.empty()) file = "TRW.HLP";
  return gWinHelp(window ? window : MainWindowHandle(), file.c_str(), command, data);
}

void CloseHelp() { WinHelpMain(nullptr, HELP_QUIT, 0); }

int HelpKindOfFile(std::string_view name) {
  std::string ext = Extension(name);
  return ext == "BLW" ? 1 : ext == "TOP" ? 2 : 0;
}

bool IsPlainHelpTopic(std::string_view text) { return text.empty() || text[0] != '*'; }

THelpFileSource ResolveHelpSource(std::string_view defaultFile, std::string_view helpText, int context) {
  THelpFileSource s;
  s.context = context;
  // A help text takes precedence over the default file, and if its file is missing the default
  // file is not tried instead.
  if (!helpText.empty()) {
    if (helpText[0] == '*') {
      s.kind = hsGuide, s.name = helpText, s.found = true;
      return s;
    }
    std::string name(helpText), inside;
    // The part from "::" on names a page inside the file: "a.chm::/p.htm" is looked up as "a.chm"
    // and gets "::/p.htm" back once found. The page replaces the context, which becomes 0.
    if (size_t at = name.find("::"); at != std::string::npos) {
      inside = name.substr(at);
      name.resize(at);
      s.context = 0;
    }
    bool absolute = name.find(':') != std::string::npos || (!name.empty() && name[0] == '\\');
    // A relative name is taken beside the default file: "h.chm" with "C:\d\x.blw" becomes
    // "C:\d\h.chm".
    if (!absolute && !defaultFile.empty()) name = FolderOf(defaultFile) + name;
    std::string ext = Extension(name);
    s.kind = ext == "HLP" ? hsHlp : ext == "CHM" ? hsChm : hsNone;
    std::string found = LocateHelpFile(name);
    // A fresh value is returned so that the kind and context set above do not go out with a
    // failure.
    if (found.empty()) return THelpFileSource{};
    s.name = found + inside, s.found = true;
    return s;
  }
  if (defaultFile.empty()) return s;
  // CHM is tried first, so it wins when both files exist.
  for (auto [ext, kind] : {std::pair{"CHM", hsChm}, std::pair{"HLP", hsHlp}}) {
    std::string found = LocateHelpFile(WithExtension(defaultFile, ext));
    if (!found.empty()) {
      s.kind = kind, s.name = found, s.found = true;
      return s;
    }
  }
  // With no help file of its own, a BLW or TOP file falls back to a guide topic made from its name
  // in capitals, without the folder.
  if (HelpKindOfFile(defaultFile)) {
    s.kind = hsGuide, s.name = MakeGuideHelpText(UpperAscii(NamePart(defaultFile))), s.found = true;
  }
  return s;
}

bool ShowHelp(std::string_view defaultFile, std::string_view helpText, int context, int menuContext) {
  THelpFileSource s = ResolveHelpSource(defaultFile, helpText, context);
  if (!s.found) return false;
  switch (s.kind) {
    case hsChm: gHtmlHelp(MainWindowHandle(), s.name.c_str(), s.context); break;
    case hsGuide: HelpForMenuItem(s.name, HelpKindOfFile(defaultFile), menuContext); break;
    default:
      // This also serves files of kind hsNone. Context 0 names no topic, so the contents are
      // opened.
      gWinHelp(MainWindowHandle(), s.name.c_str(), s.context ? HELP_CONTEXT : HELP_CONTENTS, ULONG_PTR(s.context));
  }
  return true;
}

void ShowControlHelp(HWND, int) {}
