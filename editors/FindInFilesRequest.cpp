// The editors' requests to the output panes' find in files.
#include "editors/FindInFilesRequest.h"

#include "core/UiText.h"
#include "editors/FindInFiles.h"

namespace {
TLibrarySearch gSearch = SearchLibrariesSilently;
constexpr uint16_t kKwFunction = 17125, kKwVariable = 17129;
}  // namespace

void SetLibrarySearch(TLibrarySearch search) { gSearch = search; }

std::string DefinitionPattern(const std::string& name, bool variable) {
  // With the name Foo the result is an asterisk, the language's word, an asterisk, Foo and a
  // closing asterisk.
  return "*" + trw::UiText(variable ? kKwVariable : kKwFunction) + "*" + name + "*";
}

bool FindDefinitionInFiles(HWND owner, const std::string& name, bool variable) {
  // A null search set through SetLibrarySearch gives false before any pattern is built.
  return gSearch && gSearch(owner, DefinitionPattern(name, variable));
}
