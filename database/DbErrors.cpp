// Messages of engine results.
#include "database/DbErrors.h"

#include <windows.h>

#include <cstring>

#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/UiText.h"
#include "dbengine/DbEngine.h"

using trw::UiText;

namespace {

constexpr uint16_t kTextUnstable = 11002;
constexpr uint16_t kTextOpenCaption = 11009;
constexpr uint16_t kTextInitCaption = 11007;

// Asks the engine for the first kind of context and falls back to the second only when that came
// back empty; a second of 0 means there is no fallback. The result is cut to 127 characters.
std::string Context(DbeContext kind, DbeContext second = DbeContext(0)) {
  std::string text;
  DbeGetErrorContext(kind, &text);
  if (text.empty() && second) DbeGetErrorContext(second, &text);
  if (text.size() > 127) text.resize(127);
  return text;
}

// The text before the last backslash, without it: "C:\DATA\A.DBF" gives "C:\DATA". A name without
// a backslash gives an empty string.
std::string FolderOf(const std::string& file) {
  size_t slash = file.find_last_of('\\');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

// How a code is told: a plain box of a kind, or a stop box with a caption
// (owned by the main window) whose text is message, "\r", name.
enum class Show { None, Error, Info, Captioned };

struct Message {
  Show show = Show::Error;
  std::string text;            // the message (with the name already put in)
  uint16_t caption = 0;        // for Captioned
  std::string name;            // for Captioned; shown after "\r"
  bool named = true;           // Captioned with a name
};

// Puts one name into a message pattern of the program's texts. Pattern, name and result all pass
// through PStr, whose length sits in a single byte, so none of them can exceed 255 characters.
std::string Fill(uint16_t pattern, const std::string& a) {
  PStr out;
  FormatPStr1(PStr(UiText(pattern)), PStr(a), out);
  return std::string(out.View());
}

std::string GenericText(uint16_t code) {
  std::string text;
  DbeGetErrorText(code, &text);
  DbeErrorInfo info;
  // The engine's error details are added only when they belong to the same code. Details of
  // another failure would put the wrong table or file under this message.
  if (DbeGetErrorInfo(&info) == kDbeOk && info.code == code) {
    for (const auto& c : info.context) {
      // The length is bounded because a context entry need not end in a zero within the first 127
      // characters.
      std::string part(c, strnlen(c, 127));
      if (part.empty()) continue;
      text += "\r" + part;
    }
  }
  // Cut before the code is appended, so a long message cannot push the number out. Code 10000, for
  // example, ends the text with "#10000 ($2710)".
  if (text.size() > 255) text.resize(255);
  PStr hex;
  WordToHex(code, hex);
  return text + "\r#" + std::to_string(code) + " ($" + std::string(hex.View()) + ")";
}

// Builds the message without showing it, so ReportDbResult and DbErrorText can share it. The names
// come from the engine's error context at the moment of the call, so it has to run before another
// engine call replaces that context. Codes without a case here go to GenericText.
Message Describe(uint16_t code) {
  Message m;
  switch (code) {
    case kDbErrNoEngine:
    case kDbErrEngineLoad:
      m.text = UiText(11003);
      break;
    case kDbeErrRecDeleted:
      m.show = Show::Info;
      m.text = UiText(11025);
      break;
    case kDbeErrCorrupt:
      m.text = Fill(11012, Context(kCtxFile, kCtxTable));
      break;
    case kDbeErrDiskFull:
      // Only the first character is kept, so the fallback to a file path also yields a drive
      // letter. An empty context stays empty.
      m.text = Fill(11038, Context(kCtxDrive, kCtxFile).substr(0, 1));
      break;
    case kDbeErrKeyViol:
      m.text = Fill(11037, Context(kCtxTable));
      break;
    case kDbeErrFileNotFound:
    case kDbeErrNoSuchTable:
      m = {Show::Captioned, UiText(11008), kTextOpenCaption, Context(kCtxFile, kCtxTable)};
      break;
    case kDbErrNoFolder:
    case kDbErrPathNotFound:
      m = {Show::Captioned, UiText(11011), kTextOpenCaption, Context(kCtxFolder, kCtxFile)};
      break;
    case kDbeErrInvalidFieldName:
      m.text = Fill(11042, Context(kCtxField));
      break;
    case kDbeErrFileBusy: {
      m.text = Fill(11024, Context(kCtxTable));
      std::string user = Context(kCtxUser);
      // The sentence about the user is added only when the engine names one; otherwise the message
      // ends with the table.
      if (!user.empty()) m.text += ". " + Fill(11023, user);
      break;
    }
    case kDbeErrReadOnlyDir:
      m = {Show::Captioned, UiText(11033), kTextOpenCaption, FolderOf(Context(kCtxFile))};
      break;
    case kDbeErrReadOnlyDb:
      m.text = UiText(11029);
      break;
    case kDbeErrFileAccess:
      m = {Show::Captioned, UiText(11004), kTextInitCaption, Context(kCtxFile)};
      break;
    case kDbErrNetDirDiffers:
      // There is no name to show here. With named left true, the box text would end in a bare "\r"
      // and an empty line.
      m = {Show::Captioned, UiText(11010), kTextOpenCaption, "", false};
      break;
    case kDbeErrFatal:
      m.text = UiText(11045);
      break;
    default:
      m.text = GenericText(code);
  }
  return m;
}

bool Silent(uint16_t code) {
  return code == kDbeErrBof || code == kDbeErrEof || code == kDbeErrNoCurrRec;
}

}  // namespace

namespace {
// Kept apart so the call that succeeds (every field of every record read)
// pays no frame for the message.
[[gnu::noinline]] bool ReportDbResult(uint16_t code) {
  // No box, but still false: a loop over a cursor stops at its end without disturbing the user.
  if (Silent(code)) return false;
  Message m;
  // Describe calls the engine for its context and may throw. The exception is turned into the
  // fixed "unstable" message here, so callers of CheckDbResult get false instead of an exception.
  try {
    m = Describe(code);
  } catch (...) {
    ReportDbException();
    return false;
  }
  switch (m.show) {
    case Show::None:
      break;
    case Show::Info:
      ShowInfoBox(nullptr, m.text);
      break;
    case Show::Error:
      ShowErrorBox(nullptr, m.text);
      break;
    case Show::Captioned: {
      std::string text = m.named ? m.text + "\r" + m.name : m.text;
      ShowMessageBoxCaption(nullptr, text, UiText(m.caption), MB_OK | MB_ICONSTOP);
      break;
    }
  }
  return false;
}
}  // namespace

bool CheckDbResult(uint16_t code) { return code == 0 || ReportDbResult(code); }

// Differs from CheckDbResult for two silent codes: the beginning of the cursor and "no current
// record" do get a text here, through GenericText. A captioned message is flattened to one line:
// caption, colon, message and the name in double quotes.
bool DbErrorText(uint16_t code, PStr& text) {
  if (code == 0) return true;
  if (code == kDbeErrEof) return false;
  std::string out;
  try {
    if (code == kDbeErrBof || code == kDbeErrNoCurrRec) {
      out = GenericText(code);
    } else {
      Message m = Describe(code);
      out = m.text;
      if (m.show == Show::Captioned) {
        out = UiText(m.caption) + ": " + m.text;
        if (m.named) out += " \"" + m.name + "\"";
      }
    }
  } catch (...) {
    // The failure becomes the returned text. No box appears, because this function promises to
    // show nothing.
    out = UiText(kTextUnstable);
  }
  text = PStr(out);
  return false;
}

void ReportDbException() { ShowErrorBox(nullptr, UiText(kTextUnstable)); }

bool AskRetryLocked(PStr* holder) {
  // The holder's name is fetched first, since AskDbQuestion calls the engine again before it asks
  // and the context of the lock failure could be gone by then.
  std::string user = Context(kCtxUser);
  if (holder) {
    *holder = PStr(user);
    return false;
  }
  return AskDbQuestion(UiText(11015) + " " + user + ".\r" + UiText(11016), kMbError);
}

bool AskDbQuestion(std::string_view text, uint16_t kind) {
  // GuardDb has already reported an exception when it returns kDbErrException, so that code is
  // tested before CheckDbResult; otherwise the user would see two boxes for one failure.
  uint16_t code = trw::GuardDb([] { return DbeEndBatches(); }, uint16_t(kDbErrException));
  if (code == kDbErrException || !CheckDbResult(code)) return false;
  return AskYesNo(nullptr, text, kind);
}

// The holder is a length-prefixed string: byte 0 is the length and the characters start at byte 1.
// A null holder gives an empty name in the warning.
static void ReportLocked(TUiObject* owner, const unsigned char* holder, uint16_t tail) {
  std::string name = holder ? std::string(reinterpret_cast<const char*>(holder + 1), holder[0]) : "";
  ShowWarningBox(owner, UiText(11026) + " " + name + ".\r" + UiText(tail));
}

void ReportLockedEdit(TUiObject* owner, const unsigned char* holder) { ReportLocked(owner, holder, 11027); }
void ReportLockedDelete(TUiObject* owner, const unsigned char* holder) { ReportLocked(owner, holder, 11028); }
