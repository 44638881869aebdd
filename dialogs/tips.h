// The tips window's steps through the tips: next, previous, and which buttons they enable.
#pragma once
#include <cstdint>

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
