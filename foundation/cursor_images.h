// The document window's own mouse cursors, numbered as the cursor manager numbers them (1..31):
// carets for plain, italic, bold and bold italic text, the selection bar, dragging and copying
// text, the tools (format by template, highlighter, font colour, hand, magnifying glass, format
// picker) and the Click & Type alignments. Our own drawings, made here without the toolkit; the
// Qt side turns them into the platform's cursors.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/canvas.h"

inline constexpr int32_t CursorCount = 31;
inline constexpr int32_t CursorImageSide = 32;

// The cursor's resource name ("NormalCaret" for 1 .. "FormatPicker" for 31); empty outside 1..31.
std::string_view CursorResourceName(int32_t cursor);

struct TCursorShape {
  TImageData Image;  // CursorImageSide square, ARGB, transparent around the drawing
  TPoint HotSpot;
};
// The drawing of cursor 1..31; an empty image for any other number (the platform's own cursors).
TCursorShape MakeCursorShape(int32_t cursor);
