// Metafiles (Windows 16-bit and enhanced) played by our own player of their common records.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "document/doc_objects.h"

// What a metafile's header says about its picture.
struct TMetafileInfo {
  bool Enhanced = false;
  // The picture's natural size in pixels at 96 dpi (from the enhanced frame, or the Windows
  // metafile's placeable header or window extent); 0 when it does not say.
  int32_t Width = 0, Height = 0;
};

// False when the bits are not a metafile we can play (the header is bad).
bool ReadMetafileInfo(const std::vector<uint8_t>& bits, bool isWinMetafile, TMetafileInfo& info);

// The metafile played into a Width x Height picture over a white background. Records the
// player does not know are skipped; an empty image when the header is bad.
TImageData RenderMetafile(const std::vector<uint8_t>& bits, bool isWinMetafile, const TMetafilePict& pict,
                          int32_t width, int32_t height);
// Only Part (in the Width x Height picture's pixels) of the picture played at that size, so that
// a picture far larger than the page costs what shows of it.
TImageData RenderMetafilePart(const std::vector<uint8_t>& bits, bool isWinMetafile, const TMetafilePict& pict,
                              int32_t width, int32_t height, const TRect& part);
