/*
 * Builds a Win32 dialog template as a growing byte vector, ready for the DialogBoxIndirectParam
 * family. The constructor writes the header with a control count of zero, each Item call appends
 * one control and raises that count in place, and Get hands out the bytes. That pointer goes stale
 * once a later Item grows the vector, so all controls go in first.
 */
#pragma once
// Dialogs the library builds in memory, in its own module.
#include <windows.h>

#include <string>
#include <vector>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace evp {

// The linker places __ImageBase at the module's load address, which is also its instance handle.
inline HINSTANCE ThisModule() { return (HINSTANCE)&__ImageBase; }

// An in-memory dialog template: header, then one item per control, DWORD-aligned.
class DialogTemplate {
 public:
  DialogTemplate(const std::wstring& title, short cx, short cy) {
    Add<DWORD>(DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    Add<DWORD>(0);
    countAt_ = data_.size();
    Add<WORD>(0);
    Add<short>(0), Add<short>(0), Add<short>(cx), Add<short>(cy);
    Add<WORD>(0), Add<WORD>(0);  // no menu, default class
    Text(title);
    // DS_SETFONT in the style obliges the header to end with a point size and a face name.
    Add<WORD>(8);
    Text(L"MS Shell Dlg");
  }
  void Item(WORD atom, const std::wstring& text, DWORD style, short x, short y, short cx, short cy, WORD id) {
    while (data_.size() % 4) data_.push_back(0);
    Add<DWORD>(style | WS_CHILD | WS_VISIBLE);
    Add<DWORD>(0);
    Add<short>(x), Add<short>(y), Add<short>(cx), Add<short>(cy);
    Add<WORD>(id);
    Add<WORD>(0xFFFF), Add<WORD>(atom);
    Text(text);
    Add<WORD>(0);
    // The count is reached by offset, because growth may have moved the bytes.
    ++*reinterpret_cast<WORD*>(&data_[countAt_]);
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(data_.data()); }

 private:
  template <class T>
  void Add(T v) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    data_.insert(data_.end(), p, p + sizeof v);
  }
  void Text(const std::wstring& s) {
    for (wchar_t c : s) Add<WORD>(c);
    Add<WORD>(0);
  }
  std::vector<BYTE> data_;
  size_t countAt_ = 0;
};
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82;

}  // namespace evp
