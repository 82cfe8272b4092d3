#pragma once
// The shell's own window for plain source texts ("Редактор"): a plain editor
// frame whose view remembers, when asked to, the text it closed on and the
// code page it was in, so that the next "Редактор" opens the same text in the
// same code page.
#include <cstdint>

#include "editors/PlainEditor.h"

// Bit of the general settings' further flags (word 12 of the options block):
// the last source text without a fixed code page was closed in the DOS code page.
constexpr uint16_t kSourceTextsDosFlag = 0x0100;
bool SourceTextsInDos();
void SetSourceTextsInDos(bool dos);

// Code-page choices of a text to open: 0 the remembered one, 1 Windows, 2 DOS.
constexpr uint8_t kCodePageRemembered = 0, kCodePageWindows = 1, kCodePageDos = 2;

// What the frame hands its view.
struct TSourceEditOptions {
  uint8_t Remember = 0;  // the closed text becomes the last source text
  uint8_t Choice = kCodePageRemembered;
};

class TSourceEditView : public TAntiWord {
 public:
  uint8_t Remember = 0, Choice = kCodePageRemembered;

  static TSourceEditView* Construct(TUiObject* parent, const char* fileName, const TSourceEditOptions& options);
  bool QueryClose() override;

 private:
  explicit TSourceEditView(TUiObject* parent) : TAntiWord(parent) {}
};

class TSourceEditFrame : public TAntiWordFrame {
 public:
  // Captioned "Редактор"; nil when the view cannot be made.
  static TSourceEditFrame* Construct(TUiObject* parent, const char* fileName, const TSourceEditOptions& options);
  TAntiWord* CreateEditView(const char* fileName, void* argument) override;

 private:
  TSourceEditFrame(TUiObject* parent, const char* fileName, TSourceEditOptions* options);
  TSourceEditOptions options_;
};
