#pragma once
// The windows of batch compilation and publishing, installed into the
// compiler side as its batch hooks.
#include <string>

class TUiObject;

// "&Да" 1, "&Все" 2 (no more questions), "&Нет" or closing 0.
int AskContinueBatchDialog(const std::string& text);
void InstallBatchWindows();
