// The "ffc" entries: environments and panes by 32-bit handle, the
// environment's properties, events and stored state, and starting searches.
#include <algorithm>
#include <cstring>
#include <map>

#include "outside/trpane3/PaneInternal.h"

namespace ffc {

namespace {

// Owns the environments, whereas gPanes holds plain pointers that ffcDestroyOutput frees. Neither
// map has a lock, so the entries have to be called from one thread.
std::map<uint32_t, std::unique_ptr<Env>> gEnvs;
std::map<uint32_t, Pane*> gPanes;
uint32_t gNextHandle = 0x100;

// Environments and panes draw from the same counter, the first handle being 0x101. Zero is skipped
// on wrap-around because the create entries answer it for failure.
uint32_t NewHandle() {
  if (++gNextHandle == 0) gNextHandle = 0x100;
  return gNextHandle;
}

Pane* FindPane(uint32_t handle) {
  auto it = gPanes.find(handle);
  return it == gPanes.end() ? nullptr : it->second;
}

// Copies the caller's text, so its memory may go after the call; null counts as empty.
std::wstring TextOf(intptr_t value) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(value);
  return text ? std::wstring(text) : std::wstring();
}

// The texts are copied, but ops remains the caller's pointer: the table of functions must stay
// valid as long as the group can be searched.
Group GroupOf(const FfcGroup& g) {
  Group group;
  group.title = TextOf(intptr_t(g.title));
  group.key = TextOf(intptr_t(g.key));
  group.folders = TextOf(intptr_t(g.folders));
  group.mask = TextOf(intptr_t(g.mask));
  group.kind = g.kind;
  group.flags = g.flags;
  group.ops = static_cast<const FfcSearchOps*>(g.searchOps);
  return group;
}

// Converts in two calls, one for the size and one for the bytes. Characters outside code page 1251
// come out as a substitute, so such a pattern cannot be matched exactly.
std::string Narrow1251(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(1251, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(1251, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

//--- the stored state
// OFFSET SIZE DESCRIPTION
//      0    4 "FFC1"
//      4    4 flags: 1 match case, 2 whole word
//      8    . group key, folder: each a 16-bit length and that many UTF-16 units
//      .    2 number of remembered texts, then each as above, latest first
constexpr char kStateMagic[4] = {'F', 'F', 'C', '1'};
// Applied both when writing and when reading, so a block that claims more texts cannot make the
// list grow past it.
constexpr size_t kHistoryMax = 16;

// Writes the low byte first whatever the machine: 0x1234 in 2 bytes becomes 34 12.
void PutWord(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::wstring& s) {
  // Cut to what the 16-bit length can express; a larger count would make the reader lose its
  // place.
  size_t n = std::min<size_t>(s.size(), 0xFFFF);
  PutWord(out, uint32_t(n), 2);
  for (size_t i = 0; i < n; ++i) PutWord(out, s[i], 2);
}

// Reads explicit widths; any read past the end clears ok.
struct Reader {
  // p and left move together: p is the next unread byte and left the number of bytes from there to
  // the end.
  const uint8_t* p;
  size_t left;
  bool ok = true;
  uint32_t Word(int bytes) {
    // A short read answers 0 and consumes nothing. ok stays false from then on, so a caller may
    // read several fields and check once at the end.
    if (left < size_t(bytes)) return ok = false, 0;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    p += bytes, left -= bytes;
    return v;
  }
  std::wstring Text() {
    uint32_t n = Word(2);
    // Checks the whole length before allocating, so a damaged count fails here instead of
    // reserving memory for text that is not there.
    if (!ok || left < size_t(n) * 2) return ok = false, std::wstring();
    std::wstring s(n, L'\0');
    for (uint32_t i = 0; i < n; ++i) s[i] = wchar_t(Word(2));
    return s;
  }
};

}  // namespace

// An empty state takes 14 bytes: the mark, the flags, two zero lengths and a zero count.
std::vector<uint8_t> WriteState(const State& state) {
  std::vector<uint8_t> out(kStateMagic, kStateMagic + 4);
  PutWord(out, (state.matchCase ? 1 : 0) | (state.wholeWord ? 2 : 0), 4);
  PutText(out, state.groupKey);
  PutText(out, state.folder);
  size_t n = std::min(state.history.size(), kHistoryMax);
  PutWord(out, uint32_t(n), 2);
  for (size_t i = 0; i < n; ++i) PutText(out, state.history[i]);
  return out;
}

// Reads into a local State and moves it over only when every field was complete; on false the
// caller's state is unchanged. Bytes after the last text read are ignored.
bool ReadState(const uint8_t* data, size_t size, State& state) {
  if (!data || size < 4 || std::memcmp(data, kStateMagic, 4) != 0) return false;
  Reader r{data + 4, size - 4};
  State s;
  uint32_t flags = r.Word(4);
  s.matchCase = flags & 1;
  s.wholeWord = flags & 2;
  s.groupKey = r.Text();
  s.folder = r.Text();
  uint32_t n = r.Word(2);
  for (uint32_t i = 0; r.ok && i < n && i < kHistoryMax; ++i) s.history.push_back(r.Text());
  if (!r.ok) return false;
  state = std::move(s);
  return true;
}

// The pointer stays good until ffcDestroyEnv, as adding other environments does not move it.
Env* FindEnv(uint32_t handle) {
  auto it = gEnvs.find(handle);
  return it == gEnvs.end() ? nullptr : it->second.get();
}

// Asks the worker to stop and waits for it. The wait cannot deadlock with the pane's thread
// because the worker posts its messages instead of sending them. The job itself is kept, along
// with the hits it has collected.
void Env::StopSearch() {
  if (!job) return;
  job->stop = true;
  if (job->worker.joinable()) job->worker.join();
  job->done = true;
}

// The texts of a file through the program's reader; false when the program
// does not take the file.
static bool ReadDocument(const FfcSearchOps& ops, const Group& group, Document& doc) {
  // The description borrows its texts from doc and group, which therefore must outlive the
  // reader's use of them.
  FfcFileDesc desc{doc.file.c_str(), 0, group.key.c_str(), group.flags};
  void* source = ops.open(&desc);
  if (!source) return false;
  // A reader that never ends stops at a bound.
  for (size_t i = 0; i < 1000000 && !ops.atEnd(source, 1); ++i) {
    DocText t;
    int n = ops.location(source, nullptr, 0);
    if (n > 0) {
      // Asks for the length first, then reads with one place more for the terminator and cuts it
      // off again: 5 characters use a buffer of 6. The text below is fetched by exact size,
      // without that extra place.
      t.location.assign(size_t(n) + 1, L'\0');
      ops.location(source, t.location.data(), n + 1);
      t.location.resize(size_t(n));
    }
    int m = ops.text(source, 1, nullptr, 0);
    if (m > 0) {
      t.text.assign(size_t(m), '\0');
      ops.text(source, 1, t.text.data(), m);
    }
    ops.text(source, 2, nullptr, 0);  // on to the next
    doc.texts.push_back(std::move(t));
  }
  ops.close(source);
  return true;
}

// Keys compare without regard to case and the first match wins; the all-text group is tried last.
// The answer points into the environment's own groups, so refilling them invalidates it.
const Group* Env::FindGroup(const std::wstring& key) const {
  for (const Group& g : groups)
    if (_wcsicmp(g.key.c_str(), key.c_str()) == 0) return &g;
  if (hasAllText && _wcsicmp(allText.key.c_str(), key.c_str()) == 0) return &allText;
  return nullptr;
}

// Prepares a job on the calling thread, hands it to the results pane and starts the worker.
// Without a pane or a pattern it answers false before touching the search already running.
bool Env::StartSearch(const Group& group, const std::wstring& pattern, uint32_t flags, bool goToSingle) {
  Pane* pane = ResultsPaneOf(results);
  if (!pane || pattern.empty()) return false;
  // The old worker has to be joined before job is replaced: it uses the job through a plain
  // pointer, and destroying a thread that is still joinable ends the process.
  StopSearch();
  auto next = std::make_shared<SearchJob>();
  next->pattern = pattern;
  next->where = group.title;
  // A group without folders of its own searches the environment's folder.
  next->target.folders = group.folders.empty() ? folder : group.folders;
  next->target.masks = group.mask;
  // The all-text group reads the files of every text group in its folder.
  if (hasAllText && _wcsicmp(group.key.c_str(), allText.key.c_str()) == 0) {
    // Joins the masks with semicolons, so "*.a" and "*.b" become "*.a;*.b". If no text group
    // exists, the group's own mask stays.
    std::wstring masks;
    for (const Group& g : groups)
      if (g.flags & ffcGroupTexts) masks += (masks.empty() ? L"" : L";") + g.mask;
    if (!masks.empty()) next->target.masks = masks;
  }
  // Text groups go into subfolders regardless of the request's flag.
  next->target.subfolders = (group.flags & ffcGroupTexts) || (flags & ffcFindSubfolders);
  next->target.kind = group.kind;
  next->query.pattern = Narrow1251(pattern);
  // Case is ignored unless ffcFindCase is set alone; with both flags, ignoring wins.
  next->query.ignoreCase = !(flags & ffcFindCase) || (flags & ffcFindIgnoreCase);
  next->query.wildcards = flags & ffcFindWildcards;
  next->query.wholeWord = flags & ffcFindWholeWord;
  if (hasCaseTable) {
    // The job gets its own 256 bytes, so changing the environment's table does not disturb a
    // running worker.
    next->caseTable.assign(reinterpret_cast<const char*>(caseTable), 256);
    next->query.caseTable = reinterpret_cast<const unsigned char*>(next->caseTable.data());
  }
  const FfcSearchOps* ops = group.ops;
  if (ops && ops->open && ops->close && ops->atEnd && ops->location && ops->text) {
    // The program's reader works on its own thread: its files are read here,
    // before the worker matches their texts.
    std::vector<std::wstring> files;
    // Listing and reading block the caller until all files are through, so a large folder delays
    // the return of StartSearch.
    ListFiles(next->target, next->stop, files);
    for (std::wstring& f : files) {
      Document doc;
      doc.file = std::move(f);
      // A file the reader refuses is left out, and the search goes on.
      if (ReadDocument(*group.ops, group, doc)) next->documents.push_back(std::move(doc));
    }
    // Points into the job itself, which is shared by pointer and not copied, so the address holds
    // for the worker.
    next->target.documents = &next->documents;
  }
  next->goToSingle = goToSingle;
  next->pane = PaneWindow(pane);
  job = next;
  // Comes before the thread starts, so the first kMsgFresh finds the job already in the pane.
  PaneTakeJob(pane, next, help);
  // The worker gets a plain pointer on purpose: a shared one could make it the last owner,
  // destroying its own thread object from inside. StopSearch's join keeps the job alive long
  // enough.
  SearchJob* j = next.get();
  j->worker = std::thread([j] {
    auto sink = [j](std::vector<Hit>&& hits, const RunCounts& counts) {
      {
        // fresh and counts change together under the lock, so a reader holding it sees hits and
        // totals that belong to each other.
        std::lock_guard<std::mutex> hold(j->lock);
        for (Hit& h : hits) j->fresh.push_back(std::move(h));
        j->counts = counts;
      }
      // One message announces any number of batches: while posted is true, later hits just pile up
      // in fresh.
      if (!j->posted.exchange(true)) PostMessageW(j->pane, kMsgFresh, 0, 0);
    };
    Run(j->target, j->query, j->stop, j->files, sink);
    // Set before the last message, which goes out whatever posted says; otherwise the end of a
    // search could pass unnoticed.
    j->done = true;
    j->posted = true;
    PostMessageW(j->pane, kMsgFresh, 0, 0);
  });
  // The pane is shown without taking the focus. A search that may jump to a single hit leaves it
  // hidden unless asked.
  if (flags & ffcFindShowPane || !goToSingle) ShowWindow(PaneWindow(pane), SW_SHOWNA);
  return true;
}

}  // namespace ffc

using namespace ffc;

TRPANE3_API uint32_t TRPANE3_CALL ffcCreateEnv() {
  uint32_t h = NewHandle();
  gEnvs[h] = std::make_unique<Env>();
  return h;
}

TRPANE3_API void TRPANE3_CALL ffcDestroyEnv(uint32_t env) {
  auto it = gEnvs.find(env);
  if (it == gEnvs.end()) return;
  // The worker must end before the environment lets go of its job.
  it->second->StopSearch();
  gEnvs.erase(it);
}

// Answers 1 for a property it knows and 0 for an unknown handle or property. Texts are copied;
// windows and the help callback are kept as given.
TRPANE3_API int TRPANE3_CALL ffcSetEnvProp(uint32_t handle, int32_t prop, intptr_t value) {
  Env* env = FindEnv(handle);
  if (!env) return 0;
  switch (prop) {
    case ffcEnvOwner: env->owner = reinterpret_cast<HWND>(value); return 1;
    case ffcEnvResultsWindow: env->results = reinterpret_cast<HWND>(value); return 1;
    case ffcEnvFindText: env->findText = TextOf(value); return 1;
    case ffcEnvFolder: env->folder = TextOf(value); return 1;
    case ffcEnvStartFolder: env->startFolder = TextOf(value); return 1;
    case ffcEnvHelp: env->help = reinterpret_cast<FfcHelpCallback>(value); return 1;
    case ffcEnvCaseTable:
      // Zero switches the table off; anything else must point to 256 readable bytes.
      env->hasCaseTable = value != 0;
      if (value) std::memcpy(env->caseTable, reinterpret_cast<const void*>(value), 256);
      return 1;
  }
  return 0;
}

TRPANE3_API int TRPANE3_CALL ffcGetEnvProp(uint32_t handle, int32_t prop, intptr_t* value) {
  Env* env = FindEnv(handle);
  if (!env || !value) return 0;
  switch (prop) {
    case ffcEnvOwner: *value = reinterpret_cast<intptr_t>(env->owner); return 1;
    case ffcEnvResultsWindow: *value = reinterpret_cast<intptr_t>(env->results); return 1;
    // The caller gets the environment's own buffer, valid until this text is set again or the
    // environment is destroyed.
    case ffcEnvFindText: *value = reinterpret_cast<intptr_t>(env->findText.c_str()); return 1;
    case ffcEnvFolder: *value = reinterpret_cast<intptr_t>(env->folder.c_str()); return 1;
    case ffcEnvBusy: *value = env->Busy() ? 1 : 0; return 1;
  }
  return 0;
}

// Answers whether the event was handled, which is not the same as its outcome: ffcEvLoadState
// answers 1 even for a bad block and reports the result through out.
TRPANE3_API int TRPANE3_CALL ffcEnvEvent(uint32_t handle, int32_t event, const void* in, void* out) {
  Env* env = FindEnv(handle);
  if (!env) return 0;
  switch (event) {
    // Starts the list afresh; without it, ffcEvAddGroup appends to the groups already there.
    case ffcEvBeginGroups:
      env->groups.clear();
      env->hasAllText = false;
      return 1;
    case ffcEvAddGroup:
      if (!in) return 0;
      env->groups.push_back(GroupOf(*static_cast<const FfcGroup*>(in)));
      return 1;
    case ffcEvAllTextGroup:
      if (!in) return 0;
      env->allText = GroupOf(*static_cast<const FfcGroup*>(in));
      env->hasAllText = true;
      return 1;
    case ffcEvLoadState: {
      auto* block = static_cast<const FfcBlock*>(in);
      bool taken = block && ReadState(static_cast<const uint8_t*>(block->data), block->size, env->state);
      if (out) *static_cast<uint32_t*>(out) = taken ? 1 : 0;
      return 1;
    }
    case ffcEvSaveState: {
      auto* block = static_cast<const FfcBlock*>(in);
      auto* answer = static_cast<FfcSaveAnswer*>(out);
      if (!block || !answer) return 0;
      std::vector<uint8_t> bytes = WriteState(env->state);
      // The size is filled in before any check, so a call with null data learns the room it needs,
      // and one with too small a block gets ok 0 and the size to retry with.
      answer->size = uint32_t(bytes.size());
      answer->ok = 1;
      if (!block->data) return 1;
      if (block->size < bytes.size()) return answer->ok = 0, 0;
      std::memcpy(block->data, bytes.data(), bytes.size());
      return 1;
    }
    case ffcEvBeforeSave: env->StopSearch(); return 1;
  }
  return 0;
}

TRPANE3_API uint32_t TRPANE3_CALL ffcCreateOutput(const FfcOutputRecord* record) {
  if (!record) return 0;
  Pane* pane = NewPane(*record, false, record->env);
  if (!pane) return 0;
  // Taken only once the pane exists, so a failure leaves no handle behind.
  uint32_t h = NewHandle();
  gPanes[h] = pane;
  return h;
}

TRPANE3_API uint32_t TRPANE3_CALL ffcCreateChildOutput(const FfcOutputRecord* record) {
  // Unlike ffcCreateOutput, a child pane is refused without an owner window.
  if (!record || !record->owner) return 0;
  Pane* pane = NewPane(*record, true, record->env);
  if (!pane) return 0;
  uint32_t h = NewHandle();
  gPanes[h] = pane;
  return h;
}

TRPANE3_API void TRPANE3_CALL ffcDestroyOutput(uint32_t handle) {
  auto it = gPanes.find(handle);
  if (it == gPanes.end()) return;
  // A search that fills this pane ends first: its worker posts to the window.
  for (auto& [h, env] : gEnvs)
    if (env->job && env->job->pane == PaneWindow(it->second)) env->StopSearch();
  DeletePane(it->second);
  gPanes.erase(it);
}

TRPANE3_API int TRPANE3_CALL ffcSetOutProp(uint32_t handle, int32_t prop, intptr_t value) {
  Pane* pane = FindPane(handle);
  if (!pane || prop != ffcOutGotoCell) return 0;
  SetPaneGotoCell(pane, reinterpret_cast<FfcGotoCallback*>(value));
  return 1;
}

TRPANE3_API int TRPANE3_CALL ffcGetOutProp(uint32_t handle, int32_t prop, intptr_t* value) {
  Pane* pane = FindPane(handle);
  if (!pane || !value || prop != ffcOutWindow) return 0;
  *value = reinterpret_cast<intptr_t>(PaneWindow(pane));
  return 1;
}

TRPANE3_API int TRPANE3_CALL ffcRegOutputAttr(uint32_t handle, int32_t level, COLORREF colour) {
  Pane* pane = FindPane(handle);
  // There are four levels, 0 to 3.
  if (!pane || level < 0 || level > 3) return 0;
  SetPaneLevelColour(pane, level, colour);
  return 1;
}

TRPANE3_API int TRPANE3_CALL ffcOutputText(uint32_t handle, const FfcText* text) {
  Pane* pane = FindPane(handle);
  if (!pane || !text) return 0;
  // A null text still adds a message, an empty one.
  PaneAddMessage(pane, text->text ? text->text : L"", text->level);
  return 1;
}

TRPANE3_API int TRPANE3_CALL ffcGoFind(uint32_t handle) {
  Env* env = FindEnv(handle);
  // Refused while a search runs, and also when there is no pane to show results in.
  if (!env || env->Busy() || !ResultsPaneOf(env->results)) return 0;
  return RunFindDialog(*env) ? 1 : 0;
}

TRPANE3_API int TRPANE3_CALL ffcGoSilentFind(uint32_t handle, const FfcSilentFind* request) {
  Env* env = FindEnv(handle);
  // A busy environment refuses the request, although StartSearch on its own would stop the running
  // search and replace it.
  if (!env || !request || !request->group || !request->pattern || env->Busy()) return 0;
  const Group* group = env->FindGroup(request->group);
  if (!group) return 0;
  // StartSearch calls the program's reader while it still uses the group. Should that reader
  // refill the groups, a pointer into them would dangle; the copy does not.
  Group copy = *group;
  return env->StartSearch(copy, request->pattern, request->flags, request->options & ffcGoToSingle) ? 1 : 0;
}
