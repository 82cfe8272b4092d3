#pragma once
// Inside trw8evp: the embedded browser, which the tip window uses too.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace evp {

// A page's text as the browser shows it: runs of one style, paragraphs
// ending in '\r' (as the rich edit control keeps them).
struct PageRun {
  std::wstring text;
  bool bold = false, italic = false, underline = false, mono = false;
  int points = 10;
  int indent = 0;     // list depth of the paragraph the run opens or continues
  std::wstring link;  // the address a click follows, empty when none
};
struct Page {
  std::wstring title;
  std::vector<PageRun> runs;
  std::wstring PlainText() const;
};

// HTML as formatted text: blocks, lists, headings, emphasis and links; script,
// style and comments left out, entities read.
Page ParseHtml(const std::wstring& html);
// The bytes of a page in its own code page (a UTF-8 mark or a charset named in
// its head), else 1251.
std::wstring DecodePage(const std::string& bytes);

LRESULT CALLBACK BrowserHostProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

class Browser {
 public:
  Browser(HWND parent, const RECT& rect, int id);
  ~Browser();
  HWND Window() const { return host_; }
  // "file://" and a path, or a path; a remote address is shown as not fetched.
  bool GoTo(const std::wstring& address);
  const std::wstring& Address() const { return address_; }
  const Page& Shown() const { return page_; }
  // Told after every page change, a followed link's too.
  std::function<void()> navigated;
  // Asked before a clicked link is followed; false keeps the page.
  std::function<bool(const std::wstring&)> following;

 private:
  friend LRESULT CALLBACK BrowserHostProc(HWND, UINT, WPARAM, LPARAM);
  void Show(const Page& page);
  void FollowLink(LONG at);
  HWND host_ = nullptr, edit_ = nullptr;
  std::wstring address_, file_;
  Page page_;
  struct LinkSpan {
    LONG from, to;
    std::wstring target;
  };
  std::vector<LinkSpan> links_;
};

}  // namespace evp
