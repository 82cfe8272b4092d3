#pragma once
// Message boxes: every message, warning, error and question of the program is
// shown by ShowMessageBoxZ from a text and a 16-bit kind word, through the modal
// seam (core/ModalSeam.h). Texts are code page 1251.
//
// Kind word:
//   bits 0-1  caption and icon: 0 "Внимание !" exclamation, 1 "Ошибка" stop,
//             2 "Информация" information, 3 "Подтвердите" question
//   bits 4-6  buttons: 0 OK, 1 OK Cancel, 2 Yes No, 3 Yes No Cancel,
//             4 Retry Cancel, 5 Abort Retry Ignore
//   0x100     the owner window's title takes the caption's place
//   0x200     the second button is the default
// Other bits change nothing. A box without a usable owner, or owned by the main
// window, is captioned with the application's title (when there is an
// application). Answers are the Windows button codes (IDOK ... IDNO); a failed
// box answers 0, which is neither Yes nor OK.
#include <cstdint>
#include <string_view>

class TUiObject;

constexpr uint16_t kMbWarning = 0x00;
constexpr uint16_t kMbError = 0x01;
constexpr uint16_t kMbInfo = 0x02;
constexpr uint16_t kMbConfirm = 0x03;
constexpr uint16_t kMbOk = 0x00;
constexpr uint16_t kMbOkCancel = 0x10;
constexpr uint16_t kMbYesNo = 0x20;
constexpr uint16_t kMbYesNoCancel = 0x30;
constexpr uint16_t kMbRetryCancel = 0x40;
constexpr uint16_t kMbAbortRetryIgnore = 0x50;
constexpr uint16_t kMbOwnerTitle = 0x100;
constexpr uint16_t kMbDefButton2 = 0x200;

// A box from a short string: a text longer than 255 characters loses its
// middle ("..."), never its end.
int ShowMessageBox(TUiObject* owner, std::string_view text, uint16_t kind);
// A box from a zero-terminated text; characters 3 are removed from the buffer.
int ShowMessageBoxZ(TUiObject* owner, char* text, uint16_t kind);
// A box with an explicit caption and a raw MessageBox style.
int ShowMessageBoxCaption(TUiObject* owner, std::string_view text, std::string_view caption,
                          unsigned style);

// How many boxes were shown so far: a caller tells by it whether a failure
// below it was already explained to the user.
uint32_t MessageBoxesShown();

// The helpers the whole program calls.
void ShowWarningBox(TUiObject* owner, std::string_view text);
int ShowErrorBox(TUiObject* owner, std::string_view text);
int ShowInfoBox(TUiObject* owner, std::string_view text);
// A question with Yes and No (the kind gives caption, icon and default button);
// " ?" is appended when the text, without its trailing blanks, lacks a "?".
bool AskYesNo(TUiObject* owner, std::string_view text, uint16_t kind);
// "Вы уверены ?" with Yes and No.
bool AskSure(TUiObject* owner);
bool AskOkCancel(TUiObject* owner, std::string_view text);
