// Stand-ins for subsystems not yet in the program (see the header).
#include "shell/PendingServices.h"

#include <cstring>

#include "accounting/THozOpFilter.h"
#include "accounting/ZofForm.h"
#include "accwindows/HozOpFilter.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/TBaseObj.h"
#include "core/TDataStream.h"
#include "core/UiText.h"
#include "formula/builtins/FilterObject.h"

namespace {

// The program-wide operations filter as the configuration file keeps it.
class TProgramOpFilter : public TBaseObj, public THozOpFilter {
 public:
  // Record filled by loading and written back by WriteTo; FilterNames answers from it.
  THozOpFilterFile File;
  bool WriteTo(TDataStream& s, uint16_t) override {
    // Folder and file name are taken from the current settings at each write, so names loaded
    // earlier are overwritten in the record and the stream gets the present ones.
    File.folder = FolderSettings().filtersDir;
    File.fileName = ConfigSettings.FilterFile;
    return WriteHozOpFilter(s, File);
  }
};

}  // namespace

TConfigObjectMakers PendingConfigObjectMakers() {
  TConfigObjectMakers m;
  m.NewFilter = []() -> TBaseObj* {
    auto* filter = new TProgramOpFilter;
    // Gives the new filter its defaults, so it is usable even if nothing is loaded into it.
    ResetHozOpFilter(*filter);
    return filter;
  };
  m.LoadFilter = [](TBaseObj* f, TDataStream& s, int version) {
    // The cast is unchecked, here and in the functions below: the object must be one that
    // NewFilter made.
    auto* filter = static_cast<TProgramOpFilter*>(f);
    return LoadHozOpFilter(*filter, s, version, filter->File);
  };
  // Gives the names as of the last load or write, so a later change of settings is not seen until
  // WriteTo runs.
  m.FilterNames = [](TBaseObj* f, std::string& folder, std::string& file) {
    auto* filter = static_cast<TProgramOpFilter*>(f);
    folder = filter->File.folder;
    file = filter->File.fileName;
    return true;
  };
  m.FilterOn = [](TBaseObj* f) { return static_cast<TProgramOpFilter*>(f)->IsEnabled(); };
  m.SwitchFilter = [](TBaseObj* f, bool on) {
    auto* filter = static_cast<TProgramOpFilter*>(f);
    // Only the hfEnabled bit changes; the other flags survive switching on and off.
    filter->Flags = uint8_t(on ? (filter->Flags | hfEnabled) : (filter->Flags & ~hfEnabled));
  };
  m.FilterFileName = [](std::string_view name) { return FilterFileName(name); };
  // The filter's own fields live in its file, as the filter dialog keeps them.
  m.LoadFilterFile = [](const std::string& file, TBaseObj* f) {
    return LoadFilterFile(file, *static_cast<TProgramOpFilter*>(f));
  };
  m.SaveFilterFile = [](const std::string& file, TBaseObj* f) {
    return SaveFilterFile(file, *static_cast<TProgramOpFilter*>(f));
  };
  SetZofFormMakers(m);
  return m;
}

void FreeRegisteredObjects() {}
