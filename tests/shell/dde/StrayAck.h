#pragma once
// Wine's DDE management library follows the data of a request with a positive
// acknowledgement, which the next request on the conversation would take as
// its (negative) answer. Our clients take the stray one from their queue.
#include <windows.h>
#include <dde.h>

inline void DropStrayAck() {
  MSG msg;
  const DWORD end = GetTickCount() + 200;
  while (!PeekMessageA(&msg, nullptr, WM_DDE_ACK, WM_DDE_ACK, PM_REMOVE)) {
    if (int(end - GetTickCount()) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
  }
  UINT_PTR status = 0, atom = 0;
  UnpackDDElParam(WM_DDE_ACK, msg.lParam, &status, &atom);
  FreeDDElParam(WM_DDE_ACK, msg.lParam);
  if (atom) GlobalDeleteAtom(ATOM(atom));
}
