// Shows the editor control with a coloured sample until the window is closed
// (for screenshots: tredit3_shot.sh).
#include <string>

#include "outside/Tredit3Host.h"

// Hosts the editor control in a frame window, loads a short sample into it and keeps it on screen.
// With the argument "settings" it opens the settings dialog instead of waiting for the window to
// close.
int main(int argc, char** argv) {
  Tredit3Host host;
  if (!host.ctrl) return 1;
  SetWindowTextW(host.frame, L"tredit3: образец");
  std::wstring text =
      L"// Библиотека: удвоение\r\n"
      L"ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X) /* комментарий\r\n"
      L"   в две строки */\r\n"
      L"  Удв = X * 2.5  // число\r\n"
      L"  Т = \"строка /* не комментарий */\"\r\n"
      L"\tЕСЛИ X > 10 ТО Удв = 0 КОНЕЦ_ЕСЛИ\r\n"
      L"КОНЕЦ_ФУНКЦИИ\r\n";
  // The length argument is the index of the last character, hence size minus one.
  ED(edLoadText)(host.ctrl, text.c_str(), static_cast<int32_t>(text.size()) - 1);
  host.Show();
  SetFocus(host.hwnd);
  ED(edSetCaretPosition)(host.ctrl, 3, 2);
  SendMessageW(host.hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(30, 3 * 16 + 4));
  if (argc > 1 && std::string(argv[1]) == "settings") {   // the settings dialog over it
    void* result = nullptr;
    if (EVP(envEditorSettingDialog)(host.frame, nullptr, &result, &host.colour)) EVP(envFreeHandle)(result);
    return 0;
  }
  // The frame is checked before each GetMessageW, so the loop ends without WM_QUIT.
  MSG msg;
  while (IsWindow(host.frame) && GetMessageW(&msg, nullptr, 0, 0) > 0) TranslateMessage(&msg), DispatchMessageW(&msg);
  return 0;
}
