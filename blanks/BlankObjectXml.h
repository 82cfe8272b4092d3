#pragma once
// The common part of every placed object's XML element, the child
// "location", and the object made from an element by its "type" word.
#include "editors/EditorObjects.h"

// Writes "location" with X, Y, Width and Height under the cursor's node.
bool WriteBlankLocation(TBlankObject& o, const unsigned char* cursor);
// Reads "location" when it is there: each valid attribute replaces its field.
// False only when the cursor cannot return to the node.
bool ReadBlankLocation(TBlankObject& o, const unsigned char* cursor);
// A logical child: <name state="true|false"/>.
bool WriteStateChild(const unsigned char* cursor, const char* name, bool state);
// A child that is there sets the byte from a valid "state"; false only when
// the cursor cannot return.
bool ReadStateChild(const unsigned char* cursor, const char* name, uint8_t& state);

// The object that the "type" word of the cursor's element names, made through
// the editor's factory with its defaults and read from the element; nil for
// an unknown word or a failed read.
TBlankObject* CreateBlankObjectXml(TUniEditor* editor, const unsigned char* cursor);
