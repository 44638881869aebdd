// An editor host for tests: records what the document window asks of the program around it and
// gives scripted answers.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor_host.h"

// Every host call is recorded in a public field or answered from one. Tests set the answer fields
// before the document window asks and read the records afterwards.
class TRecordingEditorHost : public IEditorHost {
 public:
  // Answers.
  bool SaveSucceeds = true;
  // Answer given by IsTerminating.
  bool Terminating = false;
  TViewFlags Flags;
  bool HideAllOn = false;
  uint8_t Tool = 0;
  std::map<uint32_t, int32_t> HotKeys;  // hot-key word to command
  // Hot keys that IsChordPrefix reports as the first key of a chord.
  std::set<uint32_t> ChordPrefixes;
  // Membership in these sets answers EventHasSound and IsEventDisabled.
  std::set<int32_t> EventsWithSound, DisabledEvents;
  // Answer of FormatBrushFormats. The two formats are copied out whether or not BrushPresent is
  // set.
  bool BrushPresent = false;
  TCharFormatAttrs BrushChar{};
  TParFormatAttrs BrushPar{};
  // Records.
  std::vector<int32_t> Commands;
  std::vector<std::pair<int32_t, int32_t>> CommandsWithArg;  // command and argument
  std::vector<int32_t> Events;
  std::vector<std::vector<std::string>> Popups;
  std::vector<TDocument*> Saved;
  std::vector<TDocument*> Closed;
  // Number of StampCommandTime calls. The counters below count InvalidateUI, SaveStatusBar and
  // RestoreStatusBar calls the same way.
  int CommandTimeStamps = 0;
  int InterfaceInvalidations = 0;
  int StatusSaves = 0, StatusRestores = 0;
  std::vector<std::string> StatusMessages;
  std::vector<TCharFormatAttrs> PickedFormats;
  // One ZoomAbout call, stored as asked.
  struct TZoomAsked {
    bool ZoomIn;
    TZoomAnchor Anchor;
    int32_t Step;
  };
  std::vector<TZoomAsked> Zooms;

  // Runs a command as the command system would (none: the command is only recorded).
  std::function<void(int32_t command)> OnCommand;

  // The command is recorded before OnCommand runs, so it is in the list even if OnCommand runs
  // further commands. The call always reports success.
  bool ExecuteCommand(int32_t command) override {
    Commands.push_back(command);
    if (OnCommand) OnCommand(command);
    return true;
  }
  // Only recorded: OnCommand is not run for commands with an argument.
  bool ExecuteCommandWithArg(int32_t command, int32_t arg) override {
    CommandsWithArg.emplace_back(command, arg);
    return true;
  }
  void ZoomAbout(bool zoomIn, const TZoomAnchor& anchor, int32_t step) override { Zooms.push_back({zoomIn, anchor, step}); }
  void StampCommandTime() override { ++CommandTimeStamps; }
  // 0 means no command is bound to the key.
  int32_t FindHotKeyCommand(uint32_t hotKey) override {
    auto it = HotKeys.find(hotKey);
    return it == HotKeys.end() ? 0 : it->second;
  }
  bool IsChordPrefix(uint32_t hotKey) override { return ChordPrefixes.count(hotKey) > 0; }
  TImageData CommandImage(int32_t) override { return {}; }
  std::string CommandHint(int32_t command) override { return "hint " + std::to_string(command); }
  uint8_t MouseTool() override { return Tool; }
  void InvalidateUI() override { ++InterfaceInvalidations; }
  void ShowStatusMessage(const std::string& text) override { StatusMessages.push_back(text); }
  // Not recorded, unlike ShowStatusMessage.
  void StatusBarNormal() override {}
  void SaveStatusBar() override { ++StatusSaves; }
  void RestoreStatusBar() override { ++StatusRestores; }
  void PopupMenu(const std::vector<std::string>& names, TPoint) override { Popups.push_back(names); }
  bool IsTerminating() override { return Terminating; }
  TViewFlags ViewFlags() override { return Flags; }
  bool HideAll() override { return HideAllOn; }
  // The document is recorded even when SaveSucceeds makes the save fail.
  bool SaveDocument(TDocument& doc) override {
    Saved.push_back(&doc);
    return SaveSucceeds;
  }
  // The flag is ignored; only the document is recorded.
  void CloseDocument(TDocument& doc, bool) override { Closed.push_back(&doc); }
  void FireEvent(int32_t event) override { Events.push_back(event); }
  bool EventHasSound(int32_t event) override { return EventsWithSound.count(event) > 0; }
  bool IsEventDisabled(int32_t event) override { return DisabledEvents.count(event) > 0; }
  bool FormatBrushFormats(TCharFormatAttrs& c, TParFormatAttrs& p) override {
    c = BrushChar;
    p = BrushPar;
    return BrushPresent;
  }
  void PickFormat(const TCharFormatAttrs& format) override { PickedFormats.push_back(format); }
};
