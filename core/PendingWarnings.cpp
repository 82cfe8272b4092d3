// The program-wide list of pending warnings.
#include "core/PendingWarnings.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "core/TItemList.h"
#include "core/TListNode.h"
#include "core/UiHooks.h"

namespace {

using TTextList = trw::TStrNodeList;

// Stays null until the first add and becomes null again on a discard. The count reads null as 0,
// so readers need no check of their own.
TTextList* gWarnings = nullptr;

}  // namespace

bool AddPendingWarning(const unsigned char* text) {
  if (!gWarnings) gWarnings = new (std::nothrow) TTextList;
  if (!gWarnings || gWarnings->Count >= kPendingWarningMax) return false;
  PStr clean;
  int n = text ? text[0] : 0;
  // The length byte doubles as the write index: from 5 characters with one 3 among them, clean
  // ends at length 4. It cannot pass 255, because at most text[0] characters are copied.
  for (int i = 1; i <= n; ++i)
    if (text[i] != 3) clean.b[++clean.b[0]] = text[i];
  TStrNode* node = NewStrNode(clean, nullptr);
  if (!node) return false;
  if (!gWarnings->Insert(node)) {
    // The list did not take the node, so it is still owned here.
    delete node;
    return false;
  }
  return true;
}

int PendingWarningCount() { return gWarnings ? gWarnings->Count : 0; }

void PendingWarningText(int index, PStr& text) {
  text.b[0] = 0;
  if (index >= 0 && index < PendingWarningCount())
    PStrFromHeap(static_cast<TStrNode*>(gWarnings->At(index))->Text, text);
}

void DiscardPendingWarnings() {
  delete gWarnings;
  gWarnings = nullptr;
}

void ShowWarningDialog(TUiObject* owner) {
  if (PendingWarningCount() == 0) return;
  std::vector<std::string> texts;
  for (int i = 0; i < PendingWarningCount(); ++i) {
    PStr text;
    PendingWarningText(i, text);
    texts.emplace_back(text.View());
  }
  if (trw::UiWarningDialog(owner, texts)) DiscardPendingWarnings();
}
