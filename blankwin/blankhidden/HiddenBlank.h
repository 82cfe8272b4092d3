#pragma once
// A blank file worked on without being shown: it is loaded exactly as the
// window of a filled blank loads it (objects, formula section and events in
// their usual form), one processing step runs on it, and the window is gone
// again before it was ever shown. Its program is not run. A factory chooses
// the kind of processing; the caller owns the factory and the data.
#include <string>

#include "blankwin/blankview/BlankView.h"
#include "core/TBaseObj.h"

class TBlankProcessor : public TViewingMachine {
 public:
  void* Data = nullptr;     // handed through, not owned
  bool Processing = false;  // while Process runs
  bool Writable = false;    // the step may save the blank

  void AfterCreate() override;
  // Loads quietly (no wait window, no message, also when the load fails),
  // then runs Process once whatever the load gave.
  int OpenBlankFile(const std::string& file) override;
  virtual void Process(void* data) = 0;
  // False when a part cannot be made (the object is then to be freed).
  bool InitProcessor(const std::string& file, void* data);

 protected:
  explicit TBlankProcessor(TUiObject* parent) : TViewingMachine(parent) {}
};

class TBlankProcessorFactory : public TBaseObj {
 public:
  // The processor for the host's file; nil when it cannot be made.
  virtual TBlankProcessor* MakeProcessor(TUiObject* host, void* data, const std::string& file) = 0;
};

// The factory of one processor kind, made by its constructor (parent).
template <class Processor>
class TProcessorFactoryOf : public TBlankProcessorFactory {
 public:
  TBlankProcessor* MakeProcessor(TUiObject* host, void* data, const std::string& file) override {
    auto* p = new Processor(host);
    if (p->InitProcessor(file, data)) return p;
    TUiObject::Free(p);
    return nullptr;
  }
};

// The frame that holds a processor: minimised and never visible, it ends its
// own creation once the processor has loaded and processed the blank.
class TBlankHost : public TBlankViewFrame {
 public:
  TBlankProcessorFactory* Factory = nullptr;  // not owned
  void* Data = nullptr;                       // not owned

  static TBlankHost* Create(TUiObject* parent, TBlankProcessorFactory* factory, void* data, const std::string& file);
  TBlankHost(TUiObject* parent, const std::string& file) : TBlankViewFrame(parent, file) {}
  TUiWindow* CreateView(void* argument) override;
  void AfterCreate() override;
};

// Loads the blank in a host among the MDI children (a second window beside
// one that shows the same file), processes it and lets the host go. True when
// the host could be made; the processing reports through its own state.
bool ProcessBlankHidden(const std::string& file, TBlankProcessorFactory* factory, void* data);
