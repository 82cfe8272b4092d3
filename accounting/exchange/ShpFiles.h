#pragma once
// Exchange files ("*.shp"): the chart of accounts with the initial balances and
// the business operations with their entries, in the versions 1.0 to 8.9.
// This header has the versions, the writers and readers of 3.0, 8.5 and 8.9,
// the reader of the older versions (ShpOldFiles), the load transaction that
// every reader of a file runs in, and the file helpers of every writer.
//
// A load validates the header line, the version and the password before the
// tables change, and stores everything in one transaction of the database: a
// file that is not an exchange file, a refused password or damaged data leave
// the chart, the balances and the journal exactly as they were, and the reader
// answers false. Every question a file raises (the password, an entry's
// accounts, a damaged old file) is asked while the file is read into memory,
// before the transaction begins; the review of entries on accounts with
// sub-accounts runs after it ends. Counts and lengths read from a file are
// checked against what remains of it before they are used. Loads give
// identifiers after the largest one stored.
//
// Writers write a temporary file beside the target and put it in place only
// when it is whole; the file it replaces is kept as "*.BAK".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/PlScet.h"
#include "core/PStr.h"

class TPlScetTable;
class TAcctTransaction;
class THozOpTable;
class TDataStream;

enum class TShpVersion : uint8_t { None, V10, V107, V20, V30, V85, V89 };

// The header line of a version (the text without its CR LF, code page 1251).
std::string ShpHeaderText(TShpVersion version);
// The version a stored header line names (its bytes as stored, CR LF included
// or not); None for anything else.
TShpVersion ShpVersionOfHeader(const unsigned char* stored);
// Reads the header line from the start of a stream; None when it is no
// exchange file header.
TShpVersion ReadShpHeader(TDataStream& stream);
// The header line of a version as stored: its bytes in 866 or 1251 as the
// version has them, followed by CR LF.
void ShpHeaderLine(TShpVersion version, PStr& out);

//--- Writers (true when the file was written)
// viewOnly: only the operations of the journal's current view.
bool WriteShpV3(const std::string& fileName, bool viewOnly);
bool WriteShpV8(const std::string& fileName, bool viewOnly);

//--- Readers
// Reads a file of any version into the tables. With replace the chart, the
// balances and the journal are emptied first, in the same transaction as the
// load (so a failed load keeps them); without it the caller has emptied them.
// ops nil: the chart alone. silent: no boxes about corrected or repeated codes.
// True when the file was read completely.
bool ReadShpFile(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool silent, bool replace);
// The readers of the layouts: ReadShpV8 hands anything but 8.x to ReadShpV3,
// which hands anything but 3.0 to ReadShpV2.
bool ReadShpV8(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool silent);
bool ReadShpV3(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName);
bool ReadShpV2(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName);

//--- The load transaction
// Holds the change journal and one transaction of the database for a whole
// load, the tables in their own identifier mode and write-locked; End(true)
// commits, anything else rolls every change back. The turnover caches are
// dropped either way.
class TExchangeLoad {
 public:
  TExchangeLoad(TPlScetTable* chart, THozOpTable* ops);
  ~TExchangeLoad();
  TExchangeLoad(const TExchangeLoad&) = delete;
  TExchangeLoad& operator=(const TExchangeLoad&) = delete;

  bool Began() const { return began_; }
  // Empties the chart, the balances and (when given) the journal inside the load.
  bool EmptyTables();
  bool End(bool success);

 private:
  std::vector<class TDbTable*> Tables();
  // The own counters from the stored rows and the journal, under the load's locks.
  bool ReadStartNumbers();
  // A journal marker above every number the load gave, inside its transaction.
  bool MarkJournal();
  TPlScetTable* chart_;
  THozOpTable* ops_;
  bool nested_ = false;
  bool modes_ = false;
  bool began_ = false;
  std::unique_ptr<TAcctTransaction> write_;  // the one write of the whole load
  bool chartLocked_ = false;
  bool opsLocked_ = false;
  bool provsLocked_ = false;
  bool ended_ = false;
  TQuietChart quiet_;  // no question may wait inside the transaction
};
// True while a load holds its transaction (nested readers join it).
bool InExchangeLoad();

// While one lives, a reader that is to replace the data asks it once the file
// has been read and found whole, before anything changes; a refusal ends the
// reading with nothing changed. Without one nothing is asked.
class TReplaceQuestion {
 public:
  explicit TReplaceQuestion(bool (*ask)());
  ~TReplaceQuestion();
  TReplaceQuestion(const TReplaceQuestion&) = delete;
  TReplaceQuestion& operator=(const TReplaceQuestion&) = delete;

 private:
  bool (*previous_)();
};
// The question of the living TReplaceQuestion; true without one.
bool AskReplaceNow();

//--- File helpers
// Ends a writer's temporary file: written and whole puts it in place of target
// (the old one kept as "*.BAK"); written but marked erroneous keeps it under the
// first free numbered name beside target, target untouched; not written deletes
// it. True when the file was put where it belongs.
class TBufferedFile;
bool FinishShpFile(TBufferedFile* file, const std::string& target, bool written, bool erroneous);
