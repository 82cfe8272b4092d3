// ЭЛЕКТРОННАЯ_ТАБЛИЦА (subcommand [, result] [, argument ...]): blank programs
// create, open, fill, format and save spreadsheet documents through the
// document host of the running module. One table gives each subcommand its
// number (stored in compiled code), name, result letter and argument letters;
// the three argument routines read by that table, the run routine takes the
// arguments by position and kind.
#include "bridges/SpreadsheetStatement.h"

#include <cmath>
#include <cstring>
#include <string>

#include "bridges/SpreadsheetHost.h"
#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FontObject.h"
#include "formula/builtins/ListObject.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/Module.h"

namespace {

constexpr int kGroup = 140;
constexpr uint16_t kStatementNumber = 77;
// The longest signature, "siissssss", has nine letters. The argument loops do not test this limit,
// so a longer signature needs a larger value here.
constexpr int kMaxArgs = 9;

// One row drives the interpreter, the compiler and the loader, so a change of signature reaches
// all three; RunSubcommand reads by position and must be changed along with it.
struct TSubcommand {
  uint16_t Text;  // the name's text number
  char Result;    // 'S', 'I', 'B' or 0
  // A small letter is a value and a capital a variable to be filled; '+' makes what follows
  // optional, and u or U takes any type. The first s is the document's identifier.
  const char* Signature;
};

// By number from 1; compiled code stores the number.
const TSubcommand kSubcommands[50] = {
    {17470, 'S', ""},         {17471, 'B', "ssss"},      {17472, 'B', "ssss"},    {17473, 0, "s"},
    {17474, 'B', "sss"},      {17573, 'S', "s"},         {17475, 'I', "s"},       {17476, 'I', "ss"},
    {17477, 'S', "si"},       {17478, 'S', "s"},         {17479, 'B', "ss"},      {17480, 'B', "ssi"},
    {17481, 'B', "ss"},       {17482, 'B', "ss"},        {17483, 'B', "sII"},     {17551, 'B', "sii"},
    {17484, 'I', "ss"},       {17485, 'S', "si"},        {17486, 'B', "sif"},     {17487, 'B', "sif"},
    {17488, 'B', "sii"},      {17489, 'B', "sii"},       {17490, 'B', "sii"},     {17491, 'B', "sii"},
    {17492, 'B', "sII"},      {17493, 'B', "sii"},       {17494, 'B', "sSI"},     {17495, 'B', "ssi"},
    {17496, 'S', "s"},        {17497, 'B', "ssU"},       {17498, 'B', "ssub"},    {17499, 'B', "sDT"},
    {17500, 'B', "sdtb"},     {17501, 'B', "sSS+b"},     {17502, 'B', "sss+b"},   {17503, 'B', "sii"},
    {17504, 'B', "sii"},      {17505, 'B', "s"},         {17506, 'B', "s"},       {17507, 'S', "s"},
    {17539, 'B', "sii"},      {17540, 'B', "siissb"},    {17541, 'B', "siiss"},   {17542, 'B', "siio"},
    {17543, 'B', "siissssss"}, {17546, 'B', "sf"},       {17547, 'B', "sii"},     {17548, 'B', "sb"},
    {17549, 'B', "sffff"},    {17550, 'B', "siiii"},
};

// The position of a letter is the library's content code: E 0, S 1, F 2, I 3, D 4, T 5, M 6, B 7,
// A 8. Reordering the letters would change what is stored in cells.
const char kContentLetters[] = "ESFIDTMBA";

// The value type a letter stands for; 0 any.
uint8_t TypeOfLetter(char letter) {
  // Setting bit 0x20 folds capitals to small letters, so "D" and "d" give the same type. u has no
  // case and ends as kTypeNone.
  switch (letter | 0x20) {
    case 's': return kTypeString;
    case 'i':
    case 'f': return kTypeNumber;
    case 'b': return kTypeLogical;
    case 'd': return kTypeDate;
    case 't': return kTypeTime;
    case 'o': return kTypeFont;
  }
  return kTypeNone;
}

uint8_t ResultType(char letter) {
  return letter == 'S' ? kTypeString : letter == 'I' ? kTypeNumber : letter == 'B' ? kTypeLogical : kTypeNone;
}

// A variable's type suits a letter: any for U, text variables may be lists.
bool Suits(uint8_t wanted, uint8_t actual) {
  // A variable whose own type is kTypeNone suits every letter. A list may stand for a text because
  // StoreText can fill it.
  return wanted == kTypeNone || actual == kTypeNone || actual == wanted ||
         (wanted == kTypeString && actual == kTypeList);
}

// The record passed from Interpret or Load to the run routine. Both take Count and Vars to be zero
// on entry and do not clear them. A filled position holds either a variable in Vars or a value in
// Data with its type in Types.
struct TSsArgs {
  uint8_t Command;
  TTypedValue* Result;
  uint8_t Count;
  TTypedValue* Vars[kMaxArgs];
  uint8_t Types[kMaxArgs];
  // 256 bytes hold the longest short string: a length byte and 255 characters.
  unsigned char Data[kMaxArgs][256];
};

// The number of the subcommand whose name is exactly this text; 0 for none.
uint8_t FindSubcommand(const PStr& name) {
  for (int i = 0; i < 50; ++i)
    if (name.View() == trw::UiText(kSubcommands[i].Text)) return uint8_t(i + 1);
  return 0;
}

uint8_t ReadSubcommand(TFormulaModule* m) {
  // Takes the opening bracket and the name, and leaves the reading position before the first comma
  // or the closing bracket. Only an unknown name is reported here.
  PStr name;
  if (!ExpectChar(m, '(') || !ParseSimpleIdent(m, name, 255)) return 0;
  uint8_t n = FindSubcommand(name);
  if (!n) ReportSyntaxError(m, PStr(trw::UiText(22044) + ": " + std::string(name.View())).b);
  return n;
}

void TypeError(TFormulaModule* m, uint8_t wanted, uint8_t actual) {
  PStr text;
  TypeMismatchText(wanted, actual, text);
  ReportSyntaxError(m, text.b);
}

bool Interpret(TModuleBase* context, void* record) {
  auto& a = *static_cast<TSsArgs*>(record);
  TFormulaModule* m = builtins::TextModule(context);
  // The number is kept in the record first, since the run routine chooses its action by it.
  if (!m || !(a.Command = ReadSubcommand(m))) return false;
  const TSubcommand& s = kSubcommands[a.Command - 1];
  if (s.Result) {
    if (!ExpectChar(m, ',') || !(a.Result = ParseVariableRef(m, true))) return false;
    if (!Suits(ResultType(s.Result), a.Result->Kind)) return TypeError(m, ResultType(s.Result), a.Result->Kind), false;
  }
  bool optional = false;
  for (const char* p = s.Signature; *p; ++p) {
    if (*p == '+') {
      optional = true;
      continue;
    }
    // A required argument must have its comma. After '+' a missing comma simply ends the list:
    // with "sss+b" the program may close the bracket after three arguments, and Count stays 3.
    if (optional ? !TryChar(m, ',') : !ExpectChar(m, ',')) {
      if (optional) break;
      return false;
    }
    const int i = a.Count;
    const uint8_t type = TypeOfLetter(*p);
    // A capital letter takes a reference, not a value, so the slot in Data stays unused and Value
    // later refuses this position.
    if (*p >= 'A' && *p <= 'Z') {
      if (!(a.Vars[i] = ParseVariableRef(m, true))) return false;
      if (!Suits(type, a.Vars[i]->Kind)) return TypeError(m, type, a.Vars[i]->Kind), false;
    } else if (type == kTypeNone) {
      // For u the expression decides the type, which is kept in Types so that the run routine can
      // check it against the content letter.
      if (!EvalArg(m, a.Data[i], a.Types[i])) return false;
    } else {
      if (!EvalArgOfType(m, a.Data[i], type)) return false;
      a.Types[i] = type;
    }
    // Counted only after the argument was read in full, so Count covers filled positions alone.
    ++a.Count;
  }
  return ExpectChar(m, ')');
}

bool Compile(TFormulaCompiler* c, TCompileBuffer* b) {
  const uint8_t n = ReadSubcommand(c);
  // The code is laid out as the number, the result reference and then the arguments in order. Load
  // must take them in exactly this order.
  if (!n || !b->AppendByte(n)) return false;
  const TSubcommand& s = kSubcommands[n - 1];
  if (s.Result && (!ExpectChar(c, ',') || !CompileVarRef(c, b, ResultType(s.Result), 1))) return false;
  bool optional = false;
  for (const char* p = s.Signature; *p; ++p) {
    if (*p == '+') {
      optional = true;
      continue;
    }
    if (optional) {
      const bool follows = TryChar(c, ',');
      // One byte tells Load whether an optional argument follows. "sss+b" without its flag ends in
      // 0; with it, 1 is followed by the logical expression.
      if (!b->AppendByte(follows ? 1 : 0)) return false;
      if (!follows) break;
    } else if (!ExpectChar(c, ',')) {
      return false;
    }
    const uint8_t type = TypeOfLetter(*p);
    // Receives the type of an expression under u and is not used further; LoadAny supplies the
    // type again when the code runs.
    uint8_t any = 0;
    bool ok = *p >= 'A' && *p <= 'Z' ? CompileVarRef(c, b, type, 1)
              : type == kTypeNone    ? CompileExpr(c, b, any)
                                     : CompileExprOfType(c, b, type);
    if (!ok) return false;
  }
  return ExpectChar(c, ')');
}

bool Load(TModuleBase* context, void* record) {
  auto& a = *static_cast<TSsArgs*>(record);
  const uint8_t* n = TakeCode(context, 1);
  // The number comes from stored code and is used as an index below, so it is checked against the
  // fifty rows first.
  if (!n || *n < 1 || *n > 50) return false;
  a.Command = *n;
  const TSubcommand& s = kSubcommands[a.Command - 1];
  if (s.Result && !(a.Result = TakeVarRef(context, ResultType(s.Result)))) return false;
  bool optional = false;
  for (const char* p = s.Signature; *p; ++p) {
    if (*p == '+') {
      optional = true;
      continue;
    }
    if (optional) {
      // Reads the byte Compile wrote before the optional argument: 0 ends the list, and code that
      // ends here is a failure.
      const uint8_t* follows = TakeCode(context, 1);
      if (!follows) return false;
      if (!*follows) break;
    }
    const int i = a.Count;
    const uint8_t type = TypeOfLetter(*p);
    if (*p >= 'A' && *p <= 'Z') {
      if (!(a.Vars[i] = TakeVarRef(context, type ? type : kTypeString))) return false;
    } else if (type == kTypeNone) {
      if (!builtins::LoadAny(context, a.Data[i], a.Types[i])) return false;
    } else {
      if (!builtins::LoadValue(context, a.Data[i], 256, type)) return false;
      a.Types[i] = type;
    }
    ++a.Count;
  }
  return true;
}

//--- Running

// The arguments of one run, by position from 1 after the result.
class TRun {
 public:
  TRun(TModuleBase* context, TSpreadsheetHost& host, TSsArgs& args) : context_(context), host_(host), a_(args) {}

  void Error(const std::string& text) { ReportRunError(context_, PStr(text).b); }

  // The value at a position of a kind; false after the run-time error.
  const unsigned char* Value(int at, uint8_t kind) {
    if (at < 1 || at > a_.Count) {
      Error("invalid argument position");
      return nullptr;
    }
    // A position filled with a variable has nothing in Data, so reading it as a value is a
    // run-time error.
    if (a_.Vars[at - 1]) {
      Error("Несоответствие типов"_ru);
      return nullptr;
    }
    const uint8_t type = a_.Types[at - 1];
    // Types must match exactly, except that a list passes for a text; Text then joins it.
    if (type != kind && !(kind == kTypeString && type == kTypeList)) {
      PStr text;
      TypeMismatchText(type, kind, text);
      ReportRunError(context_, text.b);
      return nullptr;
    }
    return a_.Data[at - 1];
  }
  bool Text(int at, std::string& out) {
    const unsigned char* v = Value(at, kTypeString);
    if (!v) return false;
    // A list is joined without separators and may exceed 255 characters. A plain text is a short
    // string: v[0] is its length and the characters start at v + 1.
    if (a_.Types[at - 1] == kTypeList) {
      TListObject* list = ListOfValue(v);
      char* joined = list ? list->JoinText("") : nullptr;
      out = joined ? joined : "";
      CStrDispose(joined);
    } else {
      out.assign(reinterpret_cast<const char*>(v + 1), v[0]);
    }
    return true;
  }
  bool Path(int at, std::string& out) {
    if (!Text(at, out)) return false;
    // The path is expanded before the library sees it, so a relative name is resolved by the
    // program's rules.
    out = ExpandPath(out);
    return true;
  }
  bool Number(int at, double& out) {
    const unsigned char* v = Value(at, kTypeNumber);
    if (v) out = double(builtins::Num(v));
    return v != nullptr;
  }
  bool Whole(int at, int32_t& out) {
    const unsigned char* v = Value(at, kTypeNumber);
    if (v) out = builtins::WholeNumber32(builtins::Num(v));
    return v != nullptr;
  }
  bool Logical(int at, bool& out) {
    const unsigned char* v = Value(at, kTypeLogical);
    if (v) out = *v != 0;
    return v != nullptr;
  }
  bool Date(int at, OexpSsDate& out) {
    const unsigned char* v = Value(at, kTypeDate);
    if (!v) return false;
    DayNum n;
    // Copied by memcpy because the byte slot gives no alignment for the type.
    std::memcpy(&n, v, sizeof n);
    int d, m, y;
    DecodeDayNum(n, d, m, y);
    // The library's record starts with the year, while DecodeDayNum gives the day first.
    out = OexpSsDate{y, m, d};
    return true;
  }
  bool Time(int at, OexpSsTime& out) {
    const unsigned char* v = Value(at, kTypeTime);
    if (!v) return false;
    TimeSecs t;
    std::memcpy(&t, v, sizeof t);
    int h, m, s;
    SecondsToHMS(t, h, m, s);
    // SecondsToHMS gives only hours, minutes and seconds, so the fourth field is 0.
    out = OexpSsTime{h, m, s, 0};
    return true;
  }
  bool Font(int at, OexpFont& out, std::string& face) {
    const unsigned char* v = Value(at, kTypeFont);
    if (!v) return false;
    TFormulaObject* object;
    // The slot holds a pointer to the font object, not the font itself.
    std::memcpy(&object, v, sizeof object);
    LOGFONTA lf;
    uint8_t points = 0;
    if (!FontObjectToLogFont(context_, object, lf, points)) return false;
    OexpInit(out);
    // lfFaceName is an array of fixed size, and strnlen keeps the reading inside it even without a
    // terminator.
    face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
    // out only points into face, so the caller must keep face alive and unchanged until the
    // library call is over.
    out.FaceName = face.c_str();
    out.Size = points;
    // A weight of FW_BOLD (700) or more counts as bold; 600 does not.
    out.Bold = lf.lfWeight >= FW_BOLD;
    out.Italic = lf.lfItalic ? 1 : 0;
    out.CharSet = lf.lfCharSet;
    return true;
  }
  // Null both for a position out of range and for one that holds a value. The Store methods answer
  // false for null, so callers need no test of their own.
  TTypedValue* Var(int at) { return at >= 1 && at <= a_.Count ? a_.Vars[at - 1] : nullptr; }
  std::string Id() {
    std::string id;
    Text(1, id);
    return id;
  }

  //--- Results
  bool Store(TTypedValue* var, const void* value, uint8_t type) {
    // AssignVariable takes a pointer to non-constant data, hence the cast.
    return var && AssignVariable(builtins::TextModule(context_), var, const_cast<void*>(value), type);
  }
  bool StoreText(TTypedValue* var, const std::string& text) {
    if (!var) return false;
    // A list variable receives the whole text. Another variable gets a short string, cut to its
    // first 255 bytes.
    if (var->Kind == kTypeList) {
      unsigned char v[256] = {};
      uint8_t type = kTypeList;
      if (var->GetValue(v, type))
        if (TListObject* list = ListOfValue(v)) {
          list->AssignText(text.c_str());
          return true;
        }
    }
    return Store(var, PStr(std::string_view(text).substr(0, 255)).b, kTypeString);
  }
  bool StoreNumber(TTypedValue* var, long double x) {
    unsigned char v[16] = {};
    builtins::SetNum(v, x);
    return Store(var, v, kTypeNumber);
  }
  bool StoreLogical(TTypedValue* var, bool b) {
    uint8_t v = b ? 1 : 0;
    return Store(var, &v, kTypeLogical);
  }
  // Status 0 is success. Other codes, kSsCallFailed among them, become a false result for the
  // program and not a run-time error.
  bool Ok(int status) { return StoreLogical(a_.Result, status == 0); }
  TTypedValue* Result() { return a_.Result; }
  int Count() const { return a_.Count; }
  TSpreadsheetHost& Host() { return host_; }
  TModuleBase* Context() { return context_; }

 private:
  TModuleBase* context_;
  TSpreadsheetHost& host_;
  TSsArgs& a_;
};

int32_t CodeOfLetter(const std::string& letter) {
  if (letter.size() != 1) return 0;
  const char* at = std::strchr(kContentLetters, letter[0]);
  // strchr also finds the terminator when asked for a zero character, which *at rules out. An
  // unknown letter, or a small one such as "s", gives 0, the code of E.
  return at && *at ? int32_t(at - kContentLetters) : 0;
}

// A code outside 0 to 8 gives an empty text.
std::string LetterOfCode(int32_t code) { return code >= 0 && code <= 8 ? std::string(1, kContentLetters[code]) : ""; }

// "W/S/C": width 1 to 3, style word, colour "(R,G,B)"; an empty text is no line.
// A colour "(R,G,B)": the colour reader takes what stands inside the brackets.
bool ReadColour(TRun& run, std::string text, uint32_t& colour) {
  // "(255,0,0)" becomes "255,0,0"; a text without both brackets is passed on as it stands.
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  return ParseColorText(run.Context(), PStr(text).b, colour);
}

bool ParseBorder(TRun& run, const std::string& text, OexpBorderStyle& b) {
  // Style 0 means no line. This value stands for a blank text; otherwise it is replaced only after
  // all parts have been read.
  b = OexpBorderStyle{0, 1, 0};
  auto trim = [](std::string s) {
    size_t f = s.find_first_not_of(" \t");
    if (f == std::string::npos) return std::string();
    return s.substr(f, s.find_last_not_of(" \t") - f + 1);
  };
  if (trim(text).empty()) return true;
  std::vector<std::string> parts;
  // Empty parts are kept, so "2/" gives "2" and "" and fails on the style word. "2/dash/(0,0,255)"
  // gives three parts and ends as style 2, width 2 and blue.
  for (size_t start = 0;;) {
    size_t slash = text.find('/', start);
    parts.push_back(trim(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  bool ok = parts.size() <= 3;
  int32_t width = 0;
  if (ok) {
    char* end = nullptr;
    long w = std::strtol(parts[0].c_str(), &end, 10);
    // !*end requires the whole part to be a number, so "2x" is refused, as are 0 and 4.
    ok = !parts[0].empty() && !*end && w >= 1 && w <= 3;
    width = int32_t(w);
  }
  // Style and colour may be left out: "2" alone is a solid line of width 2 in colour 0.
  int32_t style = 1;
  if (ok && parts.size() >= 2) {
    std::string word = parts[1];
    // The word is raised to capitals first, so "Dash" and "DASH" are equal.
    for (char& c : word) c = char(trw::Upper1251(static_cast<unsigned char>(c)));
    style = word == "SOLID" ? 1 : word == "DASH" ? 2 : word == "DOT" ? 3 : 0;
    ok = style != 0;
  }
  uint32_t colour = 0;
  if (ok && parts.size() == 3) ok = ReadColour(run, parts[2], colour);
  if (!ok) {
    run.Error(trw::UiText(15375) + " \"" + text + "\"");
    return false;
  }
  b = OexpBorderStyle{style, width, colour};
  return true;
}

bool ParseColour(TRun& run, int at, int bit, OexpSsColours& c, uint32_t& colour) {
  std::string text;
  if (!run.Text(at, text)) return false;
  if (text.empty()) return true;
  if (!ReadColour(run, text, colour)) return false;
  // The mask bit tells a given colour from an absent one. Black is 0 as well, so the colour value
  // alone could not show the difference; an empty text leaves the bit clear.
  c.Mask |= bit;
  return true;
}

bool RunSubcommand(TRun& r, uint8_t command) {
  TSpreadsheetHost& h = r.Host();
  TTypedValue* result = r.Result();
  // The first subcommand makes the document and so has no identifier to read.
  if (command == 1) return r.StoreText(result, h.NewDocument());
  const std::string id = r.Id();
  // Id gives an empty text both for an empty argument and for one it could not read. Asking Value
  // again separates them: only an unreadable argument stops the run.
  if (id.empty() && !r.Value(1, kTypeString)) return false;
  std::string t2, t3, t4;
  int32_t n2 = 0, n3 = 0, n4 = 0, n5 = 0;
  double f2 = 0;
  bool flag = false;
  switch (command) {
    case 2:
    case 3:
      if (!r.Text(2, t2) || !r.Path(3, t3) || !r.Text(4, t4)) return false;
      return r.Ok(command == 2 ? h.CreateDoc(id, t2.c_str(), t3.c_str(), t4.c_str())
                               : h.OpenDoc(id, t2.c_str(), t3.c_str(), t4.c_str()));
    case 4: h.CloseDocument(id); return true;
    case 5:
      if (!r.Path(2, t2) || !r.Text(3, t3)) return false;
      return r.Ok(h.SaveDoc(id, t2.c_str(), t3.c_str()));
    case 6: h.GetCurApp(id, t2); return r.StoreText(result, t2);
    case 7: return r.StoreNumber(result, h.GetSheetCount(id));
    case 8:
    case 17:
      if (!r.Text(2, t2)) return false;
      // The library counts from 0 and the program from 1. A failure of -1 therefore becomes 0, so
      // a missing name reads as position 0.
      return r.StoreNumber(result, (long double)h.GetEntryPos(id, command == 8 ? 1 : 2, t2.c_str()) + 1);
    case 9:
    case 18:
      if (!r.Whole(2, n2)) return false;
      // On a failure t2 comes back empty, and the program gets an empty text.
      h.GetEntryName(id, command == 9 ? 1 : 2, n2 - 1, t2);
      return r.StoreText(result, t2);
    case 10: h.GetCurSheet(id, t2); return r.StoreText(result, t2);
    case 11:
    case 13:
    case 14:
      if (!r.Text(2, t2)) return false;
      return r.Ok(command == 11 ? h.SetCurSheet(id, t2.c_str())
                  : command == 13 ? h.RemoveSheet(id, t2.c_str())
                                  : h.RenameCurSheet(id, t2.c_str()));
    case 12:
      if (!r.Text(2, t2) || !r.Whole(3, n3)) return false;
      return r.Ok(h.InsertSheet(id, t2.c_str(), n3));
    case 15:
    case 25: {
      // The size is stored as it is, while the cell position is raised by one: library cell 0, 0
      // becomes 1, 1. The variables are written only on status 0.
      int32_t a = command == 15 ? 0 : -1, b = a;
      int status = command == 15 ? h.GetCurSheetSize(id, a, b) : h.GetCurCellXY(id, a, b);
      const int plus = command == 15 ? 0 : 1;
      if (status == 0 && (!r.StoreNumber(r.Var(2), a + plus) || !r.StoreNumber(r.Var(3), b + plus))) return false;
      return r.Ok(status);
    }
    case 16:
    case 26:
    case 36:
    case 37:
    case 41:
    case 47:
      if (!r.Whole(2, n2) || !r.Whole(3, n3)) return false;
      switch (command) {
        case 16: return r.Ok(h.FreezeCurSheet(id, n2, n3));
        // Cell coordinates drop by one for the library; the other subcommands of this group pass
        // their numbers unchanged.
        case 26: return r.Ok(h.SetCurCellByXY(id, n2 - 1, n3 - 1));
        case 36: return r.Ok(h.OpenCellArray(id, n2, n3, 1));
        case 37: return r.Ok(h.OpenCellArray(id, n2, n3, 2));
        case 41: return r.Ok(h.DoAreaOperation(id, n2, n3, 1, nullptr));
      }
      {
        // Only subcommand 47 gets past the inner switch. The array lives until the call returns,
        // which is long enough for the pointer passed.
        int32_t pages[2] = {n2, n3};
        return r.Ok(h.DoPageOperation(id, 4, pages));
      }
    case 19:
    case 20:
      if (!r.Whole(2, n2) || !r.Number(3, f2)) return false;
      // Subcommand 19 uses kind 2 and 20 kind 3. The index drops by one; the extent is passed
      // unchanged.
      return r.Ok(h.SetEntryExtent(id, command == 19 ? 2 : 3, n2 - 1, f2));
    case 21:
    case 22:
    case 23:
    case 24:
      if (!r.Whole(2, n2) || !r.Whole(3, n3)) return false;
      // The number is split into operation and kind: 21 gives 1 and 2, 22 gives 1 and 3, 23 gives
      // 2 and 2, 24 gives 2 and 3. The first entry drops by one, the count does not.
      return r.Ok(h.DoEntryOperation(id, command <= 22 ? 1 : 2, command % 2 ? 2 : 3, n2 - 1, n3));
    case 27: {
      int32_t y = -1;
      if (!h.GetCurCellAY(id, t2, y)) return r.StoreLogical(result, false);
      // Only the row number is raised by one; the column is already in letters.
      if (!r.StoreText(r.Var(2), t2) || !r.StoreNumber(r.Var(3), y + 1)) return false;
      return r.StoreLogical(result, true);
    }
    case 28:
      if (!r.Text(2, t2) || !r.Whole(3, n3)) return false;
      return r.Ok(h.SetCurCellByAY(id, t2.c_str(), n3 - 1));
    // A faulting entry answers 0 and so reads as "E".
    case 29: return r.StoreText(result, LetterOfCode(h.GetCurCellContentType(id)));
    case 30:
    case 32: {
      // Code 6, date and time together, belongs to subcommand 32, which has a variable for each.
      // Subcommand 30 takes its code from the letter.
      int32_t code = 6;
      if (command == 30) {
        if (!r.Text(2, t2)) return false;
        code = CodeOfLetter(t2);
      }
      OexpSsDateTime m{};
      double number = 0;
      int32_t whole = 0;
      std::string text;
      // Without content of the asked type the result is false and the variables stay as they were.
      // Letter E also ends here, since code 0 has no value to copy.
      if (!h.GetCurCellContent(id, code, m, number, whole, text)) return r.StoreLogical(result, false);
      const DayNum day = EncodeDayNum(m.Date.Day, m.Date.Month, m.Date.Year);
      const TimeSecs secs = HMSToSeconds(m.Time.Hour, m.Time.Minute, m.Time.Second);
      bool stored = true;
      if (command == 32) {
        stored = r.Store(r.Var(2), &day, kTypeDate) && r.Store(r.Var(3), &secs, kTypeTime);
      } else {
        switch (code) {
          case 0: break;
          case 1:
          case 8: stored = r.StoreText(r.Var(3), text); break;
          case 2: stored = r.StoreNumber(r.Var(3), number); break;
          case 3: stored = r.StoreNumber(r.Var(3), whole); break;
          case 4: stored = r.Store(r.Var(3), &day, kTypeDate); break;
          case 5: stored = r.Store(r.Var(3), &secs, kTypeTime); break;
          case 7: stored = r.StoreLogical(r.Var(3), whole != 0); break;
          // Reached with letter M: a date and time do not fit the single variable of subcommand
          // 30.
          default: r.Error("Invalid content type"); return false;
        }
      }
      return stored && r.StoreLogical(result, true);
    }
    case 31: {
      if (!r.Text(2, t2) || !r.Logical(4, flag)) return false;
      const int32_t code = CodeOfLetter(t2);
      OexpSsDateTime m{};
      double number = 0;
      int32_t whole = 0;
      std::string text;
      // Points to one of the locals above, which must therefore outlive the call at the end. For
      // code 0 it stays null and the third argument is not read.
      const void* value = nullptr;
      // The letter decides how the third argument is read, so letter D with a number is a type
      // error and not a conversion.
      switch (code) {
        case 0: break;
        case 1:
        case 8:
          if (!r.Text(3, text)) return false;
          value = text.c_str();
          break;
        case 2:
          if (!r.Number(3, number)) return false;
          value = &number;
          break;
        case 3:
          if (!r.Whole(3, whole)) return false;
          value = &whole;
          break;
        case 4:
          if (!r.Date(3, m.Date)) return false;
          value = &m.Date;
          break;
        case 5:
          if (!r.Time(3, m.Time)) return false;
          value = &m.Time;
          break;
        case 7: {
          bool b;
          if (!r.Logical(3, b)) return false;
          // A logical travels as a 32-bit 0 or 1, the form in which GetCurCellContent reads type 7
          // back.
          whole = b ? 1 : 0;
          value = &whole;
          break;
        }
        // M is refused here because one argument cannot carry both parts; subcommand 33 writes
        // them.
        default: r.Error("Invalid content type"); return false;
      }
      return r.Ok(h.SetCurCellContent(id, code, value, flag ? 1 : 0));
    }
    case 33: {
      OexpSsDateTime m{};
      if (!r.Date(2, m.Date) || !r.Time(3, m.Time) || !r.Logical(4, flag)) return false;
      return r.Ok(h.SetCurCellContent(id, 6, &m, flag ? 1 : 0));
    }
    case 34:
    case 35: {
      // The flag is optional: absent, it counts as false.
      if (r.Count() >= 4 && !r.Logical(4, flag)) return false;
      if (command == 35) {
        if (!r.Text(2, t2) || !r.Text(3, t3)) return false;
        return r.Ok(h.SetCurCellFormat(id, CodeOfLetter(t2), t3.c_str(), flag ? 1 : 0));
      }
      int32_t code = 0;
      if (!h.GetCurCellFormat(id, code, flag ? 1 : 0, t3)) return r.StoreLogical(result, false);
      // The variables are filled only after the library gave a format text; otherwise just the
      // false result is stored.
      if (!r.StoreText(r.Var(2), LetterOfCode(code)) || !r.StoreText(r.Var(3), t3)) return false;
      return r.StoreLogical(result, true);
    }
    case 38: return r.Ok(h.CloseCellArray(id, 2));
    case 39: return r.Ok(h.CloseCellArray(id, 0));
    case 40: h.GetLastError(id, t2); return r.StoreText(result, t2);
    case 42: {
      // Mind the names: t4 holds the fourth argument, the horizontal word, and t3 the fifth, the
      // vertical one.
      if (!r.Whole(2, n2) || !r.Whole(3, n3) || !r.Text(4, t4) || !r.Text(5, t3) || !r.Logical(6, flag)) return false;
      auto first = [](const std::string& s) {
        return s.empty() ? 0 : trw::Upper1251(static_cast<unsigned char>(s[0]));
      };
      const unsigned char hz = first(t4), vt = first(t3);
      OexpSsAlignment al{};
      // Only the first letter counts, in either case: "центр" starts with 0xD6 and gives 2. An
      // empty or unknown word gives 0.
      al.Horizontal = hz == 0xCB ? 1 : hz == 0xD6 ? 2 : hz == 0xCF ? 3 : 0;  // Л Ц П
      al.Vertical = vt == 0xC2 ? 1 : vt == 0xD6 ? 2 : vt == 0xCD ? 3 : 0;    // В Ц Н
      al.Flags = flag ? 1 : 0;
      return r.Ok(h.DoAreaOperation(id, n2, n3, 2, &al));
    }
    case 43: {
      OexpSsColours c{};
      // Bit 1 marks the background and bit 2 the text colour, so either can be set while the other
      // is left empty.
      if (!r.Whole(2, n2) || !r.Whole(3, n3) || !ParseColour(r, 4, 1, c, c.Background) ||
          !ParseColour(r, 5, 2, c, c.Text))
        return false;
      return r.Ok(h.DoAreaOperation(id, n2, n3, 3, &c));
    }
    case 44: {
      OexpFont font;
      // Holds the face name that font points to, so it is declared beside it and lasts through the
      // call.
      std::string face;
      if (!r.Whole(2, n2) || !r.Whole(3, n3) || !r.Font(4, font, face)) return false;
      return r.Ok(h.DoAreaOperation(id, n2, n3, 4, &font));
    }
    case 45: {
      OexpBorderStyle borders[6];
      if (!r.Whole(2, n2) || !r.Whole(3, n3)) return false;
      // The six borders stand at positions 4 to 9. The first bad one stops the run before anything
      // is sent to the library.
      for (int i = 0; i < 6; ++i)
        if (!r.Text(4 + i, t2) || !ParseBorder(r, t2, borders[i])) return false;
      return r.Ok(h.DoAreaOperation(id, n2, n3, 5, borders));
    }
    case 46:
      if (!r.Number(2, f2)) return false;
      return r.Ok(h.DoPageOperation(id, 1, &f2));
    case 48: {
      if (!r.Logical(2, flag)) return false;
      // The library is given the address of one byte here, unlike the double of subcommand 46.
      uint8_t landscape = flag ? 1 : 0;
      return r.Ok(h.DoPageOperation(id, 2, &landscape));
    }
    case 49: {
      double margins[4];
      for (int i = 0; i < 4; ++i)
        if (!r.Number(2 + i, margins[i])) return false;
      return r.Ok(h.DoPageOperation(id, 3, margins));
    }
    case 50: {
      if (!r.Whole(2, n2) || !r.Whole(3, n3) || !r.Whole(4, n4) || !r.Whole(5, n5)) return false;
      // The first two numbers drop by one and the last two do not: 1, 2, 3, 4 is sent as 0, 1, 3,
      // 4.
      int32_t titles[4] = {n2 - 1, n3 - 1, n4, n5};
      return r.Ok(h.DoPageOperation(id, 5, titles));
    }
  }
  return false;
}

TBaseObj* MakeHost() { return TSpreadsheetHost::Create(); }

// The record size goes with the routines because the record is filled and read here only as a
// TSsArgs.
bool RegisterGroup() { return RegisterArgGroup(kGroup, Interpret, Compile, Load, sizeof(TSsArgs)); }

}  // namespace

bool RunSpreadsheetStatement(TModuleBase* context, void* args, void*, uint8_t*) {
  auto& a = *static_cast<TSsArgs*>(args);
  TModuleResources* resources = GetModuleResources(context);
  // The host comes from the module's resources, with MakeHost to create it, so a document opened
  // by one statement can be found by the next. Missing resources and a library that could not be
  // bound both end in the same error.
  auto* host = resources ? dynamic_cast<TSpreadsheetHost*>(resources->GetSpreadsheetHost(MakeHost)) : nullptr;
  if (!host) {
    ReportRunError(context, PStr("SpreadSheet API not loaded").b);
    return false;
  }
  if (a.Command < 1 || a.Command > 50) return false;
  TRun run(context, *host, a);
  return RunSubcommand(run, a.Command);
}

void InstallSpreadsheetStatement() {
  AddLateBuiltin(TLateBuiltin{1, kStatementNumber, RunSpreadsheetStatement, RegisterGroup});
}
