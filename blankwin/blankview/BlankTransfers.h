#pragma once
// The transfers of the blank windows with other files: the text of a filled
// blank (DOS or Windows code page, frames drawn again in characters), a page
// as a picture, and the imports of the blank editor; and the questions they ask.
#include <cstdint>
#include <string>
#include <vector>

class TUiObject;
class TViewingMachine;

// How the frames of a filled blank become characters (kFrameChars...).
struct TGraphicsConversionData {
  int Mode = 1;
};
// Which page goes out as a picture: page from 1, the colour switch, the
// resolution choice 0 to 4 (36, 72, 150, 300, 600 dots per inch).
struct TPictureExportData {
  int16_t Page = 1, PageCount = 1;
  bool Colour = false;
  int Resolution = 0;
};
// The two questions go through the modal seam with their data in the request;
// the dialog keeps the offered data. True for OK.
bool AskGraphicsConversion(TUiObject* owner, TGraphicsConversionData& data);
bool AskPictureExport(TUiObject* owner, TPictureExportData& data);
int PictureDpi(int choice);

class TFieldEditor;
// A line of the page with the character given at every column an object covers.
std::string LaidOutRow(TViewingMachine& view, int32_t row, char covered);
// A field's value as its lines on the page: at most its height, each at most its width.
std::vector<std::string> FieldValueLines(TFieldEditor& field);

// The lines of the filled blank as its text file has them (code page 866,
// or 1251 with windowsText), frames drawn in the mode.
std::vector<std::string> FilledBlankText(TViewingMachine& view, int mode, bool windowsText);

// The blank windows' transfers, for TBlankFileOp.
void InstallBlankTransfers();
