#pragma once
// Find in files inside blanks: a blank file read as a sequence of searchable
// texts (header, page lines, objects, formula section), each with the location
// text that brings a picked result back to its place.
#include <cstdint>
#include <string>
#include <vector>

struct FfcSearchOps;
struct FfcFileDesc;
class TBlankEditor;

struct TBlankLocation {
  uint8_t Kind = 0;  // 1 title .. 7 formula section, as the location kinds
  int32_t Line = 0;  // kinds 5 and 7
  std::string Name;  // kind 6
  std::string Text;  // what is searched
  // "текст бланка:4", "графа:СУММА", "заголовок бланка".
  std::string ToText() const;
};

// Appends the blank's searchable texts in the order a search reports them.
void CollectBlankTexts(TBlankEditor& blank, std::vector<TBlankLocation>& out);

class TBlankSearchSource {
 public:
  std::string FileName;
  uint32_t Flags = 0;
  std::vector<TBlankLocation> Items;
  size_t Index = 0;
  bool Collected = false;  // the blank loaded and its texts were taken

  // The blank processed hidden and its texts collected; false when it could not be loaded.
  bool Load();
  bool AtEnd(int32_t what) const { return what == 1 && Index >= Items.size(); }
  bool CurrentLocation(std::string& text) const;
  // Mode 2 moves on to the next text afterwards.
  bool CurrentText(int32_t mode, std::string& text);
};

// The open callback's work: nil for any kind but "blank", without flag 1, or
// when the blank does not load.
TBlankSearchSource* OpenBlankSearchSource(const FfcFileDesc* file);
void InitBlankSearchOps(FfcSearchOps& table);
