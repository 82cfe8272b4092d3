#include "core/TSharedObj.h"

#include <memory>

void SharedAddRef(TSharedObj* obj) { ++obj->RefCount; }

bool SharedRelease(TSharedObj* obj) { return obj->RefCount-- == 1; }

bool SharedReleaseDestroy(TSharedObj* obj) {
  // Destroying an object that others still hold would leave them a dead object.
  if (!SharedRelease(obj)) return false;
  std::destroy_at(obj);
  return true;
}

void ReleaseShared(TSharedObj*& variable) {
  if (variable && SharedRelease(variable)) {
    delete variable;
    variable = nullptr;
  }
}
