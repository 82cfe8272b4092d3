#pragma once
// A blank written as an XML document or as the text of its formula section,
// and a blank file made from an XML document. Each loads the blank hidden, as
// its viewing window would; what travels beyond the header and the formula
// section depends on the program's hidden mode.
#include <string>

// The XML file is named from the target as for every converted file (the
// extension XML added); true when the document was written.
bool BlankToXml(const std::string& blankFile, const std::string& target);
// The formula section's lines into a text file (the extension TXT added);
// true when the blank could be processed.
bool BlankToText(const std::string& blankFile, const std::string& target);
// A new blank file from the XML document (the extension XML added to a name
// without one), named from the target and found in the blank folders. An
// existing blank is replaced only with makeBackup, and then kept as ".BAK";
// a blank that could not be read whole is deleted again. True when written.
bool XmlToBlank(const std::string& xmlFile, const std::string& target, bool makeBackup);
