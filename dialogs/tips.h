// The tips window's steps through the tips: next, previous, and which buttons they enable. The
// window is in dialogs/qt/tips_form.h.
#pragma once
#include <cstdint>
#include <functional>

#include "foundation/resource_tables.h"

class TTipsModel {
 public:
  TTipsModel(TAdviseManager& manager, int32_t runCount) : Manager_(manager), RunCount_(runCount) {}
  void Next() { Current_ = Manager_.GetNextAdvice(RunCount_); }
  void Previous() { Current_ = Manager_.GetPrevAdvice(); }
  const TAdvice& Current() const { return Current_; }
  bool PreviousEnabled() const { return Manager_.CanGoBack(); }
  bool MoreEnabled() const { return Current_.HelpContext != 0; }

 private:
  TAdviseManager& Manager_;
  int32_t RunCount_;
  TAdvice Current_;
};

// What the tips window starts with and hands back.
struct TTipsParams {
  TAdviseManager* Manager = nullptr;
  int32_t RunCount = 0;
  bool ShowAtStartUp = true;  // "Show Tips At &Startup", stored back when the window closes
  std::function<void(int32_t)> ShowHelpTopic;
  std::function<void(std::function<void()>)> SetTicker;  // the viewer's flashing ticks
  std::function<void(int32_t)> FireEvent;  // none: the event manager directly
};

// How the tips window is shown: the Qt form in the program (installed at start-up), a script in
// tests. None: nothing is shown and no event fired.
using TTipsView = std::function<void(TTipsParams& params)>;
struct TTipsDialogServices {
  TTipsView Show;
};
TTipsDialogServices& TipsDialogServices();

// Fires the Tips event and shows the window until it closes; its check box is then in
// ShowAtStartUp.
void ShowTips(TTipsParams& params);
