#pragma once
// Requisites and definitions: the organisation's named texts that blanks,
// reports and programs use by name. Requisites (named values, table
// "REKVISIT", RekvDb) and definitions (named expressions of the blank language,
// table "OPREDEL", OprDb) share one layout and one record class; names are
// unique within a table and cut to 15 characters everywhere.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/TTypedValue.h"
#include "database/TFilterTable.h"

class TItemList;

constexpr int kRekvNameMax = 15;
constexpr int kRekvValueMax = 250;
constexpr int kRekvCommentMax = 40;

// Command 50009: requisites or definitions changed.
constexpr uint16_t kCmRekvChanged = 50009;

class TRekvRec : public TDbRecord {
 public:
  HeapPStr Name = nullptr;
  HeapPStr Value = nullptr;
  HeapPStr Comment = nullptr;

  ~TRekvRec() override;
  bool InitFields() override;
  // The record of a requisites or definitions file: name, value, the kind byte,
  // comment; the texts in 866 when bit 0 of mode is set.
  bool WriteTo(TDataStream& stream, uint16_t mode) override;
  // MNAME, and unless bit 0 of the context's mode is set MVALUE and MCOMMENT.
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  // 6 for a requisite, 5 for a definition.
  virtual uint8_t Kind() const { return kind_; }

  // Constructor steps (use with trw::ConstructObj or NewRekvRec).
  bool Init(const unsigned char* name, uint8_t kind);
  bool InitFromCursor(TDbTable* table, TRecordContext* context, uint8_t kind);
  // The record of a requisites or definitions file (as WriteTo writes it);
  // fails on a short read.
  bool Load(TDataStream& stream, uint16_t mode);

 private:
  uint8_t kind_ = kTypeRequisite;
};

TRekvRec* NewRekvRec(const unsigned char* name, uint8_t kind);
TRekvRec* LoadRekvRec(TDataStream& stream, uint16_t mode);

class TRekvTable : public TFilterTable {
 public:
  // flags: tfOem866 when the network settings keep texts in 866, tfReadOnly.
  TRekvTable(DbeDatabase* db, uint16_t flags) : TRekvTable(db, PStr("REKVISIT"), flags, kTypeRequisite) {}

  TDbRecord* NewRecordFromCursor(TRecordContext* context) override;
  TFieldDef* FieldDefs() override;
  bool IndexDefs(int i, uint16_t& field, bool& unique, uint16_t maxLength, std::string& expression) override;
  void MarkChanged() override;
  // Each a write of accounting data (AcctTransaction.h).
  int Insert(TDbRecord* record) override;
  bool Update(TDbRecord* record) override;
  bool Delete(TDbRecord* record, bool refresh) override;
  // The kind of value the table's records hold: 6 or 5.
  uint8_t RecordKind() const { return recordKind_; }

 protected:
  TRekvTable(DbeDatabase* db, const unsigned char* name, uint16_t flags, uint8_t recordKind)
      : TFilterTable(db, name, flags), recordKind_(recordKind) {}

 private:
  uint8_t recordKind_;
};

class TOprTable : public TRekvTable {
 public:
  TOprTable(DbeDatabase* db, uint16_t flags) : TRekvTable(db, PStr("OPREDEL"), flags, kTypeDefinition) {}
  void MarkChanged() override;
};

extern TRekvTable* RekvDb;
extern TOprTable* OprDb;
// Set when the engine reports that another workstation changed the table.
extern bool RekvChangeFlag;
extern bool OprChangeFlag;

//--- Notices (command 50009 to the main window)
void NotifyRekvChanged();
void NotifyOprChanged();

//--- Lookups: kind 0 requisites, 1 definitions; results are the caller's
bool FindRekvOpr(const unsigned char* name, int kind, TTypedValue*& value);
// A requisite first, then a definition.
bool FindRekvOrOpr(const unsigned char* name, TTypedValue*& value);
// Only a requisite's text; a definition of the name gives false.
bool GetRekvText(const unsigned char* name, PStr& text);
// Type 5 all definitions, 6 all requisites, as typed values in name order.
TNamedValueList* LoadRekvOprValues(uint8_t type);
// Appends a TStrItem per row: field 0 the name, 1 the comment, 2 the value.
void ListRekvOprTexts(int kind, int field, TItemList* list);

//--- Changes
// The stored row of the value's name takes the value's text; a missing row is
// not created.
bool StoreRekvOpr(TTypedValue* value);
bool StoreRekvOprNotify(TTypedValue* value);
bool PutRekv(const unsigned char* name, const unsigned char* value, const unsigned char* comment);
// The definition's expression is the value written as the blank language reads it.
bool PutOpr(const unsigned char* name, const unsigned char* comment, const void* data, uint8_t type);
bool DeleteRekvOpr(const unsigned char* name, int kind);
bool DeleteRekv(const unsigned char* name);
bool DeleteOpr(const unsigned char* name);

//--- The requisites of the older configuration layout: a 16-bit count and
// the records. They replace the rows of RekvDb (none leave it as it is);
// read before the database is open, they wait for it (StorePendingRequisites).
using TRekvRecList = std::vector<std::unique_ptr<TRekvRec>>;
bool ReadOldRequisites(TDataStream& stream, TRekvRecList& out);
void PutOldRequisites(TRekvRecList records);
// Stores the waiting requisites once RekvDb is open, all or none; true when
// none wait then. Requisites that could not be stored wait for the next call.
bool StorePendingRequisites();
