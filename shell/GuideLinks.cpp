// The guide's link language (see the header).
#include "shell/GuideLinks.h"

#include <vector>

#include "accwindows/GraphList.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallHelpers.h"
#include "core/SmallText.h"
#include "core/TTypedValue.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/handlers/HandlerCalls.h"
#include "shell/HelpRouting.h"
#include "shell/MainFrame.h"
#include "shell/MenuActions.h"
#include "winframe/TUiApp.h"

namespace {

// The entries are matched to the members of TGuideLinkActions by position. Several members share
// one signature, so two swapped entries would still compile and send links to the wrong action.
const TGuideLinkActions kProgramActions = {
    PostMenuCommandByName,
    OpenBlankByName,
    ChooseTypicalOperationNamed,
    OpenWindowByName,
    ShowGraphByName,
    [](const std::string& line) { return RunCodeLine(nullptr, line); },
    [](const std::string& name) {
      PStr none;
      return RunProgramByName(UiApplication ? UiApplication->MainWindow : nullptr, name, none.b);
    },
    [](const std::string& file, bool archive) { return OpenBlankFile(file, archive, false, false); },
    [](const std::string& name) { return RunTypicalOperation(name, false); },
    [](const std::string& topic) { return ShowHelp("", topic, 0, 0); },
    [](const std::string& file) { return OpenFileOrExplore(file, false); },
    [](const std::string& file, uint8_t mode, const TEditPos& pos) {
      // The place left is remembered before the file opens.
      ActivateChildCommand();
      return OpenFileByTypeAt(file, mode, &pos);
    },
};
// This is a copy, so SetGuideLinkActions can replace it while kProgramActions stays intact for
// DefaultGuideLinkActions to hand back.
TGuideLinkActions gActions = kProgramActions;

// Cuts at each comma and trims the pieces: "a.txt, 12" gives "a.txt" and "12", and "a,,b" keeps an
// empty middle piece. Even an empty text gives one empty piece, which is why RunEditLink may read
// args[0] unchecked. There is no quoting, so an argument cannot hold a comma.
std::vector<std::string> SplitArgs(const std::string& text) {
  std::vector<std::string> args;
  for (size_t at = 0;;) {
    size_t comma = text.find(',', at);
    args.push_back(trw::Trim(std::string_view(text).substr(at, comma == std::string::npos ? comma : comma - at)));
    if (comma == std::string::npos) return args;
    at = comma + 1;
  }
}

// Accepts digits only, without sign or blanks, and at most nine of them: 999999999 still fits in
// 32 bits, so stoi cannot overflow. On false the value is left as it was.
bool WholeNumber(const std::string& text, int32_t& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoi(text);
  return true;
}

// An option word of an "edit" link; false for any other text.
bool EditOption(const std::string& word, uint8_t& mode, TEditPos& pos) {
  // The word is matched in any case. PASTE is added to the flags already set, while of OEM and
  // ANSI the later one wins.
  std::string w = trw::Upper(word);
  if (w == "OEM") mode = kModeDos;
  else if (w == "ANSI") mode = kModeWindows;
  else if (w == "PASTE") pos.Flags |= kEditPosPaste;
  else return false;
  return true;
}

// The form is file, line or EOF, column or option, then options. For edit(a.txt, 12, 3, PASTE)
// Line becomes 12, Column 3, and the paste flag joins kEditPosGiven. The answer is true however
// the opening went.
bool RunEditLink(const std::vector<std::string>& args) {
  const std::string& file = args[0];
  if (args.size() == 1) {
    gActions.OpenFile(file);
    return true;
  }
  TEditPos pos;
  pos.Flags = kEditPosGiven;
  uint8_t mode = kModeNotStated;
  bool valid = true;
  if (trw::Upper(args[1]) == "EOF") pos.Flags |= kEditPosEnd;
  else valid = WholeNumber(args[1], pos.Line);
  // The third argument may be an option or a column. It is tried as an option first, so
  // edit(a.txt, 12, OEM) sets the mode and leaves the column alone.
  if (valid && args.size() > 2 && !EditOption(args[2], mode, pos)) valid = WholeNumber(args[2], pos.Column);
  // The fourth and fifth arguments must be options; a sixth and later ones are ignored.
  for (size_t i = 3; valid && i < args.size() && i < 5; ++i) valid = EditOption(args[i], mode, pos);
  // A malformed position does not refuse the link: the file is opened without any position.
  if (!valid) {
    gActions.OpenFile(file);
    return true;
  }
  gActions.OpenFileAt(file, mode, pos);
  return true;
}

// With exactly two arguments the pointer is one past the end and the count is 0, so it is not
// read.
bool RunFunctionLink(const std::vector<std::string>& args) {
  if (args.size() < 2) return false;
  std::string line = GuideFunctionLine(args[0], args[1], args.data() + 2, args.size() - 2);
  if (line.empty()) return false;
  gActions.RunCodeLine(line);  // the line reports its own failure
  return true;
}

}  // namespace

const TGuideLinkActions& DefaultGuideLinkActions() { return kProgramActions; }
void SetGuideLinkActions(const TGuideLinkActions& actions) { gActions = actions; }

std::string GuideFunctionLine(const std::string& library, const std::string& function, const std::string* args,
                              size_t count) {
  // Texts go in as string literals and the function must be a plain name, so
  // nothing a link carries becomes code of its own.
  if (function.empty()) return {};
  for (char c : function)
    if (!IsIdentChar(uint8_t(c))) return {};
  auto literal = [](const std::string& text) {
    PStr t{std::string_view(text)}, out;
    BlankStringLiteral(t.b, out);
    return std::string(out.View());
  };
  std::string line = "[" + literal(AddDefaultExt(library, "trl")) + "]." + function;
  // A call without arguments is written without parentheses. With arguments each one becomes a
  // text literal, so a number in the link also arrives as text.
  if (count == 0) return line;
  line += "(";
  for (size_t i = 0; i < count; ++i) line += (i ? "," : "") + literal(args[i]);
  return line + ")";
}

bool RunGuideLinkText(const std::string& link) {
  // The enumerators are indexes into kPrefixes, so both lists must keep the same order.
  enum Kind { kMenu, kBlankList, kOperList, kAccount, kChart, kFunction, kStart, kBlank, kArchive, kOperation,
              kHelp, kEdit };
  // Compared in this order: the first prefix that matches takes the link.
  static const char* const kPrefixes[] = {"menu",  "blanklist", "operlist", "account",   "chart", "function",
                                          "start", "blank",     "archive",  "operation", "help",  "edit"};
  int kind = -1;
  size_t length = 0;
  // Stops at the first match, so length belongs to the prefix found. "blanklist" has to stand
  // before "blank": otherwise blanklist(x) would leave "list(x)", which does not begin with a
  // parenthesis, and be refused.
  for (int i = 0; i < int(std::size(kPrefixes)) && kind < 0; ++i) {
    length = std::char_traits<char>::length(kPrefixes[i]);
    if (link.compare(0, length, kPrefixes[i]) == 0) kind = i;
  }
  if (kind < 0) return false;
  std::string rest = link.substr(length);
  // The shortest accepted rest is "()", which gives an empty text. The size is tested first
  // because front() needs a character to read.
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
  std::string text = trw::Trim(std::string_view(rest).substr(1, rest.size() - 2));
  switch (kind) {
    case kMenu: return gActions.PostMenuCommand(text);
    case kBlankList: return gActions.OpenBlankByName(text);
    case kOperList: return gActions.ChooseTypicalOperation(text);
    case kAccount: {
      std::vector<std::string> args = SplitArgs(text);
      return args.size() == 2 && gActions.OpenWindowByName(args[0], args[1]);
    }
    case kChart: return gActions.ShowGraph(text);
    case kFunction: return RunFunctionLink(SplitArgs(text));
    case kStart: return gActions.RunProgram(AddDefaultExt(text, "trx"));
    case kBlank: return gActions.OpenBlank(AddDefaultExt(text, "blw"), false);
    case kArchive: return gActions.OpenBlank(AddDefaultExt(text, "blw"), true);
    case kOperation: return gActions.RunTypicalOperation(text);
    case kHelp: return gActions.ShowHelpText(text);
    case kEdit: return RunEditLink(SplitArgs(text));
  }
  return false;
}

bool RunGuideUrl(const std::string& address) {
  if (address.compare(0, 3, "tr:") != 0) return false;
  std::string link = address.substr(3);
  if (!RunGuideLinkText(link)) ShowErrorBox(nullptr, link);
  return true;
}

// The runner reads gActions at each call, so actions set after the installation take effect too.
void InstallGuideLinks() {
  SetGuideLinkRunner([](const std::string& link) -> LRESULT { return RunGuideLinkText(link) ? 1 : 0; });
}
