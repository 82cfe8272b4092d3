// The program-wide list of pending warnings.
#include "database/PendingWarnings.h"

#include <windows.h>

#include <new>
#include <string>

#include "core/MessageBox.h"
#include "core/TItemList.h"
#include "core/Text1251.h"

namespace {

// Owns heap short strings.
class TTextList : public TItemList {
 public:
  TTextList() : TItemList(5, 5) {}
  ~TTextList() override { FreeAll(); }
  void FreeItem(void* item) override {
    HeapPStr text = static_cast<HeapPStr>(item);
    DisposeHeapPStr(text);
  }
};

// Null until the first warning is added and again after each discard; PendingWarningCount counts
// both states as 0.
TTextList* gWarnings = nullptr;
TWarningDialogProc gDialogProc = nullptr;

// Until the framework's dialog is installed: one box with a text on each line.
void PlainWarningBox(TUiObject* owner) {
  std::string all;
  for (int i = 0; i < PendingWarningCount(); ++i) {
    PStr text;
    PendingWarningText(i, text);
    if (i) all += "\r\n";
    all += text.View();
  }
  ShowMessageBoxCaption(owner, all, "Внимание !"_ru, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

bool AddPendingWarning(const unsigned char* text) {
  if (!gWarnings) gWarnings = new (std::nothrow) TTextList;
  if (!gWarnings || gWarnings->Count >= kPendingWarningMax) return false;
  PStr clean;
  int n = text ? text[0] : 0;
  // Characters with code 3 are dropped. The length byte of clean doubles as the write index, so a
  // text of 3 characters with code 3 in the middle ends with length 2.
  for (int i = 1; i <= n; ++i)
    if (text[i] != 3) clean.b[++clean.b[0]] = text[i];
  HeapPStr copy = NewHeapPStr(clean);
  if (!copy) return false;
  // The list owns the copy only after a successful insert; until then it has to be freed here.
  if (!gWarnings->Insert(copy)) {
    DisposeHeapPStr(copy);
    return false;
  }
  return true;
}

int PendingWarningCount() { return gWarnings ? gWarnings->Count : 0; }

// An index out of range gives an empty text, and so does a missing list, whose count is 0.
void PendingWarningText(int index, PStr& text) {
  text.b[0] = 0;
  if (index >= 0 && index < PendingWarningCount())
    PStrFromHeap(static_cast<HeapPStr>(gWarnings->At(index)), text);
}

void DiscardPendingWarnings() {
  delete gWarnings;
  gWarnings = nullptr;
}

void ShowWarningDialog(TUiObject* owner) {
  if (PendingWarningCount() == 0) return;
  (gDialogProc ? gDialogProc : PlainWarningBox)(owner);
  // Only after the dialog returns, because PlainWarningBox reads the texts from the list while it
  // builds its box.
  DiscardPendingWarnings();
}

// Null brings back PlainWarningBox; the returned procedure lets a caller restore the former one.
TWarningDialogProc SetWarningDialogProc(TWarningDialogProc proc) {
  TWarningDialogProc previous = gDialogProc;
  gDialogProc = proc;
  return previous;
}
