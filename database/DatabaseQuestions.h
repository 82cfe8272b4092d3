#pragma once
// What the data layer asks the user about a database: the login and the
// choice of a database folder. The dialogs sit above this layer; the program
// installs them at start-up. Until then every question is answered "no".
#include <string>
#include <string_view>

struct TDatabaseQuestions {
  // Logs a user in to the database of UserDb, named and found as given:
  // true when the user got in.
  bool (*Login)(bool automatic, std::string_view dbName, std::string_view folder) = nullptr;
  // The folder of a database to open or create: descFile and readOnly in and
  // out; false when cancelled.
  bool (*ChooseFolder)(bool createNew, std::string& descFile, bool& readOnly) = nullptr;
};

// Installs the questions (all of them at once); an empty one uninstalls.
void SetDatabaseQuestions(const TDatabaseQuestions& questions);

bool AskLogin(bool automatic, std::string_view dbName, std::string_view folder);
bool AskDatabaseFolderChoice(bool createNew, std::string& descFile, bool& readOnly);
