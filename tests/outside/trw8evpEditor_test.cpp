// The environment library's entries for the editor control's settings.
#include <gtest/gtest.h>

#include "outside/Tredit3Host.h"
#include "outside/tredit3/EditSettings.h"

namespace {

TEST(EnvEditorSettings, DumpHandleAnswersLengthThenBytes) {
  // ASSERT rather than EXPECT, because the next line calls the entry: a null one has to leave the
  // test before that.
  ASSERT_NE(EVP(envManageState), nullptr);
  EVP(envManageState)();
  // No handle, no buffer and no room is answered with 0, and freeing a null handle has to return
  // quietly.
  EXPECT_EQ(EVP(envGetDumpByHandle)(nullptr, nullptr, 0), 0);
  EVP(envFreeHandle)(nullptr);
}

// The dialog starts from the settings given, shows a sample coloured by the
// callback and hands back the new block; Cancel hands back nothing.
TEST(EnvEditorSettings, DialogChangesFontTabAndColours) {
  tre::EditSettings start;
  start.points = 12;
  std::vector<uint8_t> blob = start.Write();
  EdSettingsRecord settings{blob.data(), static_cast<int32_t>(blob.size())};
  std::vector<ColourCall> calls;
  EdColourRecord colouring{TestColourer, &calls};
  void* result = reinterpret_cast<void*>(1);
  int sizeShown = 0;
  bool refusedBadSize = false;
  {
    // The script is set up before the dialog opens, since it has to act while
    // envEditorSettingDialog is still running and has not returned.
    DialogDriver drive(L"Параметры редактора", [&](HWND dlg) {
      BOOL ok = FALSE;
      sizeShown = static_cast<int>(GetDlgItemInt(dlg, 209, &ok, FALSE));
      TypeInto(GetDlgItem(dlg, 209), L"2");   // too small: the dialog stays
      Click(dlg, IDOK);
      refusedBadSize = IsWindow(dlg);
      TypeInto(GetDlgItem(dlg, 209), L"16");
      TypeInto(GetDlgItem(dlg, 203), L"4");
      // LB_SETCURSEL and CheckDlgButton send no notification to the parent, so each is followed by
      // a Click on the same control; without it the dialog would not hear of the change.
      SendDlgItemMessageW(dlg, 204, LB_SETCURSEL, 2, 0);   // keywords
      Click(dlg, 204);
      CheckDlgButton(dlg, 206, BST_UNCHECKED);
      Click(dlg, 206);
      CheckDlgButton(dlg, 207, BST_CHECKED);
      Click(dlg, 207);
      Click(dlg, IDOK);
    });
    HWND owner = CreateWindowW(L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(EVP(envEditorSettingDialog)(owner, &settings, &result, &colouring));
    DestroyWindow(owner);
  }
  EXPECT_EQ(sizeShown, 12);
  EXPECT_TRUE(refusedBadSize);
  ASSERT_NE(result, nullptr);
  // First call without a buffer to learn the length, second to fill one of that size. With room
  // for only 3 bytes the answer is 3, not the full length.
  int32_t n = EVP(envGetDumpByHandle)(result, nullptr, 0);
  ASSERT_GT(n, 0);
  std::vector<uint8_t> dump(n);
  EXPECT_EQ(EVP(envGetDumpByHandle)(result, dump.data(), n), n);
  EXPECT_EQ(EVP(envGetDumpByHandle)(result, dump.data(), 3), 3);
  EVP(envFreeHandle)(result);
  tre::EditSettings got;
  ASSERT_TRUE(got.Read(dump.data(), n));
  EXPECT_EQ(got.points, 16);
  EXPECT_EQ(got.tabWidth, 4);
  // An equality, not a bit test: italic has to be set and every other style bit gone.
  EXPECT_EQ(got.Style(kEdClsKeyword).style, tre::kItalic);
  EXPECT_FALSE(calls.empty());   // the sample went through the callback
  bool carried = false;
  for (const ColourCall& c : calls) carried |= c.flags == kEdCommentFlag;
  EXPECT_TRUE(carried);

  {
    DialogDriver drive(L"Параметры редактора", [&](HWND dlg) { Click(dlg, IDCANCEL); });
    // Owner, settings and colouring may all be null. result still holds the handle freed above, so
    // finding null afterwards proves that Cancel wrote to it.
    EXPECT_FALSE(EVP(envEditorSettingDialog)(nullptr, nullptr, &result, nullptr));
  }
  EXPECT_EQ(result, nullptr);
}

}  // namespace
