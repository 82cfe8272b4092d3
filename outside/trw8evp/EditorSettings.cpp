// The editor control's settings dialog and the handle of its result.
#include <windows.h>
#include <commdlg.h>

#include <memory>

#include "outside/tredit3/Colouring.h"
#include "outside/tredit3/EditSettings.h"
#include "outside/trw8evp/DialogTemplate.h"
#include "outside/trw8evp/EnvInternal.h"

namespace {
// The template items, the WM_COMMAND cases and the id in WM_DRAWITEM share these numbers. They
// stay clear of IDOK and IDCANCEL, which are 1 and 2.
enum {
  kIdFace = 202, kIdTab = 203, kIdClasses = 204, kIdColour = 205, kIdBold = 206, kIdItalic = 207,
  kIdSample = 208, kIdSize = 209
};
// Predefined window class atoms, passed to Item like the three in DialogTemplate.h.
constexpr WORD kListBox = 0x83, kComboBox = 0x85;

// A sample of the language: a comment over two lines shows the state carried on.
const wchar_t* const kSample[] = {
    L"// Образец", L"ФУНКЦИЯ ТИП_ЧИСЛО: Удв(ТИП_ЧИСЛО: X) /* комментарий",
    L"   в две строки */ Удв = X * 2.5", L"  Д = 01.02.2024; Т = \"строка\"", L"КОНЕЦ_ФУНКЦИИ"};

// State of one open dialog. It lives on the stack of envEditorSettingDialog, and SettingsProc
// reaches it through DWLP_USER. The settings are a working copy, so Cancel loses nothing of the
// caller's; result is the caller's slot, filled only on OK.
struct Dialog {
  tre::EditSettings settings;
  EdColourRecord colouring{};
  void** result = nullptr;
};

// Reads an unsigned number. An empty or unreadable field gives -1, which falls below every lower
// limit in TakeFields, so no separate error path is needed.
int IntOf(HWND dlg, int id) {
  BOOL ok = FALSE;
  int v = static_cast<int>(GetDlgItemInt(dlg, id, &ok, FALSE));
  return ok ? v : -1;
}

// The limit passed to Windows counts the terminator, so at most LF_FACESIZE - 1 characters, 31,
// come back.
std::wstring TextOf(HWND dlg, int id) {
  wchar_t buf[LF_FACESIZE + 1] = {};
  GetDlgItemTextW(dlg, id, buf, LF_FACESIZE);
  return buf;
}

// Font enumeration callback that fills the face list; combo carries the window handle. With
// DEFAULT_CHARSET Windows reports a face once per character set, so the exact search keeps each
// name single. Faces starting with @ are the rotated variants for vertical text.
int CALLBACK AddFixedFace(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM combo) {
  if ((lf->lfPitchAndFamily & 3) == FIXED_PITCH && lf->lfFaceName[0] != L'@' &&
      SendMessageW(reinterpret_cast<HWND>(combo), CB_FINDSTRINGEXACT, -1, reinterpret_cast<LPARAM>(lf->lfFaceName)) < 0)
    SendMessageW(reinterpret_cast<HWND>(combo), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lf->lfFaceName));
  // Zero would stop the enumeration.
  return 1;
}

// Maps the selected row to its style inside the working settings, so writing through the pointer
// edits them directly. The row number serves as an index into kClassNames, which holds because the
// list is filled in that order and is not sorted. Without a selection the answer is null, and
// callers must test for it.
tre::ClassStyle* Chosen(HWND dlg, Dialog& d) {
  LRESULT i = SendDlgItemMessageW(dlg, kIdClasses, LB_GETCURSEL, 0, 0);
  return i >= 0 && i < static_cast<LRESULT>(tre::kClassNames.size()) ? d.settings.Find(tre::kClassNames[i].cls)
                                                                      : nullptr;
}

// Brings the two check boxes in line with the selected class; with none selected both are cleared.
void ShowChosen(HWND dlg, Dialog& d) {
  tre::ClassStyle* c = Chosen(dlg, d);
  CheckDlgButton(dlg, kIdBold, c && (c->style & tre::kBold) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dlg, kIdItalic, c && (c->style & tre::kItalic) ? BST_CHECKED : BST_UNCHECKED);
}

// Paints the sample from the working settings: background first, then each character in the font
// and colour of its class. The four fonts are created for each paint and deleted at its end, so a
// changed face or size shows at the next repaint.
void DrawSample(const DRAWITEMSTRUCT& di, const Dialog& d) {
  HDC dc = di.hDC;
  RECT rc = di.rcItem;
  HBRUSH back = CreateSolidBrush(d.settings.background);
  FillRect(dc, &rc, back);
  DeleteObject(back);
  LOGFONTW lf{};
  // A negative height asks for the character height rather than the cell height. At 96 dots per
  // inch, 10 points give MulDiv(10, 96, 72) = 13, so lfHeight is -13.
  lf.lfHeight = -MulDiv(d.settings.points, GetDeviceCaps(dc, LOGPIXELSY), 72);
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  lstrcpynW(lf.lfFaceName, d.settings.face.c_str(), LF_FACESIZE);
  HFONT faces[4];
  // The index is the combination of style bits, so that style & 3 picks the font directly below.
  // This relies on kBold and kItalic being the two lowest bits.
  for (int i = 0; i < 4; ++i) {
    lf.lfWeight = i & tre::kBold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (i & tre::kItalic) != 0;
    faces[i] = CreateFontIndirectW(&lf);
  }
  // The saved state brings back the original font and clipping at the end.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, faces[0]);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int charW = std::max<int>(1, tm.tmAveCharWidth), y = rc.top + 2;
  bool inside = false;
  for (const wchar_t* line : kSample) {
    std::wstring s = line;
    std::vector<uint16_t> cls = tre::ColourLineWith(d.colouring, s, 512, inside);
    // Characters are drawn one at a time on a fixed grid, so a bold or italic face with other
    // widths cannot shift the columns. With charW 8 the character at index 3 starts 4 + 24 = 28
    // pixels from the left edge.
    for (size_t i = 0; i < s.size(); ++i) {
      const tre::ClassStyle& st = d.settings.Style(cls[i]);
      SelectObject(dc, faces[st.style & 3]);
      SetTextColor(dc, st.colour);
      ExtTextOutW(dc, rc.left + 4 + static_cast<int>(i) * charW, y, 0, nullptr, &s[i], 1, nullptr);
    }
    y += tm.tmHeight;
  }
  // This must come before the deletions: a font still selected into a device context must not be
  // deleted.
  RestoreDC(dc, saved);
  for (HFONT f : faces) DeleteObject(f);
}

// Takes the fields into the settings; false (and the field focused) when one is wrong.
bool TakeFields(HWND dlg, Dialog& d, bool focus) {
  std::wstring face = TextOf(dlg, kIdFace);
  int size = IntOf(dlg, kIdSize), tab = IntOf(dlg, kIdTab);
  // The first wrong field wins, in the order face, size, tab. Sizes run from 4 to 72 points and
  // tabs from 1 to 16 columns.
  int bad = face.empty() ? kIdFace : size < 4 || size > 72 ? kIdSize : tab < 1 || tab > 16 ? kIdTab : 0;
  if (bad) {
    if (focus) SetFocus(GetDlgItem(dlg, bad)), MessageBeep(MB_OK);
    return false;
  }
  // Nothing is stored until all three fields have passed, so the settings never hold half of an
  // edit. The face is cut to leave room for a terminator within kFaceChars.
  d.settings.face = face.substr(0, tre::kFaceChars - 1);
  d.settings.points = size;
  d.settings.tabWidth = tab;
  return true;
}

// Runs the dialog. Each accepted change goes into the working settings at once and the sample is
// repainted; OK turns those settings into bytes for the caller. Messages that arrive before
// WM_INITDIALOG find no state and are left to the default handling.
INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<Dialog*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<Dialog*>(lp);
      // Stored before the fields are filled, because filling an edit control already sends
      // EN_CHANGE back to this procedure. While the size is being set the tab field is still empty
      // and reads as -1, so TakeFields stores nothing yet.
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      HWND combo = GetDlgItem(dlg, kIdFace);
      HDC dc = GetDC(dlg);
      LOGFONTW all{};
      all.lfCharSet = DEFAULT_CHARSET;
      EnumFontFamiliesExW(dc, &all, AddFixedFace, reinterpret_cast<LPARAM>(combo), 0);
      ReleaseDC(dlg, dc);
      SetDlgItemTextW(dlg, kIdFace, d->settings.face.c_str());
      SetDlgItemInt(dlg, kIdSize, d->settings.points, FALSE);
      SetDlgItemInt(dlg, kIdTab, d->settings.tabWidth, FALSE);
      for (const tre::ClassName& c : tre::kClassNames)
        SendDlgItemMessageW(dlg, kIdClasses, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name));
      SendDlgItemMessageW(dlg, kIdClasses, LB_SETCURSEL, 0, 0);
      // Selecting a row by message sends no LBN_SELCHANGE, so the check boxes are set by hand.
      ShowChosen(dlg, *d);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (d && wp == kIdSample) DrawSample(*reinterpret_cast<DRAWITEMSTRUCT*>(lp), *d);
      return TRUE;
    case WM_COMMAND: break;
    default: return FALSE;
  }
  if (!d) return FALSE;
  int id = LOWORD(wp), code = HIWORD(wp);
  tre::ClassStyle* chosen = Chosen(dlg, *d);
  switch (id) {
    case IDOK:
      // A wrong field keeps the dialog open and takes the focus.
      if (!TakeFields(dlg, *d, true)) return TRUE;
      *d->result = new std::vector<uint8_t>(d->settings.Write());
      // The byte vector stored in the result now belongs to the caller, who reads it with
      // envGetDumpByHandle and releases it with envFreeHandle.
      EndDialog(dlg, IDOK);
      return TRUE;
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
    case kIdFace:
    case kIdSize:
    case kIdTab:
      // One test serves both control types: the edit fields send EN_CHANGE, the combo box sends
      // the CBN codes. Other notifications, such as focus changes, cause no repaint.
      if (code != EN_CHANGE && code != CBN_EDITCHANGE && code != CBN_SELCHANGE) return FALSE;
      if (code == CBN_SELCHANGE) {   // the edit part follows the list only after this message
        wchar_t face[LF_FACESIZE] = {};
        LRESULT i = SendDlgItemMessageW(dlg, kIdFace, CB_GETCURSEL, 0, 0);
        // The length leaves out the terminator, so it must stay below LF_FACESIZE for the name to
        // fit the buffer.
        if (i >= 0 && SendDlgItemMessageW(dlg, kIdFace, CB_GETLBTEXTLEN, i, 0) < LF_FACESIZE)
          SendDlgItemMessageW(dlg, kIdFace, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(face));
        // Puts the new name into the edit part now, so that TakeFields below reads it and not the
        // previous one.
        SetDlgItemTextW(dlg, kIdFace, face);
      }
      break;
    case kIdClasses:
      if (code == LBN_SELCHANGE) ShowChosen(dlg, *d);
      return TRUE;
    case kIdBold:
    case kIdItalic:
      // The style is rebuilt from both boxes whichever was clicked.
      if (chosen) chosen->style = (IsDlgButtonChecked(dlg, kIdBold) ? tre::kBold : 0) |
                                  (IsDlgButtonChecked(dlg, kIdItalic) ? tre::kItalic : 0);
      break;
    case kIdColour: {
      if (!chosen) return TRUE;
      // Static, so the custom colours a user mixes are still there when the colour dialog opens
      // again in this process.
      static COLORREF custom[16];
      CHOOSECOLORW cc{};
      cc.lStructSize = sizeof cc;
      cc.hwndOwner = dlg;
      cc.rgbResult = chosen->colour;
      cc.lpCustColors = custom;
      cc.Flags = CC_RGBINIT | CC_FULLOPEN;
      if (ChooseColorW(&cc)) chosen->colour = cc.rgbResult;
      break;
    }
    default: return FALSE;
  }
  // Quiet while the user is typing. On the way to size 12 the field holds 1, which is below 4; it
  // is refused without a beep and the sample keeps the last good values.
  TakeFields(dlg, *d, false);
  // The repaint comes back as WM_DRAWITEM and ends in DrawSample.
  InvalidateRect(GetDlgItem(dlg, kIdSample), nullptr, TRUE);
  return TRUE;
}
}  // namespace

TRW8EVP_API void TRW8EVP_CALL envManageState() {}

// Shows the modal settings dialog and answers TRUE only when it was closed with OK. The result is
// set to null first, so after Cancel or a failure there is no handle to free. Both records are
// optional: without them the dialog starts from the defaults of its own state.
TRW8EVP_API BOOL TRW8EVP_CALL envEditorSettingDialog(HWND owner, const EdSettingsRecord* settings,
                                                     void** result, const EdColourRecord* colouring) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!result) return FALSE;
    *result = nullptr;
    Dialog d;
    if (settings) d.settings.Read(settings->blob, settings->length);
    if (colouring) d.colouring = *colouring;
    d.result = result;
    using evp::kButton, evp::kEdit, evp::kStatic;
    evp::DialogTemplate t(L"Параметры редактора", 300, 232);
    // Item order is also the tab order, and the letter after & in a label moves the focus to the
    // control that follows. Each label therefore has to stand directly before its field. Labels
    // are never looked up, so they share the id 0xFFFF.
    t.Item(kStatic, L"&Шрифт:", SS_LEFT, 7, 9, 40, 8, 0xFFFF);
    // The height of 120 includes the dropped-down list, not just the closed box.
    t.Item(kComboBox, L"", CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 50, 7, 150, 120, kIdFace);
    t.Item(kStatic, L"&Размер:", SS_LEFT, 208, 9, 32, 8, 0xFFFF);
    t.Item(kEdit, L"", WS_BORDER | WS_TABSTOP | ES_NUMBER, 242, 7, 30, 12, kIdSize);
    t.Item(kStatic, L"&Табуляция:", SS_LEFT, 7, 27, 42, 8, 0xFFFF);
    t.Item(kEdit, L"", WS_BORDER | WS_TABSTOP | ES_NUMBER, 50, 25, 24, 12, kIdTab);
    t.Item(kStatic, L"Ц&вета:", SS_LEFT, 7, 45, 40, 8, 0xFFFF);
    // There is no LBS_SORT here on purpose of the lookup in Chosen: sorting would break the match
    // between rows and kClassNames.
    t.Item(kListBox, L"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 55, 140, 80, kIdClasses);
    t.Item(kButton, L"&Цвет...", BS_PUSHBUTTON | WS_TABSTOP, 155, 55, 53, 14, kIdColour);
    t.Item(kButton, L"&Жирный", BS_AUTOCHECKBOX | WS_TABSTOP, 155, 75, 60, 10, kIdBold);
    t.Item(kButton, L"&Курсив", BS_AUTOCHECKBOX | WS_TABSTOP, 155, 89, 60, 10, kIdItalic);
    t.Item(kStatic, L"", SS_OWNERDRAW, 7, 140, 286, 66, kIdSample);
    t.Item(kButton, L"ОК", BS_DEFPUSHBUTTON | WS_TABSTOP, 183, 212, 53, 14, IDOK);
    t.Item(kButton, L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 240, 212, 53, 14, IDCANCEL);
    // The call returns only after the dialog has closed, so passing the address of the local state
    // is sound.
    return DialogBoxIndirectParamW(evp::ThisModule(), t.Get(), owner, SettingsProc,
                                   reinterpret_cast<LPARAM>(&d)) == IDOK;
  });
}

// Meant for two calls: with a null buffer it answers the full size, with a buffer it copies and
// answers the number of bytes copied. For a dump of 100 bytes, length 40 copies the first 40,
// length 500 copies 100, and a negative length copies none.
TRW8EVP_API int32_t TRW8EVP_CALL envGetDumpByHandle(void* handle, void* buffer, int32_t length) {
  auto* dump = static_cast<std::vector<uint8_t>*>(handle);
  if (!dump) return 0;
  if (!buffer) return static_cast<int32_t>(dump->size());
  int32_t n = std::min<int32_t>(std::max<int32_t>(0, length), static_cast<int32_t>(dump->size()));
  memcpy(buffer, dump->data(), n);
  return n;
}

// Takes a handle from envEditorSettingDialog, once; null does nothing. Handles of other exports
// are of other types and must not come here.
TRW8EVP_API void TRW8EVP_CALL envFreeHandle(void* handle) { delete static_cast<std::vector<uint8_t>*>(handle); }
