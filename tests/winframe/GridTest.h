#pragma once
// Grid dialogs run through the modal seam: the test looks inside while the
// dialog is open, then OK is pressed as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "ModalScript.h"
#include "core/TListNode.h"
#include "winframe/TUiDialog.h"

// A chain of texts in the given order.
inline TStrNode* Texts(std::initializer_list<const char*> texts) {
  TStrNode* first = nullptr;
  for (auto it = std::rbegin(texts); it != std::rend(texts); ++it) first = NewStrNode(PStr(*it), first);
  return first;
}

inline int RunScripted(TUiDialog* d, void* buffer, const std::function<void()>& inside) {
  TModalRecorder script;
  script.onShow = [&](const TModalRequest&) {
    ASSERT_TRUE(d->OpenForScript());
    inside();
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  return RunDialog(d, buffer);
}

inline bool Checked(HWND w) { return SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED; }
