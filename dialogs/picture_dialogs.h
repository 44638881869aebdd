// The preview beside the picture open and save dialogs: the picture of the file the dialog has
// selected, read by the program's own picture readers, its description (size in pixels and in
// kilobytes) and where it is drawn in the preview box. Kept apart from Qt so that it tests
// headless; dialogs/qt/picture_dialogs_form.h shows it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/canvas.h"

class ICanvas;
class TDocObject;
class TDocument;
class TLivePicture;

// The file size as the description shows it: whole kilobytes, truncated, but 1 for a file
// smaller than that (an empty file shows 0).
int64_t PreviewFileSizeKb(int64_t bytes);
// " (640x480), 12 Kb".
std::string PictureDescriptionText(int32_t width, int32_t height, int64_t fileBytes);
// Where a picture of that size is drawn in a box of that size (from 0, 0): at its own size when
// it fits, else shrunk by the larger of the two ratios (keeping its proportions); centred
// either way. Empty for a picture without pixels.
TRect FitPictureInBox(int32_t pictureWidth, int32_t pictureHeight, int32_t boxWidth, int32_t boxHeight);
// The client size of the preview window's panel: the picture with 10 pixels more each way.
struct TPreviewSize {
  int32_t Width = 0, Height = 0;
  bool operator==(const TPreviewSize&) const = default;
};
inline TPreviewSize PreviewWindowPanelSize(int32_t pictureWidth, int32_t pictureHeight) {
  return {pictureWidth + 10, pictureHeight + 10};
}

// The picture of the selected file while the dialog is open.
class TPicturePreview {
 public:
  TPicturePreview();
  ~TPicturePreview();
  TPicturePreview(const TPicturePreview&) = delete;
  TPicturePreview& operator=(const TPicturePreview&) = delete;

  // The dialog selected a file (or a folder, or nothing): a regular file that a picture reader
  // takes becomes the preview; anything else clears it. True when a picture is shown.
  bool Select(const std::string& fileName);
  void Clear();

  bool HasPicture() const { return Live_ != nullptr; }
  // The preview button and the preview window are there only for a picture.
  bool PreviewEnabled() const { return HasPicture(); }
  const std::string& Description() const { return Description_; }
  int32_t Width() const;
  int32_t Height() const;
  // The picture stretched onto Dst.
  void Draw(ICanvas& canvas, const TRect& dst) const;

 private:
  std::unique_ptr<TDocument> Doc_;  // the headless document the readers make pictures for
  std::unique_ptr<TLivePicture> Live_;
  std::string Description_;
};

// The box text without a picture.
inline constexpr const char* NoPreviewText = "(None)";
// The preview window's caption and the preview button's hint.
inline constexpr const char* PreviewCaption = "Preview";
// The command whose toolbar image the preview button shows.
inline constexpr int32_t PreviewButtonImageCommand = 290;
