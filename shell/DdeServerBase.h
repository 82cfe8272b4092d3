#pragma once
// The program's DDE server under the Windows DDE management library: the
// service "TRW" with its topics and items and their string handles, the one
// callback that turns the library's transactions into virtual operations,
// data handles, advise notices and DDE links on the clipboard ("LINK"). What
// a topic or an item means is the descendant's business. Failures go to
// ReportError and are never shown: the program works on without DDE.
#include <windows.h>
#include <ddeml.h>

#include <memory>
#include <string>
#include <vector>

#include "tables/DdeCells.h"
#include "tables/TDdeTableGrid.h"

// A name with its string handle in the server's instance.
class TDdeName {
 public:
  std::string Name;
  DWORD Instance = 0;
  HSZ Handle = nullptr;
  TDdeName(DWORD instance, const std::string& name);
  virtual ~TDdeName();
  TDdeName(const TDdeName&) = delete;
  TDdeName& operator=(const TDdeName&) = delete;
};
class TDdeTopic : public TDdeName {
 public:
  using TDdeName::TDdeName;
};
class TDdeItem : public TDdeName {
 public:
  using TDdeName::TDdeName;
};

// Posted to the owner window: the advise notices waiting go out (FlushAdvise).
constexpr UINT WmDdePostAdvise = WM_APP + 0x146;

// Transaction flags.
constexpr uint32_t kDdeConnected = 0x01, kDdeAdvising = 0x02, kDdeKeptFlags = 0x20;

class TDdeServerBase : public TDdeTopicServer {
 public:
  DWORD Instance = 0;
  HWND Owner = nullptr;
  uint32_t Flags = 0;
  struct {
    UINT Type = 0;
    HCONV Conv = nullptr;
    HSZ Topic = nullptr, Item = nullptr;
  } Current;
  HSZ Service = nullptr;
  HSZ SystemTopic = nullptr;
  HSZ PokeItem = nullptr;  // set by a descendant that takes pokes of one item
  std::vector<std::unique_ptr<TDdeTopic>> Topics;
  std::vector<std::unique_ptr<TDdeItem>> Items;
  bool Working = false;
  UINT LinkFormat = 0;
  HCONV Confirmed = nullptr;

  TDdeServerBase() = default;
  ~TDdeServerBase() override = default;
  TDdeServerBase(const TDdeServerBase&) = delete;
  TDdeServerBase& operator=(const TDdeServerBase&) = delete;

  // Registers the service; failures are reported and leave the object.
  void Construct(HWND owner);
  // The most derived destructor calls it, while its operations still stand.
  virtual void Destruct();

  virtual void ReportError(int code) = 0;
  virtual bool AcceptConnect() = 0;
  virtual void Disconnect();
  virtual HDDEDATA Request() = 0;
  virtual bool Execute(const std::string& command) = 0;
  virtual UINT Poke();
  virtual HDDEDATA AdviseRequest() { return Request(); }
  virtual bool AdviseStart() = 0;
  virtual bool AdviseStop() { return true; }
  virtual int OnError(int code);
  void PostAdvise(TDdeTopic* topic) override;
  virtual HDDEDATA ItemData() = 0;
  virtual TDdeItem* FindItemByHandle(HSZ handle);
  virtual TDdeItem* AddItem(const std::string& name);
  virtual void RemoveItem(TDdeItem* item);
  virtual TDdeItem* FindItem(const std::string& name);
  virtual TDdeTopic* FindTopic(const std::string& name);
  virtual TDdeTopic* FindTopicByHandle(HSZ handle);
  TDdeTopic* AddTopic(const std::string& name) override;
  void RemoveTopic(TDdeTopic* topic) override;
  // The 0-based rectangle an item names; false refuses the item.
  virtual bool ParseRange(const std::string& item, RECT& rect) = 0;

  // Every topic's name joined by "," (at most 255 characters).
  std::string TopicList();
  // A CF_TEXT data handle of the text with its terminating zero.
  HDDEDATA MakeDataHandle(HSZ item, const std::string& text);
  // Puts "TRW", the topic and the item on the emptied clipboard as "LINK".
  bool CopyLink(const std::string& topic, const std::string& item);

  // Sends the advise notices of the topics that changed since the last time.
  void FlushAdvise();

  HDDEDATA Callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR data1);

 private:
  std::vector<std::string> pendingAdvise_;  // names of topics whose notices wait
  void AdviseNow(TDdeTopic* topic);
};

// The one server the library's callback reaches; the descendant sets it.
void SetDdeServerObject(TDdeServerBase* server);
TDdeServerBase* DdeServerObject();
// The bytes of the "LINK" format for a topic and an item.
std::string DdeLinkBytes(const std::string& topic, const std::string& item);
// Puts the bytes on the clipboard in the format for the owner window; true when placed.
bool PutClipboardBytes(HWND owner, UINT format, const std::string& bytes, bool emptyFirst);
