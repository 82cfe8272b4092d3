#pragma once
// Programs of the blank language over the bridges, run both ways (direct
// interpreter and compiled code), with the module's last_error at the end.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bridges/Bridges.h"
#include "formula/builtins/LangRunFixture.h"
#include "formula/compiler/SysParams.h"

struct BridgeCase;

class BridgeFixture : public LangRunFixture {
 protected:
  void SetUp() override {
    InstallBridges();
    LangRunFixture::SetUp();
  }
  static std::string Bin() {
    const char* bin = std::getenv("TRW_BIN");
    return bin ? std::string(bin) : std::string(".");
  }
  // The Windows form of a folder of the build (TRW_BIN is a Unix path under Wine).
  static std::string WinPath(const std::string& path) {
    char full[MAX_PATH] = {};
    GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return full;
  }
  // What a run of the case left, against what the case expects.
  void Check(const BridgeCase& c, bool ok);
  std::string LastError() {
    PStr text;
    TModuleBase* m = compiled ? static_cast<TModuleBase*>(program) : module;
    if (!m || !GetModuleAttr(m, PStr("last_error"), text)) return "?";
    return U(text.b);
  }
};

// One program and what it leaves: variables ("name=value"), the last_error
// and a text its messages hold ("" none); ok: the run ends without an error.
struct BridgeCase {
  using TVars = std::vector<std::pair<std::string, std::string>>;
  BridgeCase(const char* what, std::string text, TVars vars, std::string lastError = {}, bool ok = true,
             std::string message = {})
      : what(what), text(std::move(text)), vars(std::move(vars)), lastError(std::move(lastError)), ok(ok),
        message(std::move(message)) {}
  const char* what;
  std::string text;
  TVars vars;
  std::string lastError;
  bool ok;
  std::string message;
};

inline void BridgeFixture::Check(const BridgeCase& c, bool ok) {
  std::string messages = AllMessages();
  EXPECT_EQ(ok, c.ok) << messages;
  for (auto& [name, value] : c.vars) EXPECT_EQ(Var(name), value) << name << ": " << messages << " / " << LastError();
  if (!c.lastError.empty()) {
    EXPECT_EQ(LastError(), c.lastError);
  }
  if (!c.ok) {
    EXPECT_NE(Var("Н"), "1");  // the run stopped at the error
  }
  if (!c.message.empty()) {
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}
