// The list of objects closed at the end of the run.
#include "core/ExitCleanup.h"

#include <new>

#include "core/TItemList.h"
#include "core/TSharedObj.h"

namespace {

// Keeps one counted reference per list entry, so a listed object stays alive until ExitCleanupRun
// closes and releases it, front entry first, or ExitCleanupRemove drops the entry without closing
// the object.
class TExitCleanupList : public TItemList {
 public:
  TExitCleanupList() : TItemList(10, 1) {}
  ~TExitCleanupList() override { FreeAll(); }
  void FreeItem(void* item) override {
    TSharedObj* object = static_cast<TSharedObj*>(item);
    ReleaseShared(object);
  }
};

TExitCleanupList* gExitCleanupList = nullptr;

}  // namespace

void ExitCleanupAdd(TSharedObj* object) {
  if (!object) return;
  if (!gExitCleanupList) gExitCleanupList = new (std::nothrow) TExitCleanupList;
  if (!gExitCleanupList) return;
  SharedAddRef(object);
  // When the insert fails, no entry will release the reference just taken, so it is given back
  // here.
  if (!gExitCleanupList->Insert(object)) SharedRelease(object);
}

void ExitCleanupRemove(TSharedObj* object) {
  if (!gExitCleanupList || !object) return;
  int32_t i = gExitCleanupList->IndexOf(object);
  if (i < 0) return;
  gExitCleanupList->AtDelete(i);
  ReleaseShared(object);
}

void ExitCleanupRun() {
  if (!gExitCleanupList) return;
  // Count is read again on each pass, so an object added during a Close call is closed too.
  while (gExitCleanupList->Count > 0) {
    TSharedObj* object = static_cast<TSharedObj*>(gExitCleanupList->At(0));
    object->Close();
    gExitCleanupList->AtDelete(0);
    ReleaseShared(object);
  }
  delete gExitCleanupList;
  gExitCleanupList = nullptr;
}
