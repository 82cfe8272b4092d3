#pragma once
// The actions the command line asks for at the end of the start-up ("C",
// "BLW:", "E:", "W:", "TR:", "Q"), and the service commands that the blank
// language sends to the main window ("_COMPILE_BLANKS_" ... "_BLW_").
#include <cstdint>
#include <string>

#include "shell/CommandLine.h"

// What a compile request asks: all of a kind, or one file (or mask).
enum class TCompileKind : uint8_t { None, Blanks, Top, Sources, SyncLibs, CreateKcl };
struct TCompileRequest {
  TCompileKind Kind = TCompileKind::None;
  std::string Path;        // empty: all of the kind
  std::string Options;     // the text in braces, for the compiler
  uint32_t Flags = 283;    // the compile flags a request starts with
};

// The compiler and the blank subsystem take these when they are in the
// program; without the compiler a compile request is reported as a fatal
// error of the blank language, without the blank subsystem a blank action
// does nothing.
using TCompileRunner = void (*)(const TCompileRequest& request);
using TBlankActionRunner = void (*)(const TBlankAction& entry);
using TBlankListExporter = bool (*)(const std::string& file);
void SetCompileRunner(TCompileRunner runner);
void SetBlankActionRunner(TBlankActionRunner runner);
void SetBlankListExporter(TBlankListExporter exporter);

// The rest of a request after its name's ":": "{options}:path", or a path.
// A relative path of typical operations is taken in their folder.
TCompileRequest ParseCompileRequest(TCompileKind kind, const std::string& rest);
// A "C" entry of the command line: the kind from the path's extension (BLW,
// SRC, TOP); None for another extension.
TCompileRequest CompileRequestForFile(const std::string& entry);

// What a service command asks; Kind None for a text that names none.
struct TServiceCommand {
  TCompileRequest Compile;
  bool Blank = false;
  TBlankAction BlankAction;
};
TServiceCommand ParseServiceCommand(const std::string& text);
// Runs the service command; false when the text names none.
bool HandleServiceCommand(const std::string& text);

// One "BLW:" entry.
void RunBlwAction(const TBlankAction& entry);
// The command-line actions, run last in the start-up.
void RunStartupActions();
