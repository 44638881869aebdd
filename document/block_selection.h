// A rectangular (column) selection as the document window keeps it: the two corners and the
// horizontal limits of the block, with its first and last line.
#pragma once
#include <cstdint>

#include "document/text_position.h"

struct TBlockSelection {
  TTextPosition Anchor, Current;
  int32_t AnchorX = 0, CurrentX = 0;  // eighths of a layout pixel from the text's left edge
  TTextPosition Top, Bottom;          // their Par and Line name the block's first and last line
  uint8_t Mode = 0;
};
