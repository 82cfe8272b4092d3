// Amounts in words: the whole amount in Russian and in English, and the rouble
// and kopeck words that agree with a number. The words themselves are the
// program's one implementation, which the language library's exports share.
#include "core/money/AmountWords.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"

namespace builtins {

namespace {
bool Words(void* result, const std::string& words) {
  SetText(result, PStr(words));
  return true;
}
}  // namespace

bool RunRussianWords(TModuleBase*, void* args, void* result, uint8_t*) {
  return Words(result, money::RussianAmountWords(double(Num(args))));
}

bool RunEnglishWords(TModuleBase*, void* args, void* result, uint8_t*) {
  return Words(result, money::EnglishAmountWords(Num(args)));
}

bool RunRoublesWord(TModuleBase*, void* args, void* result, uint8_t*) {
  return Words(result, money::RoublesWord(double(Num(args))));
}

bool RunKopecksWord(TModuleBase*, void* args, void* result, uint8_t*) {
  return Words(result, money::KopecksWord(double(Num(args))));
}

}  // namespace builtins
