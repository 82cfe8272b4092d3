#pragma once
// One automation object of the blank language: its IDispatch, the type
// information of the interface the program uses and a table from member names
// to the functions of that interface. Calls go through IDispatch::Invoke but
// are checked against the type information first: the member and its kind,
// the number of arguments, each argument converted to its declared type,
// output parameters passed by reference and copied back.
#include <windows.h>
#include <oaidl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridges/ComVariant.h"

class TModuleBase;
class TTypedValue;

struct TComParamDesc {
  TComTypeRec type;
  uint16_t flags = 0;  // PARAMFLAG_FOUT marks an output parameter
};

struct TComFuncDesc {
  DISPID id = 0;
  std::string name, doc;  // 1251
  uint16_t kind = 0;      // 1 method, 2 get, 4 put, 8 put by reference
  uint16_t funcFlags = 0;
  TComTypeRec result;
  std::vector<TComParamDesc> params;
};

struct TComInterfaceDesc {
  IID iid = {};
  std::vector<TComFuncDesc> funcs;
};

struct TComMemberName {
  int32_t method = -1, get = -1, put = -1;
};

// An argument of a call: a value read with the arguments, or a variable
// (written with ПЕРЕМ) read when the call is made.
struct TComArg {
  TTypedValue* variable = nullptr;  // not owned
  uint8_t type = 0;
  unsigned char value[256];
  static TComArg Value(const void* value256, uint8_t type);
  static TComArg Variable(TTypedValue* variable);
  bool IsVariable() const { return variable != nullptr; }
  // False when the variable cannot give its value.
  bool GetValue(void* value256, uint8_t& type) const;
};
using TComArgList = std::vector<TComArg>;

class TComSession {
 public:
  TComSession();  // initialises COM on the thread for its life
  ~TComSession();
  TComSession(const TComSession&) = delete;
  TComSession& operator=(const TComSession&) = delete;

  bool HasObject() const { return dispatch_ != nullptr; }
  // Raises "COM-объект не был создан" without an object.
  bool CheckCreated(TModuleBase* m) const;
  bool CreateObject(TModuleBase* m, const std::string& classText, const std::string& interfaceText,
                    const std::string& typeLibText, const std::string& options, uint32_t mask, uint32_t& flags);
  bool CallMethod(TModuleBase* m, const std::string& name, uint32_t& flags, uint32_t mask, TTypedValue* result,
                  TComArgList* args);
  bool GetProperty(TModuleBase* m, const std::string& name, uint32_t& flags, uint32_t mask, TTypedValue* result);
  bool PutProperty(TModuleBase* m, const std::string& name, uint32_t& flags, uint32_t mask, uint8_t type,
                   const void* value256);
  IDispatch* Dispatch() const { return dispatch_; }

 private:
  bool Invoke(TModuleBase* m, const std::string& name, uint16_t kind, uint32_t& flags, uint32_t mask,
              TTypedValue* result, TComArgList* args);
  bool LoadTypeLibrary(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t& flags);
  bool FindInterface(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t& flags);
  bool ResolveClass(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t& flags);
  bool BuildMemberTable(TModuleBase* m, uint32_t mask, uint32_t& flags);
  void AddMemberName(const std::string& name, uint16_t kind, int32_t index);

  CLSID clsid_ = {};
  TComInterfaceDesc desc_;
  std::map<std::string, TComMemberName> names_;  // compared byte by byte
  ITypeLib* typeLib_ = nullptr;
  ITypeInfo* typeInfo_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  bool typeInfoFromObject_ = true;
  bool useDoc_ = false;
  bool comInit_ = false;
};

bool IsGuidText(const std::string& text);
bool TextToGuid(const std::string& text, GUID& guid);
// A new GUID without braces; empty when any step fails.
std::string NewGuidText();
