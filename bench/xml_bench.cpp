// A document of 200,000 elements written through the blank files' XML helpers
// and read back through them, beside xmllint (Debian's libxml2-utils, a
// native program Wine starts in the same run) parsing and writing the same
// file. Prints figures; fails when the document does not read back whole.
//
//   xml_bench [elements]   (200000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "blanks/XmlHelpers.h"
#include "bench/BenchLayer.h"
#include "core/EnvLib.h"

namespace {

using bench::Now;

// xmllint's own parse and save times in seconds (its --timing lines), or
// negative when it cannot be started. Wine starts a native program without a
// process to wait for, so its answer file is watched until the last line.
bool RunXmllint(const std::string& unixFile, double& parse, double& save) {
  parse = save = -1;
  if (GetFileAttributesA("Z:\\usr\\bin\\xmllint") == INVALID_FILE_ATTRIBUTES) return false;
  std::string tag = "/tmp/trwxmlbench" + std::to_string(GetCurrentProcessId());
  std::string answer = "Z:" + tag + ".timing";
  for (auto& c : answer)
    if (c == '/') c = '\\';
  DeleteFileA(answer.c_str());
  std::string cmd = "Z:\\bin\\sh -c \"/usr/bin/xmllint --timing --output " + tag + ".out.xml " + unixFile +
                    " 2> " + tag + ".timing; echo END >> " + tag + ".timing\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string text;
  for (int waited = 0; waited < 6000 && text.find("END") == std::string::npos; ++waited) {
    Sleep(50);
    text.clear();
    if (FILE* r = std::fopen(answer.c_str(), "rb")) {
      char buf[512];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, r)) > 0) text.append(buf, n);
      std::fclose(r);
    }
  }
  auto ms = [&](const char* what) {
    size_t at = text.find(what);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + strlen(what)) / 1000.0;
  };
  parse = ms("Parsing took ");
  save = ms("Saving took ");
  DeleteFileA(answer.c_str());
  std::string out = "Z:" + tag + ".out.xml";
  for (auto& c : out)
    if (c == '/') c = '\\';
  DeleteFileA(out.c_str());
  return parse >= 0 && save >= 0;
}

bool Write(const std::string& file, int elements) {
  PStr c;
  if (!XmlCreateDoc(PStr(file), PStr("list"), c)) return false;
  XmlSetError(0);
  bool ok = true;
  for (int i = 0; i < elements && ok; ++i)
    ok = XmlAddChild(c, PStr("item")) && XmlPutAttrInt(c, PStr("n"), i) &&
         XmlPutAttrStr(c, PStr("name"), PStr("\xD1\xF2\xF0\xEE\xEA\xE0 " + std::to_string(i))) &&
         XmlPutAttrBool(c, PStr("state"), i % 2 == 0) && XmlPutTextInt(c, i * 7) && XmlToParent(c);
  ok = XmlSaveDoc(c) && ok;
  XmlFreeSession();
  return ok;
}

// The number of elements read back whole; -1 when reading fails.
long long Read(const std::string& file) {
  PStr c;
  BlankXmlSession = TXmlSession::Create();
  XmlSetError(0);
  if (!BlankXmlSession || BlankXmlSession->OpenFile(PStr(file), PStr(), c) != 0) return -1;
  long long count = 0;
  bool more = XmlFindChild(c, PStr("item"));
  while (more) {
    int32_t n = -1, text = -1;
    bool state = false;
    PStr name;
    if (!XmlGetAttrInt(c, PStr("n"), n) || !XmlGetAttr(c, PStr("name"), name) ||
        !XmlGetAttrBool(c, PStr("state"), state) || !XmlGetTextInt(c, text) || n != count || text != n * 7 ||
        state != (n % 2 == 0))
      break;
    ++count;
    if (!XmlNextSibling(c, more)) break;
  }
  BlankXmlSession->CloseFile(c);
  XmlFreeSession();
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const int elements = argc > 1 ? std::atoi(argv[1]) : 200000;
  if (!LoadEnvLibrary()) {
    std::printf("  trw8evp.dll is missing\n");
    return 1;
  }
  std::string unixFile = "/tmp/trwxmlbench" + std::to_string(GetCurrentProcessId()) + ".xml";
  std::string file = "Z:" + unixFile;
  for (auto& ch : file)
    if (ch == '/') ch = '\\';

  double start = Now();
  bool written = Write(file, elements);
  double writeSeconds = Now() - start;
  start = Now();
  long long read = Read(file);
  double readSeconds = Now() - start;
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &d);
  std::printf("  %d elements, a file of %lu bytes\n", elements, d.nFileSizeLow);
  std::printf("  %-44s %9.3f s\n", "written through the helpers", writeSeconds);
  std::printf("  %-44s %9.3f s\n", "read back through the helpers", readSeconds);
  double parse = 0, save = 0;
  if (RunXmllint(unixFile, parse, save)) {
    std::printf("  %-44s %9.3f s\n", "xmllint parsing the file", parse);
    std::printf("  %-44s %9.3f s\n", "xmllint writing it", save);
    std::printf("  %-44s %9.2f\n", "ratio, written and read / xmllint's", (writeSeconds + readSeconds) / (parse + save));
  } else {
    std::printf("  xmllint is missing (Debian package libxml2-utils): its figures left out\n");
  }
  DeleteFileA(file.c_str());
  if (!written || read != elements) {
    std::printf("  FAILED: written %s, %lld of %d elements read back\n", written ? "whole" : "not whole", read, elements);
    return 1;
  }
  return 0;
}
