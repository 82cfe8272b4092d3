#pragma once
// Where the choice of a database folder starts.
#include <string>

// The common folder of the deployment settings when one is set, else the program's folder.
std::string DefaultFolderForChoice();
