// The test object as a local server: started by COM for "Trw.TestLocal",
// it serves until its last object is gone (or a minute passes unused).
#include <windows.h>
#include <objbase.h>

#include "TestObject.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  gModule = instance;
  if (FAILED(CoInitialize(nullptr))) return 1;
  DWORD cookie = 0;
  if (FAILED(CoRegisterClassObject(kTestLocalClsid, TestFactory(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
    CoUninitialize();
    return 2;
  }
  bool used = false;
  for (int idle = 0; idle < 600;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (gObjects) used = true;
    else if (used) break;
    else ++idle;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  CoRevokeClassObject(cookie);
  CoUninitialize();
  return 0;
}
