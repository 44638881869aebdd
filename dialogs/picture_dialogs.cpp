/*
 * Backs the picture file dialogs' preview with two helpers and a class. The helpers format the
 * description and centre the picture in the box. TPicturePreview reads the selected file into a
 * headless document made on first use, turns the picture into a live picture of its own and keeps
 * its description. Select always starts from a cleared preview, so every failed selection leaves
 * no picture and no text.
 */
#include "dialogs/picture_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "platform/file_system.h"
#include "foundation/compression.h"
#include "document/doc_objects.h"
#include "document/document.h"
#include "document/insert_ops.h"
#include "formats/insert_services.h"
#include "formats/picture_codecs.h"

// For example, 500 bytes give 1, 2047 give 1 and 2048 give 2.
int64_t PreviewFileSizeKb(int64_t bytes) {
  if (bytes <= 0) return 0;
  return std::max<int64_t>(1, bytes / 1024);
}

std::string PictureDescriptionText(int32_t width, int32_t height, int64_t fileBytes) {
  return " (" + std::to_string(width) + "x" + std::to_string(height) + "), " +
         std::to_string(PreviewFileSizeKb(fileBytes)) + " Kb";
}

// An 800x600 picture in a 400x400 box gets a scale of 2, the larger of 2 and 1.5, so it is drawn
// 400x300 at {0, 50, 400, 350}. The clamps keep a rounded side within the box and at least one
// pixel long.
TRect FitPictureInBox(int32_t pictureWidth, int32_t pictureHeight, int32_t boxWidth, int32_t boxHeight) {
  if (pictureWidth < 1 || pictureHeight < 1 || boxWidth < 1 || boxHeight < 1) return {};
  int32_t w = pictureWidth, h = pictureHeight;
  if (w > boxWidth || h > boxHeight) {
    const double scale = std::max(double(pictureWidth) / boxWidth, double(pictureHeight) / boxHeight);
    w = std::clamp<int32_t>(int32_t(std::lround(pictureWidth / scale)), 1, boxWidth);
    h = std::clamp<int32_t>(int32_t(std::lround(pictureHeight / scale)), 1, boxHeight);
  }
  const int32_t left = (boxWidth - w) / 2, top = (boxHeight - h) / 2;
  return {left, top, left + w, top + h};
}

namespace {

// The reader of the file's extension first, then every other one (a file named for the wrong
// kind still previews, as it would insert).
std::unique_ptr<TDocObject> ReadPicture(TDocument& doc, const std::string& fileName) {
  int first = -1;
  // Searching for a slash too means a dot in a folder name is not taken for the extension; with
  // several matching table entries the last one is used.
  const size_t dot = fileName.find_last_of("./");
  if (dot != std::string::npos && fileName[dot] == '.') {
    std::string ext = fileName.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (int k = 0; k < PictureKindCount; ++k)
      if (ext == PictureKindExtensions[k]) first = k;
  }
  if (first >= 0)
    if (auto p = LoadPictureFile(doc, fileName, first)) return p;
  for (int k = 0; k < PictureKindCount; ++k)
    if (k != first)
      if (auto p = LoadPictureFile(doc, fileName, k)) return p;
  return nullptr;
}

// The picture's live form of its own, outside the documents' picture cache: the preview comes
// and goes with the selection and must not push a document's pictures out.
std::unique_ptr<TLivePicture> MakeLive(const TDocObjectImage& image) {
  if (image.StoredData.empty()) return nullptr;
  if (!image.Compressed) return MakeLivePicture(image, image.StoredData);
  // A negative stored size is passed to the decompressor as 0.
  const std::vector<uint8_t> plain = ZDecompressBuffer(image.StoredData.data(), image.StoredData.size(),
                                                       size_t(std::max<int64_t>(0, image.UncompressedSize)));
  return MakeLivePicture(image, plain);
}

}  // namespace

TPicturePreview::TPicturePreview() = default;
TPicturePreview::~TPicturePreview() = default;

void TPicturePreview::Clear() {
  Live_.reset();
  Description_.clear();
}

bool TPicturePreview::Select(const std::string& fileName) {
  Clear();
  sysfiles::TFileInfo info;
  // A file larger than MaxInsertFileSize is refused before any reader sees it.
  if (fileName.empty() || sysfiles::FileSystem().Info(fileName, info, true) != 0 ||
      info.Kind != sysfiles::TFileKind::Regular || info.Size > MaxInsertFileSize)
    return false;
  const int64_t size = info.Size;
  try {
    if (!Doc_) Doc_ = std::make_unique<TDocument>(TDocumentKind::Headless);
    std::unique_ptr<TDocObject> picture = ReadPicture(*Doc_, fileName);
    if (!picture || !picture->Image) return false;
    Live_ = MakeLive(*picture->Image);
  } catch (const std::exception&) {
    // An exception from a reader or from decompression counts as no picture.
    Live_.reset();
  }
  // A picture without pixels is dropped too.
  if (!Live_ || Live_->Width() < 1 || Live_->Height() < 1) {
    Live_.reset();
    return false;
  }
  Description_ = PictureDescriptionText(Live_->Width(), Live_->Height(), int64_t(size));
  return true;
}

int32_t TPicturePreview::Width() const { return Live_ ? Live_->Width() : 0; }
int32_t TPicturePreview::Height() const { return Live_ ? Live_->Height() : 0; }

void TPicturePreview::Draw(ICanvas& canvas, const TRect& dst) const {
  if (Live_ && !dst.IsEmpty()) Live_->Draw(canvas, dst, false);
}
