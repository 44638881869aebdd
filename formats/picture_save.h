// A picture of the text written to a file of its own, in the type the save-picture dialog's
// filter chose: 1 BMP, 2 EMF, 3 WMF, 4 JPEG, 5 GIF, 6 PNG. The picture's own bytes are written as
// they are where the type matches (an enhanced metafile as EMF, a JPEG as JPEG); everything else
// is rendered to a bitmap first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TDocObject;
class TBitmap;

enum TPictureFileType : int32_t { pftBmp = 1, pftEmf = 2, pftWmf = 3, pftJpeg = 4, pftGif = 5, pftPng = 6 };

// The save-picture dialog's filter, and the lower-case extension of each of its entries.
extern const char* const SavePictureFilter;
std::string PictureFileExtension(int32_t filterIndex);

// The file's bytes; false (and nothing) when the picture has no data that decodes.
bool EncodePictureFile(const TDocObject& picture, int32_t filterIndex, std::vector<uint8_t>& bytes);
// The picture's pixels: its bitmap, or its metafile played at its natural size over white.
bool RenderPictureBitmap(const TDocObject& picture, TBitmap& bitmap);

// A bitmap (24 bits a pixel) as a one-record enhanced or Windows metafile that stretches it over
// its own size in pixels.
std::vector<uint8_t> BitmapToEnhancedMetafile(const TBitmap& bitmap);
std::vector<uint8_t> BitmapToWindowsMetafile(const TBitmap& bitmap);
