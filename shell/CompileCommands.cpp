/*
 * Turns compile requests and menu command ids into batch runs. A request picks its routine by kind
 * and path, a menu id picks a run over all files or a file-options dialog, and installing hooks
 * the request routine in as the compile runner.
 */
#include "shell/CompileCommands.h"

#include "blankwin/batchwin/BatchWindows.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/KclSync.h"
#include "shell/CommandIds.h"
#include "shell/StartupActions.h"

// An empty path selects the routine for all files of the kind, any other path the routine for that
// one file. The flags are cut to 16 bits, and kind None runs nothing.
void RunBatchRequest(const TCompileRequest& r) {
  uint16_t flags = uint16_t(r.Flags);
  bool all = r.Path.empty();
  switch (r.Kind) {
    case TCompileKind::Blanks: all ? CompileAllBlanks(flags) : CompileBlankFile(r.Path, flags); break;
    case TCompileKind::Top: all ? CompileAllTop(flags) : CompileTopFile(r.Path, flags); break;
    case TCompileKind::Sources: all ? CompileAllSources(flags) : CompileSourceFile(r.Path, flags); break;
    case TCompileKind::SyncLibs: all ? SyncAllLibs(flags) : SyncLib(r.Path, flags); break;
    case TCompileKind::CreateKcl: all ? CreateAllKcl(flags) : CreateKcl(r.Path, flags); break;
    case TCompileKind::None: break;
  }
}

bool RunCompileCommand(uint16_t command) {
  uint16_t f = GetInteractiveCompileFlags();
  switch (command) {
    case cm::CompileBlanks: CompileAllBlanks(f); return true;
    case cm::CompileTop: CompileAllTop(f); return true;
    case cm::CompileSources: CompileAllSources(f); return true;
    case cm::SyncLibs: SyncAllLibs(f); return true;
    case cm::SyncLibsMinimal: SyncAllLibs(f | kBatchMinimal); return true;
    case cm::CompileAll: CompileEverything(f); return true;
    case cm::CompileAllMinimal: CompileEverything(f | kBatchMinimal); return true;
    case cm::CreateKcl: CreateAllKcl(f); return true;
    case cm::LibraryOptions: FileOptionsCommand(nullptr, kOptionsLibrary); return true;
    case cm::SourceOptions: FileOptionsCommand(nullptr, kOptionsSource); return true;
  }
  // Lets the caller try the id elsewhere; true above means only that the id was handled, not that
  // the batch succeeded.
  return false;
}

void InstallBatchCompile() {
  InstallBatchWindows();
  SetCompileRunner(RunBatchRequest);
}
