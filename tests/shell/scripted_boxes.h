// Message boxes for tests: records every text and gives scripted answers.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "shell/message_box.h"

class TScriptedBoxes : public IMessageBoxService {
 public:
  std::vector<std::string> Texts;
  std::deque<TMsgAnswer> Answers;
  TMsgAnswer Show(const std::string& text, TMsgKind, TMsgButtons) override {
    Texts.push_back(text);
    if (Answers.empty()) return TMsgAnswer::None;
    const TMsgAnswer a = Answers.front();
    Answers.pop_front();
    return a;
  }
};
