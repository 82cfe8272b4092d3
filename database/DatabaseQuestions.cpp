/*
 * Keeps one set of callbacks for the program and passes each question on to it; a callback not set
 * answers false and leaves the arguments untouched.
 */
#include "database/DatabaseQuestions.h"

namespace {
TDatabaseQuestions gQuestions;
}  // namespace

void SetDatabaseQuestions(const TDatabaseQuestions& questions) { gQuestions = questions; }

bool AskLogin(bool automatic, std::string_view dbName, std::string_view folder) {
  return gQuestions.Login && gQuestions.Login(automatic, dbName, folder);
}

bool AskDatabaseFolderChoice(bool createNew, std::string& descFile, bool& readOnly) {
  return gQuestions.ChooseFolder && gQuestions.ChooseFolder(createNew, descFile, readOnly);
}
