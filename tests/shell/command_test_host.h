// A command host for tests: one document (or none), a fake clipboard and recorders for events and
// refreshes. A test scripts its dialogs through CommandServices().ExecuteDialog, where the dialog
// table sends every dialog before start-up fills it.
#pragma once
#include <string>
#include <vector>

#include "shell/commands/command_manager.h"

class TFakeClipboardCommands : public IClipboardCommands {
 public:
  bool CopySucceeds = true, AppendSucceeds = true, BankExists = true;
  int Copies = 0, Appends = 0, Clears = 0;
  bool Copy(TDocument&, const TTextRange&, uint32_t) override {
    ++Copies;
    return CopySucceeds;
  }
  bool AppendToClippyBank(TDocument&, const TTextRange&) override {
    ++Appends;
    return AppendSucceeds;
  }
  bool ClippyBankExists() override { return BankExists; }
  void ClearClippyBank() override { ++Clears; }
};

class TTestCommandHost : public ICommandHost {
 public:
  TDocument* Doc = nullptr;
  std::vector<int32_t> Events;
  std::vector<std::string> Addresses;
  TFakeClipboardCommands ClipboardFake;
  int UIUpdates = 0;

  TDocument* ActiveDocument() override { return Doc; }
  std::vector<TDocument*> Documents() override {
    return Doc ? std::vector<TDocument*>{Doc} : std::vector<TDocument*>{};
  }
  void FireEvent(int32_t event) override { Events.push_back(event); }
  void UpdateUI() override { ++UIUpdates; }
  IClipboardCommands* Clipboard() override { return &ClipboardFake; }
  void OpenAddress(const std::string& a) override { Addresses.push_back(a); }
};

class TManualClock : public ICommandClock {
 public:
  uint32_t Ticks = 5000;
  TDateTimeValue Time{2026, 3, 7, 9, 4, 5, 0, 6};
  uint32_t TickCount() override { return Ticks; }
  TDateTimeValue Now() override { return Time; }
};
