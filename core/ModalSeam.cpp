/*
 * Decides who answers a modal request: an installed script first, then the TRW_NO_MODAL_UI net,
 * and only then the real box or dialog.
 */
#include "core/ModalSeam.h"

#include <cstdio>
#include <cstdlib>

#include "core/CodePage.h"

static TModalScript gModalScript;

TModalScript SetModalScript(TModalScript script) {
  // There is one script for the whole program; a caller that replaces it for a while must install
  // the returned one again.
  TModalScript old = std::move(gModalScript);
  gModalScript = std::move(script);
  return old;
}

int RunModal(const TModalRequest& request, const std::function<int()>& show) {
  if (gModalScript) return gModalScript(request);
  if (std::getenv("TRW_NO_MODAL_UI")) {
    std::fprintf(stderr, "unscripted modal %s: [%s] %s\n",
                 request.kind == TModalKind::Box         ? "box"
                 : request.kind == TModalKind::PopupMenu ? "menu"
                 : request.kind == TModalKind::FolderDialog ? "folder dialog"
                                                         : "dialog",
                 trw::AnsiToUtf8(request.caption).c_str(), trw::AnsiToUtf8(request.text).c_str());
    return 0;
  }
  return show();
}
