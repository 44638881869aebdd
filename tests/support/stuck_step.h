// An undo step that cannot be taken back: its Undo throws, as a half-done edit's may.
#pragma once
#include <cstdint>
#include <stdexcept>

#include "document/undo.h"

namespace qmtest {

class TStuckStep : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)); }
  void Undo(TDocUpdateInfo&) override { throw std::runtime_error("stuck"); }
  void Redo(TDocUpdateInfo&) override {}
};

}  // namespace qmtest
