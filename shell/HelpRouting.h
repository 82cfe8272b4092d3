#pragma once
// Where the main window sends help: a guide topic or the help contents. The
// help viewer installs its own shower; without one nothing is shown.
using TGuideTopicShower = void (*)(int topic);  // topic 0: the contents
void SetGuideTopicShower(TGuideTopicShower shower);
void ShowGuideTopic(int topic);
void ShowHelpContents();
// A help viewer is there to show topics: help and its mode are offered.
bool HelpAvailable();
