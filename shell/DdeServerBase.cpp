// The DDE server base: the service "TRW" under the DDE management library,
// its topic and item lists, and the callback's dispatch to the operations.
#include "shell/DdeServerBase.h"

#include <algorithm>
#include <cstring>

#include "core/Text1251.h"
#include "core/UiText.h"

namespace {

// The library's callback receives no object pointer, so the one server of the process is found
// through this variable.
TDdeServerBase* gServer = nullptr;

constexpr char kService[] = "TRW";
constexpr uint16_t kSystemTopicText = 7036;
// Error codes handed to ReportError.
enum : int { kErrLinkFormat = 1, kErrInitialize, kErrService, kErrUnregister, kErrAdvise, kErrClipboard };

HDDEDATA CALLBACK DdeCallback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                              ULONG_PTR data1, ULONG_PTR) {
  // Without a server the null answer refuses the transaction.
  return gServer ? gServer->Callback(type, format, conv, hsz1, hsz2, data, data1) : nullptr;
}

// Compares letters by code page 1251, so Cyrillic names match regardless of case too.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (CharUpper1251(uint8_t(a[i])) != CharUpper1251(uint8_t(b[i]))) return false;
  return true;
}

// Returns the first match or null. The objects are held by pointer, so a result stays valid while
// the list grows and until its entry is removed.
template <class T>
T* FindByName(const std::vector<std::unique_ptr<T>>& list, const std::string& name) {
  for (const auto& n : list)
    if (SameName(n->Name, name)) return n.get();
  return nullptr;
}

template <class T>
T* FindByHandle(DWORD instance, const std::vector<std::unique_ptr<T>>& list, HSZ handle) {
  for (const auto& n : list)
    if (DdeCmpStringHandles(n->Handle, handle) == 0) return n.get();
  return nullptr;
}

// Erasing destroys the object and frees its string handle, so the caller must not use the pointer
// after a true result.
template <class T>
bool RemoveFrom(std::vector<std::unique_ptr<T>>& list, T* object) {
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& n) { return n.get() == object; });
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

}  // namespace

void SetDdeServerObject(TDdeServerBase* server) { gServer = server; }
TDdeServerBase* DdeServerObject() { return gServer; }

//--- names

TDdeName::TDdeName(DWORD instance, const std::string& name) : Name(name), Instance(instance) {
  // Without a library instance the name exists but has no handle, and the destructor frees
  // nothing.
  if (instance) Handle = DdeCreateStringHandleA(instance, Name.c_str(), CP_WINANSI);
}

TDdeName::~TDdeName() {
  if (Instance && Handle) DdeFreeStringHandle(Instance, Handle);
}

//--- the clipboard

bool PutClipboardBytes(HWND owner, UINT format, const std::string& bytes, bool emptyFirst) {
  // A clipboard another program holds a moment is tried again a few times.
  bool opened = false;
  // Ten tries with 50 milliseconds after each failed one: about half a second before giving up.
  for (int i = 0; i < 10 && !(opened = OpenClipboard(owner)); ++i) Sleep(50);
  if (!opened) return false;
  // Emptying discards the formats already there, so only the first of several formats placed
  // together may ask for it.
  if (emptyFirst) EmptyClipboard();
  bool placed = false;
  // The clipboard requires movable memory for such data.
  if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size())) {
    if (void* p = GlobalLock(block)) {
      std::memcpy(p, bytes.data(), bytes.size());
      GlobalUnlock(block);
      placed = SetClipboardData(format, block) != nullptr;
    }
    // After a successful SetClipboardData the system owns the block; only a refused one is still
    // ours to free.
    if (!placed) GlobalFree(block);
  }
  CloseClipboard();
  return placed;
}

// The link is service, topic and item, each ended by a zero, and one more zero. Topic "SALES" with
// item "r1c1" takes 4 + 6 + 5 + 1 = 16 bytes. The zeros are added as characters because a string
// literal would stop at them.
std::string DdeLinkBytes(const std::string& topic, const std::string& item) {
  std::string link = std::string(kService) + '\0' + topic + '\0' + item + '\0' + '\0';
  if (link.size() > 255) link.resize(255);
  return link;
}

//--- the base

void TDdeServerBase::Construct(HWND owner) {
  Owner = owner;
  Flags = 0;
  Confirmed = nullptr;
  LinkFormat = RegisterClipboardFormatA("LINK");
  if (!LinkFormat) ReportError(kErrLinkFormat);
  // Set after the link format, so a failure there is reported but does not stop the server;
  // CopyLink checks LinkFormat itself.
  Working = true;
  if (DdeInitializeA(&Instance, DdeCallback, 0, 0) != DMLERR_NO_ERROR) {
    // A zero instance makes Destruct skip the library's clean-up.
    Instance = 0;
    ReportError(kErrInitialize);
    return;
  }
  Service = DdeCreateStringHandleA(Instance, kService, CP_WINANSI);
  if (Service) {
    // Must be the first topic added: AddTopic and RemoveTopic notify the front of the list as the
    // system topic. AddTopic also returns null for a name already present, which here stops the
    // server.
    TDdeTopic* system = AddTopic(trw::UiText(kSystemTopicText));
    if (!system) {
      Working = false;
      return;
    }
    SystemTopic = system->Handle;
  }
  // The service is announced last, when the system topic is already there for clients to find.
  if (Working && !DdeNameService(Instance, Service, nullptr, DNS_REGISTER)) ReportError(kErrService);
}

// The order matters: the conversation is closed and the service withdrawn first, then the names
// go, since their destructors free handles through the instance, and the instance is closed last.
// With the instance at 0 a second call skips all this.
void TDdeServerBase::Destruct() {
  if (Instance) {
    if (Confirmed) DdeDisconnect(Confirmed);
    Confirmed = nullptr;
    if (Service && !DdeNameService(Instance, Service, nullptr, DNS_UNREGISTER)) ReportError(kErrUnregister);
    Items.clear();
    Topics.clear();
    if (Service) DdeFreeStringHandle(Instance, Service);
    Service = nullptr;
    SystemTopic = nullptr;
    DdeUninitialize(Instance);
    Instance = 0;
  }
  // Another server may have been set meanwhile; its entry is left alone.
  if (gServer == this) gServer = nullptr;
}

void TDdeServerBase::Disconnect() {
  if (Current.Conv) DdeDisconnect(Current.Conv);
}

// Acknowledges a poke only on the system topic, and only for PokeItem when one is set; 0 refuses.
UINT TDdeServerBase::Poke() {
  if (!SystemTopic || DdeCmpStringHandles(Current.Topic, SystemTopic) != 0) return 0;
  if (PokeItem && DdeCmpStringHandles(Current.Item, PokeItem) != 0) return 0;
  return DDE_FACK;
}

int TDdeServerBase::OnError(int code) {
  ReportError(code);
  return 1;
}

void TDdeServerBase::PostAdvise(TDdeTopic* topic) {
  if (!(Flags & kDdeAdvising) || !topic || !Instance) return;
  // A grid tells of its new data while it is still making it: the notice goes
  // out from the owner's queue, when the data is whole. Without an owner at once.
  if (Owner && PostMessageA(Owner, WmDdePostAdvise, 0, 0)) {
    // The name is kept instead of the pointer, because the topic may be removed before the message
    // arrives. A topic changed several times in between is listed once.
    if (std::find(pendingAdvise_.begin(), pendingAdvise_.end(), topic->Name) == pendingAdvise_.end())
      pendingAdvise_.push_back(topic->Name);
    return;
  }
  AdviseNow(topic);
}

void TDdeServerBase::FlushAdvise() {
  std::vector<std::string> pending;
  // The list is taken over before sending, so a notice raised meanwhile goes into a fresh list and
  // is not lost or mixed into this loop. Topics removed since then are not found and are skipped.
  pending.swap(pendingAdvise_);
  for (const std::string& name : pending)
    if (TDdeTopic* topic = FindTopic(name); topic && (Flags & kDdeAdvising)) AdviseNow(topic);
}

void TDdeServerBase::AdviseNow(TDdeTopic* topic) {
  // A null item stands for all items of the topic.
  if (DdePostAdvise(Instance, topic->Handle, nullptr)) return;
  // Wine's library takes no "all items": each item a link was made on is posted.
  bool posted = !Items.empty();
  // The call stands before "&& posted" so that a failure on one item does not keep the rest from
  // being posted. With no items at all the result is false and the error is reported.
  for (const auto& item : Items) posted = DdePostAdvise(Instance, topic->Handle, item->Handle) && posted;
  if (!posted) ReportError(kErrAdvise);
}

TDdeItem* TDdeServerBase::FindItemByHandle(HSZ handle) { return FindByHandle(Instance, Items, handle); }
TDdeTopic* TDdeServerBase::FindTopicByHandle(HSZ handle) { return FindByHandle(Instance, Topics, handle); }
TDdeItem* TDdeServerBase::FindItem(const std::string& name) { return FindByName(Items, name); }
TDdeTopic* TDdeServerBase::FindTopic(const std::string& name) { return FindByName(Topics, name); }

// A name already present gives the existing item, so repeated links on one item do not lengthen
// the list.
TDdeItem* TDdeServerBase::AddItem(const std::string& name) {
  if (TDdeItem* item = FindItem(name)) return item;
  Items.push_back(std::make_unique<TDdeItem>(Instance, name));
  return Items.back().get();
}

void TDdeServerBase::RemoveItem(TDdeItem* item) {
  if (item) RemoveFrom(Items, item);
}

// Returns the topic only when it is new and null when the name exists; use FindTopic to get an
// existing one. The system topic is notified in both cases.
TDdeTopic* TDdeServerBase::AddTopic(const std::string& name) {
  TDdeTopic* added = nullptr;
  if (!FindTopic(name)) {
    Topics.push_back(std::make_unique<TDdeTopic>(Instance, name));
    added = Topics.back().get();
  }
  // Clients watching "SYSTEM" learn that the topic list changed.
  if (!Topics.empty()) PostAdvise(Topics.front().get());
  return added;
}

void TDdeServerBase::RemoveTopic(TDdeTopic* topic) {
  // The topic is destroyed within this condition, so nothing below may touch it.
  if (!topic || !RemoveFrom(Topics, topic)) return;
  if (!Topics.empty()) PostAdvise(Topics.front().get());
}

std::string TDdeServerBase::TopicList() {
  std::string list;
  for (const auto& t : Topics) {
    if (!list.empty()) list += ',';
    list += t->Name;
  }
  if (list.size() > 255) list.resize(255);
  return list;
}

HDDEDATA TDdeServerBase::MakeDataHandle(HSZ item, const std::string& text) {
  // The size includes the terminating zero, unlike the range data, which is sent without one.
  return DdeCreateDataHandle(Instance, LPBYTE(text.c_str()), DWORD(text.size() + 1), 0, item, CF_TEXT, 0);
}

// Empties the clipboard first, so it has to run before other formats are added.
bool TDdeServerBase::CopyLink(const std::string& topic, const std::string& item) {
  const bool placed = LinkFormat && PutClipboardBytes(Owner, LinkFormat, DdeLinkBytes(topic, item), true);
  if (!placed) ReportError(kErrClipboard);
  return placed;
}

HDDEDATA TDdeServerBase::Callback(UINT type, UINT, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR data1) {
  // Stored before the dispatch because operations such as Request, Poke and Disconnect take no
  // arguments and read the transaction from here.
  Current.Type = type;
  Current.Conv = conv;
  Current.Topic = hsz1;
  Current.Item = hsz2;
  switch (type) {
    case XTYP_CONNECT:
      if (!AcceptConnect()) return nullptr;
      Flags |= kDdeConnected;
      // Any non-zero value accepts the connection.
      return HDDEDATA(1);
    case XTYP_CONNECT_CONFIRM: Confirmed = conv; return nullptr;
    case XTYP_DISCONNECT:
      // Drops the flags of the ended conversation, advising among them unless kDdeKeptFlags holds
      // it.
      Flags &= kDdeKeptFlags;
      if (Confirmed == conv) Confirmed = nullptr;
      Disconnect();
      return nullptr;
    case XTYP_ADVSTART: {
      Flags |= kDdeAdvising;
      // The item is kept for the advise notices (see PostAdvise).
      char name[256] = {};
      if (hsz2 && DdeQueryStringA(Instance, hsz2, name, sizeof name, CP_WINANSI)) AddItem(name);
      return HDDEDATA(UINT_PTR(AdviseStart()));
    }
    case XTYP_ADVSTOP: Flags &= ~kDdeAdvising; return HDDEDATA(UINT_PTR(AdviseStop()));
    case XTYP_ADVREQ: return AdviseRequest();
    case XTYP_REQUEST: return Request();
    case XTYP_POKE: return HDDEDATA(UINT_PTR(Poke()));
    case XTYP_EXECUTE: {
      // At most 254 bytes are read, so the last one is free for the terminating zero; a longer
      // command is cut.
      char command[255] = {};
      if (data) DdeGetData(data, LPBYTE(command), 254, 0);
      command[254] = 0;
      return HDDEDATA(UINT_PTR(Execute(command) ? DDE_FACK : 0));
    }
    // The library passes the error code in the low word.
    case XTYP_ERROR: return HDDEDATA(INT_PTR(OnError(int(LOWORD(data1)))));
  }
  return nullptr;
}
