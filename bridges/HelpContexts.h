#pragma once
// The program's help: the viewer of the environment library over the
// documentation folder "docs", and the numbered help contexts and menu help
// texts turned into the viewer's topic names.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct THelpContext {
  int16_t context;
  const char* topic;
};
std::span<const THelpContext> HelpContextTable();
// The first entry of the number; nil when the table lacks it.
const char* HelpContextTopic(int context);

// "*name": a topic of the viewer named in a help text.
bool IsGuideHelpText(std::string_view text);
std::string MakeGuideHelpText(std::string_view name);

// The documentation folder: "docs" beside the program, else in the current
// folder; empty when neither is a folder.
std::string FindDocsFolder(std::string_view programFolder);

void HelpInit();  // after the environment library is bound
void HelpDone();
bool HelpOn();
std::string GetDocsFolder();  // empty while help is off

void HelpShowContents();
void HelpShowUsage();
void HelpShowKeyword(const char* text);
void HelpShowTopic(const char* topic, const char* second);
// -3 the page on using help; a number missing from the table is reported.
void HelpShowContext(int context);
// A guide help text of a menu item (blank or typical-operations file of kind
// 1 or 2) to the viewer's command help; works without the documentation folder.
void HelpForMenuItem(std::string_view text, int fileKind, int context);
// What HelpForMenuItem hands the viewer; false when it hands nothing.
bool HelpMenuItemRequest(std::string_view text, int fileKind, int context, std::string& name, const char*& topic);
