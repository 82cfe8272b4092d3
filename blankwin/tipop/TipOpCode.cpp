/*
 * Turns a typical operation's definition into a runnable module and keeps its compiled files
 * current. LoadTipOpCode makes one of three modules, interpreted, compiler or compiled program,
 * and gives it a host with the input fields and labels, parsed from the definition's text or read
 * from a fields file. Compiling saves that fields file beside the code, and the check for stale
 * code looks at both. The batch hooks at the end offer the same compilation for whole lists of
 * definitions.
 */
#include "blankwin/tipop/TipOpCode.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "blankwin/tipop/TipOpFiles.h"
#include "blankwin/tipop/TipOpRun.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/TTextFile.h"
#include "core/UiText.h"
#include "formula/compiler/Batch.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/CompilerOptions.h"
#include "formula/compiler/Graphs.h"
#include "formula/compiler/InputFields.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/UpToDate.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"

namespace {

std::string Str(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// What every module of a definition knows of it: positions are lines of the
// file, help is the definition's own.
struct TTipOpOrigin {
  int32_t HeaderLine = 0;
  std::string HelpRef, DocName;
  // The texts are copied, so messages and help do not go back to the definition later.
  void Take(TTipOpDef* def) {
    HeaderLine = def->FirstLine;
    HelpRef = def->HelpText();
    DocName = def->FileText();
  }
  // A position naming an input field after ";" goes to where the field stands
  // (the text modules only); then the header line is added.
  void Adjust(TModuleBase* m, TErrorMessage& message, bool ontoField, int32_t readerColumn) const {
    // Changes a message that its class has already filled in. With ontoField, a position such as
    // "Form;Sum" without a line is cut to "Form" and gets the place of the field Sum; the name
    // must match exactly, case included. If no field matches, the position stays as it was.
    auto* host = dynamic_cast<TTipOpGraphHost*>(GetModuleHost(m));
    std::string text = message.PositionText();
    size_t semi = text.find(';');
    if (ontoField && !message.Line && semi != std::string::npos && host && host->Fields) {
      std::string field = text.substr(semi + 1);
      for (int32_t i = 0; i < host->Fields->Count; ++i) {
        TFieldDesc* f = host->Fields->ItemAt(i);
        PStr name;
        f->GetName(name);
        if (Str(name.b) != field) continue;
        SetHeapPStr(message.Position, PStr(text.substr(0, semi)).b);
        message.Line = f->Line;
        // Kinds 4 to 7 (check box, function, dBASE choice, button) start one column further on. At
        // Column 10 with readerColumn 0, a text field gives 11 and a check box 12.
        message.Column = f->Column + readerColumn + 1 + (f->ControlKind >= 4 && f->ControlKind <= 7 ? 1 : 0);
        break;
      }
    }
    if (message.Line) message.Line += HeaderLine;
  }
};

class TTipOpModule : public TFormulaModule {
 public:
  TTipOpOrigin Origin;
  static TTipOpModule* Create(TTipOpDef* def) {
    auto* m = NewObj<TTipOpModule>();
    // A failed Setup frees the module and clears m, which is why m is tested again before Origin
    // is filled.
    if (m && !m->Setup(nullptr, PStr(def->NameText()).b, 1, nullptr)) FreeObjNil(m);
    if (m) m->Origin.Take(def);
    return m;
  }
  void GetPosition(TErrorMessage& message) override {
    // The base class goes first because Adjust works on the position and line it has filled in.
    TFormulaModule::GetPosition(message);
    Origin.Adjust(this, message, true, ReaderColumn);
  }
  bool ShowHelp(int32_t) override { return ShowHelpRef(Origin.DocName, Origin.HelpRef, false); }
  bool Run() override {
    TTraceRecord trace;
    TraceStart(1, Str(ModuleName), Origin.DocName, trace);
    // The result is kept so that the trace is closed after a failed run as well.
    bool ok = TFormulaModule::Run();
    TraceFinish(trace);
    return ok;
  }
};

// Declared ahead because Create stores its address before the definition, which in turn comes
// after the class.
bool DeclareTipOpFields(TFormulaCompiler* c, bool inputs);

class TTipOpCompiler : public TFormulaCompiler {
 public:
  TTipOpOrigin Origin;
  std::string CodeFile;
  static TTipOpCompiler* Create(TTipOpDef* def) {
    auto* c = NewObj<TTipOpCompiler>();
    if (c && !c->Init(nullptr, kMain)) FreeObjNil(c);
    if (!c) return nullptr;
    c->Origin.Take(def);
    // This call also records the file name in the definition's CodeName.
    c->CodeFile = TipOpCodeFile(def);
    c->DeclareBlankSymbols = DeclareTipOpFields;
    SetModuleName(c, PStr(def->NameText()).b);
    return c;
  }
  void GetPosition(TErrorMessage& message) override {
    TFormulaCompiler::GetPosition(message);
    Origin.Adjust(this, message, true, ReaderColumn);
  }
  bool ShowHelp(int32_t) override { return ShowHelpRef(Origin.DocName, Origin.HelpRef, false); }
  std::string CodeFileName() override { return CodeFile; }
  bool CompileAll(bool& cancelled, int32_t& line) override {
    // The dialog's declaration of its inputs as local or common wins over the options.
    auto* host = dynamic_cast<TTipOpGraphHost*>(GetModuleHost(this));
    // The bit for common inputs is tested first and wins if both are set; with neither, the
    // compiler options stand.
    if (host && (host->DeclFlags & 4)) Options |= kOptInputsCommon;
    else if (host && (host->DeclFlags & 2)) Options &= ~kOptInputsCommon;
    return TFormulaCompiler::CompileAll(cancelled, line);
  }
  bool SaveCode(std::string_view name, uint32_t kindFlags) override {
    auto* host = dynamic_cast<TTipOpGraphHost*>(GetModuleHost(this));
    // The fields file is written after the code file and named after it. Saving counts as done
    // only when both succeed, since CheckTipOpCode asks for a new compilation when either is
    // missing.
    return TFormulaCompiler::SaveCode(name, kindFlags) && host &&
           SaveTipOpFields(host, TipOpFieldsFile(std::string(name)));
  }
};

// Every input field goes to the compiler as an input graph of its variable.
bool DeclareTipOpFields(TFormulaCompiler* c, bool inputs) {
  auto* host = dynamic_cast<TTipOpGraphHost*>(GetModuleHost(c));
  // Having nothing to declare is a success; false is left for a field the compiler refuses.
  if (!inputs || !host || !host->Fields) return true;
  for (int32_t i = 0; i < host->Fields->Count; ++i) {
    TFieldDesc* f = host->Fields->ItemAt(i);
    TGraphDecl g;
    f->GetName(g.Name);
    // A push button is declared as graph kind 4, other fields as kind 1.
    g.Kind = f->ControlKind == 7 ? 4 : 1;
    g.Type = f->ValueType;
    // Function fields and push buttons (5 and 7) get handler 2, dBASE choices (6) get 3 and the
    // rest 1.
    g.Handler = f->ControlKind == 5 || f->ControlKind == 7 ? 2 : f->ControlKind == 6 ? 3 : 1;
    // The common flag wins over the local one; with neither, mode 0 leaves the field's scope
    // undecided here.
    g.DeclMode = (f->Flags & kFieldCommon) ? 2 : (f->Flags & kFieldLocal) ? 1 : 0;
    g.Text = Str(g.Name.b);
    PStrFromHeap(f->ListText1, g.LibName);
    PStrFromHeap(f->ListText2, g.FuncName);
    if (!CompileInputGraph(c, g)) return false;
  }
  return true;
}

class TTipOpProgram : public TFormulaProgram {
 public:
  TTipOpOrigin Origin;
  void GetPosition(TErrorMessage& message) override {
    TFormulaProgram::GetPosition(message);
    // A compiled program gets just the header line added; a position naming a field stays as text.
    Origin.Adjust(this, message, false, 0);
  }
  bool ShowHelp(int32_t) override { return ShowHelpRef(Origin.DocName, Origin.HelpRef, false); }
  bool Run() override {
    TTraceRecord trace;
    TraceStart(1, Str(ModuleName), Origin.DocName, trace);
    bool ok = TFormulaProgram::Run();
    TraceFinish(trace);
    return ok;
  }
};

// Adapter of the input-field parser over the module's text.
class TTextFieldHost : public TInputFieldHost {
 public:
  // Holds the module without owning it, so the module must outlive the adapter.
  explicit TTextFieldHost(TFormulaModule* m) { Module = m; }
  int Kind() override { return 1; }
  int32_t LineCount() override { return Module->LineCount(); }
  std::string Line(int32_t n) override {
    char buffer[256] = {};
    Module->GetLine(buffer, 255, false, n);
    return buffer;
  }
  // Changes the parser asks for are dropped, so the module keeps the text as read from the file.
  void ReplaceLine(int32_t, const std::string&) override {}
};

// Fills the module with the definition's lines, then parses its input-field section into the host.
// The order matters, because the parser reads the lines back from the module through the adapter.
// The host must already have its Fields list.
bool LoadDefinitionText(TFormulaModule* m, TTipOpDef* def, TTipOpGraphHost* host) {
  std::unique_ptr<TTextFile> f(TTextFile::Create(def->FileText(), fmRead, !IsTipOpAnsi()));
  if (!f) return false;
  f->Seek(def->TextPos);
  PStr line;
  // A file that ends before LineCount lines fails the load instead of giving a shortened
  // definition.
  for (uint16_t i = 0; i < def->LineCount; ++i)
    if (!f->ReadLine(line, 255) || !m->AddLine(line.b)) return false;
  f.reset();
  TTextFieldHost parsed(m);
  TLexerState saved;
  // Parsing the fields uses the shared lexer state, so a compilation that may be under way gets
  // its state back, also when the parse fails.
  SaveLexerState(saved);
  bool ok = ParseInputFieldSection(&parsed);
  RestoreLexerState(saved);
  if (!ok) return false;
  for (int32_t i = 0; i < parsed.Fields.Count; ++i) {
    TFieldDesc* d = parsed.Fields.ItemAt(i);
    d->SetHandlerModule(m);
    host->Fields->Insert(d);
  }
  // The descriptions now belong to the host's list; emptying this one without freeing them keeps
  // them from having two owners.
  parsed.Fields.DeleteAll();
  host->DeclFlags = parsed.DeclFlags;
  for (const TStaticText& s : parsed.Statics) host->Labels.push_back({s.Text, s.Column, s.Line});
  return true;
}

// Sets code for a compiled program alone. It is a borrowed pointer: the code file passes to the
// program, so code may be used only while the program lives.
TModuleBase* MakeModule(int kind, TTipOpDef* def, TCodeFile*& code) {
  code = nullptr;
  if (kind == kTipOpInterpreted) return TTipOpModule::Create(def);
  if (kind == kTipOpCompiler) return TTipOpCompiler::Create(def);
  std::string file = TipOpCodeFile(def);
  std::unique_ptr<TCodeFile> loaded(NewObj<TCodeFile>());
  if (!loaded) return nullptr;
  int result = loaded->Load(file, 0);
  if (result != kCodeLoaded) {
    // The user is told here why the code could not be loaded; callers just see null.
    ShowErrorBox(nullptr, CodeLoadErrorText(result, TCodeRunner::TipOperation, file));
    return nullptr;
  }
  code = loaded.get();
  auto* p = static_cast<TTipOpProgram*>(TFormulaProgram::CreateAs(NewObj<TTipOpProgram>(), nullptr, loaded.release()));
  if (!p) {
    code = nullptr;
    return nullptr;
  }
  p->Origin.Take(def);
  SetModuleName(p, PStr(def->NameText()).b);
  return p;
}

}  // namespace

TModuleBase* LoadTipOpCode(int kind, TTipOpDef* def) {
  if (!def || kind < kTipOpInterpreted || kind > kTipOpCode) return nullptr;
  TCodeFile* code = nullptr;
  std::unique_ptr<TModuleBase> m(MakeModule(kind, def, code));
  if (!m) return nullptr;
  PStr file(def->FileText());
  SetSourceName(m.get(), file.b);
  SetDocName(m.get(), file.b);
  auto* host = new TTipOpGraphHost;
  host->Module = m.get();
  if (!host->Fields) host->Fields = new TFieldDescList;
  SetModuleHost(m.get(), host);
  // A compiled program has no source text to parse, so its fields come from the fields file, with
  // names converted when the code is marked as holding DOS names. The other two kinds parse the
  // definition.
  bool ok = kind == kTipOpCode
                ? LoadTipOpFields(host, TipOpFieldsFile(TipOpCodeFile(def)), code->DosNamesFlag != 0)
                : LoadDefinitionText(static_cast<TFormulaModule*>(m.get()), def, host);
  // On failure the unique_ptr destroys the module, so the caller gets a complete one to own or
  // null.
  return ok ? m.release() : nullptr;
}

// Besides giving the name, stores it in the definition, replacing the CodeName held there.
std::string TipOpCodeFile(TTipOpDef* def) {
  std::string file = GetCodeFileName(def->CodeText());
  SetHeapPStr(def->CodeName, PStr(file).b);
  return file;
}

// Only the extension changes: "OPS.X" has its fields in "OPS.VFX".
std::string TipOpFieldsFile(const std::string& codeFile) { return ReplaceExt(codeFile, "VFX"); }

//--- Up to date

bool CheckTipOpCode(TTipOpDef* def, bool undecided) {
  std::string code = TipOpCodeFile(def), fields = TipOpFieldsFile(code);
  uint32_t codeStamp = 0, fieldsStamp = 0;
  if (!FileDateStamp(code, &codeStamp) || !FileDateStamp(fields, &fieldsStamp)) return true;
  auto trace = [](const std::string& line) {
    if (TraceRecompile()) TraceIndented(nullptr, line);
  };
  std::string source = def->FileText(), newestName;
  uint32_t newest = 0;
  if (!FindNewestSource(source, code, newest, newestName)) {
    trace(trw::UiText(undecided ? 22325 : 14628) + " " + source);
    trace(" - " + (newestName.empty() ? code + " header corrupted" : newestName + " file not found"));
    return undecided;
  }
  bool codeStale = StampOlderOrEqual(codeStamp, newest);
  // Both files must be newer than the newest source; an equal stamp counts as stale, since a
  // source saved in the same tick could hold later changes.
  if (!codeStale && !StampOlderOrEqual(fieldsStamp, newest)) return false;
  // If both files are stale, the trace names the code file.
  std::string stale = codeStale ? code : fields;
  trace(trw::UiText(22325) + " " + source);
  trace(" - " + trw::UiText(22326) + " " + stale + " --> " + FileStampText(codeStale ? codeStamp : fieldsStamp, true));
  trace(" - " + trw::UiText(22327) + " " + newestName + " --> " + FileStampText(newest, true));
  return true;
}

bool CompileTipOp(TTipOpDef* def, uint32_t flags) {
  std::unique_ptr<TModuleBase> m(LoadTipOpCode(kTipOpCompiler, def));
  auto* c = dynamic_cast<TFormulaCompiler*>(m.get());
  if (!c) return false;
  // Flags are set after loading and before the run, where the compiler takes them up.
  c->Flags = flags;
  return RunModule(c);
}

// Passes false for undecided, so existing code whose sources cannot be dated is run as it is;
// CompileTipOpIfNeeded passes true and compiles it again.
bool EnsureTipOpCode(TTipOpDef* def) { return !CheckTipOpCode(def, false) || CompileTipOp(def, kFlagShowProgress); }

bool CompileTipOpForEditor(TTipOpDef* def) {
  // An interpreted definition has no code to make and counts as a success; a null one fails.
  return def && (def->Interpreted || CompileTipOp(def, 7 | ReadDevelopFlags()));
}

// Returns 0 when compiled, 1 when the compilation failed, 2 when the code is up to date and 3 when
// there is nothing to compile. Without check the code is compiled whatever its age.
int CompileTipOpIfNeeded(TTipOpDef* def, bool check, uint32_t flags) {
  if (!def || def->Interpreted) return 3;
  if (check && !CheckTipOpCode(def, true)) return 2;
  return CompileTipOp(def, flags) ? 0 : 1;
}

//--- The input-field file

namespace {

// Contains zero bytes, so it is written and compared by its size and not as a C string.
constexpr char kFieldsSignature[8] = {'T', 'R', 0, 'V', 'F', 'T', 'O', 0};
constexpr char kFieldsVersion[5] = {'1', '.', '0', '0', '1'};

void PutU32(std::string& out, uint32_t v) {
  // The lowest byte goes first, whatever the machine: 258 is stored as 2, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
void PutText(std::string& out, const std::string& text) {
  // One byte holds the length, so a longer text is cut to 255 bytes.
  size_t n = std::min<size_t>(text.size(), 255);
  out += char(n);
  out.append(text, 0, n);
}

// A reader over the whole file that refuses to step past its end.
struct TFieldsReader {
  const std::string& data;
  size_t at = 0;
  bool ok = true;
  const char* Take(size_t n) {
    // Comparing with the bytes left avoids an overflow in at + n. Once ok is false it stays so,
    // and later reads give null or 0, which lets callers read several values and test once.
    if (!ok || n > data.size() - at) {
      ok = false;
      return nullptr;
    }
    const char* p = data.data() + at;
    at += n;
    return p;
  }
  uint32_t U32() {
    const char* p = Take(4);
    if (!p) return 0;
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16 |
           uint32_t(uint8_t(p[3])) << 24;
  }
  uint8_t U8() {
    const char* p = Take(1);
    return p ? uint8_t(*p) : 0;
  }
  PStr Text(bool fromDos) {
    PStr t;
    uint8_t n = U8();
    const char* p = Take(n);
    if (!p) return t;
    t.b[0] = n;
    memcpy(t.b + 1, p, n);
    // The conversion works in place, byte for byte, so the length byte stays right.
    if (fromDos) PStrDosToWin(t.b);
    return t;
  }
};

bool ReadWholeFile(const std::string& name, std::string& data) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  // A file of 64 MB or more is refused before memory is taken for it.
  bool ok = GetFileSizeEx(h, &size) && size.QuadPart < (64 << 20);
  if (ok) {
    data.resize(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file reads successfully with empty data; the caller then fails on the signature.
    ok = data.empty() || (ReadFile(h, data.data(), DWORD(data.size()), &read, nullptr) && read == data.size());
  }
  CloseHandle(h);
  return ok;
}

}  // namespace

// Writes signature, version, the count and records of the fields, then the count and records of
// the labels. LoadTipOpFields reads the same order, so a change here needs one there and a new
// version.
bool SaveTipOpFields(TTipOpGraphHost* host, const std::string& fileName) {
  if (!host) return false;
  std::string out(kFieldsSignature, sizeof kFieldsSignature);
  out.append(kFieldsVersion, sizeof kFieldsVersion);
  int32_t count = host->Fields ? host->Fields->Count : 0;
  PutU32(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    TFieldDesc* f = host->Fields->ItemAt(i);
    PutText(out, Str(f->Name));
    PutU32(out, uint32_t(f->Column));
    PutU32(out, uint32_t(f->Line));
    PutU32(out, uint32_t(f->Width));
    PutU32(out, uint32_t(f->Limit));
    out += char(f->ValueType);
    out += char(f->ControlKind);
    out += char(f->Flags & 0xFF);
    out += char(f->Flags >> 8);
    // The caption is present only when its flag is set; the reader learns this from the flags just
    // written before it.
    if (f->Flags & kFieldCaption) PutText(out, Str(f->Caption));
  }
  PutU32(out, uint32_t(host->Labels.size()));
  for (const TTipOpLabel& l : host->Labels) {
    PutText(out, l.Text);
    PutU32(out, uint32_t(l.Column));
    PutU32(out, uint32_t(l.Line));
  }
  // Written beside and put in place whole: a run never meets half a file.
  std::string temp = fileName + ".NEW";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, out.data(), DWORD(out.size()), &written, nullptr) && written == out.size();
  // The handle is closed even after a failed write, since the file could not otherwise be moved or
  // deleted.
  ok = CloseHandle(h) && ok;
  if (ok) ok = PutFileInPlace(fileName, temp, false);
  if (!ok) DeleteFileByName(temp);
  return ok;
}

bool LoadTipOpFields(TTipOpGraphHost* host, const std::string& fileName, bool fromDos) {
  std::string data;
  if (!host || !ReadWholeFile(fileName, data)) return false;
  TFieldsReader r{data};
  const char* signature = r.Take(sizeof kFieldsSignature);
  if (!signature || memcmp(signature, kFieldsSignature, sizeof kFieldsSignature) != 0) return false;
  const char* version = r.Take(sizeof kFieldsVersion);
  if (!version) return false;
  // Versions compare as text of equal length. Files before 1.00.01 have no flag bytes, so their
  // fields load with flags 0 and without captions.
  bool withFlags = memcmp(version, kFieldsVersion, sizeof kFieldsVersion) >= 0;
  if (!host->Fields) host->Fields = new TFieldDescList;
  // Old fields go before the new ones are read, so a load that fails later leaves the host with a
  // partial list.
  host->Fields->FreeAll();
  uint32_t count = r.U32();
  // Every record takes at least 19 bytes: a count beyond the file is a broken file.
  if (!r.ok || count > (data.size() - r.at) / 19) return false;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    PStr name = r.Text(fromDos);
    // Separate declarators are evaluated in order, which keeps the reads in file order; as
    // arguments of one call they could run in any order.
    int32_t column = int32_t(r.U32()), line = int32_t(r.U32()), width = int32_t(r.U32()), limit = int32_t(r.U32());
    uint8_t type = r.U8(), control = r.U8();
    uint16_t flags = 0;
    if (withFlags) {
      flags = r.U8();
      flags |= uint16_t(r.U8()) << 8;
    }
    PStr caption;
    // Captions are not converted from DOS, unlike names and label texts.
    if (flags & kFieldCaption) caption = r.Text(false);
    if (!r.ok) return false;
    TFieldDesc* f = TFieldDesc::Create(name.b, control, type, column, line, width, limit);
    if (!f) return false;
    f->Flags = flags;
    if (flags & kFieldCaption) SetHeapPStr(f->Caption, caption.b);
    f->SetHandlerModule(host->Module);
    host->Fields->Insert(f);
  }
  host->Labels.clear();
  uint32_t labels = r.U32();
  // A label takes at least 9 bytes, a length byte and two numbers of 4, so a larger count than
  // fits shows a broken file.
  if (!r.ok || labels > (data.size() - r.at) / 9) return false;
  for (uint32_t i = 0; i < labels && r.ok; ++i) {
    PStr text = r.Text(fromDos);
    int32_t column = int32_t(r.U32()), line = int32_t(r.U32());
    if (r.ok) host->Labels.push_back({std::string(text.View()), column, line});
  }
  return r.ok;
}

//--- Batch compilation

namespace {

// A null list adds nothing. The entries point to the definitions without owning them, so the list
// must outlive ops.
void AddOps(TTipOpList* list, std::vector<TBatchTipOp>& ops) {
  for (int32_t i = 0; list && i < list->Count; ++i) {
    TTipOpDef* d = list->Def(i);
    ops.push_back({d->NameText(), d->Unfinished == 0, d});
  }
}

// The lists read for a batch of files live until the next such batch.
std::vector<std::unique_ptr<TTipOpList>> gBatchLists;

}  // namespace

void InstallTipOpBatch() {
  // The blanks' part stays as their subsystem installed it.
  TBatchDocumentHooks hooks = BatchDocumentHooks();
  hooks.TipOpDefs = [](std::vector<TBatchTipOp>& ops) {
    // The common list is read on first use and kept for later batches.
    if (!TipOpDefs) LoadTipOpList();
    AddOps(TipOpDefs, ops);
    return TipOpDefs != nullptr;
  };
  hooks.ReadTipOpFiles = [](const std::vector<std::string>& files, std::vector<TBatchTipOp>& ops) {
    // Frees the lists of the batch before, so entries obtained from it must no longer be used.
    gBatchLists.clear();
    for (const std::string& file : files) {
      auto list = std::make_unique<TTipOpList>();
      ReadTipOpFile(list.get(), file, kTipOpBothKinds);
      AddOps(list.get(), ops);
      // Moving the pointer leaves the list itself in place, so the definition addresses already in
      // ops stay valid.
      gBatchLists.push_back(std::move(list));
    }
    return true;
  };
  hooks.CompileTipOp = [](const TBatchTipOp& op, bool minimal, uint32_t flags) {
    // The entry holds the definition as const, but compiling writes its CodeName.
    auto* def = static_cast<TTipOpDef*>(const_cast<void*>(op.Definition));
    return CompileTipOpIfNeeded(def, minimal, flags);
  };
  SetBatchDocumentHooks(hooks);
}
