// The recording canvas of the tests.
#include "platform/fake/canvas_fake.h"

// Returns pointers into the recorded ops rather than copies, so after Clear the next recordings
// overwrite the slots they point at.
std::vector<const TCanvasOp*> TRecordingCanvas::OpsOf(TCanvasOpKind kind) const {
  std::vector<const TCanvasOp*> out;
  for (const TCanvasOp& op : Ops())
    if (op.Kind == kind) out.push_back(&op);
  return out;
}

// Keeps every op slot and its buffers; only the use count and the per-kind counts start again.
void TRecordingCanvas::Clear() {
  Used_ = 0;
  Counts_.fill(0);
}

TCanvasOp& TRecordingCanvas::Record(TCanvasOpKind kind) {
  // Counts_ is indexed by the kind's value, so it must have a slot for every kind.
  ++Counts_[size_t(kind)];
  // A new slot is added only when every existing slot is in use; otherwise an earlier slot is
  // reused.
  if (Used_ == Ops_.size()) Ops_.emplace_back();
  TCanvasOp& op = Ops_[Used_++];
  // As a new op, with the buffers kept.
  op.Rect = op.SrcRect = {};
  op.From = op.To = {};
  op.Bytes.clear();
  op.Advances.clear();
  op.Points.clear();
  op.Region.Clear();
  op.Pattern = {};
  op.Op = TRasterOp::Copy;
  op.Kind = kind;
  // Each op stores the current font as a non-owning pointer and the current text colour; drawing
  // calls that take their own colour overwrite it afterwards.
  op.Font = Font_.get();
  op.Color = TextColor_;
  return op;
}

void TRecordingCanvas::SelectFont(std::shared_ptr<const IFont> font) {
  // Stored before recording, so the op carries the new font rather than the old one.
  Font_ = std::move(font);
  Record(TCanvasOpKind::SelectFont);
}

void TRecordingCanvas::SetTextColor(TColorRef color) {
  // Set first for the same reason, so the recorded op holds the new colour.
  TextColor_ = color;
  Record(TCanvasOpKind::SetTextColor);
}

void TRecordingCanvas::TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) {
  TCanvasOp& op = Record(TCanvasOpKind::TextRun);
  op.From = {x, yTop};
  op.Bytes.assign(bytes);
  op.Advances.assign(advances.begin(), advances.end());
}

void TRecordingCanvas::FillRect(const TRect& r, TColorRef color) {
  TCanvasOp& op = Record(TCanvasOpKind::FillRect);
  op.Rect = r;
  op.Color = color;
}

void TRecordingCanvas::FrameRect(const TRect& r, TColorRef color) {
  TCanvasOp& op = Record(TCanvasOpKind::FrameRect);
  op.Rect = r;
  op.Color = color;
}

void TRecordingCanvas::Line(TPoint from, TPoint to, TColorRef color) {
  TCanvasOp& op = Record(TCanvasOpKind::Line);
  op.From = from;
  op.To = to;
  op.Color = color;
}

void TRecordingCanvas::DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) {
  TCanvasOp& op = Record(TCanvasOpKind::DottedLine);
  op.From = from;
  op.To = to;
  op.Pattern = pattern;
  op.Color = color;
}

void TRecordingCanvas::InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) {
  TCanvasOp& op = Record(TCanvasOpKind::InvertDottedLine);
  op.From = from;
  op.To = to;
  op.Pattern = pattern;
}

void TRecordingCanvas::InvertRect(const TRect& r) { Record(TCanvasOpKind::InvertRect).Rect = r; }

void TRecordingCanvas::InvertPolygon(std::span<const TPoint> points) {
  Record(TCanvasOpKind::InvertPolygon).Points.assign(points.begin(), points.end());
}

void TRecordingCanvas::InvertRegion(const TRegion& region) { Record(TCanvasOpKind::InvertRegion).Region = region; }

// The source canvas itself is not recorded, only the two rectangles and the raster op.
void TRecordingCanvas::Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp rop) {
  TCanvasOp& op = Record(TCanvasOpKind::Blit);
  op.Rect = dst;
  op.SrcRect = srcRect;
  op.Op = rop;
}

// Pixels are not kept; SrcRect records the full size of the image.
void TRecordingCanvas::DrawImage(const TRect& dst, const TImageData& image) {
  TCanvasOp& op = Record(TCanvasOpKind::DrawImage);
  op.Rect = dst;
  op.SrcRect = {0, 0, image.Width, image.Height};
}

void TRecordingCanvas::SetClip(const TRegion* region) {
  TCanvasOp& op = Record(TCanvasOpKind::SetClip);
  // A null region drops the clip; the op's Region stays empty and Clip_ keeps its old value, which
  // is ignored while HasClip_ is false.
  HasClip_ = region != nullptr;
  if (region) {
    op.Region = *region;
    Clip_ = *region;
  }
}

void TRecordingCanvas::IntersectClip(const TRect& r) {
  Record(TCanvasOpKind::IntersectClip).Rect = r;
  // Without a clip in force, intersecting starts a new clip equal to r.
  if (HasClip_)
    Clip_.IntersectWith(r);
  else
    Clip_ = TRegion(r);
  HasClip_ = true;
}
