// A picture of the text written to a file of its own, in the type the save-picture dialog's
// filter chose: 1 BMP, 2 EMF, 3 WMF, 4 JPEG, 5 GIF, 6 PNG. The picture's own bytes are written as
// they are where the type matches (an enhanced metafile as EMF, a JPEG as JPEG); a metafile saved
// as the other kind keeps its drawing where every record has a counterpart; everything else is
// rendered to a bitmap first.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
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

class TJPEGImage;
class TGIFImage;

// An enhanced metafile played over white into a bitmap the size of its frame in the pixels of the
// device it was made on, then reduced to the smallest colour depth that holds its colours. False
// (and the bitmap untouched) when it is not an enhanced metafile or nothing of it plays.
bool RenderEnhMetafile(const std::vector<uint8_t>& emf, TBitmap& bitmap);
// The same rendering as a JPEG image.
bool EnhMetafileToJpeg(const std::vector<uint8_t>& emf, TJPEGImage& jpeg);
// The picture's first frame (white where it is transparent) as a one-record enhanced metafile;
// empty when the image has no frame that decodes.
std::vector<uint8_t> GifToEnhMetafile(TGIFImage& gif);
// The program's picture resource of type "JPEG" and that name; false when it is missing or bad.
bool LoadJpegResource(std::string_view name, TJPEGImage& jpeg);
