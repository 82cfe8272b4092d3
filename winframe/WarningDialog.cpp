// The warning dialog.
#include "winframe/WarningDialog.h"

#include <algorithm>

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "winframe/TUiDialog.h"

// Turns a list of collected texts into one read-only text box and shows it in a dialog. The texts
// are first joined and measured in one pass, and the resulting line count and widest line then set
// the box's size. The box adjusts focus handling so the text opens unselected at its start.
static constexpr size_t kShownBytes = 8192;

TWarningText BuildWarningText(const std::vector<std::string>& texts) {
  TWarningText out;
  size_t size = 0;
  for (const std::string& t : texts) {
    // Checked only between texts, so the text that crosses the limit is still taken whole.
    if (size >= kShownBytes) break;
    PStr normal;
    NormalizeLineEnds(PStr(t), normal);
    std::string text(normal.View());
    for (size_t start = 0;;) {
      size_t end = text.find("\r\n", start);
      size_t length = (end == std::string::npos ? text.size() : end) - start;
      // The 2 stands for the line end: "ab" CR LF "cd" adds 4 + 4 = 8, and an empty text still
      // counts as one line.
      size += length + 2;
      ++out.lines;
      out.widest = std::max(out.widest, int(length));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    if (!out.text.empty()) out.text += "\r\n";
    out.text += text;
  }
  return out;
}

namespace {

// Read-only and multi-line; focus leaves the caret at the start, nothing
// selected, and hidden: there it would stand over the first letter.
class TWarningBox : public TUiEdit {
 public:
  // The cap keeps the 16-bit limit from wrapping: 65536 would become 0.
  TWarningBox(TUiObject* parent, const std::string& text, const RECT& r)
      : TUiEdit(parent, -1, text.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                uint16_t(std::min<size_t>(text.size() + 1, 0xFFFF)), true) {
    Style |= ES_READONLY;
    if (WinVersionCode >= 6) ExStyle |= WS_EX_CLIENTEDGE;
  }
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_SETFOCUS) {
      // Default handling comes first because it creates and shows the caret that is hidden below.
      DefaultProc(m);
      SendMessageA(Window, EM_SETSEL, 0, 0);
      HideCaret(Window);
      return true;
    }
    return TUiEdit::Dispatch(m);
  }
  void HandleGetDlgCode(TUiMessage& m) override {
    TUiEdit::HandleGetDlgCode(m);
    m.Result &= ~LRESULT(DLGC_HASSETSEL);  // the dialog would select it all
  }
};

}  // namespace

void RunWarningDialog(TUiObject* owner, const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  TWarningText w = BuildWarningText(texts);
  auto d = new TUiDialog(owner, trw::UiText(12000).c_str(), 1);
  // A widest line of 45 and 3 lines ask for 55 by 4; the limits are 30 to 70 and at most 16.
  RECT r = d->CellRect(2, 2, std::min(70, w.widest + 10), std::min(w.lines, 15) + 1, false);
  auto box = new TWarningBox(d, w.text, r);
  if (!d->AddControl(box, "") || !d->AddStdButtons(0x40)) {
    TUiObject::Free(d);
    return;
  }
  RunDialogAndFree(d, nullptr);
}
