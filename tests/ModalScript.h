#pragma once
// Scripts the modal seam for one test: records every box and dialog that would
// have been shown and answers from a queue. With the queue empty a box answers
// its default button (what Enter would press), a dialog answers Cancel and a
// popup menu closes without a choice.
#include <windows.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "core/ModalSeam.h"

// The button Enter presses in a box of this MessageBox style.
inline int DefaultButtonOf(unsigned style) {
  static const std::vector<int> kSets[] = {
      {IDOK},          {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
      {IDYES, IDNO},   {IDRETRY, IDCANCEL}};
  unsigned type = style & MB_TYPEMASK;
  const std::vector<int>& set = kSets[type < 6 ? type : 0];
  size_t index = (style & MB_DEFMASK) >> 8;
  return set[index < set.size() ? index : 0];
}

class TModalRecorder {
 public:
  explicit TModalRecorder(std::initializer_list<int> answers = {}) : answers(answers) {
    previous = SetModalScript([this](const TModalRequest& request) { return Answer(request); });
  }
  ~TModalRecorder() { SetModalScript(std::move(previous)); }
  TModalRecorder(const TModalRecorder&) = delete;
  TModalRecorder& operator=(const TModalRecorder&) = delete;

  void Push(int answer) { answers.push_back(answer); }
  const std::vector<TModalRequest>& Shown() const { return shown; }
  const TModalRequest& Last() const { return shown.back(); }

  // Runs while a request is "on screen", before it is answered.
  std::function<void(const TModalRequest&)> onShow;

 private:
  int Answer(const TModalRequest& request) {
    shown.push_back(request);
    if (onShow) onShow(request);
    if (!answers.empty()) {
      int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    if (request.kind == TModalKind::PopupMenu) return 0;  // closed without a choice
    return request.kind == TModalKind::Box ? DefaultButtonOf(request.style) : IDCANCEL;
  }

  std::deque<int> answers;
  std::vector<TModalRequest> shown;
  TModalScript previous;
};
