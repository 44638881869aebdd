// A rectangular (column) selection as the document window keeps it: the two corners and the
// horizontal limits of the block, with its first and last line.
#pragma once
#include <cstdint>

#include "document/text_position.h"

// What releasing the mouse does with the block.
enum class TBlockMode : uint8_t {
  Delete = 0,  // its characters are deleted
  Format = 1,  // the mouse tool's format is applied to it
  Copy = 2,    // its lines go to the clipboard
  Sum = 3,     // the numbers in it are added up
};

struct TBlockSelection {
  TTextPosition Anchor, Current;
  int32_t AnchorX = 0, CurrentX = 0;  // eighths of a layout pixel from the text's left edge
  TTextPosition Top, Bottom;          // their Par and Line name the block's first and last line
  TBlockMode Mode = TBlockMode::Delete;
};
