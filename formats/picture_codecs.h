// The live forms of pictures in the text: bitmaps decoded from PNG, BMP/DIB or JPEG bytes, and
// metafiles played by the metafile player, made from an image's stored bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "document/doc_objects.h"

// Kept free of the bitmap header: start-up includes this beside the colour manager's.
class TBitmap;

// Fills PictureCodecs().MakeLive.
void InstallPictureCodecs();
// The codecs and the document engine's object hooks: what start-up installs.
void InstallPictureServices();

// The live form of a stored image's bytes (already decompressed); null when they do not decode.
std::unique_ptr<TLivePicture> MakeLivePicture(const TDocObjectImage& image, const std::vector<uint8_t>& bytes);
// A live bitmap holding a copy of Bitmap's pixels (Alpha: one byte a pixel, or empty).
std::unique_ptr<TLivePicture> MakeLiveBitmap(const TBitmap& bitmap, const std::vector<uint8_t>& alpha = {});

// The filters of a PNG filter mode (ChoosePngFilterMode): 2 tries every filter on each row, which
// pays for deep pictures; 3 writes rows unfiltered, as palette and tiny pictures compress best.
uint8_t PngFiltersForMode(int32_t mode);  // a TPNGFilters set
// A bitmap coded as PNG with the filters its depth and size call for, at the fastest level.
std::vector<uint8_t> EncodePicturePng(const TBitmap& bitmap);

// The most pixels a live bitmap may take (4 bytes each): a larger picture stays stored.
inline constexpr int64_t MaxLivePicturePixels = int64_t(1) << 26;
// The most pixels a metafile is played into at once; a larger target gets a smaller picture, stretched.
inline constexpr int64_t MaxMetafileRenderPixels = int64_t(1) << 24;
