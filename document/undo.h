// The undo history: an operation is one user action made of steps; each step runs one code path
// that performs its change and leaves itself ready to perform the inverse, so Undo and Redo of a
// step are the same call. The manager keeps the operations within a memory cap, groups typed
// characters, tracks the saved and autosaved states, and applies update records.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/canvas.h"
#include "foundation/message_numbers.h"
#include "document/update_info.h"

class TDocument;
class TParReformatingManager;

// Bits a step reports for the grouping of typing.
enum TTypingFlags : uint8_t {
  tfSpace = 2,       // the one character moved is a space
  tfSingleChar = 4,  // exactly one character moved
};

class TSubOperation {
 public:
  explicit TSubOperation(TDocument& doc) : Document(doc) {}
  virtual ~TSubOperation() = default;
  TSubOperation(const TSubOperation&) = delete;
  TSubOperation& operator=(const TSubOperation&) = delete;

  // Bytes the step holds: itself and the buffers and objects it owns. Constant time.
  virtual int32_t GetMemorySize() const = 0;
  virtual void Undo(TDocUpdateInfo& update) = 0;
  virtual void Redo(TDocUpdateInfo& update) = 0;
  // Whether the step typed or removed one character (TTypingFlags); 0 for anything else.
  virtual uint8_t GetTypingFlags() const { return 0; }

  TDocument& Document;
};

// A step whose run performs its change and turns it into its own inverse.
class TSelfInvertingOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  void Undo(TDocUpdateInfo& update) final { Run(update); }
  void Redo(TDocUpdateInfo& update) final { Run(update); }

 protected:
  // Update arrives as EmptyDocUpdateInfo.
  virtual void Run(TDocUpdateInfo& update) = 0;
};

struct TSelectionEnds {
  int32_t StartPar = 0, StartPos = 0, EndPar = 0, EndPos = 0;
};
struct TCaretPlace {
  int32_t Par = 0, Pos = 0, Line = 0;  // Line: the line hint before, the located line after
};

// The undo names are the messages from msgOperation on; an operation holds its name's distance from it.
constexpr int32_t UndoNameCodeOf(int32_t message) { return message - msgOperation; }

class TOperation {
 public:
  // Notes the selection and the caret as they are now, to go back to on Undo.
  TOperation(TDocument& doc, int32_t nameCode);
  ~TOperation();
  TOperation(const TOperation&) = delete;
  TOperation& operator=(const TOperation&) = delete;

  void AddSubOperation(std::unique_ptr<TSubOperation> step);
  int32_t GetSubOperationCount() const { return First_ ? 1 + int32_t(Rest_.size()) : 0; }
  TSubOperation* GetSubOperation(int32_t i) const { return i == 0 ? First_.get() : Rest_[size_t(i - 1)].get(); }
  bool IsEmpty() const { return !First_; }
  // One step that typed or removed exactly one character.
  bool IsTypingOperation() const;
  bool IsTypedSpace() const;
  int32_t GetMemorySize() const;
  // Steps last to first (Undo) or first to last (Redo), then the selection and caret of before
  // (after) the operation.
  void Undo(TDocUpdateInfo& update);
  void Redo(TDocUpdateInfo& update);

  TDocument& Document;
  uint8_t JoinedToPrevious = 0;  // undo and redo go on through this operation to the one before
  int32_t NameCode = 0;          // the caption is message msgOperation + NameCode
  TSelectionEnds SelectionBefore, SelectionAfter;
  TCaretPlace CaretBefore, CaretAfter;

 private:
  TParReformatingManager* BatchedLayout() const;
  // Most operations (every typed character) have one step: it is held in place, the rest after it.
  std::unique_ptr<TSubOperation> First_;
  std::vector<std::unique_ptr<TSubOperation>> Rest_;
};

class TOperationManager {
 public:
  static constexpr int32_t MemoryCap = 4194304;

  explicit TOperationManager(TDocument& doc);
  ~TOperationManager();
  TOperationManager(const TOperationManager&) = delete;
  TOperationManager& operator=(const TOperationManager&) = delete;

  // Takes a committed operation: an empty one is dropped; the undone operations go, then the
  // oldest ones while the history would exceed the cap (an operation larger than the cap ends up
  // alone). The cap holds after each addition; undo and redo may change sizes in between.
  void AddOperation(std::unique_ptr<TOperation> op);
  bool CanUndo() const { return Current_ >= 0; }
  bool CanRedo() const { return Current_ < GetCount() - 1; }
  // One user step back: a run of typed characters goes as one (a word with the space typed
  // before it), and operations joined to their predecessor go with it. Without Apply the caller
  // applies Update itself (merged into its own).
  void Undo(bool apply, TDocUpdateInfo& update);
  void Undo();
  void Redo();
  void UndoAll();
  void RedoAll();
  void ClearUndoHistory();
  void ClearRedoHistory();

  int32_t GetCount() const { return int32_t(Operations_.size()); }
  TOperation* GetOperation(int32_t i) const { return Operations_[size_t(i)].get(); }
  int32_t GetCurrent() const { return Current_; }
  int32_t GetSavedIndex() const { return SavedIndex_; }
  int32_t GetAutosavedIndex() const { return AutosavedIndex_; }
  int32_t GetMemoryUsed() const { return MemoryUsed_; }
  // The document was saved (or safely copied) in its present state.
  void MarkSaved();
  void MarkAutosaved();
  // The document holds what no save wrote (it was restored from a safe copy): no state of the
  // history counts as saved, and the present one is the safe copy's.
  void MarkRestoredFromSafeCopy();

  // Lines to repaint by the next ApplyUpdate.
  void QueueLineRepaint(int32_t par, int32_t line);
  void DropLineRepaintsFrom(int32_t par);
  const std::vector<TParLineRepaintInfo>& QueuedLineRepaints() const { return RepaintLines_; }

  // The one place that repaginates, places the caret and repaints after a change: pages are made
  // again from the update's page up to the visible ones, the caret goes to the update's place,
  // and only what moved is repainted.
  void ApplyUpdate(TDocUpdateInfo& update);
  // Paints page FirstPage from paragraph FromPar on and the pages after it up to LastPage whole.
  void RepaintQueuedPages(int32_t firstPage, int32_t lastPage, int32_t fromPar);

  // The GroupUndo option; the program's options unless a test says otherwise.
  std::function<bool()> GroupUndo;
  // Asks the main window to refresh its menus and buttons.
  std::function<void()> RefreshUI = [] {};

 private:
  enum class TDirection { Undo, Redo };
  // Runs operation Index's Undo or Redo with the size re-accounted.
  void RunOperation(int32_t index, TDirection dir, TDocUpdateInfo& update);
  bool GroupsWith(const TOperation& done, const TOperation& other, bool doneFirst) const;
  void FinishUndoRedo(bool apply);
  void FreeFrom(int32_t index);

  TDocument& Doc_;
  std::vector<TRect> PageRectsBefore_;  // ApplyUpdate's buffer
  // A deque: the oldest operation leaves from the front at every addition once the cap is reached.
  std::deque<std::unique_ptr<TOperation>> Operations_;
  std::vector<TParLineRepaintInfo> RepaintLines_;
  std::unordered_set<uint64_t> RepaintLineSet_;
  int32_t Current_ = -1;
  int32_t SavedIndex_ = -1;
  int32_t AutosavedIndex_ = ValueNotSet;
  int32_t MemoryUsed_ = 0;
};
