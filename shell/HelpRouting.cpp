#include "shell/HelpRouting.h"

namespace {
TGuideTopicShower gShower = nullptr;
}

void SetGuideTopicShower(TGuideTopicShower shower) { gShower = shower; }

void ShowGuideTopic(int topic) {
  if (gShower) gShower(topic);
}

bool HelpAvailable() { return gShower != nullptr; }

void ShowHelpContents() { ShowGuideTopic(0); }
