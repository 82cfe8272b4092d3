/*
 * Turns a text and a kind word into a Windows message box and returns the button chosen. The short
 * helpers pick the kind and go through ShowMessageBox, which shortens the text, to
 * ShowMessageBoxZ, which works out style, owner and caption; ShowMessageBoxCaption takes caption
 * and style as given. Both paths end in ShowBox, which counts the box, passes it to RunModal and
 * gives the focus back.
 */
#include "core/MessageBox.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/CodePage.h"
#include "core/ModalSeam.h"
#include "core/SmallText.h"
#include "core/UiHooks.h"
#include "core/UiText.h"

namespace {

constexpr size_t kShortMax = 255;

constexpr unsigned kIcons[4] = {MB_ICONEXCLAMATION, MB_ICONHAND, MB_ICONINFORMATION,
                                MB_ICONQUESTION};
// Values 6 and 7 are not defined; they fall back to OK.
constexpr unsigned kButtons[8] = {MB_OK,          MB_OKCANCEL,         MB_YESNO, MB_YESNOCANCEL,
                                  MB_RETRYCANCEL, MB_ABORTRETRYIGNORE, MB_OK,    MB_OK};

std::string WindowTitle(HWND window) {
  char buf[kShortMax + 1] = {};
  int n = GetWindowTextA(window, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

// The focused window, else the active one: it gets the focus back after the box.
HWND FocusToRestore() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

uint32_t gBoxesShown = 0;

int ShowBox(HWND owner, const std::string& text, const std::string& caption, unsigned style,
            HWND restoreFocus) {
  // Counted before RunModal, so a box answered by a script counts too.
  ++gBoxesShown;
  TModalRequest request;
  request.kind = TModalKind::Box;
  request.owner = owner;
  request.text = text;
  request.caption = caption;
  request.style = style;
  int answer = RunModal(request, [&] {
    return MessageBoxA(owner, trw::WithInkRoom(text).c_str(), caption.c_str(), style);
  });
  // The window may have been destroyed while the box was open, so its handle is tested again.
  if (restoreFocus && IsWindow(restoreFocus)) SetFocus(restoreFocus);
  return answer;
}

}  // namespace

uint32_t MessageBoxesShown() { return gBoxesShown; }

int ShowMessageBoxZ(TUiObject* owner, char* text, uint16_t kind) {
  // The masks keep both indexes inside their tables for any kind: 0x23 picks icon 3 (question) and
  // buttons 2 (Yes No).
  unsigned style = kIcons[kind & 3] | kButtons[(kind >> 4) & 7];
  if (kind & kMbDefButton2) style |= MB_DEFBUTTON2;

  std::string message;
  if (text) {
    char* out = text;
    // Compacts in place: out never passes in, so no unread character is overwritten. The caller's
    // own buffer changes.
    for (char* in = text; *in; ++in)
      if (*in != 3) *out++ = *in;
    *out = 0;
    message = text;
  }

  std::string caption = trw::UiText(12000 + (kind & 3));
  HWND ownerWindow = nullptr;
  HWND restoreFocus = nullptr;
  bool usable = trw::UiObjectWindow(owner, &ownerWindow);
  if (usable) {
    if (!IsWindow(ownerWindow)) ownerWindow = nullptr;
    if (ownerWindow && (kind & kMbOwnerTitle)) {
      std::string title = WindowTitle(ownerWindow);
      // A title may be as long as the message, but 20 characters are always allowed: beside a
      // 12-character message, a 30-character title keeps 20 and gets "...".
      size_t keep = std::max<size_t>(message.size(), 20);
      if (title.size() > keep) title = title.substr(0, keep) + "...";
      if (!title.empty()) caption = title;
    }
  } else {
    ownerWindow = trw::UiMainWindow();
    if (ownerWindow) restoreFocus = FocusToRestore();
  }
  // Comes last, so the application's title wins over both the standard caption and the owner's
  // title.
  if (!usable || owner == trw::UiMainWindowObject()) {
    std::string appTitle;
    if (trw::UiAppTitle(&appTitle)) caption = appTitle;
  }
  return ShowBox(ownerWindow, message, caption, style, restoreFocus);
}

int ShowMessageBox(TUiObject* owner, std::string_view text, uint16_t kind) {
  // A long text gives way in its middle: what ends it (a question) stays.
  std::string z = trw::CutMiddle(text, kShortMax);
  return ShowMessageBoxZ(owner, z.data(), kind);
}

int ShowMessageBoxCaption(TUiObject* owner, std::string_view text, std::string_view caption,
                          unsigned style) {
  HWND ownerWindow = nullptr;
  if (trw::UiObjectWindow(owner, &ownerWindow)) {
    if (!IsWindow(ownerWindow)) ownerWindow = nullptr;
  } else {
    ownerWindow = trw::UiMainWindow();
  }
  return ShowBox(ownerWindow, std::string(text), std::string(caption), style, FocusToRestore());
}

void ShowWarningBox(TUiObject* owner, std::string_view text) {
  ShowMessageBox(owner, text, kMbWarning);
}

int ShowErrorBox(TUiObject* owner, std::string_view text) {
  return ShowMessageBox(owner, text, kMbError);
}

int ShowInfoBox(TUiObject* owner, std::string_view text) {
  return ShowMessageBox(owner, text, kMbInfo);
}

bool AskYesNo(TUiObject* owner, std::string_view text, uint16_t kind) {
  std::string question(text);
  // Trailing blanks are skipped for the test only and stay in the text. An empty text becomes "
  // ?".
  size_t end = question.find_last_not_of(' ');
  if (end == std::string::npos || question[end] != '?') question += " ?";
  // Clears bits 4-6 so that Yes No replaces whatever buttons the kind asked for; 0x203 becomes
  // 0x223 and keeps its default button.
  uint16_t yesNo = static_cast<uint16_t>((kind & ~0x70) | kMbYesNo);
  return ShowMessageBox(owner, question, yesNo) == IDYES;
}

bool AskSure(TUiObject* owner) { return AskYesNo(owner, trw::UiText(12004), kMbConfirm); }

bool AskOkCancel(TUiObject* owner, std::string_view text) {
  return ShowMessageBox(owner, text, kMbOkCancel) == IDOK;
}
