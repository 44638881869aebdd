// A canvas that writes a PDF file of its own: every page is one content stream, compressed on
// worker threads while the next page is drawn, with every face embedded as a font program (a
// TrueType subset, an OpenType face's own CFF font, or a CFF font made from a Type 1 face's
// outlines) and text maps so that the text can be searched and copied.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/pdf_writer.h"

struct TQtFaceData;
class TQtFont;

class TPdfCanvas : public ICanvas {
 public:
  // Pages of WidthPt x HeightPt points drawn at Dpi pixels an inch; Workers as TPdfWriter takes.
  TPdfCanvas(double widthPt, double heightPt, int32_t dpi, int32_t workers = 0);
  ~TPdfCanvas() override;

  // Ends the current page and starts the next.
  void NewPage();
  // Ends the last page and gives the whole file (what is left of it when it is streamed).
  std::string Finish(const TPdfInfo& info);
  std::string Finish(const std::string& title) { return Finish(TPdfInfo{title, {}, {}, {}, {}, {}}); }
  // The file's bytes go to Sink as its pages are made.
  void StreamTo(TPdfSink sink) { Writer_.StreamTo(std::move(sink)); }
  bool StreamFailed() const { return Writer_.StreamFailed(); }

  TCanvasKind Kind() const override { return TCanvasKind::Printer; }
  int32_t Width() const override { return Width_; }
  int32_t Height() const override { return Height_; }
  int32_t DpiX() const override { return Dpi_; }
  int32_t DpiY() const override { return Dpi_; }

  void SelectFont(std::shared_ptr<const IFont> font) override { Font_ = std::move(font); }
  const IFont* SelectedFont() const override { return Font_.get(); }
  void SetTextColor(TColorRef color) override { TextColor_ = color; }
  void TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) override;

  void FillRect(const TRect& r, TColorRef color) override;
  void FrameRect(const TRect& r, TColorRef color) override;
  void Line(TPoint from, TPoint to, TColorRef color) override;
  void DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) override;
  void InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) override;
  // Paper has no raster operations: an inversion is a black fill.
  void InvertRect(const TRect& r) override;
  void InvertPolygon(std::span<const TPoint> points) override;
  void InvertRegion(const TRegion& region) override;
  void Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) override;
  void DrawImage(const TRect& dst, const TImageData& image) override;
  // A JPEG file that every reader decodes is kept as it is (DCTDecode), not compressed anew.
  void DrawJpegImage(const TRect& dst, const TImageData& image, std::span<const uint8_t> jpeg) override;
  void SetClip(const TRegion* region) override;
  void IntersectClip(const TRect& r) override;
  std::optional<TRegion> GetClip() const override { return Clip_; }
  TImageData Snapshot() const override { return {}; }

 private:
  struct TFontRecord;
  TFontRecord& RecordFor(const TQtFont& font);
  void WriteFont(TFontRecord& record);
  void BeginPage();
  void EndPage();
  // The clip in force before the next drawing.
  void Prepare();
  void SetFill(TColorRef color);
  void FillArea(const TRect& r, TColorRef color);

  TPdfWriter Writer_;
  double WidthPt_, HeightPt_;
  int32_t Dpi_, Width_, Height_;
  std::string Content_;
  std::map<int32_t, int32_t> PageFonts_;   // resource number -> object
  std::map<int32_t, int32_t> PageImages_;  // resource number -> object
  bool ClipOpen_ = false, ClipDirty_ = false;
  std::optional<TRegion> Clip_;
  std::optional<TColorRef> Fill_;
  std::shared_ptr<const IFont> Font_;
  TColorRef TextColor_ = 0;
  std::map<const TQtFaceData*, std::unique_ptr<TFontRecord>> Fonts_;
  // Pictures already written, by size and pixel (or JPEG file) hash: a picture on every page is
  // stored once.
  // A JPEG file kept as it is apart from the same pixels compressed.
  std::map<std::tuple<int32_t, int32_t, uint64_t, bool>, std::pair<int32_t, int32_t>> Images_;
};
