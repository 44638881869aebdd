// Message boxes for tests: records every text and message number and gives scripted answers.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "shell/message_box.h"

class TScriptedBoxes : public IMessageBoxService {
 public:
  std::vector<std::string> Texts;
  std::vector<int32_t> Numbers;  // one for each text; 0 for a box shown by its text alone
  std::deque<TMsgAnswer> Answers;
  TMsgAnswer ShowNumbered(int32_t message, const std::string& text, TMsgKind kind, TMsgButtons buttons) override {
    Numbered_ = message;
    return Show(text, kind, buttons);
  }
  TMsgAnswer Show(const std::string& text, TMsgKind, TMsgButtons) override {
    Texts.push_back(text);
    Numbers.push_back(std::exchange(Numbered_, 0));
    if (Answers.empty()) return TMsgAnswer::None;
    const TMsgAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }

 private:
  int32_t Numbered_ = 0;
};
