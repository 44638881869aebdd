// The step that inserts or deletes text: encoded text moved in or out of one paragraph, or across
// paragraph boundaries (a split or a join), with the character formats at both ends of a deletion
// kept and the paragraph formats of removed paragraphs recorded, so that running it again puts
// back exactly what was there. Pictures and objects in deleted text belong to the step.
//
// Inserted text that changes the format of the text after it must end with tags that restore that
// format (the edit routines write them): the deletion that undoes it keeps the format it finds
// after the range.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/flexible_string.h"
#include "document/undo.h"

// Bytes of the undo text (the paragraph run buffer): a paragraph boundary, and the marker of the
// 60-byte paragraph format (15 int32) of the paragraph just ended that may follow it.
inline constexpr uint8_t UndoParBoundary = 29;
inline constexpr uint8_t UndoParFormat = 30;

class TInsertDeleteOperation : public TSelfInvertingOperation {
 public:
  // What the step holds besides its text, or-ed: where the text is, and the TTypingFlags of the
  // one character a run moved.
  enum TStepFlags : uint8_t {
    fNone = 0,
    fInDocument = 1,  // the text is in the document: the next run deletes it
    fSpace = tfSpace,
    fSingleChar = tfSingleChar,
  };

  TInsertDeleteOperation(TDocument& doc, bool isDeletion);
  // Deletes the pictures and objects of text that is out of the document, unless the document
  // keeps deleted objects (they moved elsewhere) or the step does not own them.
  ~TInsertDeleteOperation() override;
  int32_t GetMemorySize() const override;
  uint8_t GetTypingFlags() const override { return Flags & (fSpace | fSingleChar); }

  TStepFlags Flags = fNone;
  // First character of the text and the place just after it. A deletion's EndPar equal to the
  // paragraph count removes whole paragraphs from StartPar (never the first) to the end.
  int32_t StartPar = 0, StartPos = 0;
  int32_t EndPar = 0, EndPos = 0;
  int32_t CharCount = 0;     // characters moved by a run within one paragraph
  int32_t ParMarkCount = 0;  // paragraph boundaries in the text
  TFlexibleString Text;      // the text while it is out of the document
  int32_t ObjectsSize = 0;   // bytes of the pictures and objects Text refers to
  bool OwnsObjects = true;

 protected:
  void Run(TDocUpdateInfo& update) override;
  void SetFlag(TStepFlags flag, bool on) { Flags = TStepFlags(on ? Flags | flag : Flags & ~flag); }

 private:
  void DeleteInParagraph(TDocUpdateInfo& update);
  void DeleteAcross(TDocUpdateInfo& update);
  void DeleteToEnd(TDocUpdateInfo& update);
  void InsertInParagraph(TDocUpdateInfo& update);
  void InsertAcross(TDocUpdateInfo& update);
  bool TypeFast(TDocUpdateInfo& update);
  bool DeleteFast(int32_t offset, TDocUpdateInfo& update);
  // After [Start, End) of the paragraph's bytes went (the text held Before bytes and characters
  // then): the paragraph laid out again, all of it when the deleted text held a page break.
  void RelayoutAfterDelete(int32_t start, int32_t end, int32_t bytesBefore, int32_t charsBefore,
                           TDocUpdateInfo& update);
  // Lays out paragraph Par again after its text changed at byte Start (before the change) and
  // bytes [Start, End) became what is there now; Before: its byte and character counts then.
  void Relayout(int32_t par, int32_t fromPos, int32_t start, int32_t end, int32_t bytesBefore, int32_t charsBefore,
                TDocUpdateInfo& update);
  void PackObjects();
};

// Steps already run: the text (undo-text form, boundaries as byte 29) followed by Suffix inserted
// at (Par, Pos), and
// the range from (StartPar, StartPos) to (EndPar, EndPos) deleted (EndPar equal to the paragraph
// count: whole paragraphs from StartPar to the end).
std::unique_ptr<TInsertDeleteOperation> InsertTextStep(TDocument& doc, int32_t par, int32_t pos, std::string_view text,
                                                       TDocUpdateInfo& update, bool ownsObjects = true,
                                                       std::string_view suffix = {});
std::unique_ptr<TInsertDeleteOperation> DeleteTextStep(TDocument& doc, int32_t startPar, int32_t startPos,
                                                       int32_t endPar, int32_t endPos, TDocUpdateInfo& update,
                                                       bool ownsObjects = true);
