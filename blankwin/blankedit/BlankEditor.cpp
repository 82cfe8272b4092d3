// The blank editor window: its view and its frame, and the openers of a blank.
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/blankedit/BlankFormulae.h"

#include <algorithm>
#include <cstring>

#include "blanks/TBlankElementFactory.h"
#include "blanks/TFieldObject.h"
#include "blankwin/blankedit/FieldRename.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/TBufferedFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TextKeyHelpers.h"
#include "editors/TextOpeners.h"
#include "winframe/TUiApp.h"
#include "winframe/TWaitProgress.h"

using trw::UiText;

namespace {
constexpr uint16_t kTextUntitled = 10014, kTextTempPart = 10015, kTextCaption = 10012;
constexpr uint16_t kTextReadOnly1 = 10150, kTextReadOnly2 = 10151, kTextReading = 10374;

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Null when there is no application object, main window or client window. OpenBlankEditor then
// gives up without building a frame.
TUiObject* MdiClient() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  return main ? main->ClientWindow() : nullptr;
}
}  // namespace

//--- TBlankEditor

TBlankEditor* TBlankEditor::Construct(TUiObject* parent, const std::string& file, uint8_t mode) {
  auto* v = new TBlankEditor(parent);
  // Only the object is set up here. The file is first opened in AfterCreate, so a missing or
  // damaged blank does not make Construct return null; it shows in LoadState.
  if (!v->InitBlank(file, mode)) {
    TUiObject::Free(v);
    return nullptr;
  }
  return v;
}

bool TBlankEditor::InitBlank(const std::string& file, uint8_t mode) {
  FileName = file;
  EditMode = mode;
  Quiet = mode == 1;
  if (!Init()) return false;
  // Placeholder texts let a header exist before loading, since ReadContent dereferences Header.
  Header = new TBlankHeader(this, UiText(kTextTempPart), UiText(kTextUntitled));
  MarginTop = 3;
  HighlightFlags = 0x70;
  // The hook is global: the first editor fills it, and a function already installed is kept.
  if (!gCollectBlankNames) gCollectBlankNames = OtherFieldIdentifiers;
  return true;
}

// The file is released first. The formula section is closed while Header still exists, because
// closing may take its text into the blank, and the base part goes last.
void TBlankEditor::Destruct() {
  if (Stream) {
    Stream->Close();
    delete Stream, Stream = nullptr;
  }
  if (!TempCopy.empty()) DeleteFileA(TempCopy.c_str());
  CloseFormulaSection();
  delete Header, Header = nullptr;
  TUniEditor::Destruct();
}

bool TBlankEditor::Dispatch(TUiMessage& m) {
  if (!m.Route && m.Msg == WmUiWantsKey()) {
    // The answer goes into Result: nonzero claims the key for this editor. Messages with a Route
    // are left to the switch and the base class.
    m.Result = WantsEditorKey(m.WParam);
    return true;
  }
  switch (m.Msg) {
    case WM_MBUTTONDOWN: HandleMiddleButton(m); return true;
    // Breaks instead of returning, so the base class sees the notification too.
    case WM_PARENTNOTIFY: HandleParentNotify(m); break;
  }
  return TUniEditor::Dispatch(m);
}

void TBlankEditor::HandleParentNotify(TUiMessage& m) {
  // For WM_DESTROY, LParam holds the child's handle. Forgetting it when the panning window closes
  // by itself lets the next middle click start a new pan.
  if (LOWORD(m.WParam) == WM_DESTROY && PanWindow && reinterpret_cast<HWND>(m.LParam) == PanWindow)
    PanWindow = nullptr;
}

// A second middle click ends the panning the first one began.
void TBlankEditor::HandleMiddleButton(TUiMessage& m) {
  if (Window) SetFocus(Window);
  if (PanWindow) {
    HWND pan = PanWindow;
    // Cleared before the destruction because DestroyWindow can send WM_PARENTNOTIFY back here
    // before it returns; HandleParentNotify then finds nothing to do.
    PanWindow = nullptr;
    if (IsWindow(pan)) DestroyWindow(pan);
  } else {
    // The casts to short keep the sign of client coordinates: a low word of 0xFFFB is -5, not
    // 65531.
    PanWindow = PanScrollCreate(Window, short(LOWORD(m.LParam)), short(HIWORD(m.LParam)), 0, 0, 0);
  }
  m.Result = 0;
}

void TBlankEditor::HandleSetFocus(TUiMessage& m) {
  PanWindow = nullptr;
  TUniEditor::HandleSetFocus(m);
}

void TBlankEditor::AfterCreate() {
  TUniEditor::AfterCreate();
  if (EditMode == 1) {  // the window only converts; it never shows
    RunDosImport();
    // Set even after a successful import: TBlankEditorFrame::AfterCreate refuses a window whose
    // state is not kBlankLoaded, and that is what keeps this one from showing.
    LoadState = kBlankLoadFailed;
    return;
  }
  int opened = OpenBlankFile(FileName);
  // Only a failure to open is reported here. A file that opened but did not load has already been
  // reported by LoadContent, and the LoadState test below stops both cases.
  if (opened == kBlankOpenFailed) {
    if (!Quiet) ShowErrorBox(this, "Критическая ошибка загрузки."_ru);
    LoadState = kBlankLoadFailed;
  }
  if (LoadState != kBlankLoaded) return;  // the frame does not open
  CurrentObject = ObjectAt(CaretCol, CaretLine);
  UpdateScroller();
  UpdateCaption();
}

int TBlankEditor::OpenStream(const std::string& file) {
  DWORD error = 0;
  // Written by one window only: others may read it, and the file may be
  // replaced by the writer's save while they do.
  Stream = TBufferedFile::CreateEx(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, false, &error);
  // With ReadOnly already set, even a successful open for writing is given up for the shared
  // read-only one.
  if (Stream && !ReadOnly) return kBlankOpenWritable;
  delete Stream;
  // Windows refuses an open whose share mode does not allow the access others already hold. While
  // another editor has the blank open for writing, this attempt therefore needs FILE_SHARE_WRITE
  // to succeed.
  Stream = TBufferedFile::CreateEx(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, false, &error);
  return Stream ? kBlankOpenReadOnly : kBlankOpenFailed;
}

// The result tells only how the file was opened. Content that failed to load still gives 0 or 2,
// so callers must look at LoadState as well.
int TBlankEditor::OpenBlankFile(const std::string& file) {
  int opened = OpenStream(file);
  if (opened == kBlankOpenFailed) return opened;
  LoadContent(false, Quiet);
  if (opened == kBlankOpenReadOnly) {
    // A window that only reads does not hold the file: its writer may replace it.
    Stream->Close();
    delete Stream, Stream = nullptr;
    // From here on StoreContent refuses to write.
    ReadOnly = 1;
    if (LoadState == kBlankLoaded && !Quiet) ShowInfoBox(this, UiText(kTextReadOnly1) + file + UiText(kTextReadOnly2));
  }
  return opened;
}

bool TBlankEditor::LoadContent(bool merge, bool quiet) {
  if (!Stream) return false;
  TWaitProgress* wait = NoProgress ? nullptr : TWaitProgress::Construct(0, UiText(kTextReading).c_str(), 0);
  Stream->Seek(0);
  // The senses are opposite: ReadContent returns false on success, LoadContent returns true.
  bool ok = !ReadContent(*Stream, merge);
  LoadState = ok ? kBlankLoaded : kBlankLoadFailed;
  if (!quiet) ReportLoadResult();
  delete wait;
  return ok;
}

void TBlankEditor::ReportLoadResult() {
  if (LoadState == kBlankLoaded) return;
  // The header is passed only when the load reached one; otherwise the message would be built on a
  // header that was not read. An empty text means no box.
  std::string text = BlankLoadMessage(kBlankLoadFailed, HeaderRead ? Header : nullptr, FileName);
  if (!text.empty()) ShowErrorBox(this, text);
}

bool TBlankEditor::ReadContent(TDataStream& stream, bool merge) {
  if (merge) {
    TBlankHeader read(nullptr, "", "");
    // The header is read into a temporary, so the blank's own header stays. The chain stops at the
    // first failure: LoadData runs only after a header that loaded, left the stream status at 0
    // and is supported.
    return read.Load(stream, true) || stream.Status != 0 || read.IsUnsupported() || LoadData(stream, true);
  }
  uint8_t result = LoadBlankFile(stream, *Header, *this, Parts, HeaderRead);
  if (result != kBlankLoaded) return true;
  // Done before the caller sees the blank, so a file without formula lines still gets one empty
  // line.
  Normalize();
  UpdateCaption();
  return false;
}

bool TBlankEditor::WriteContent(TDataStream& stream) {
  Header->SetFormatVersion(kBlankFormatVersion);
  // Trims the lines in memory as well as in the file: "A = 1" followed by blanks or tabs becomes
  // "A = 1".
  for (std::string& line : Parts.Formula) line = TrimRight(line);
  return StoreBlankFile(stream, *Header, *this, Parts);
}

bool TBlankEditor::StoreContent(bool makeBackup) {
  if (ReadOnly) return false;
  // The open file is let go while the new one is written beside it and put
  // in its place (the old one kept as ".bak"); then it is taken again.
  if (Stream) {
    Stream->Close();
    delete Stream, Stream = nullptr;
  }
  TBufferedFile* out = TBufferedFile::Create(FileName, fmCreate);
  // WriteContent returns false on success, hence the negation: FinishFileInPlace is told whether
  // the writing went well. If the output file could not be created, nothing is written and the
  // result is false.
  bool ok = out && FinishFileInPlace(out, FileName, !WriteContent(*out), makeBackup);
  // The file is taken again whether or not the store succeeded. If only reading is possible now,
  // the window turns read-only, while the result still tells how the store went.
  if (OpenStream(FileName) == kBlankOpenReadOnly) {
    Stream->Close();
    delete Stream, Stream = nullptr;
    ReadOnly = 1;
  }
  return ok;
}

void TBlankEditor::HandleCommand(TUiMessage& m) {
  unsigned id = LOWORD(m.WParam);
  // Tested before the LParam check below, since this command carries a text pointer there and
  // would otherwise go to the base editor.
  if (id == kCmdBlankFind) {  // the text to find comes with the command
    m.Result = m.LParam && GotoObjectByName(reinterpret_cast<const char*>(m.LParam));
    return;
  }
  // A menu or accelerator command has a zero LParam; notifications from controls carry a window
  // handle and go to the base class.
  if (m.LParam == 0 && RunBlankCommand(id, m)) return;
  TUniEditor::HandleCommand(m);
}

void TBlankEditor::AnswerCommandQuery(TUiMessage& m) {
  // Two answers come back: the return value says whether this editor decides the command, and
  // enabled holds the decision. A disabled command thus ends here with 0 and the base editor is
  // not asked.
  if (bool enabled = false; BlankCommandState(unsigned(m.WParam), enabled)) {
    m.Result = enabled;
    return;
  }
  TUniEditor::AnswerCommandQuery(m);
}

TPasteHook* TBlankEditor::CreatePasteHook() { return new TBlankNameSet(this); }

void TBlankEditor::Normalize() {
  TUniEditor::Normalize();
  if (Parts.Formula.empty()) Parts.Formula.emplace_back();
}

void TBlankEditor::Clear() {
  TUniEditor::Clear();
  // Leaves no formula lines at all; Normalize puts back the single empty one.
  Parts.Formula.clear();
}

TElementFactory* TBlankEditor::CreateElementFactory() { return new TBlankElementFactory; }

void TBlankEditor::SetModified(bool value, bool refresh) {
  TUniEditor::SetModified(value, refresh);
  if (!value) HeaderChanged = false;
  if (refresh && FrameStatus)
    if (auto* frame = dynamic_cast<TViewFrame*>(Parent); frame && frame->StatusBar) UpdateWindowNow(frame->StatusBar);
}

bool TBlankEditor::GetDocumentFormat(uint16_t& set, uint16_t& version) {
  set = 0, version = 0;
  if (!Header) return false;
  set = Header->IsUsnBlank() ? 1 : 0;
  version = Header->GetFormatVersion();
  // False when both values are 0.
  return set || version;
}

std::string TBlankEditor::MakeCaption(const std::string& prefix, const std::string& title) { return prefix + title; }

bool TBlankEditor::UpdateCaption() {
  if (!Header || !Parent || !Parent->Window) return false;
  std::string caption = MakeCaption(UiText(kTextCaption), Header->GetBlankTitle());
  // Worked out again with each caption, so the flag follows the title. Without the hook it is
  // false.
  LawReference = BlankEditorHooks().LawSupportPresent && BlankEditorHooks().LawSupportPresent(Header->GetBlankTitle());
  SetWindowTextA(Parent->Window, caption.c_str());
  return true;
}

std::string TBlankEditor::GetFileKey() { return trw::Upper(FileName); }

// Lines count from 1, and a match on fromLine itself counts; 0 or less starts at the top.
// FindInLine gives the column, 0 meaning no match.
bool TBlankEditor::FindText(const std::string& text, int32_t fromLine) {
  if (text.empty()) return false;
  for (int32_t line = std::max(fromLine, 1); line <= LineCount(); ++line) {
    TCStrObj* t = Lines->Line(line);
    int32_t at = t ? FindInLine(text, std::string(t->Text, size_t(t->Length)), true, false, false) : 0;
    if (at) {
      GotoTextPos(at, line, 0, false);
      return true;
    }
  }
  // A field by its variable: the caret goes to the field.
  std::string want = trw::Upper(TrimRight(text));
  // Reached only when no line matched. It goes through all objects regardless of fromLine,
  // ignoring case and trailing blanks: "sum1 " finds the field SUM1.
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    auto* field = dynamic_cast<TFieldObject*>(Objects->Object(i));
    if (field && trw::Upper(TrimRight(field->Text)) == want) {
      GotoPos(field->X, field->Y, 0, false);
      return true;
    }
  }
  return false;
}

void TBlankEditor::GotoCaret(int32_t column, int32_t line) {
  GotoPos(std::max(column, 1), std::clamp(line, 1, std::max(LineCount(), 1)), 0, false);
}

TViewStatus TBlankEditor::GetViewStatus() { return CurrentViewStatus(); }

//--- TBlankEditorFrame

TBlankEditorFrame::TBlankEditorFrame(TUiObject* parent, const std::string& file, uint8_t mode)
    : TViewFrame(parent), EditMode(mode), FileName(file) {
  Title = "Универсальный редактор"_ru;
  Style |= WS_VISIBLE;
}

TBlankEditorFrame* TBlankEditorFrame::Construct(TUiObject* parent, const std::string& file) {
  return TViewFrame::Construct(new TBlankEditorFrame(parent, file, 0), nullptr);
}

TBlankEditorFrame* TBlankEditorFrame::ConstructImport(TUiObject* parent, const std::string& file) {
  return TViewFrame::Construct(new TBlankEditorFrame(parent, file, 1), nullptr);
}

TUiWindow* TBlankEditorFrame::CreateView(void*) {
  TBlankEditor* v = TBlankEditor::Construct(this, FileName, EditMode);
  if (v) v->SetFrameStatus(true);
  return v;
}

void TBlankEditorFrame::FillClassInfo(WNDCLASSEXA& wc) {
  TViewFrame::FillClassInfo(wc);
  wc.style |= CS_DBLCLKS;
  // The base class's icon stays when the resource is not found.
  if (HICON h = LoadIconA(GetModuleHandleA(nullptr), "trBlankEditorIcon")) wc.hIcon = h;
}

void TBlankEditorFrame::AfterCreate() {
  TViewFrame::AfterCreate();
  // A blank that did not load ends the window before it shows.
  TBlankEditor* v = Editor();
  // Covers a view that was not made, a failed load and the import mode.
  if (!v || v->LoadState != kBlankLoaded) Status = UiStatusRefused;
}

bool TBlankEditorFrame::Dispatch(TUiMessage& m) {
  switch (m.Msg) {
    case WmBlankFindText: m.Result = FindText(m.WParam, reinterpret_cast<char*>(m.LParam)); return true;
    case WmBlankGotoCaret: m.Result = GotoCaret(int32_t(m.WParam), int32_t(m.LParam)); return true;
  }
  return TViewFrame::Dispatch(m);
}

LRESULT TBlankEditorFrame::FindText(WPARAM from, char* text) {
  LRESULT result = 0;
  if (TBlankEditor* v = Editor(); v && text) result = v->FindText(text, int32_t(from));
  // Freed on every path, even without an editor. The sender must therefore allocate with new[] and
  // leave the text alone once it is posted.
  delete[] text;
  return result;
}

LRESULT TBlankEditorFrame::GotoCaret(int32_t column, int32_t line) {
  if (TBlankEditor* v = Editor()) v->GotoCaret(column, line);
  return 1;
}

void TBlankEditorFrame::AnswerFileQuery(TUiMessage& m) {
  m.Result = 0;
  auto name = reinterpret_cast<const char*>(m.LParam);
  if (m.WParam != kFileWindowBlankEditor || !name || !name[0] || FileName.empty()) return;
  // Both names are expanded and upper-cased, so a relative name or one in other letter case still
  // matches.
  if (trw::Upper(ExpandPath(name)) == trw::Upper(ExpandPath(FileName))) m.Result = kFileQueryShown;
}

// Positions sent to a blank editor are in its formula section.
void TBlankEditorFrame::HandleGotoPosition(TUiMessage& m) {
  TBlankEditor* v = Editor();
  if (!v) return;
  BringWindowForward(Window);
  // Must come before the link is used, as FormulaLink belongs to the open section. It is tested
  // afterwards in case no section window resulted.
  v->OpenFormulaSection();
  if (v->FormulaLink && v->FormulaLink->GetWindow())
    PostGotoPositionRaw(v->FormulaLink->GetWindow(), m.WParam, m.LParam);
}

bool TBlankEditorFrame::IsCommandEnabled(unsigned command) {
  return View && View->Window && SendMessageA(View->Window, WmUiQueryCommandEnabled, command, 0) != 0;
}

//--- openers

TBlankEditorFrame* OpenBlankEditor(const std::string& file) {
  // Expanded first, so that the search for an open window and a new frame use the same full name.
  std::string path = ExpandPath(file);
  if (TUiObject* open = FindFileWindow(path, kFileWindowBlankEditor)) {
    if (TUiObject* client = open->Parent; client && client->Window)
      SendMessageA(client->Window, WM_MDIACTIVATE, WPARAM(open->Window), 0);
    BringWindowForward(open->Window);
    return dynamic_cast<TBlankEditorFrame*>(open);
  }
  TUiObject* client = MdiClient();
  if (!client) return nullptr;
  TUiObject* window = TBlankEditorFrame::Construct(client, path);
  if (!ShowOrReuseWindow(window, kFileWindowBlankEditor, path)) return nullptr;
  return dynamic_cast<TBlankEditorFrame*>(window);
}

bool OpenBlankEditorAt(const std::string& file, int32_t column, int32_t line) {
  TBlankEditorFrame* frame = OpenBlankEditor(file);
  if (!frame || !frame->Window) return false;
  if (column || line) PostMessageA(frame->Window, WmBlankGotoCaret, WPARAM(column), LPARAM(line));
  return true;
}

bool OpenBlankAndFind(const std::string& file, const std::string& text, int32_t from) {
  TBlankEditorFrame* frame = OpenBlankEditor(file);
  if (!frame || !frame->Window) return false;
  // The message is handled after this function returns, when the caller's string may be gone, so
  // it carries its own copy.
  char* heap = new char[text.size() + 1];
  std::memcpy(heap, text.c_str(), text.size() + 1);
  // The frame frees the copy only if the message gets there; a failed post leaves that to this
  // function.
  if (!PostMessageA(frame->Window, WmBlankFindText, WPARAM(from), LPARAM(heap))) delete[] heap;
  // Tells that the editor is open, not that the text was found.
  return true;
}

bool OpenBlankAtPosition(const std::string& file, const TGotoPosition* pos) {
  TBlankEditorFrame* frame = OpenBlankEditor(file);
  if (!frame || !frame->Window) return false;
  TGotoPosition none;
  // A null position is replaced by a default one, so the formula section is still asked for.
  PostGotoPosition(frame->Window, pos ? pos : &none);
  return true;
}
