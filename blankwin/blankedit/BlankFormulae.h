#pragma once
// The window of a blank's formula section. The blank editor owns a link to
// it; the link owns nothing but its window, which the MDI client owns. With
// the outside editor control the text goes into the control's frame, without
// it into the program's own formula window (TBlankFormulaeFrame).
#include <windows.h>

#include <string>
#include <vector>

#include "editors/TUniEditor.h"
#include "winframe/TViewFrame.h"

class TBlankEditor;

class TFormulaLink {
 public:
  explicit TFormulaLink(TBlankEditor* owner) : Owner(owner) {}
  virtual ~TFormulaLink() = default;
  // The frame's handle; nil while no window is open.
  virtual HWND GetWindow() = 0;
  // False (the link stays closed) when the window cannot be made.
  virtual bool Open() = 0;
  // The window closes without writing its text back.
  virtual void Close() = 0;
  virtual void Activate();
  // The window's lines become the blank's formula lines.
  virtual void ApplyText() = 0;
  virtual bool IsModified() = 0;
  virtual void SetModified(bool on) = 0;

  TBlankEditor* Owner;
  bool WindowClosing = false;  // the window closes by itself: Close only forgets it
};

// The control's link when the control is there, the program's own otherwise; not open yet.
TFormulaLink* NewFormulaLink(TBlankEditor* owner);

// The text handed to the control: every line, the last too, ended by a line feed.
std::string FormulaControlText(const std::vector<std::string>& lines);
// The control's lines as formula lines: each cut to 255 characters; the empty
// line after the last line feed is no line of the section.
std::vector<std::string> FormulaLinesOfControl(std::vector<std::string> lines);

// The program's own formula window: a text view of the owner's formula lines.
class TBlankFormulaeEditor : public TUniEditor, public TFrameView {
 public:
  TBlankEditor* Owner = nullptr;  // cleared when the link closes the window
  bool LawReference = false;

  // Nil without an owner.
  static TBlankFormulaeEditor* Construct(TUiObject* parent, TBlankEditor* owner);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override { return "BlankFormulae"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void HandleCommand(TUiMessage& m) override;
  void AnswerCommandQuery(TUiMessage& m) override;
  void HandleKeyDown(TUiMessage& m) override;
  void HandleSysKeyDown(TUiMessage& m) override;
  void HandleChar(TUiMessage& m) override;
  TMenuExtension* CreateMenuExtension() override;
  void GetDefaultFont(LOGFONTA& font) override;
  TLineList* GetProgramLines() override { return Lines; }
  const char* GetFileName() override;

  void LoadFromBlank();
  void SaveToBlank();
  std::vector<std::string> TextLines() const;

  void SetFrameStatus(bool on) override { FrameStatus = on; }
  TViewStatus GetViewStatus() override { return CurrentViewStatus(); }

 private:
  explicit TBlankFormulaeEditor(TUiObject* parent) : TUniEditor(parent) {}
  // The owner counts a changed formula window as a changed blank.
  void PassModifiedToOwner();
  bool RunUserActionKey(WPARAM key);
};

class TBlankFormulaeFrame : public TViewFrame {
 public:
  // Nil when the status line or the view cannot be made.
  static TBlankFormulaeFrame* Construct(TUiObject* parent, TBlankEditor* owner);

  const char* ClassName() override { return "BlankFormulaeFrame"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  TUiWindow* CreateView(void* argument) override;
  bool IsCommandEnabled(unsigned command) override;
  TBlankFormulaeEditor* Editor() const { return dynamic_cast<TBlankFormulaeEditor*>(View); }

 private:
  explicit TBlankFormulaeFrame(TUiObject* parent);
};
