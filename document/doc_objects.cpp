/*
 * Keeps the pictures embedded in documents either stored as bytes (metafiles perhaps compressed)
 * or live in decoded form. A program-wide cache counts the live pictures and their bytes. Each
 * document's object manager owns its objects by increasing id and registers itself in a global
 * list, so that cache pressure can pack the least-used live picture of any document. It also
 * tracks the uncompressed stored metafile bytes and queues deferred repaints, which RunRepaints
 * later draws into the window. Painting an image makes room, makes it live under forcing, draws it
 * or a placeholder, and packs it again if the cache is over.
 */
#include "document/doc_objects.h"

#include <algorithm>
#include <exception>

#include "platform/view_host.h"
#include "foundation/colors.h"
#include "foundation/compression.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "document/formats.h"
#include "document/line_breaking.h"
#include "document/pages.h"
#include "document/pagination.h"
#include "document/painting.h"
#include "document/selection.h"
#include "document/view.h"

TPictureCodecs& PictureCodecs() {
  static TPictureCodecs codecs;
  return codecs;
}

namespace {

// Each manager adds itself here on construction and removes itself on destruction.
std::vector<TObjectManager*>& ManagerList() {
  static std::vector<TObjectManager*> list;
  return list;
}

// Used whenever the services supply no Cache function.
TPictureCache& OwnCache() {
  static TPictureCache cache;
  return cache;
}

TColorRef PaletteColor(TColorElement e) {
  // Built once from the default scheme, for when there is no color manager.
  static const TColorPalette fallback = [] {
    TColorPalette p;
    p.LoadScheme(TColorScheme());
    return p;
  }();
  const TColorPalette& p = ColorManager ? ColorManager->GetCurrentPalette() : fallback;
  // Only the low 24 bits of the palette entry are kept.
  return TColorRef(uint32_t(p[e]) & 0x00FFFFFFu);
}

// Makes the paint of a picture go live even when the cache is full, for its duration.
class TForcingScope {
 public:
  // Saves the previous flag, so nested scopes each restore what they found.
  explicit TForcingScope(TPictureCache& cache) : Cache_(cache), Was_(cache.Forcing) { cache.Forcing = true; }
  ~TForcingScope() { Cache_.Forcing = Was_; }

 private:
  TPictureCache& Cache_;
  bool Was_;
};

// Restores a canvas's clip when it goes out of scope.
class TClipScope {
 public:
  explicit TClipScope(ICanvas& dc) : Dc_(dc), Saved_(dc.GetClip()) {}
  // A canvas that had no clip gets no clip back.
  ~TClipScope() { Dc_.SetClip(Saved_ ? &*Saved_ : nullptr); }

 private:
  ICanvas& Dc_;
  std::optional<TRegion> Saved_;
};

void DrawPlaceholder(const TDocObjectImage& image, ICanvas& dc, const TRect& r, bool selected) {
  if (r.IsEmpty()) return;
  // The frame is left out for a selected picture, whose handles are drawn over it later.
  if (!selected) dc.FrameRect(r, PaletteColor(cePageBorderAndShadow));
  TDocument* doc = image.Owner ? image.Owner->Document : nullptr;
  if (!doc) return;
  TCharFormatAttrs f = CaptionCharFormat;
  // The caption format is used at a fixed size, whatever caption size is set.
  f[caSize] = 16;  // 8 points
  const TFormatFont font = doc->SelectFormatFont(f, TFormatFontFlags::ScreenHeight | TFormatFontFlags::IntoCanvas, &dc);
  if (!font.Font) return;
  const std::string text = LoadMsg(image.Owner->IsOLEObject() ? 1120 : 1100);
  std::vector<int32_t> advances(text.size());
  int32_t width = 0;
  // The advances come from the font's width table, one per byte, and their sum centres the text.
  // Width 100 with text width 40 starts the text 30 pixels in.
  for (size_t k = 0; k < text.size(); ++k) width += advances[k] = font.Font->Widths[uint8_t(text[k])];
  TClipScope clip(dc);
  dc.IntersectClip(r);
  dc.SetTextColor(PaletteColor(ceAutoText));
  dc.TextRun(r.Left + (r.Width() - width) / 2, r.Top + (r.Height() - font.Ascent - font.Descent) / 2, text, advances);
}

}  // namespace

// Returns true when no room was needed or some was made, and false when nothing could or may be
// packed.
bool ReleaseLeastUsedPicture(TPictureCache& cache, TDocObject* picture) {
  // A picture that is already live, or a cache that isn't full, needs no release.
  if ((picture && picture->Image && !picture->Image->Stored) || !cache.IsFull()) return true;
  TDocObject* best = nullptr;
  // Searches every document's manager for the least-used live picture other than the one that
  // needs room.
  for (const TObjectManager* m : TObjectManager::Managers()) {
    TDocObject* o = m->FindLeastRecentlyUsedLive(picture);
    if (o && (!best || o->Image->UseCount < best->Image->UseCount)) best = o;
  }
  if (!best) return false;
  // Unless it was the last painted one, the picture needing room may not push out one that is used
  // less often. Its own use count 3 against 5 for the best gives false.
  if (picture && picture != cache.LastPainted && picture->Image && best->Image->UseCount >= picture->Image->UseCount)
    return false;
  best->Image->SetStored(true);
  return true;
}

TPictureCacheServices& PictureCacheServices() {
  // Built once. The program may replace either member, and CurrentPictureCache falls back to the
  // own cache when Cache is empty.
  static TPictureCacheServices services{[]() -> TPictureCache& { return OwnCache(); },
                                       [](TDocObject* picture) {
                                         return ReleaseLeastUsedPicture(CurrentPictureCache(), picture);
                                       }};
  return services;
}

TPictureCache& CurrentPictureCache() {
  TPictureCacheServices& s = PictureCacheServices();
  return s.Cache ? s.Cache() : OwnCache();
}

// --- TDocObjectImage

TDocObjectImage::TDocObjectImage(TDocObject* owner) : Owner(owner) {}

TDocObjectImage::~TDocObjectImage() {
  TPictureCache& cache = CurrentPictureCache();
  // The live form is uncounted, and LastPainted is cleared so it can't point at a destroyed
  // object.
  if (CountedLive) {
    --cache.LiveCount;
    cache.LiveBytes -= LiveSize;
  }
  if (cache.LastPainted == Owner) cache.LastPainted = nullptr;
}

void TDocObjectImage::SetStored(bool stored) {
  if (Stored == stored) return;
  TPictureCache& cache = CurrentPictureCache();
  // Only metafiles that aren't JPEG are compressed when stored, and they give up their bytes when
  // made live.
  const bool metafile = Kind == TStoredKind::Metafile && !Jpeg;
  if (!stored) {
    // Making a picture live is refused when the cache is full (unless forcing), when there is no
    // codec, or when there are no bytes.
    if ((cache.IsFull() && !cache.Forcing) || !PictureCodecs().MakeLive || StoredData.empty()) return;
    std::unique_ptr<TLivePicture> live;
    try {
      if (Compressed) {
        const std::vector<uint8_t> plain =
            ZDecompressBuffer(StoredData.data(), StoredData.size(), size_t(std::max<int64_t>(0, UncompressedSize)));
        live = PictureCodecs().MakeLive(*this, plain);
      } else {
        live = PictureCodecs().MakeLive(*this, StoredData);
      }
    } catch (const std::exception&) {
      return;  // damaged data: the picture stays stored
    }
    if (!live) return;
    // An uncompressed metafile leaves the manager's total and drops its bytes once live. The swap
    // frees the memory. Compressed bytes are kept, so storing again needs no re-encoding.
    if (metafile && !Compressed) {
      // The live form holds the bits now.
      if (InMetafileTotal && Owner && Owner->Document) Owner->Document->GetObjectManager().LeaveMetafileTotal(*this);
      std::vector<uint8_t>().swap(StoredData);
    }
    Live = std::move(live);
    Stored = false;
    // LiveSize is zeroed before counting, so that UpdateLiveSize adds the whole new size to
    // LiveBytes.
    LiveSize = 0;
    CountedLive = true;
    ++cache.LiveCount;
    UpdateLiveSize();
    return;
  }
  // Existing bytes are reused. New bytes are made from the live form only when there are none.
  if (StoredData.empty()) {
    std::vector<uint8_t> bytes;
    try {
      if (Live) bytes = Live->MakeStoredBytes();
      if (metafile && !bytes.empty()) {
        std::vector<uint8_t> packed = ZCompressBuffer(bytes.data(), bytes.size(), TZCompressionLevel::zclFastest);
        UncompressedSize = int64_t(bytes.size());
        bytes = std::move(packed);
        Compressed = true;
      }
    } catch (const std::exception&) {
      return;
    }
    if (bytes.empty()) return;  // nothing to keep it by: it stays live
    StoredData = std::move(bytes);
  }
  if (CountedLive) {
    --cache.LiveCount;
    cache.LiveBytes -= LiveSize;
    CountedLive = false;
  }
  Live.reset();
  LiveSize = 0;
  Stored = true;
}

// Adds only the difference to the cache: a size going from 100 to 250 adds 150 to LiveBytes.
void TDocObjectImage::UpdateLiveSize() {
  const int64_t size = Live ? Live->LiveSize() : 0;
  if (CountedLive) CurrentPictureCache().LiveBytes += size - LiveSize;
  LiveSize = size;
}

int64_t TDocObjectImage::GetMemorySize() const {
  return int64_t(sizeof(*this)) + int64_t(StoredData.size()) + int64_t(OriginalBytes.size()) + (Live ? LiveSize : 0);
}

void TDocObjectImage::Paint(const TObjectRepaintCommand& request) {
  if (!request.DC) return;
  ICanvas& dc = *request.DC;
  const TRect& r = request.Rect;
  TDocument* doc = Owner ? Owner->Document : nullptr;
  const TPaintOptions options = CurrentPaintOptions();
  const bool preview = doc && doc->InPreviewMode();
  const bool printing = (request.Flags & uint32_t(TRepaintFlags::Printing)) || dc.Kind() == TCanvasKind::Printer;
  const bool selected = !printing && (request.Flags & uint32_t(TRepaintFlags::Selected));
  // Placeholders appear only on screen outside preview, and only when the drawing option is 2.
  const bool placeholders = options.PictDrawing == 2 && !preview && !printing;
  TPictureCache& cache = CurrentPictureCache();

  // Paper always gets the picture itself: a printout never leaves it out. Room is made first
  // (each release packs one picture; the bound keeps one that packs nothing from looping).
  if (!placeholders) {
    // Set before the releases, so that this picture may push out one used more often.
    cache.LastPainted = Owner;
    const auto& release = PictureCacheServices().ReleaseLeastUsedPicture;
    for (int32_t tries = cache.LiveCount; Stored && release && cache.IsFull() && tries >= 0; --tries)
      if (!release(Owner)) break;
    // Forcing lets SetStored(false) make the picture live even if no room was freed.
    TForcingScope forcing(cache);
    SetStored(false);
  }
  if (placeholders || Stored || !Live) {
    // A picture that could not be made live shows where it is, as the placeholder does.
    DrawPlaceholder(*this, dc, r, selected);
  } else {
    Live->Draw(dc, r, printing);
    // Painted after the selection was inverted around it: the picture inverts itself.
    if (!printing && (request.Flags & uint32_t(TRepaintFlags::Inverted))) dc.InvertRect(r);
  }
  if (selected) DrawSelectionHandles(dc, r);

  // Each paint counts as one use. The least-used choices compare these counts.
  ++UseCount;
  // Forced past the limits (no room could be made, or it is too big alone): packed again.
  if (!Stored && cache.IsOver()) SetStored(true);
}

// --- TDocObject

TDocObject::TDocObject(TDocument* document) : Document(document), Image(std::make_unique<TDocObjectImage>(this)) {}
TDocObject::~TDocObject() = default;

void TDocObject::Paint(const TObjectRepaintCommand& request) {
  if (Image) Image->Paint(request);
}

// The image's share is added only when the object has one.
int64_t TDocObject::GetMemorySize() const { return int64_t(sizeof(*this)) + (Image ? Image->GetMemorySize() : 0); }

int64_t TDocOLEObject::GetMemorySize() const { return TDocObject::GetMemorySize() + int64_t(Data.size()); }

// --- TObjectManager

TObjectManager::TObjectManager(TDocument* document) : Document_(document) { ManagerList().push_back(this); }

// Drops this manager from the global list, so releases no longer search its objects.
TObjectManager::~TObjectManager() {
  auto& list = ManagerList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<TObjectManager*>& TObjectManager::Managers() { return ManagerList(); }

int32_t TObjectManager::AddObject(std::unique_ptr<TDocObject> object) {
  // Ids only grow, and appending keeps Objects_ sorted by id for Find.
  object->Document = Document_;
  object->Id = NextId_++;
  TDocObjectImage* image = object->Image.get();
  Objects_.push_back(std::move(object));
  if (!image) return Objects_.back()->Id;
  TPictureCache& cache = CurrentPictureCache();
  // A live image that arrives uncounted is counted, and is packed at once if that puts the cache
  // over.
  if (!image->Stored && image->Live && !image->CountedLive) {
    image->CountedLive = true;
    ++cache.LiveCount;
    cache.LiveBytes += image->LiveSize;
    if (cache.IsOver()) image->SetStored(true);
  }
  // An uncompressed stored metafile joins the manager's total. If the total would pass the limit,
  // the bytes are compressed instead and not counted: a total of 90 with limit 100 compresses a
  // 20-byte picture.
  if (image->Stored && image->Kind == TStoredKind::Metafile && !image->Jpeg && !image->Compressed &&
      !image->StoredData.empty() && !image->InMetafileTotal) {
    const int64_t size = int64_t(image->StoredData.size());
    bool packed = false;
    if (StoredMetafileBytes_ + size > StoredMetafileLimit) {
      try {
        std::vector<uint8_t> bytes =
            ZCompressBuffer(image->StoredData.data(), image->StoredData.size(), TZCompressionLevel::zclFastest);
        image->StoredData = std::move(bytes);
        image->UncompressedSize = size;
        image->Compressed = true;
        packed = true;
      } catch (const std::exception&) {
        // Kept as it came: it counts like any other uncompressed one.
      }
    }
    if (!packed) {
      StoredMetafileBytes_ += size;
      image->InMetafileTotal = true;
    }
  }
  return Objects_.back()->Id;
}

void TObjectManager::LeaveMetafileTotal(TDocObjectImage& image) {
  if (!image.InMetafileTotal) return;
  // Subtracts the image's current byte count, never going below zero.
  StoredMetafileBytes_ = std::max<int64_t>(0, StoredMetafileBytes_ - int64_t(image.StoredData.size()));
  image.InMetafileTotal = false;
}

void TObjectManager::DeleteObject(TDocObject* object) {
  auto it = std::find_if(Objects_.begin(), Objects_.end(), [&](const auto& o) { return o.get() == object; });
  if (it == Objects_.end()) return;
  // A queued repaint must not outlive its object.
  std::erase_if(Repaints_, [&](const TObjectRepaintCommand& c) { return c.Object == object; });
  if (object->Image) LeaveMetafileTotal(*object->Image);
  Objects_.erase(it);  // the image uncounts its live form as it goes
}

// Removes the object like DeleteObject, but hands ownership to the caller instead of destroying
// it.
std::unique_ptr<TDocObject> TObjectManager::ReleaseObject(TDocObject* object) {
  auto it = std::find_if(Objects_.begin(), Objects_.end(), [&](const auto& o) { return o.get() == object; });
  if (it == Objects_.end()) return nullptr;
  std::erase_if(Repaints_, [&](const TObjectRepaintCommand& c) { return c.Object == object; });
  if (object->Image) LeaveMetafileTotal(*object->Image);
  std::unique_ptr<TDocObject> owned = std::move(*it);
  Objects_.erase(it);
  // A live image stays counted in the program-wide cache: it is still live, only elsewhere.
  return owned;
}

TDocObject* TObjectManager::Find(int32_t id) const {
  // Ids grow as objects are added and deleting keeps the order.
  auto it = std::lower_bound(Objects_.begin(), Objects_.end(), id, [](const auto& o, int32_t v) { return o->Id < v; });
  return it != Objects_.end() && (*it)->Id == id ? it->get() : nullptr;
}

void TObjectManager::QueueRepaint(const TObjectRepaintCommand& request) {
  // Keeps at most one queued repaint per object. The newest request replaces an older one.
  std::erase_if(Repaints_, [&](const TObjectRepaintCommand& c) { return c.Object == request.Object; });
  Repaints_.push_back(request);
  // The document's zoom at queueing time is stamped on the request, so a zoom change before the
  // run makes RunRepaints skip it.
  Repaints_.back().Zoom = Document_ ? Document_->GetZoomPercent() : request.Zoom;
}

void TObjectManager::RunRepaints() {
  if (Repaints_.empty()) return;
  // Painting while the mouse drags would flicker under it; the queue waits for the next run. The
  // hand tool's pan is the one drag that shows the pictures it brings into view.
  const auto& tracking = SelectionEnvironment().MouseTracking;
  if (Document_ && tracking && (tracking(*Document_) & ~uint32_t(mtrPan)) != 0) return;
  std::vector<TObjectRepaintCommand> queue;
  queue.swap(Repaints_);  // a paint may queue again; that waits for the next run
  // The queue was swapped out above, so when there is no canvas, no view or an empty client area,
  // its requests are dropped.
  IViewHost* host = Document_ ? Document_->GetView() : nullptr;
  TDocumentView* view = Document_ ? Document_->DocView : nullptr;
  ICanvas* dc = host ? host->WindowCanvas() : nullptr;
  if (!dc || !view || host->ClientWidth() <= 0 || host->ClientHeight() <= 0) return;
  const int32_t zoom = Document_->GetZoomPercent();
  const TRect area = view->TextArea();
  const TPoint o = view->TextAreaOrigin();
  // Turns the queued view coordinates back into window coordinates, undoing the hook's shift. With
  // origin 10 and scroll 200, a left edge of 250 becomes 60.
  const int32_t dx = o.X - view->ScrollPos.X, dy = o.Y - view->ScrollPos.Y;
  const TDocumentPaletteScope palette(*Document_);
  // The document view stays selected for painting until all queued requests are done.
  if (PaintEnvironment().SelectDocumentView) PaintEnvironment().SelectDocumentView(Document_);
  for (TObjectRepaintCommand c : queue) {
    if (c.Zoom != zoom || !c.Object) continue;
    const TPage* page = GetPage(*Document_, c.Page);
    if (!page) continue;
    // Each picture is clipped to its page as shown inside the text area.
    const TRect pageRect = IntersectRects(view->PageRectInWindow(*page), area);
    c.Rect = {c.Rect.Left + dx, c.Rect.Top + dy, c.Rect.Right + dx, c.Rect.Bottom + dy};
    const TRect shown = IntersectRects(c.Rect, pageRect);
    if (pageRect.IsEmpty() || shown.IsEmpty()) continue;
    c.DC = dc;
    {
      TClipScope clip(*dc);
      dc->IntersectClip(pageRect);
      c.Object->Paint(c);
    }
    // Only the part of the picture that is shown is pushed to the screen at once.
    host->RepaintNow(shown);
  }
  if (PaintEnvironment().SelectDocumentView) PaintEnvironment().SelectDocumentView(nullptr);
}

void TObjectManager::DropRepaintsFromParagraph(int32_t parIndex) {
  // Drops every queued repaint from this paragraph to the end.
  std::erase_if(Repaints_, [&](const TObjectRepaintCommand& c) { return c.Paragraph >= parIndex; });
}

void TObjectManager::DropRepaintsForLine(int32_t parIndex, int32_t lineIndex) {
  std::erase_if(Repaints_,
                [&](const TObjectRepaintCommand& c) { return c.Paragraph == parIndex && c.Line == lineIndex; });
}

void TObjectManager::ClearRepaints() { Repaints_.clear(); }

// Among this manager's live pictures, finds the one with the lowest use count, skipping except.
// Nullptr when there is none.
TDocObject* TObjectManager::FindLeastRecentlyUsedLive(const TDocObject* except) const {
  TDocObject* best = nullptr;
  for (const auto& o : Objects_) {
    if (o.get() == except || !o->Image || o->Image->Stored) continue;
    if (!best || o->Image->UseCount < best->Image->UseCount) best = o.get();
  }
  return best;
}

// --- Helpers

int32_t ChoosePngFilterMode(int32_t bitsPerPixel, int32_t width, int32_t height) {
  // Bit depths 1, 4 and 8 always get mode 3. Other depths get mode 2 above 2500 pixels: 100x100
  // gives 2, 40x40 gives 3.
  const bool palette = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
  return !palette && int64_t(width) * int64_t(height) > 2500 ? 2 : 3;
}

void DrawSelectionHandles(ICanvas& canvas, const TRect& r) {
  if (r.IsEmpty()) return;
  constexpr int32_t s = 6;
  const int32_t mx = r.Left + (r.Width() - s) / 2, my = r.Top + (r.Height() - s) / 2;
  TRegion region;
  // Eight 6-pixel squares at the corners and edge midpoints (the centre is skipped), plus a
  // one-pixel frame, all inverted as one region.
  for (const int32_t x : {r.Left, mx, r.Right - s})
    for (const int32_t y : {r.Top, my, r.Bottom - s})
      if (x != mx || y != my) region.Add({x, y, x + s, y + s});
  region.Add({r.Left, r.Top, r.Right, r.Top + 1});
  region.Add({r.Left, r.Bottom - 1, r.Right, r.Bottom});
  region.Add({r.Left, r.Top, r.Left + 1, r.Bottom});
  region.Add({r.Right - 1, r.Top, r.Right, r.Bottom});
  canvas.InvertRegion(region);
}

// --- Hooks

void InstallObjectHooks() {
  // Layout gets the size and scale of an object by its id, and false for an unknown id.
  DocumentEnvironment().LayoutObjectSize = [](TDocument& doc, int32_t id, TLayoutObjectSize& size) {
    const TDocObject* o = doc.GetObjectManager().Find(id);
    if (!o) return false;
    size = {o->Width, o->Height, o->ScaleX, o->ScaleY};
    return true;
  };
  PaintEnvironment().PaintObject = [](TDocument& doc, ICanvas& canvas, const TObjectPaintRequest& r) {
    TObjectManager& manager = doc.GetObjectManager();
    TDocObject* o = manager.Find(r.ObjectId);
    if (!o) return;
    TObjectRepaintCommand c;
    c.Object = o;
    c.DC = &canvas;
    c.Rect = r.Rect;
    c.Zoom = doc.GetZoomPercent();
    c.Page = r.Page;
    c.Paragraph = r.Paragraph;
    c.Line = r.Line;
    if (r.InSelection) c.Flags |= uint32_t(TRepaintFlags::InSelection);
    if (r.Selected) c.Flags |= uint32_t(TRepaintFlags::Selected);
    if (r.Printing) c.Flags |= uint32_t(TRepaintFlags::Printing);
    const TDocumentView* view = doc.DocView;
    // A deferred paint is queued in view coordinates without a canvas. A picture in the selection
    // is marked to invert itself when the queue runs.
    if (r.Deferred && view) {
      // Kept in view coordinates, so that a scroll before the timer leaves it in place.
      const TPoint origin = view->TextAreaOrigin();
      const int32_t dx = view->ScrollPos.X - origin.X, dy = view->ScrollPos.Y - origin.Y;
      c.DC = nullptr;
      c.Rect = {r.WindowRect.Left + dx, r.WindowRect.Top + dy, r.WindowRect.Right + dx, r.WindowRect.Bottom + dy};
      if (r.InSelection) c.Flags |= uint32_t(TRepaintFlags::Inverted);
      manager.QueueRepaint(c);
      return;
    }
    // A paint that isn't deferred goes straight to the object, on the caller's canvas.
    o->Paint(c);
  };
  // Empties this document's queue of deferred picture paints.
  PaintEnvironment().DropQueuedObjectPaints = [](TDocument& doc) { doc.GetObjectManager().ClearRepaints(); };
}
