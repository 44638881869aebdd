// The step that inserts or deletes text, in its plain form: encoded text moved in or out of one
// paragraph, or across paragraph boundaries (a split or a join). It does not yet carry character
// formats across the ends of a deletion or own pictures.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "document/undo.h"
#include "foundation/flexible_string.h"

// Bytes of the undo text: a paragraph boundary, and the marker of the 60-byte paragraph format
// (15 int32) of the paragraph just ended that may follow it.
inline constexpr uint8_t UndoParBoundary = 29;
inline constexpr uint8_t UndoParFormat = 30;

class TInsertDeleteOperation : public TSelfInvertingOperation {
 public:
  enum : uint8_t { fInDocument = 1 };  // the text is in the document: the next run deletes it

  TInsertDeleteOperation(TDocument& doc, bool isDeletion);
  int32_t GetMemorySize() const override;
  uint8_t GetTypingFlags() const override { return Flags & (tfSpace | tfSingleChar); }

  uint8_t Flags = 0;
  int32_t StartPar = 0, StartPos = 0;  // first character of the text
  int32_t EndPar = 0, EndPos = 0;      // just after it
  int32_t CharCount = 0;               // characters moved by a run within one paragraph
  int32_t ParMarkCount = 0;            // paragraph boundaries in the text
  TFlexibleString Text;                // the text while it is out of the document

 protected:
  void Run(TDocUpdateInfo& update) override;

 private:
  void DeleteInParagraph(TDocUpdateInfo& update);
  void DeleteAcross(TDocUpdateInfo& update);
  void InsertInParagraph(TDocUpdateInfo& update);
  void InsertAcross(TDocUpdateInfo& update);
  bool TypeFast();
  void Relayout(int32_t par, int32_t fromPos, TDocUpdateInfo& update);
};

// Steps already run: the text (undo-text form, boundaries as byte 29) inserted at (Par, Pos), and
// the range from (StartPar, StartPos) to (EndPar, EndPos) deleted. EndPar lies before the last
// paragraph's end.
std::unique_ptr<TInsertDeleteOperation> InsertTextStep(TDocument& doc, int32_t par, int32_t pos, std::string_view text,
                                                       TDocUpdateInfo& update);
std::unique_ptr<TInsertDeleteOperation> DeleteTextStep(TDocument& doc, int32_t startPar, int32_t startPos,
                                                       int32_t endPar, int32_t endPos, TDocUpdateInfo& update);
