// What a click into empty space must do to the text so that typing can start there: a list of
// small steps that the document window plans and one undoable operation carries out.
#pragma once
#include <cstdint>
#include <vector>

enum TClickTypeStepKind : uint8_t {
  ctsAddParagraphs = 0,   // Value empty paragraphs appended at the end of the document
  ctsSetAlignment = 1,    // the paragraph's alignment := Value
  ctsSetFirstIndent = 2,  // its first-line indent := Value twips
  ctsInsertTab = 3,       // a tab character at character Value of the paragraph
  ctsClearTabsFrom = 4,   // its tab stops at or right of Value removed
  ctsAddTabStop = 5,      // a stop at Value twips of kind Value2 (0 left, 1 centre, 2 right)
  ctsSetCaretPos = 6,     // the caret's position := Value
};

struct TClickTypeStep {
  uint8_t Kind = 0;
  int32_t Value = 0;
  int32_t Value2 = 0;
};

struct TClickTypePlan {
  bool Applicable = false;
  uint8_t Cursor = 0;  // the mouse cursor that shows the plan's alignment
  int32_t Par = 0;     // the paragraph the steps work on
  std::vector<TClickTypeStep> Steps;
};
