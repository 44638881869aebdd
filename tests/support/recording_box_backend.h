// The message boxes' drawing backend for the tests whose subject is the backend itself: how
// ShowMessageBox tries its ways in turn, what ShowMsgBoxThroughService hands over. Every other
// test asks through the dialog services and puts TScriptedDialogs in their place.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "foundation/errors.h"

class TRecordingBoxBackend : public IMessageBoxService {
 public:
  // Every way a box was shown, in order: "show", "glass", "dialog", "system", "oom".
  std::vector<std::string> Log;
  // The texts of Show (with ShowNumbered's), their numbers (0: shown by its text alone), and the
  // texts of ShowUtf8.
  std::vector<std::string> Texts, Utf8Texts;
  std::vector<int32_t> Numbers;
  std::deque<TMsgAnswer> Answers;             // of Show and ShowUtf8; none left: None
  std::optional<TModalResult> Glass, Dialog;  // none: that way fails
  bool SystemShows = true;
  TMessageDlgInfo LastGlass;
  std::string LastText, LastCaption;
  TMsgDlgButtons LastButtons = 0;

  TMsgAnswer Show(const std::string& text, TMsgKind, TMsgButtons) override {
    Log.push_back("show");
    Texts.push_back(text);
    Numbers.push_back(Numbered_);
    Numbered_ = 0;
    return Next();
  }
  TMsgAnswer ShowNumbered(int32_t message, const std::string& text, TMsgKind kind, TMsgButtons buttons) override {
    Numbered_ = message;
    return Show(text, kind, buttons);
  }
  TMsgAnswer ShowUtf8(const std::string& text, TMsgKind, TMsgButtons) override {
    Utf8Texts.push_back(text);
    return Next();
  }
  std::optional<TModalResult> ShowGlassBox(const TMessageDlgInfo& info) override {
    Log.push_back("glass");
    LastGlass = info;
    LastText = info.Text;
    return Glass;
  }
  std::optional<TModalResult> ShowDialog(const std::string& text, TMsgDlgType, TMsgDlgButtons buttons) override {
    Log.push_back("dialog");
    LastText = text;
    LastButtons = buttons;
    return Dialog;
  }
  bool ShowSystemBox(const std::string& text, const std::string& caption, TMsgKind) override {
    Log.push_back(text == OutOfMemoryText ? "oom" : "system");
    LastText = text;
    LastCaption = caption;
    return SystemShows;
  }

 private:
  TMsgAnswer Next() {
    if (Answers.empty()) return TMsgAnswer::None;
    const TMsgAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
  int32_t Numbered_ = 0;
};
