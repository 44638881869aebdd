// BMP files and packed DIBs (the same without the 14-byte file header) to and from TBitmap.
#pragma once
#include "foundation/streams.h"
#include "formats/bitmap.h"

// Reads from the stream's position: a "BM" file, or a DIB starting with its info header. Takes
// core (OS/2), info, V4 and V5 headers; 1, 2, 4, 8, 16, 24 and 32 bits; RLE4, RLE8 and bit fields.
// A bad or truncated file raises the silent abort and leaves Bitmap as it was.
void ReadBitmapFile(TStream& stream, TBitmap& bitmap);
// Writes a BMP file with an info header, bottom-up rows and the palette of palette bitmaps.
void WriteBitmapFile(TStream& stream, const TBitmap& bitmap);
