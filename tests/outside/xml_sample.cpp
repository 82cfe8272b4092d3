// xml_sample: the environment library's XML session as a program, for the
// comparison with xmllint (xml_readers.sh).
//   xml_sample copy IN OUT   reads IN and saves it as OUT; exit 1 (and the
//                            error's detail) when IN is refused
//   xml_sample build FOLDER  writes built1251.xml and builtutf8.xml
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/Text1251.h"
#include "outside/trw8evp/trw8evp.h"

namespace {

HMODULE gLib;
template <class F>
F Entry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(gLib, name)));
}
#define XML(name) Entry<decltype(&name)>(#name)

uint32_t gSession;

int Fail(int status) {
  char c[256], a[256], b[256];
  XML(envXMLGetLastError)(gSession, c, a, b);
  printf("refused (%d): %s %s\n", status, a, b);
  return 1;
}

#define CHECK(call)                 \
  do {                              \
    int rc_ = (call);               \
    if (rc_ != 0) return Fail(rc_); \
  } while (0)

int Build(const std::string& folder, const char* declaration, const char* name) {
  char root[256] = {}, c[256] = {}, from[256] = {};
  std::string file = folder + "\\" + name;
  CHECK(XML(envXMLCreateFile)(gSession, file.c_str(), declaration, "бланк"_ru, "", root));
  CHECK(XML(envXMLCloneCursor)(gSession, root, c));
  CHECK(XML(envXMLInsertNode)(gSession, c, "поле"_ru, -1));
  CHECK(XML(envXMLPutAttr)(gSession, c, "имя"_ru, "A&B <\"кавычки\"> 'один'\tтаб\r\nстрока"_ru));
  CHECK(XML(envXMLPutText)(gSession, c, "текст ]]> & <b>\r\nвторая"_ru));
  CHECK(XML(envXMLInsertNode)(gSession, c, "пустой"_ru, -1));
  int32_t found = 0;
  CHECK(XML(envXMLMoveTo)(gSession, c, kXmlMoveRoot, &found));
  CHECK(XML(envXMLInsertNode)(gSession, c, "первый"_ru, 0));
  // A character that 1251 lacks, read from a reference, copied in.
  CHECK(XML(envXMLOpenString)(gSession, "<i z='&#x4E2D;&#x1F600;'>&#x4E2D;</i>", "", from));
  CHECK(XML(envXMLCopyNodes)(gSession, from, root, -1));
  int32_t saved = 0;
  CHECK(XML(envXMLSaveFile)(gSession, root, "F", nullptr, &saved));
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  gLib = LoadLibraryA("trw8evp.dll");
  if (!gLib || argc < 3) return 2;
  gSession = XML(envXMLCreateSession)();
  std::string mode = argv[1];
  int result = 2;
  if (mode == "copy" && argc == 4) {
    char c[256] = {};
    int32_t saved = 0;
    int rc = XML(envXMLOpenFile)(gSession, argv[2], "", c);
    if (rc != 0) result = Fail(rc);
    else if ((rc = XML(envXMLSaveFile)(gSession, c, "F", argv[3], &saved)) != 0) result = Fail(rc);
    else result = saved ? 0 : 1;
  } else if (mode == "build") {
    result = Build(argv[2], "version='1.0' encoding='windows-1251'", "built1251.xml");
    if (result == 0) result = Build(argv[2], "version=\"1.0\" encoding=\"UTF-8\" standalone='yes'", "builtutf8.xml");
  }
  XML(envXMLCloseSession)(gSession);
  return result;
}
