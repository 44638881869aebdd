// Windows icon (.ico), cursor (.cur) and animated-cursor (.ani) files as pictures: the one image
// of the file that the desktop would show, drawn with its masks over a solid background. Every
// directory entry, offset and chunk is checked against the file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/bitmap.h"

enum class TIconFileKind { Icon, Cursor, AnimatedCursor };

// The size the desktop draws cursors at.
inline constexpr int CursorImageSize = 32;

// An icon gives its largest image (most colours among equal sizes) at its own size; a cursor its
// image nearest the cursor size, scaled to it; an animated cursor the cursor of its first step.
// Bitmap becomes a 24-bit picture over Background. A bad file raises the silent abort.
void ReadIconFile(const uint8_t* data, size_t size, TIconFileKind kind, TColorRef background, TBitmap& bitmap);

// A cursor (.cur) or animated-cursor (.ani) file as a picture, as the desktop shows it: at the
// cursor size, over white when WhiteBackground is set, else over the button face.
class TCursorImage : public TBitmap {
 public:
  bool WhiteBackground = false;
  // A bad file raises the silent abort.
  void LoadFromData(const uint8_t* data, size_t size, bool animated);
};
