// The dialog services for tests: while it lives, every numbered box is recorded with its number
// and arguments and answered from a script; the choosers answer from their own scripts.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "foundation/dialog_services.h"
#include "foundation/services.h"

class TScriptedDialogs {
 public:
  struct TBox {
    int32_t Message = 0;
    std::vector<std::string> Args;  // each as text: numbers in decimal
    TMsgKind Kind = TMsgKind::Information;
    TMsgButtons Buttons = TMsgButtons::Ok;
    std::string Reason;  // TMsgBoxRequest::Reason
    std::string Text;    // as the box would show it, for a test whose point is the wording
  };
  std::vector<TBox> Boxes;
  std::deque<TMsgAnswer> Answers;  // none left: None, as a box nobody could answer
  std::deque<std::optional<std::string>> Files, Folders;
  std::deque<std::optional<TColorRef>> Colors;
  std::vector<TFileChoice> FileChoices;

  TScriptedDialogs() : Installed_(DialogServices(), Services()) {}
  TScriptedDialogs(const TScriptedDialogs&) = delete;
  TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

  // Forgets the boxes shown and the answers left.
  void Clear() {
    Boxes.clear();
    Answers.clear();
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> n;
    for (const TBox& b : Boxes) n.push_back(b.Message);
    return n;
  }
  static std::string ArgText(const TFormatArg& a) {
    switch (a.Kind) {
      case TFormatArg::TKind::Int32:
      case TFormatArg::TKind::Int64: return std::to_string(a.I);
      case TFormatArg::TKind::Float: return std::to_string(a.F);
      case TFormatArg::TKind::Text: return std::string(a.S);
      case TFormatArg::TKind::Pointer: break;
    }
    return std::string();
  }

 private:
  template <class T>
  static T Next(std::deque<T>& script, T none) {
    if (script.empty()) return none;
    T v = script.front();
    script.pop_front();
    return v;
  }
  TDialogServices Services() {
    TDialogServices s;
    s.MessageBox = [this](const TMsgBoxRequest& r) {
      TBox box{r.Message, {}, r.Kind, r.Buttons, std::string(r.Reason), MsgBoxText(r)};
      for (const TFormatArg& a : r.Args) box.Args.push_back(ArgText(a));
      Boxes.push_back(std::move(box));
      return Next(Answers, TMsgAnswer::None);
    };
    auto file = [this](const TFileChoice& c) {
      FileChoices.push_back(c);
      return Next(Files, std::optional<std::string>());
    };
    s.OpenFile = file;
    s.SaveFile = file;
    s.ChooseColor = [this](TColorRef) { return Next(Colors, std::optional<TColorRef>()); };
    s.ChooseFolder = [this](const std::string&, const std::string&) {
      return Next(Folders, std::optional<std::string>());
    };
    return s;
  }
  TScopedOverride<TDialogServices> Installed_;
};
