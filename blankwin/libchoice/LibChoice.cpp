// The library function browser and its file dialogs.
#include "blankwin/libchoice/LibChoice.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "core/FileUtils.h"
#include "core/SmallHelpers.h"
#include "core/SmallText.h"
#include "core/TListNode.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Libraries.h"
#include "formula/compiler/Symbols.h"
#include "formula/runtime/CodeNames.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiDialog.h"

using trw::UiText;

namespace {

constexpr uint16_t kHelpBrowser = 4206;
constexpr uint16_t kTextLibraryTitle = 14889;  // "Выбор библиотеки функций"
constexpr uint16_t kTextCodeTitle = 14937, kTextCodeFilter = 14938, kTextAllFiles = 14757;
constexpr size_t kParamsLimit = 250;
// The call that ChooseLibFunctionCall builds names a plain function, so methods are left out of
// this browse.
constexpr uint32_t kCallBrowse = kLibNoMethods | kLibShowResult | kLibShowParams | kLibShowLine;

// The lower-case letter of a value type in a signature. Types outside the five give 0, which makes
// Describe drop the whole signature.
char SignatureLetter(uint8_t type) {
  switch (type) {
    case kTypeNumber: return 'v';
    case kTypeString: return 's';
    case kTypeDate: return 'd';
    case kTypeLogical: return 'b';
    case kTypeTime: return 't';
  }
  return 0;
}

std::string TypeName(uint8_t type) {
  if (!type) return {};
  PStr name;
  TypeNameOf(type, name);
  return std::string(name.View());
}

// Reads a length-prefixed string: the first byte holds the count and the characters follow it. A
// null pointer gives an empty string.
std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Name, signature and parameter list of a declared routine.
TLibFunctionInfo Describe(TFunctionDecl* f) {
  TLibFunctionInfo info;
  // The name is cut to 31 characters here, so searches that compare against Name see the shortened
  // form.
  info.Name = Text(f->Name).substr(0, 31);
  info.Line = f->Line;
  info.ResultType = f->Kind;
  info.ObjectType = f->ObjectType;
  // Stays true while the parameters met so far have a letter. One without a letter empties the
  // signature at the end, because a shortened one would put later letters at wrong positions.
  bool lettered = true;
  std::string params;
  for (int32_t i = 0; i < f->Params.Count; ++i) {
    auto* p = static_cast<TParameterDecl*>(f->Params.At(i));
    char letter = SignatureLetter(p->Kind);
    // A by-reference parameter gets the capital of its letter: a number by reference followed by a
    // string by value gives "Vs".
    if (!letter) lettered = false;
    else info.Signature += p->ByRef ? char(letter - 'a' + 'A') : letter;
    std::string one = (p->ByRef ? "ПЕРЕМ "_ru : std::string()) + TypeName(p->Kind) + ":" + Text(p->Name) + ";";
    // The parameter text is for display, so an entry that would take it past the limit is replaced
    // by an ellipsis and the list ends there.
    if (params.size() + one.size() > kParamsLimit) {
      params += "...;";
      break;
    }
    params += one;
  }
  if (!lettered) info.Signature.clear();
  // Each entry ends with a semicolon, and the last one is cut off before the brackets are added.
  if (!params.empty()) info.Params = "(" + params.substr(0, params.size() - 1) + ")";
  return info;
}

// The conditions add up: a routine must pass every one whose bit is set. The types to compare with
// come from the two low bytes, so kLibOnlyResultT combined with kTypeDate keeps just the routines
// that return a date.
bool PassesFilter(const TLibFunctionInfo& f, size_t paramCount, uint32_t flags, const std::string& pattern) {
  uint8_t t = uint8_t(flags), o = uint8_t(flags >> 8);
  if ((flags & kLibNotResultT) && f.ResultType == t) return false;
  if ((flags & kLibOnlyResultT) && f.ResultType != t) return false;
  if ((flags & kLibNotObjectO) && f.ObjectType == o) return false;
  if ((flags & kLibOnlyObjectO) && f.ObjectType != o) return false;
  return !(flags & kLibPattern) || LibSignatureMatches(f, paramCount, pattern);
}

// The library's name as the browser shows and remembers it: relative to the
// library folder when inside it (a relative name already is).
std::string LibraryShown(const std::string& library) { return GetLibFilePath(GetLibSourceName(library)); }

//--- The browser

class TLibFunctionGrid : public TTableGrid {
 public:
  // A reference to the vector owned by TLibFunctionDialog, handed down through the frame. The grid
  // copies nothing, so the dialog's rows must outlive it.
  std::vector<TLibFunctionInfo>& Rows;
  uint32_t Flags;

  TLibFunctionGrid(TUiObject* parent, std::vector<TLibFunctionInfo>& rows, uint32_t flags)
      : TTableGrid(parent, kGridVLines | kGridHLines | kGridRowMode), Rows(rows), Flags(flags) {}

  int32_t RowCount() override { return int32_t(Rows.size()); }
  bool GetSettingsSection(PStr& section) override {
    section = PStr("LibFuncTable");
    return true;
  }
  // Builds the header from the titles and widths, and a data row from one routine. Both go through
  // the same column table, so hidden columns drop out of both alike. A row outside the list gives
  // null.
  TTaggedStrNode* GetRowCells(int32_t row) override {
    struct Column {
      bool shown;
      const char* title;
      uint32_t width;
    };
    const Column columns[5] = {{true, "Имя функции"_ru, 31},
                               {(Flags & kLibShowParams) != 0, "Список параметров"_ru, 40},
                               {(Flags & kLibShowResult) != 0, "Тип результата"_ru, 15},
                               {(Flags & kLibShowObject) != 0, "Тип объекта"_ru, 15},
                               {(Flags & kLibShowLine) != 0, "Строка"_ru, 7}};
    std::vector<std::pair<std::string, uint32_t>> cells;
    if (row == kHeaderRow) {
      for (const Column& c : columns)
        if (c.shown) cells.emplace_back(c.title, c.width);
      // The last visible column takes the stretch bit. The name column is shown under all flags,
      // so there is a last cell to mark.
      cells.back().second |= kCellStretch;
    } else if (row >= 0 && row < RowCount()) {
      const TLibFunctionInfo& f = Rows[size_t(row)];
      // The order of these texts must match the order of the columns above, since both are indexed
      // together.
      std::string texts[5] = {f.Name, f.Params, TypeName(f.ResultType), TypeName(f.ObjectType), std::to_string(f.Line)};
      for (int i = 0; i < 5; ++i)
        if (columns[i].shown) cells.emplace_back(texts[i], 0);
    } else {
      return nullptr;
    }
    TTaggedStrNode* chain = nullptr;
    // Nodes are put in front of the chain, so walking the cells backwards leaves the first column
    // at the head.
    for (auto i = cells.rbegin(); i != cells.rend(); ++i) chain = NewTaggedStrNode(PStr(i->first).b, int32_t(i->second), chain);
    return chain;
  }
  void DoCommand(uint16_t& command) override {
    if (command == CmdOpenRow && HasCurrentRow()) {
      // Clearing the command marks it as handled. Opening a row then confirms the dialog, while
      // without a current row the command goes on to the base grid.
      command = 0;
      ConfirmInDialog();
      return;
    }
    TTableGrid::DoCommand(command);
  }
};

class TLibFunctionFrame : public TTableFrame {
 public:
  std::vector<TLibFunctionInfo>& Rows;
  uint32_t Flags;
  TLibFunctionFrame(TUiDialog* dialog, std::vector<TLibFunctionInfo>& rows, uint32_t flags)
      : TTableFrame(dialog), Rows(rows), Flags(flags) {}
  TTableGrid* CreateGrid(void*) override { return new TLibFunctionGrid(this, Rows, Flags); }
};

class TLibFunctionDialog : public TSelectDialog {
 public:
  std::vector<TLibFunctionInfo> Rows;
  uint32_t Flags;
  int32_t StartRow = 0;
  TLibFunctionDialog(TUiObject* owner, const std::string& library, uint32_t flags)
      : TSelectDialog(owner, ("Выбор функции из библиотеки "_ru + FileNamePart(library)).c_str()), Flags(flags) {
    HelpContext = kHelpBrowser;
  }
  TTableFrame* MakeTable(void*) override {
    return TTableFrame::Construct(new TLibFunctionFrame(this, Rows, Flags), nullptr);
  }
  // The preselected row can be reached only once the table exists. A StartRow of 0 asks for no
  // move, and one past the end is ignored.
  void AfterShow() override {
    TSelectDialog::AfterShow();
    if (TTableGrid* grid = Table(); grid && StartRow > 0 && StartRow < grid->RowCount()) grid->MoveTo(0, StartRow);
  }
};

// The routine declared nearest at or before the line, else the first after it.
int32_t RowNearLine(const std::vector<TLibFunctionInfo>& rows, uint16_t line) {
  int32_t best = -1, after = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    uint16_t at = rows[i].Line;
    if (at <= line) {
      if (best < 0 || at > rows[size_t(best)].Line) best = int32_t(i);
    } else if (after < 0 || at < rows[size_t(after)].Line) {
      after = int32_t(i);
    }
  }
  return best >= 0 ? best : std::max(after, 0);
}

}  // namespace

// For the signature "Vs", the patterns "?s", "V*" and "**" match. "#s" fails because the first
// parameter is by reference, and "v*" fails because letter case counts.
bool LibSignatureMatches(const TLibFunctionInfo& f, size_t paramCount, const std::string& pattern) {
  if (pattern.size() != paramCount) return false;
  if (f.Signature.size() != paramCount) return false;  // a parameter without a letter
  for (size_t i = 0; i < paramCount; ++i) {
    char want = pattern[i], have = f.Signature[i];
    bool byRef = have >= 'A' && have <= 'Z';
    if (want == '*') continue;
    // When the kind of passing is wrong, the wildcard falls through to the plain comparison. No
    // letter equals it there, so the match fails.
    if (want == '#' && !byRef) continue;
    if (want == '?' && byRef) continue;
    if (want != have) return false;
  }
  return true;
}

namespace {
// The compiler after reading only the library's own declarations (its used
// libraries and stray text are not read); nil when it could not be read.
std::unique_ptr<TFormulaCompiler> ReadLibraryDecls(TUiObject* owner, const std::string& library) {
  std::unique_ptr<TFormulaCompiler> c(TFormulaCompiler::Create(owner, TFormulaCompiler::kMain));
  if (!c || !LoadLibraryDeclarations(c.get(), PStr(library).b, kAttachStopAtUseLib | kAttachSkipStray)) return nullptr;
  return c;
}
}  // namespace

bool LoadLibFunctionList(TUiObject* owner, const std::string& library, const std::string& pattern, bool& error,
                         std::vector<TLibFunctionInfo>& list, uint32_t flags) {
  list.clear();
  // Set before reading, so an early return reports the failure. It is cleared once the
  // declarations are in.
  error = true;
  std::unique_ptr<TFormulaCompiler> c = ReadLibraryDecls(owner, library);
  if (!c) return false;
  error = false;
  // These pointers refer to declarations held by the compiler, so it must stay alive until
  // Describe has copied what is needed.
  std::vector<std::pair<TFunctionDecl*, uint8_t>> found;
  for (int32_t i = 0; i < c->Symbols->Count; ++i) {
    TSymbolEntry* e = c->Symbols->EntryAt(i);
    if (!e || (e->Kind != kIdFormulaMethod && e->Kind != kIdFormulaFunc)) continue;
    auto* f = dynamic_cast<TFunctionDecl*>(e->Decl);
    if (!f) {
      // A routine symbol without a routine declaration makes the result false, yet the remaining
      // routines are still collected and the list is filled.
      error = true;
      continue;
    }
    if (!f->LibName || !f->LibName[0]) continue;
    found.emplace_back(f, e->Kind);
  }
  // Symbol table order need not follow the text, so the routines are sorted by line. The stable
  // sort keeps table order for routines on the same line.
  std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first->Line < b.first->Line; });
  for (auto& [f, kind] : found) {
    if (kind == kIdFormulaMethod && (flags & kLibNoMethods)) continue;
    if (kind == kIdFormulaFunc && (flags & kLibNoFunctions)) continue;
    TLibFunctionInfo info = Describe(f);
    // The count comes from the declaration and not from the signature, which is empty when a
    // parameter has no letter.
    if (PassesFilter(info, size_t(f->Params.Count), flags, pattern)) list.push_back(std::move(info));
  }
  return !error;
}

bool ChooseLibFunction(TUiObject* owner, const std::string& library, uint32_t flags, TLibFunctionInfo& info,
                       uint16_t line, const std::string& pattern) {
  // The result is reset first, so after a cancelled choice info has an empty name and carries just
  // the requested line.
  info = TLibFunctionInfo();
  info.Line = line;
  std::string name = LibraryShown(library);
  auto* made = new TLibFunctionDialog(owner, name, flags);
  bool error = false;
  // An unreadable library gives an empty table, from which nothing is chosen.
  LoadLibFunctionList(owner, name, pattern, error, made->Rows, flags);
  // The rows and the start row must be set before Construct, because the table is built over them
  // and AfterShow uses the start row.
  if (line) made->StartRow = RowNearLine(made->Rows, line);
  auto* dialog = TSelectDialog::Construct(made, nullptr, true);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool chosen = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  // If the dialog was destroyed during its run, its table and rows are gone too, so nothing below
  // may touch it.
  if (!hold.Alive()) return false;
  TTableGrid* grid = dialog->Table();
  // OK alone is not enough: there must be a current row that lies within the list. An empty table
  // therefore ends as not chosen.
  if (chosen && grid && grid->HasCurrentRow() && grid->CurrentRow < int32_t(dialog->Rows.size()))
    info = dialog->Rows[size_t(grid->CurrentRow)];
  else
    chosen = false;
  TUiObject::Free(dialog);
  return chosen;
}

bool FindLibFunction(const std::string& library, const std::string& name, TLibFunctionInfo& info) {
  std::vector<TLibFunctionInfo> list;
  bool error = false;
  // Zero flags and an empty pattern switch off all filters. The result is not examined, so a
  // partly read library is searched as far as its list goes.
  LoadLibFunctionList(nullptr, trw::Upper(LibraryShown(library)), "", error, list, 0);
  for (const TLibFunctionInfo& f : list)
    if (f.Name == name) {
      info = f;
      return true;
    }
  return false;
}

bool FindLibSymbol(const std::string& library, const std::string& name, std::string& found, uint8_t& type,
                   uint16_t& line) {
  std::unique_ptr<TFormulaCompiler> c = ReadLibraryDecls(nullptr, trw::Upper(LibraryShown(library)));
  if (!c) return false;
  for (int32_t i = 0; i < c->Symbols->Count; ++i) {
    TSymbolEntry* e = c->Symbols->EntryAt(i);
    // Only common variables, indexed ones and constants count here. Routines are found through
    // FindLibFunction.
    if (!e || !e->Decl || (e->Kind != kIdCommon && e->Kind != kIdCommonIndex && e->Kind != kIdConstant)) continue;
    if (Text(e->Decl->Name) != name) continue;
    found = name;
    type = e->Decl->Kind;
    line = e->Decl->Line;
    return true;
  }
  return false;
}

// Two dialogs in a row, first the library file and then its function. Cancelling either leaves
// call and name unchanged.
bool ChooseLibFunctionCall(TUiObject* owner, std::string& call, std::string& name) {
  std::string file;
  if (!ChooseLibraryFile(owner, UiText(kTextLibraryTitle), file)) return false;
  std::string library = LibraryShown(file);
  TLibFunctionInfo info;
  if (!ChooseLibFunction(owner, library, kCallBrowse, info, 0, "")) return false;
  call = "[\"" + library + "\"]." + info.Name;
  name = info.Name;
  return true;
}

bool ChooseCodeProgramFile(TUiObject* owner, std::string& file) {
  TFilterNode* filters = AddFileFilter(UiText(kTextCodeFilter), "TRX", nullptr);
  filters = AddFileFilter(UiText(kTextAllFiles), "*", filters);
  int index = 1;
  PStr name(GetCodeFileName("*"));
  bool chosen = ChooseFile(owner, UiText(kTextCodeTitle), filters, index, 3, name);
  // After a cancel the caller's own file name goes through the same conversion to a relative path,
  // while an empty name stays empty.
  std::string result = chosen ? std::string(name.View()) : file;
  if (!result.empty()) file = PathRelativeTo(ExpandPath(result), GetCodeFolder());
  return chosen;
}

//--- TFuncChooseInput

TFuncChooseInput* TFuncChooseInput::Construct(TUiDialog* parent, int width, int row, int column) {
  if (!parent) return nullptr;
  auto* f = new TFuncChooseInput(parent);
  // The last argument packs the 255-character limit and the drop button bit into one word. A field
  // that cannot be placed is freed here, and the caller gets null.
  if (!f->Place(column, row, width, 1, uint16_t(255 | kInputDrop))) {
    TUiObject::Free(f);
    return nullptr;
  }
  return f;
}

bool TFuncChooseInput::ButtonPressed(PStr& text) {
  // There is nothing to browse until SetLibrary has given a name, so a blank one only beeps and
  // the field keeps its text.
  if (trw::Trim(Library).empty()) {
    BeepSimple();
    return false;
  }
  TLibFunctionInfo info;
  if (!ChooseLibFunction(Parent, Library, Flags, info, 0, Pattern)) return false;
  text = PStr(info.Name);
  return true;
}

//--- TLibChooseInput

TLibChooseInput* TLibChooseInput::Construct(TUiDialog* parent, int width, int row, int column) {
  if (!parent) return nullptr;
  auto* f = new TLibChooseInput(parent);
  if (!f->Place(column, row, width, 1, uint16_t(255 | kInputDrop))) {
    TUiObject::Free(f);
    return nullptr;
  }
  return f;
}

bool TLibChooseInput::ButtonPressed(PStr& text) {
  std::string file;
  if (!ChooseLibraryFile(Parent, UiText(kTextLibraryTitle), file)) return false;
  // Upper case matches the form in which FindLibFunction and FindLibSymbol look a library up.
  text = PStr(trw::Upper(LibraryShown(file)));
  return true;
}
