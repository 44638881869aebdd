// The Zevara Vido: a private second clipboard that collects selections one after another in a
// document of its own, pasted whole, emptied and shown like any document. It lives only for the
// run: nothing of it is written unless the user saves it at exit.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "document/text_position.h"

class TDocument;
class TOperation;
struct TDocUpdateInfo;

// The name the document dispatcher knows the Zevara Vido by (a leading zero character, so that no
// file can have it; never pass it through a C string).
extern const std::string_view ClippyBankPseudoName;

class TPiggyBank {
 public:
  TPiggyBank();
  ~TPiggyBank();
  TPiggyBank(const TPiggyBank&) = delete;
  TPiggyBank& operator=(const TPiggyBank&) = delete;

  TDocument& Document() { return *Document_; }
  // A fresh empty document in place of the old one.
  void Reset();
  // One paragraph holding only its mark.
  bool IsEmpty() const;
  // Range of Source appended at the end, on a paragraph of its own, as one undoable operation of
  // the Zevara Vido. False when nothing was appended (a failure resets the Zevara Vido).
  bool Append(TDocument& source, const TTextRange& range);
  // Deletes the whole content as one undoable operation; nothing when empty.
  void Clear();
  // The whole content but its final paragraph mark, at Target's caret, recorded in Op.
  void PasteInto(TDocument& target, TOperation* op, TDocUpdateInfo& update);

  // Called with the document just before it is freed (a reset, or the Zevara Vido going), so that
  // a window showing it can go first.
  std::function<void(TDocument&)> DocumentGoing;

 private:
  std::unique_ptr<TDocument> Document_;
};
