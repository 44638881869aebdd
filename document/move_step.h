// The step that moves text from one place to another (drag and drop): one run moves [Start, End)
// to Target and leaves the step ready to move it back.
#pragma once
#include <memory>

#include "document/operations.h"
#include "document/undo.h"

class TMoveTextOperation : public TSelfInvertingOperation {
 public:
  TMoveTextOperation(TDocument& doc, TParPoint start, TParPoint end, TParPoint target)
      : TSelfInvertingOperation(doc), Start(start), End(end), Target(target) {}
  int32_t GetMemorySize() const override { return int32_t(sizeof(*this)); }
  // A target inside [Start, End] leaves the text where it is.
  bool IsNoOp() const;

  TParPoint Start, End, Target;

 protected:
  void Run(TDocUpdateInfo& update) override;
};

// The move already run; none when the target lies inside the text (nothing to do).
std::unique_ptr<TMoveTextOperation> MoveTextStep(TDocument& doc, TParPoint start, TParPoint end, TParPoint target,
                                                 TDocUpdateInfo& update);
