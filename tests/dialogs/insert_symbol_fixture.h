// A document and the "Symbols" window's model on it, with the commands it runs and the status-bar
// texts it shows recorded, for the model's tests and the window's.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/insert_symbol.h"
#include "tests/document/format_fixture.h"

class InsertSymbolTest : public ::testing::Test, public FormatFixture {
 protected:
  InsertSymbolTest() {
    Model.CharMap().FontBackend = &Backend;
    Hook(Model);
  }
  void Hook(TInsertSymbolModel& m) {
    m.Hooks.ActiveDocument = [this] { return Doc.get(); };
    m.Hooks.ExecuteCommand = [this](int32_t c) { Commands.push_back(c); };
    m.Hooks.ShowStatusMessage = [this](const std::string& t) { Status.push_back(t); };
    m.Hooks.StatusBarNormal = [this] { Status.push_back("<panels>"); };
    m.Hooks.HotKeyText = [](int32_t c) { return c == 3003 ? std::string("Alt+C") : std::string(); };
  }
  static TInsertSymbolFormState State(const std::string& font, int32_t lang, int32_t symbol, uint8_t tab) {
    TInsertSymbolFormState s;
    s.Font = font;
    s.Lang = lang;
    s.Symbol = symbol;
    s.Tab = tab;
    return s;
  }
  int32_t IndexOfFont(const std::string& name) const {
    const auto& names = Model.FontNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int32_t(it - names.begin());
  }

  TInsertSymbolModel Model;
  std::vector<int32_t> Commands;
  std::vector<std::string> Status;
};
