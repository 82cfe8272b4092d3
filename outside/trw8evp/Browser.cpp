// The embedded browser: a page of the local disk read and shown as formatted
// text in a read-only rich edit control; its links are followed inside it.
// There is no network here, so a remote address is named as not fetched.
#include "outside/trw8evp/Browser.h"

#include <richedit.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <iterator>

#include "outside/trw8evp/DialogTemplate.h"
#include "outside/trw8evp/EnvInternal.h"

namespace evp {

//--- reading HTML

namespace {

// Shows local HTML and text pages in a read-only rich edit control. Browser::GoTo turns an address
// into a path, reads the bytes, decodes them and has ParseHtml cut the markup into tags and text;
// PageWriter collects these as runs of equally formatted text, which Show inserts one by one while
// noting where the links lie. A click on a link comes back through BrowserHostProc to FollowLink,
// which finds the target by character position and calls GoTo again. Positions agree only because
// a paragraph end is a single "\r" both in the runs and in the control.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = wchar_t(std::towlower(c));
  return s;
}

// The prefix must be given in lower case, as only s is lowered.
bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

struct NamedEntity {
  const wchar_t* name;
  wchar_t code;
};
// Names are compared with their case, so "&AMP;" is not found here and stays as written.
constexpr NamedEntity kEntities[] = {
    {L"amp", L'&'},     {L"lt", L'<'},      {L"gt", L'>'},      {L"quot", L'"'},    {L"apos", L'\''},
    {L"nbsp", 0x00A0},  {L"laquo", 0x00AB}, {L"raquo", 0x00BB}, {L"mdash", 0x2014}, {L"ndash", 0x2013},
    {L"copy", 0x00A9},  {L"reg", 0x00AE},   {L"hellip", 0x2026}, {L"bull", 0x2022}, {L"numero", 0x2116},
    {L"middot", 0x00B7}, {L"times", 0x00D7}, {L"deg", 0x00B0},  {L"euro", 0x20AC},  {L"trade", 0x2122},
    {L"lsquo", 0x2018}, {L"rsquo", 0x2019}, {L"ldquo", 0x201C}, {L"rdquo", 0x201D}, {L"bdquo", 0x201E},
    {L"shy", 0x00AD},
};

// The text with its entities read; an unknown entity stays as written.
std::wstring ReadEntities(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    size_t semi = s[i] == L'&' ? s.find(L';', i) : std::wstring::npos;
    // At most nine characters may stand between "&" and ";". That keeps a plain ampersand from
    // pairing with a semicolon far along in the sentence.
    if (semi == std::wstring::npos || semi - i > 10) {
      out += s[i];
      continue;
    }
    std::wstring name = s.substr(i + 1, semi - i - 1);
    wchar_t code = 0;
    if (!name.empty() && name[0] == L'#') {
      // "&#171;" is read as decimal after the "#", "&#x41;" as hexadecimal after the "x", giving
      // 65, the letter A.
      bool hex = name.size() > 1 && (name[1] == L'x' || name[1] == L'X');
      unsigned long n = wcstoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
      // The result must fit one UTF-16 unit; larger numbers leave code at 0 and so stay as
      // written.
      if (n > 0 && n < 0xFFFF) code = wchar_t(n);
    } else {
      for (const NamedEntity& e : kEntities)
        if (name == e.name) code = e.code;
    }
    if (!code) {
      // Only the "&" is copied here; the loop then passes the rest of the name as ordinary text.
      out += s[i];
      continue;
    }
    out += code;
    // The loop's own step then moves past the semicolon.
    i = semi;
  }
  return out;
}

struct Tag {
  std::wstring name;  // lower case
  bool closing = false;
  // Everything between the name and ">", with its case kept because paths and texts are taken from
  // it.
  std::wstring attrs;
  std::wstring Attr(const std::wstring& key) const;
};

// The key must be lower case. It is sought in a lowered copy, whose positions hold for attrs too,
// and the value is cut from attrs with its case kept. A missing attribute and an empty one both
// give an empty text.
std::wstring Tag::Attr(const std::wstring& key) const {
  std::wstring low = Lower(attrs);
  size_t at = 0;
  while ((at = low.find(key, at)) != std::wstring::npos) {
    // The key must begin a word: looking for "href" passes over "data-href", where a "-" stands
    // before it.
    bool startsWord = at == 0 || std::iswspace(low[at - 1]);
    size_t eq = at + key.size();
    while (eq < low.size() && std::iswspace(low[eq])) ++eq;
    if (!startsWord || eq >= low.size() || low[eq] != L'=') {
      at += key.size();
      continue;
    }
    size_t v = eq + 1;
    while (v < low.size() && std::iswspace(low[v])) ++v;
    if (v >= low.size()) return {};
    wchar_t quote = attrs[v];
    if (quote == L'"' || quote == L'\'') {
      size_t end = attrs.find(quote, v + 1);
      // A value without its closing quote runs to the end of the tag.
      return ReadEntities(attrs.substr(v + 1, end == std::wstring::npos ? std::wstring::npos : end - v - 1));
    }
    size_t end = v;
    while (end < attrs.size() && !std::iswspace(attrs[end])) ++end;
    // An unquoted value ends at the next blank.
    return ReadEntities(attrs.substr(v, end - v));
  }
  return {};
}

// Builds the runs: blank space folded, paragraph ends asked for by blocks and
// written only before the next text, so a page never ends in empty lines.
class PageWriter {
 public:
  struct Style {
    // The tag that opened this style, by which Pop finds it again.
    std::wstring tag;
    bool bold = false, italic = false, underline = false, mono = false;
    int points = 10;
    std::wstring link;
  };
  Page page;
  // The first entry is the page's basic style. Pop stops short of it, so styles.back() is valid at
  // all times.
  std::vector<Style> styles{Style{}};
  // The number of open lists, stored in each run as its indent.
  int depth = 0;
  bool pre = false;

  // Blanks are not written when met but remembered in space_, which outlives the call. In "one
  // <b>two</b>" the blank is seen in the first piece and written when the "t" of the second
  // arrives, so any row of blanks across tags gives one.
  void Text(const std::wstring& raw) {
    std::wstring text;
    for (wchar_t c : raw) {
      bool blank = c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f';
      if (pre && (c == L'\n' || c == L'\r')) {
        // What has been gathered must be stored before the line end is counted, or the end would
        // come out in front of it.
        if (!text.empty()) Put(text), text.clear();
        // "\r" is dropped and "\n" counts, so a CR LF pair makes one line end.
        if (c == L'\n') LineEnd();
        continue;
      }
      if (blank && !pre) {
        space_ = true;
        continue;
      }
      // A blank between words, in the style of the word before it unless that
      // is a link; none at a line's start.
      if (space_ && !text.empty()) {
        text += L' ';
      } else if (space_ && pending_ == 0 && trailing_ == 0 && !page.runs.empty()) {
        if (page.runs.back().link.empty()) page.runs.back().text += L' ';
        else text += L' ';
      }
      space_ = false;
      // The first character of a piece brings out the paragraph ends asked for before it.
      if (text.empty()) Flush();
      // A non-breaking space is not folded above, so a row of them keeps its width; here it
      // becomes an ordinary blank.
      text += c == 0x00A0 ? L' ' : c;
      trailing_ = 0;
    }
    if (!text.empty()) Put(text);
  }
  // At least n paragraph ends before the next text (n = 2: an empty line).
  void Break(int n) {
    // Nothing is asked for at the top of the page, so a leading block leaves no empty lines there.
    if (page.runs.empty() && pending_ == 0) return;
    // Only what is lacking is added: "</p><p>" calls Break(2) twice and gets two ends, not four.
    // After a Break(1), a Break(2) adds one more.
    if (trailing_ < n) pending_ += n - trailing_, trailing_ = n;
    space_ = false;
  }
  // Unlike Break this always adds an end, so two "<br>" in a row leave an empty line.
  void LineEnd() {
    ++pending_;
    ++trailing_;
    space_ = false;
  }
  void Push(const Style& s) { styles.push_back(s); }
  // Drops the innermost style of this tag and whatever was opened inside it: in "<b><i>x</b>" the
  // closing tag ends both. A closing tag that matches nothing is ignored.
  void Pop(const std::wstring& tag) {
    for (size_t i = styles.size(); i-- > 1;)
      if (styles[i].tag == tag) {
        styles.resize(i);
        return;
      }
  }
  // Text that stands at its place whatever blank space is around it (bullets, cells).
  void Literal(const std::wstring& text) {
    Flush();
    space_ = false;
    Put(text);
    trailing_ = 0;
  }

 private:
  // Writes the pending ends in the current style, so they usually join the run of the text that
  // follows. trailing_ is left alone for the callers to reset once real text is stored.
  void Flush() {
    if (pending_ == 0) return;
    std::wstring ends(size_t(pending_), L'\r');
    pending_ = 0;
    Put(ends);
  }
  void Put(const std::wstring& text) {
    const Style& s = styles.back();
    PageRun* last = page.runs.empty() ? nullptr : &page.runs.back();
    // Text of the same look, link and depth extends the last run, which keeps the number of runs
    // for Show small.
    if (last && last->bold == s.bold && last->italic == s.italic && last->underline == s.underline &&
        last->mono == s.mono && last->points == s.points && last->link == s.link && last->indent == depth) {
      last->text += text;
      return;
    }
    PageRun r;
    r.text = text;
    r.bold = s.bold, r.italic = s.italic, r.underline = s.underline, r.mono = s.mono;
    r.points = s.points, r.link = s.link, r.indent = depth;
    page.runs.push_back(std::move(r));
  }
  // pending_ counts paragraph ends not yet written, trailing_ the ends since the last text,
  // written or not. Break compares with trailing_, Flush writes pending_.
  int pending_ = 0, trailing_ = 0;
  // A blank was met and not yet written.
  bool space_ = false;
};

bool IsOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* n : names)
    if (name == n) return true;
  return false;
}

// Turns one tag into calls on the writer. Block tags ask for breaks at both opening and closing;
// inline tags push a copy of the current style with one thing changed and pop it at their closing
// tag. lists is the caller's stack of open lists, and unknown tags do nothing.
void ApplyTag(PageWriter& w, const Tag& t, std::vector<int>& lists) {
  const std::wstring& n = t.name;
  if (n == L"br") {
    w.LineEnd();
  } else if (n.size() == 2 && n[0] == L'h' && n[1] >= L'1' && n[1] <= L'6') {
    w.Break(2);
    if (t.closing) {
      w.Pop(n);
      return;
    }
    static constexpr int kPoints[6] = {16, 14, 12, 11, 10, 10};
    PageWriter::Style s = w.styles.back();
    // "h3" gives index 2 and so 12 points.
    s.tag = n, s.bold = true, s.points = kPoints[n[1] - L'1'];
    w.Push(s);
  } else if (IsOneOf(n, {L"p", L"blockquote", L"table", L"dl", L"center", L"address", L"form"})) {
    w.Break(2);
  } else if (n == L"pre") {
    w.Break(2);
    // Set after the break; from here Text keeps blanks and line ends as they stand.
    w.pre = !t.closing;
    if (t.closing) {
      w.Pop(n);
    } else {
      PageWriter::Style s = w.styles.back();
      s.tag = n, s.mono = true;
      w.Push(s);
    }
  } else if (IsOneOf(n, {L"div", L"tr", L"dt", L"dd", L"caption"})) {
    w.Break(1);
  } else if (n == L"ul" || n == L"ol") {
    // An empty line around a whole list; a nested one starts on the next line.
    if (t.closing && !lists.empty()) lists.pop_back();
    // Judged after a closing list has left the stack and before an opening one joins it, so the
    // outermost list gets 2 at both ends and a nested one 1.
    w.Break(lists.empty() ? 2 : 1);
    // An "ol" starts with 1, its first number; 0 marks bullets.
    if (!t.closing) lists.push_back(n == L"ol" ? 1 : 0);
    w.depth = int(lists.size());
  } else if (n == L"li" && !t.closing) {
    w.Break(1);
    // The number is written and then advanced for the next item. Literal is used because Text
    // would fold away the blank after the dot.
    if (!lists.empty() && lists.back() > 0) w.Literal(std::to_wstring(lists.back()++) + L". ");
    else w.Literal(L"\x2022 ");
  } else if ((n == L"td" || n == L"th") && !t.closing) {
    // Each cell starts with a tab, the first one in a row included; columns are not measured.
    w.Literal(L"\t");
  } else if (n == L"hr") {
    w.Break(1);
    w.Literal(std::wstring(40, 0x2500));
    w.Break(1);
  } else if (n == L"img" && !t.closing) {
    std::wstring alt = t.Attr(L"alt");
    if (!alt.empty()) w.Text(L"[" + alt + L"]");
  } else if (IsOneOf(n, {L"b", L"strong", L"i", L"em", L"u", L"a", L"code", L"tt", L"kbd", L"samp", L"var", L"cite"})) {
    if (t.closing) {
      w.Pop(n);
      return;
    }
    PageWriter::Style s = w.styles.back();
    s.tag = n;
    if (n == L"b" || n == L"strong") s.bold = true;
    else if (n == L"i" || n == L"em" || n == L"var" || n == L"cite") s.italic = true;
    else if (n == L"u") s.underline = true;
    else if (n == L"a") s.link = t.Attr(L"href");
    else s.mono = true;
    w.Push(s);
  }
}

}  // namespace

std::wstring Page::PlainText() const {
  std::wstring all;
  for (const PageRun& r : runs) all += r.text;
  return all;
}

// Alternates between text up to the next "<" and the tag that starts there, moving i past each.
// Broken markup does not stop it: what cannot be read as a tag is shown as text or skipped.
Page ParseHtml(const std::wstring& html) {
  PageWriter w;
  std::vector<int> lists;  // per open list: 0 bullets, else the next number
  size_t i = 0;
  while (i < html.size()) {
    size_t lt = html.find(L'<', i);
    if (lt == std::wstring::npos) lt = html.size();
    // Entities are read only after the tags have been split off, so "&lt;b&gt;" shows as text and
    // is not taken for a tag.
    if (lt > i) w.Text(ReadEntities(html.substr(i, lt - i)));
    if (lt >= html.size()) break;
    if (html.compare(lt, 4, L"<!--") == 0) {
      size_t end = html.find(L"-->", lt + 4);
      // A comment that is never closed swallows the rest of the page.
      i = end == std::wstring::npos ? html.size() : end + 3;
      continue;
    }
    size_t gt = html.find(L'>', lt);
    if (gt == std::wstring::npos) {
      // A "<" with no ">" after it is shown as text to the end.
      w.Text(html.substr(lt));
      break;
    }
    i = gt + 1;
    Tag t;
    size_t p = lt + 1;
    if (p < gt && html[p] == L'/') t.closing = true, ++p;
    size_t nameEnd = p;
    while (nameEnd < gt && std::iswalnum(html[nameEnd])) ++nameEnd;
    t.name = Lower(html.substr(p, nameEnd - p));
    t.attrs = html.substr(nameEnd, gt - nameEnd);
    if (t.name.empty()) continue;  // "<!DOCTYPE", "<?xml" and the like
    // Whatever script, style and title hold is no text of the page.
    if (!t.closing && IsOneOf(t.name, {L"script", L"style", L"title"})) {
      std::wstring close = L"</" + t.name;
      // The closing tag itself is sought, because a script may hold "<" in its code.
      size_t end = Lower(html).find(close, i);
      std::wstring inner = html.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
      if (t.name == L"title") {
        // A writer of its own folds the title's blanks without putting the title into the page.
        PageWriter titleWriter;
        titleWriter.Text(ReadEntities(inner));
        w.page.title = titleWriter.page.PlainText();
      }
      i = end == std::wstring::npos ? html.size() : html.find(L'>', end) + 1;
      // When the closing tag has no ">", npos + 1 wraps to 0; without this line the page would be
      // read again from the start.
      if (i == 0) i = html.size();
      continue;
    }
    ApplyTag(w, t, lists);
  }
  return std::move(w.page);
}

// A UTF-8 byte order mark decides first, then a "charset=" within the first 2048 bytes; with
// neither, or with a name not listed here, the page is read as 1251.
std::wstring DecodePage(const std::string& bytes) {
  UINT codePage = 1251;
  size_t skip = 0;
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    codePage = CP_UTF8;
    skip = 3;
  } else {
    std::string head = bytes.substr(0, 2048);
    for (char& c : head) c = char(std::tolower((unsigned char)c));
    size_t at = head.find("charset=");
    if (at != std::string::npos) {
      std::string name = head.substr(at + 8, 12);
      if (!name.empty() && (name[0] == '"' || name[0] == '\'')) name.erase(0, 1);
      // Only the start is compared, as the twelve characters taken may include the closing quote
      // and more.
      if (name.rfind("utf-8", 0) == 0) codePage = CP_UTF8;
      else if (name.rfind("koi8-r", 0) == 0) codePage = 20866;
      else if (name.rfind("cp866", 0) == 0 || name.rfind("ibm866", 0) == 0) codePage = 866;
    }
  }
  int size = int(bytes.size() - skip);
  // An empty file, or one with nothing but the mark, gives an empty page.
  if (size <= 0) return {};
  int n = MultiByteToWideChar(codePage, 0, bytes.data() + skip, size, nullptr, 0);
  std::wstring out(size_t(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, bytes.data() + skip, size, out.data(), n);
  return out;
}

//--- the browser window

namespace {

constexpr wchar_t kHostClass[] = L"TrwWBHost";
constexpr int kEditId = 100;

// Loading the library registers the rich edit window class, so it has to come before a control is
// created and stays loaded. done is set only on success, so a failed attempt is repeated for the
// next browser.
bool RegisterHost() {
  static bool done = false;
  if (done) return true;
  if (!LoadLibraryW(L"riched20.dll")) return false;
  WNDCLASSW wc{};
  wc.lpfnWndProc = BrowserHostProc;
  wc.hInstance = ThisModule();
  wc.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
  wc.lpszClassName = kHostClass;
  done = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return done;
}

// The page is read only: Enter, Tab and Escape stay with the dialog around it.
WNDPROC gEditProc;
LRESULT CALLBACK PageEditProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  // Claims only the arrow keys, for scrolling.
  if (msg == WM_GETDLGCODE) return DLGC_WANTARROWS;
  return CallWindowProcW(gEditProc, window, msg, wp, lp);
}

// A message page: a heading and a line, as the browser shows what it cannot open.
Page NoticePage(const std::wstring& heading, const std::wstring& line) {
  Page p;
  p.title = heading;
  PageRun h;
  h.text = heading + L"\r\r";
  h.bold = true, h.points = 12;
  PageRun t;
  t.text = line;
  p.runs = {h, t};
  return p;
}

// An address with a scheme other than "file" ("c:\..." is a path: its scheme
// would be one letter).
bool IsRemote(const std::wstring& address) {
  size_t colon = address.find(L':');
  // In "c:\x" the colon stands at 1, so it is a path; in "http:" it stands at 4 and the letters
  // before it are checked. "mailto:" counts as remote as well.
  if (colon == std::wstring::npos || colon < 2) return false;
  // Any other character before the colon, such as "/" or "#", shows that it does not end a scheme.
  for (size_t i = 0; i < colon; ++i)
    if (!std::iswalpha(address[i]) && address[i] != L'+' && address[i] != L'-' && address[i] != L'.') return false;
  return !StartsWithNoCase(address, L"file:");
}

// "file://" and a path, "file:///c:/..." or a path as it stands, with "/" as "\".
std::wstring LocalPath(const std::wstring& address) {
  std::wstring path = address;
  if (StartsWithNoCase(path, L"file:")) {
    path.erase(0, 5);
    size_t slashes = 0;
    while (slashes < path.size() && slashes < 3 && (path[slashes] == L'/' || path[slashes] == L'\\')) ++slashes;
    // "file:///c:/x" has a drive after the slashes; "file://server/share" a server.
    bool drive = path.size() > slashes + 1 && path[slashes + 1] == L':';
    path.erase(0, drive ? slashes : std::min<size_t>(slashes, 2));
    if (!drive && slashes >= 2 && !path.empty() && path[0] != L'\\' && path[0] != L'/') path = L"\\\\" + path;
  }
  size_t mark = path.find(L'#');
  // The anchor is no part of the file name.
  if (mark != std::wstring::npos) path.erase(mark);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

bool ReadWhole(const std::wstring& path, std::string& bytes) {
  // Sharing for writing lets a page be read while another program has it open for editing.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // Files of 64 MB and more are refused, which also keeps the size within the DWORD that ReadFile
  // takes.
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart < (64 << 20);
  DWORD got = 0;
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    // A short read counts as a failure; an empty file is a success without reading.
    ok = bytes.empty() || (ReadFile(f, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(f);
  return ok;
}

}  // namespace

// b is null for messages sent while the window is being created and after the destructor has
// cleared it, hence the test in each case.
LRESULT CALLBACK BrowserHostProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  auto* b = reinterpret_cast<Browser*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (msg) {
    case WM_SIZE:
      if (b && b->edit_) MoveWindow(b->edit_, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (b && b->edit_) SetFocus(b->edit_);
      return 0;
    case WM_NOTIFY: {
      auto* link = reinterpret_cast<ENLINK*>(lp);
      if (b && link->nmhdr.code == EN_LINK && link->msg == WM_LBUTTONUP) {
        // Followed after the control finished with the click.
        PostMessageW(window, WM_APP, 0, link->chrg.cpMin);
        // A nonzero answer keeps the control from handling the click itself.
        return 1;
      }
      break;
    }
    case WM_APP:
      if (b) b->FollowLink(LONG(lp));
      return 0;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

Browser::Browser(HWND parent, const RECT& r, int id) {
  if (!RegisterHost()) return;
  host_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, r.left, r.top,
                          r.right - r.left, r.bottom - r.top, parent, (HMENU)(INT_PTR)id, ThisModule(), nullptr);
  if (!host_) return;
  // Ties the window to this object, which must therefore stay at its address while the window
  // lives.
  SetWindowLongPtrW(host_, GWLP_USERDATA, (LONG_PTR)this);
  edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, RICHEDIT_CLASSW, L"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                          r.right - r.left, r.bottom - r.top, host_, (HMENU)(INT_PTR)kEditId, ThisModule(), nullptr);
  // Without the edit control the host is removed as well, and GoTo then answers false.
  if (!edit_) {
    DestroyWindow(host_);
    host_ = nullptr;
    return;
  }
  // The controls share one window class and so one original procedure, which is why a single
  // global is enough for all browsers.
  gEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit_, GWLP_WNDPROC, (LONG_PTR)PageEditProc));
  // Without this mask the control sends no EN_LINK and links could not be followed.
  SendMessageW(edit_, EM_SETEVENTMASK, 0, ENM_LINK);
  SendMessageW(edit_, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_WINDOW));
}

Browser::~Browser() {
  // The parent may already have destroyed the window along with its other children.
  if (host_ && IsWindow(host_)) {
    // Cleared first, so that messages sent during the destruction do not reach this object.
    SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
    DestroyWindow(host_);
  }
}

// Answers true only when the page itself is shown; in the other cases with a working control a
// notice page takes its place.
bool Browser::GoTo(const std::wstring& address) {
  if (!edit_) return false;
  // Kept even when the page cannot be opened.
  address_ = address;
  if (IsRemote(address)) {
    // With no file shown there is no folder for relative links; FollowLink checks for that.
    file_.clear();
    Show(NoticePage(L"Страница не загружена",
                    L"Адрес " + address + L" находится в сети, а страницы из сети здесь не открываются."));
    return false;
  }
  std::wstring path = LocalPath(address);
  wchar_t full[MAX_PATH];
  if (GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr)) path = full;
  std::string bytes;
  if (path.empty() || !ReadWhole(path, bytes)) {
    file_.clear();
    Show(NoticePage(L"Страница не найдена", L"Нет файла " + path + L"."));
    return false;
  }
  // Set before the page is shown, since its relative links are resolved against this path.
  file_ = path;
  std::wstring text = DecodePage(bytes);
  std::wstring ext = Lower(std::wstring(PathFindExtensionW(path.c_str())));
  if (ext == L".txt") {
    Page p;
    PageRun r;
    r.text = text;
    // Of a CR LF pair only the "\r" stays, the one character the control counts for a paragraph
    // end.
    r.text.erase(std::remove(r.text.begin(), r.text.end(), L'\n'), r.text.end());
    p.runs = {r};
    Show(p);
  } else {
    Show(ParseHtml(text));
  }
  // Called for real pages only, not for notices.
  if (navigated) navigated();
  return true;
}

void Browser::Show(const Page& page) {
  page_ = page;
  links_.clear();
  // Drawing is off while the page is built and must be turned on again at the end.
  SendMessageW(edit_, WM_SETREDRAW, FALSE, 0);
  SetWindowTextW(edit_, L"");
  LONG at = 0;
  for (const PageRun& r : page.runs) {
    // at is the total length of the runs so far and so the end of the text; the empty selection
    // there takes the format and then the run.
    CHARRANGE end{at, at};
    SendMessageW(edit_, EM_EXSETSEL, 0, (LPARAM)&end);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_SIZE | CFM_FACE | CFM_COLOR | CFM_LINK | CFM_CHARSET;
    cf.dwEffects = (r.bold ? CFE_BOLD : 0) | (r.italic ? CFE_ITALIC : 0) |
                   (r.underline || !r.link.empty() ? CFE_UNDERLINE : 0) | (r.link.empty() ? 0 : CFE_LINK);
    // The height is in twentieths of a point: 10 points are 200.
    cf.yHeight = r.points * 20;
    cf.crTextColor = r.link.empty() ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0, 0, 192);
    cf.bCharSet = RUSSIAN_CHARSET;
    wcscpy(cf.szFaceName, r.mono ? L"Courier New" : L"Arial");
    SendMessageW(edit_, EM_SETCHARFORMAT, SCF_SELECTION, (LPARAM)&cf);
    SendMessageW(edit_, EM_REPLACESEL, FALSE, (LPARAM)r.text.c_str());
    LONG next = at + LONG(r.text.size());
    // The span covers at up to but not including next, matching the test in FollowLink.
    if (!r.link.empty()) links_.push_back({at, next, r.link});
    at = next;
  }
  // List depths, once the text stands: a run's paragraph begins after its line ends.
  at = 0;
  for (const PageRun& r : page.runs) {
    // The leading "\r" belong to the paragraph before: a run "\r\rText" at position 10 is indented
    // from 12 on.
    LONG from = at + LONG(r.text.find_first_not_of(L'\r')), to = at + LONG(r.text.size());
    at = to;
    // A run of nothing but paragraph ends has no text to indent; at has already moved past it.
    if (r.text.find_first_not_of(L'\r') == std::wstring::npos) continue;
    CHARRANGE range{from, to};
    SendMessageW(edit_, EM_EXSETSEL, 0, (LPARAM)&range);
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_STARTINDENT;
    // In twips, a quarter inch per level: depth 2 gives 720.
    pf.dxStartIndent = r.indent * 360;
    SendMessageW(edit_, EM_SETPARAFORMAT, 0, (LPARAM)&pf);
  }
  CHARRANGE top{0, 0};
  // The inserts left the selection at the end; this returns it to the top of the page.
  SendMessageW(edit_, EM_EXSETSEL, 0, (LPARAM)&top);
  SendMessageW(edit_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(edit_, nullptr, TRUE);
}

// at is the position of the link's first character as posted by BrowserHostProc; a position
// outside the noted spans does nothing.
void Browser::FollowLink(LONG at) {
  for (const LinkSpan& l : links_) {
    if (at < l.from || at >= l.to) continue;
    // This refers into links_, which Show clears during GoTo. Neither it nor the loop may be used
    // after that call, so each path returns at once.
    const std::wstring& target = l.target;
    // Jumps within the page are not followed.
    if (target.empty() || target[0] == L'#') return;
    // The owner may take over or refuse a link by answering false.
    if (following && !following(target)) return;
    if (IsRemote(target) || StartsWithNoCase(target, L"file:") || file_.empty()) {
      GoTo(target);
      return;
    }
    // Relative to the page shown.
    std::wstring folder = file_.substr(0, file_.find_last_of(L'\\') + 1);
    std::wstring relative = LocalPath(target);
    wchar_t joined[MAX_PATH];
    // From "C:\help\a.htm" the link "img/b.htm#x" becomes "img\b.htm" and then
    // "C:\help\img\b.htm". An absolute path is used as it is.
    GoTo(PathIsRelativeW(relative.c_str()) && PathCombineW(joined, folder.c_str(), relative.c_str()) ? joined
                                                                                                    : relative);
    return;
  }
}

}  // namespace evp

//--- the entries

TRW8EVP_API void* TRW8EVP_CALL envWBCreate(HWND parent, int left, int top, int right, int bottom, int id) {
  return evp::Guarded<void*>(nullptr, [&]() -> void* {
    if (!IsWindow(parent)) return nullptr;
    RECT r{left, top, right, bottom};
    // Ownership goes to the caller, who gives the object back through envWBDestroy.
    auto* b = new evp::Browser(parent, r, id);
    return b;
  });
}

TRW8EVP_API void TRW8EVP_CALL envWBDestroy(void* browser) {
  // A null handle is harmless, as deleting null does nothing.
  evp::Guarded([&] { delete static_cast<evp::Browser*>(browser); });
}

TRW8EVP_API HWND TRW8EVP_CALL envWBHwnd(void* browser) {
  return evp::Guarded<HWND>(nullptr, [&]() -> HWND {
    return browser ? static_cast<evp::Browser*>(browser)->Window() : nullptr;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envWBGoToURL(void* browser, const char* address) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // FALSE also when a notice page was shown instead of the one asked for.
    return browser && static_cast<evp::Browser*>(browser)->GoTo(evp::Widen(address));
  });
}
