#pragma once
// The guide ("Путеводитель"): pages of the documentation folder under
// "guide\tr8" shown by the help viewer in an MDI child; links beginning with
// "tr:" are run by the program instead of being followed.
#include <string>

#include "winframe/TCommandWindow.h"

// The documentation folder's "guide\tr8\" and the page, "html" added when it has no extension.
std::string GuidePagePath(const std::string& page);
// The address of a page: an empty name the index, a name with ":" as it is,
// else "file://" and the page's path.
std::string GuideTarget(const std::string& page);
bool GuideIndexExists();

class TGuideWindow : public TCommandWindow {
 public:
  void* Viewer = nullptr;        // the help viewer, nil while none
  void* OpenerViewer = nullptr;  // the viewer of the window that asked for this one
  char TitleBuffer[256] = {};

  TGuideWindow(TUiObject* parent, void* opener);
  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void HandleCommand(TUiMessage& m) override;
  void HandleMdiActivate(TUiMessage& m) override;
  void HandleSize(TUiMessage& m) override;
  void AnswerHelpContext(TUiMessage& m) override;
  void AnswerCommandTarget(TUiMessage& m) override;
  bool IsCommandEnabled(unsigned command) override;

  void SetPageTitle(const char* title);
};

// The guide command and ПУТЕВОДИТЕЛЬ: a "tr:" text runs as a link, "*topic"
// executes a topic, any other text is a page; an open guide window comes
// forward instead of a second one. False when nothing was shown.
bool ShowGuidePage(const std::string& page);
