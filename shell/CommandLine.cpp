// Reading the command line. Single options are looked for from the last
// argument to the first, so a later argument overrides an earlier one; the
// lists are read in order and stop at their first bad entry.
#include "shell/CommandLine.h"

#include <windows.h>
#include <cstdlib>
#include <cstring>

#include "core/IniFile.h"
#include "core/PStr.h"
#include "database/PasswordHash.h"

TCmdOptions CmdOptions;

namespace {

// A copy of the arguments. CmdSwitch, CmdValue and ReadLists split it anew on each lookup, so
// before ParseCommandLine has run they find nothing.
std::vector<std::string> gArgs;

std::string Upper(std::string text) {
  for (char& c : text) c = char(CharUpper1251(uint8_t(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// The option words of one argument; none when it does not begin with "/".
std::vector<std::string> Words(const std::string& arg) {
  std::vector<std::string> words;
  std::string text = Trim(arg);
  if (text.empty() || text[0] != '/') return words;
  size_t pos = 1;
  // "/Q /DB:MAIN" gives "Q" and "DB:MAIN". Empty words are dropped, and a value cannot contain
  // "/", since it would be cut there.
  while (pos <= text.size()) {
    size_t next = text.find('/', pos);
    if (next == std::string::npos) next = text.size();
    std::string word = Trim(text.substr(pos, next - pos));
    if (!word.empty()) words.push_back(word);
    pos = next + 1;
  }
  return words;
}

// The name must come in upper case; only the word is converted.
bool StartsWithUpper(const std::string& word, const std::string& upperName) {
  return word.size() >= upperName.size() && Upper(word.substr(0, upperName.size())) == upperName;
}

bool ParseWholeNumber(const std::string& text, long& value) {
  std::string t = Trim(text);
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // At most nine digits, leading zeros included, keep the value within a 32-bit long; a bare sign
  // also fails. On failure value is left untouched.
  if (i >= t.size() || t.size() - i > 9) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  value = std::strtol(t.c_str(), nullptr, 10);
  return true;
}

// One part of a "BLW:" pair: "(...)" or plain text up to `stop` (0: the end).
bool TakePart(const std::string& text, size_t& pos, char stop, std::string& part) {
  // Brackets let a part contain the stop character. Here pos moves past the ")", but after plain
  // text it rests on the stop character, which the caller must check and skip.
  if (pos < text.size() && text[pos] == '(') {
    size_t close = text.find(')', pos + 1);
    if (close == std::string::npos) return false;
    part = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    return true;
  }
  size_t end = stop ? text.find(stop, pos) : std::string::npos;
  if (end == std::string::npos) end = text.size();
  part = text.substr(pos, end - pos);
  pos = end;
  return true;
}

bool ParseExport(const std::string& rest, TExportAction& entry) {
  size_t eq = rest.find('=');
  if (eq == std::string::npos) return false;
  entry.Name = Trim(rest.substr(0, eq));
  entry.File = Trim(rest.substr(eq + 1));
  if (entry.Name.empty() || entry.File.empty()) return false;
  std::string upper = Upper(entry.Name);
  if (upper == "BLANKS") {
    entry.Kind = 1;
  } else if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".TRX") == 0) {
    // At least one character must precede the extension: "A.TRX" is kind 2, while ".TRX" alone is
    // refused.
    entry.Kind = 2;
  } else {
    return false;
  }
  return true;
}

// "W:" letters; "T(a,b,c,d)" places the window in a grid cell.
void ParseWinLetters(const std::string& text, TCmdOptions& o) {
  static const struct {
    char letter;
    uint16_t flag;
  } kLetters[] = {{'M', kWinMinimized},      {'X', kWinMaximized}, {'V', kWinTileVertical},
                  {'H', kWinTileHorizontal}, {'C', kWinCascade},   {'Z', kWinZoomChild},
                  {'L', kWinSnapLeft},       {'R', kWinSnapRight}};
  for (size_t i = 0; i < text.size(); ++i) {
    char c = char(CharUpper1251(uint8_t(text[i])));
    if (c == 'T') {
      if (i + 1 >= text.size() || text[i + 1] != '(') continue;
      size_t close = text.find(')', i + 2);
      if (close == std::string::npos) continue;
      std::string inner = text.substr(i + 2, close - i - 2);
      long n[4];
      int count = 0;
      size_t pos = 0;
      bool ok = true;
      while (ok && count < 4) {
        size_t comma = inner.find(',', pos);
        std::string piece = inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        ok = ParseWholeNumber(piece, n[count]);
        ++count;
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
      // The counts must be positive, which also keeps CmdCellRect from dividing by zero, and the
      // cell must lie inside the grid: (2,2,1,2) is taken, (2,2,3,1) is not because 3 exceeds 2.
      if (ok && count == 4 && inner.find(',', pos) == std::string::npos && n[0] > 0 && n[1] > 0 &&
          n[2] >= 1 && n[3] >= 1 && n[2] <= n[0] && n[3] <= n[1]) {
        o.WinFlags |= kWinCell;
        o.WinCell = {int(n[0]), int(n[1]), int(n[2]), int(n[3])};
      }
      // The loop's own step then passes the ")", so the text in the brackets is not read as
      // letters, even when the cell was refused.
      i = close;
      continue;
    }
    for (const auto& l : kLetters)
      if (c == l.letter) o.WinFlags |= l.flag;
  }
}

void ReadLists(TCmdOptions& o) {
  // Each list stops on its own: after a bad "C=" entry, or one beyond kCmdListMax, further "C="
  // words are ignored while "BLW:" and "E:" are still read.
  bool blwDone = false, compileDone = false, exportDone = false;
  for (const std::string& arg : gArgs) {
    for (const std::string& word : Words(arg)) {
      if (!blwDone && StartsWithUpper(word, "BLW:")) {
        TBlankAction entry;
        if (o.BlankActions.size() >= kCmdListMax || !ParseBlankAction(word.substr(4), entry))
          blwDone = true;
        else
          o.BlankActions.push_back(entry);
      } else if (!exportDone && StartsWithUpper(word, "E:")) {
        TExportAction entry;
        if (o.Exports.size() >= kCmdListMax || !ParseExport(word.substr(2), entry))
          exportDone = true;
        else
          o.Exports.push_back(entry);
      } else if (!compileDone && StartsWithUpper(word, "C=")) {
        // Other words beginning with C ("CFG:") are passed over.
        std::string request = Trim(word.substr(2));
        if (o.CompileRequests.size() >= kCmdListMax || request.empty())
          compileDone = true;
        else
          o.CompileRequests.push_back(request);
      }
    }
  }
}

void ReadValue(const char* name, TCmdValue& v, bool keepCase) {
  // Given tells "/DB:" with nothing after it from no such option at all; in both cases Value is
  // empty.
  v.Given = CmdValue(name, v.Value, keepCase);
  if (!v.Given) v.Value.clear();
}

}  // namespace

bool ParseBlankAction(const std::string& rest, TBlankAction& entry) {
  size_t eq = rest.find('=');
  if (eq == std::string::npos) return false;
  std::string action = Upper(Trim(rest.substr(0, eq)));
  std::string value = rest.substr(eq + 1);
  static const struct {
    const char* name;
    uint8_t code;
  } kActions[] = {{"OPEN", kBlwOpen},         {"EDIT", kBlwEdit},        {"IMPORT", kBlwImport},
                  {"DUMPTEXT", kBlwDumpText}, {"DUMPALL", kBlwDumpAll}};
  entry.Action = 0;
  for (const auto& a : kActions)
    if (action == a.name) entry.Action = a.code;
  if (!entry.Action) return false;
  // These two take all the text after "=" as one file name, so a drive's colon needs no brackets
  // here.
  if (entry.Action == kBlwOpen || entry.Action == kBlwEdit) {
    entry.File = value;
    return !value.empty();
  }
  size_t pos = 0;
  // The other actions need two parts with a colon between them. A plain first part ends at its
  // first colon, so a path with a drive letter needs brackets: "DUMPALL=(C:\A.BLW):(C:\A.XML)".
  if (!TakePart(value, pos, ':', entry.File) || pos >= value.size() || value[pos] != ':') return false;
  ++pos;
  if (!TakePart(value, pos, 0, entry.SecondFile) || pos != value.size()) return false;
  return !entry.File.empty() && !entry.SecondFile.empty();
}

bool CmdSwitch(const char* name) {
  std::string upper = Upper(name);
  // The whole word must match, so "/QX" does not switch on "Q".
  for (auto arg = gArgs.rbegin(); arg != gArgs.rend(); ++arg)
    for (const std::string& word : Words(*arg))
      if (Upper(word) == upper) return true;
  return false;
}

bool CmdValue(const char* name, std::string& value, bool keepCase) {
  std::string upper = Upper(name);
  // The last argument wins, but within one argument the first word does: "/DB:A" and "/DB:B" apart
  // give "B", while "/DB:A/DB:B" gives "A". Values are cut to 255 characters.
  for (auto arg = gArgs.rbegin(); arg != gArgs.rend(); ++arg)
    for (const std::string& word : Words(*arg))
      if (StartsWithUpper(word, upper)) {
        value = word.substr(upper.size());
        if (!keepCase) value = Upper(value);
        if (value.size() > 255) value.resize(255);
        return true;
      }
  return false;
}

bool CmdInt(const char* name, long& value) {
  std::string text;
  value = 0;
  // A missing option and a value that is not a number look the same to the caller: false, with
  // value back at 0.
  if (!CmdValue(name, text) || !ParseWholeNumber(text, value)) {
    value = 0;
    return false;
  }
  return true;
}

void ParseCommandLine(const std::vector<std::string>& args) {
  // This must come before the reads below, because they search gArgs and not the args parameter.
  gArgs = args;
  TCmdOptions o;
  if (!args.empty() && Trim(args[0]).compare(0, 1, "/") != 0) o.FirstArgument = Trim(args[0]);
  ReadValue("INI:", o.Ini, false);
  ReadValue("CFG:", o.Cfg, false);
  ReadValue("DB:", o.Db, false);
  ReadValue("TMP:", o.Tmp, false);
  ReadValue("LOGIN:", o.Login, true);
  ReadValue("PSWD:", o.Password, true);
  ReadValue("TR:", o.GuideLink, true);
  // An extension is added only to a name that has none after its last folder.
  auto addExtension = [](TCmdValue& v, const char* ext) {
    if (!v.Given || v.Value.empty()) return;
    size_t slash = v.Value.find_last_of("\\/:");
    size_t dot = v.Value.find_last_of('.');
    // A dot before the last separator belongs to a folder: in "C:\A.B\MAIN" the dot is at 4 and
    // the separator at 6, so the extension is added.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) v.Value += ext;
  };
  addExtension(o.Ini, ".INI");
  addExtension(o.Cfg, ".CFG");
  o.NoBackup = CmdSwitch("NOBACKUP");
  o.NoSaveCfg = CmdSwitch("NOSAVECFG");
  o.NoBdeDiag = CmdSwitch("NOBDEDIAG");
  o.AltAccel = CmdSwitch("ALTACCEL");
  o.Quit = CmdSwitch("Q");
  CmdValue("A:", o.AccessCode);
  long tips = 0;
  o.NoTips = CmdInt("NTIP:", tips) && tips != 0;
  std::string win;
  if (CmdValue("W:", win, true)) ParseWinLetters(win, o);
  ReadLists(o);
  // The options are built aside and replace the old ones in one step, so nothing from an earlier
  // parse remains.
  CmdOptions = std::move(o);
}

void ParseCommandLine() {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  ParseCommandLine(args);
}

bool CmdHiddenMode() {
  if (CmdOptions.AccessCode.empty()) return false;
  std::string code = Upper(Trim(IniReadString(AppIniPath(), "Blanks", "XmlAccessCode", "")));
  // Both codes must be non-empty, so a missing XmlAccessCode entry never turns the mode on.
  return !code.empty() && EqualInConstantTime(code, CmdOptions.AccessCode);
}

void CmdCellRect(const TWinCell& cell, int left, int top, int right, int bottom, int out[4]) {
  // Cells count from 1 and the division rounds down, so leftover pixels stay unused at the right
  // and bottom: 1000 wide in 3 columns gives w = 333, and column 3 spans 666 to 999. Columns and
  // Rows must not be zero.
  int w = (right - left) / cell.Columns, h = (bottom - top) / cell.Rows;
  out[0] = left + (cell.Column - 1) * w;
  out[1] = top + (cell.Row - 1) * h;
  out[2] = out[0] + w;
  out[3] = out[1] + h;
}
