// Pictures and objects in the text with stand-in codecs: stored and live forms and the cache
// counts, cache pressure, the compression of stored metafiles, the repaint queue, placeholders,
// selection handles and the hooks that measure and paint object tags.
#include "document/doc_objects.h"

#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/fake/canvas_fake.h"
#include "platform/fake/view_host_fake.h"
#include "foundation/compression.h"
#include "foundation/services.h"
#include "document/pages.h"
#include "document/painting.h"
#include "document/view.h"
#include "tests/document/layout_fixture.h"

namespace {

// A live form that keeps the bytes it came from and draws itself as an empty image.
class TStandInLive : public TLivePicture {
 public:
  // MakeStoredBytes returns the bytes the live form was made from, so storing it again gives the
  // original stored data back.
  explicit TStandInLive(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}
  int32_t Width() const override { return 10; }
  int32_t Height() const override { return 10; }
  int64_t LiveSize() const override { return int64_t(Bytes.size()); }
  // Each draw records exactly one DrawImage, which the paint tests count.
  void Draw(ICanvas& canvas, const TRect& dst, bool) const override { canvas.DrawImage(dst, {}); }
  std::vector<uint8_t> MakeStoredBytes() const override { return Bytes; }
  std::vector<uint8_t> Bytes;
};

// Bytes starting with 'X' do not decode; 'T' makes the decoder throw.
std::unique_ptr<TLivePicture> StandInMakeLive(const TDocObjectImage&, const std::vector<uint8_t>& bytes) {
  // Only the first byte is checked, so an empty vector falls through and is made live with no
  // bytes, unless the object code refuses it first.
  if (!bytes.empty() && bytes[0] == 'X') return nullptr;
  if (!bytes.empty() && bytes[0] == 'T') throw std::runtime_error("bad picture");
  return std::make_unique<TStandInLive>(bytes);
}

std::vector<uint8_t> Bytes(size_t n, uint8_t fill = 'a') {
  std::vector<uint8_t> b(n, fill);
  for (size_t i = 0; i < n; i += 7) b[i] = uint8_t(i);  // some variety for the compressor
  if (n) b[0] = fill;
  return b;
}

// A document with fonts, the stand-in codecs and a picture cache of its own.
class ObjectsFixture : public LayoutFixture {
 public:
  ObjectsFixture() : LayoutFixture(1440, 1440) {}
  // The objects go while this fixture's cache still counts them.
  ~ObjectsFixture() {
    while (!Manager().Objects().empty()) Manager().DeleteObject(Manager().Objects().back().get());
  }

  TObjectManager& Manager() { return Doc->GetObjectManager(); }
  // The manager takes ownership and the raw pointer stays valid until DeleteObject. Adding can
  // already change the image, since stored metafiles may be compressed and live pictures stored
  // when the cache is full.
  TDocPicture* AddPicture(TStoredKind kind, std::vector<uint8_t> bytes, int32_t w = 1440, int32_t h = 720) {
    auto p = std::make_unique<TDocPicture>(Doc.get());
    p->Width = w;
    p->Height = h;
    p->Image->Kind = kind;
    p->Image->StoredData = std::move(bytes);
    TDocPicture* raw = p.get();
    Manager().AddObject(std::move(p));
    return raw;
  }
  // The object is painted directly, not through a view, so each call adds to the recording canvas
  // and to the picture's use count.
  void Paint(TDocObject& o, ICanvas& canvas, uint32_t flags = 0, TRect r = {10, 10, 110, 60}) {
    TObjectRepaintCommand c;
    c.Object = &o;
    c.DC = &canvas;
    c.Rect = r;
    c.Flags = flags;
    o.Paint(c);
  }

  // Cache, Options and Canvas are declared before the private overrides, so the lambdas that
  // return them refer to members that already exist, and each fixture starts with zero live
  // counts.
  TPictureCache Cache;
  TPaintOptions Options;
  TRecordingCanvas Canvas{1000, 1000, 96, TCanvasKind::Bitmap};

 private:
  TScopedOverride<std::function<TPictureCache&()>> Cache_{PictureCacheServices().Cache,
                                                          [this]() -> TPictureCache& { return Cache; }};
  TScopedOverride<decltype(TPictureCodecs::MakeLive)> Codecs_{PictureCodecs().MakeLive, StandInMakeLive};
  // Options are returned by value on every call, so a test can change f.Options between paints and
  // the next paint sees the change.
  TScopedOverride<std::function<TPaintOptions()>> Options_{PaintEnvironment().Options, [this] { return Options; }};
};

TEST(PictureImage, LiveAndStoredAgainGiveTheCountsBackAndKeepOrPackTheBytes) {
  struct Case {
    const char* name;
    TStoredKind kind;
    bool jpeg;
    bool compressedBefore;
    bool compressedAfter;
  };
  const Case cases[] = {
      {"bitmap keeps its bytes", TStoredKind::Bitmap, false, false, false},
      {"jpeg keeps its bytes", TStoredKind::Bitmap, true, false, false},
      {"metafile is packed", TStoredKind::Metafile, false, false, true},
      {"packed metafile keeps its packed bytes", TStoredKind::Metafile, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectsFixture f;
    const std::vector<uint8_t> plain = Bytes(5000);
    std::vector<uint8_t> stored = plain;
    // Stored data that starts out packed is the compressed form of plain, and the live form must
    // still receive the plain bytes.
    if (c.compressedBefore) stored = ZCompressBuffer(plain.data(), plain.size(), TZCompressionLevel::zclFastest);
    TDocPicture* p = f.AddPicture(c.kind, stored);
    TDocObjectImage& im = *p->Image;
    im.Jpeg = c.jpeg;
    if (c.compressedBefore) {
      im.Compressed = true;
      im.UncompressedSize = int64_t(plain.size());
    }
    // Counts from other pictures are preloaded, so the test can see that going live adds exactly
    // one picture and 5000 bytes, and that storing again takes exactly these away.
    f.Cache.LiveCount = 3;  // other pictures
    f.Cache.LiveBytes = 1000;

    im.SetStored(false);
    ASSERT_FALSE(im.Stored);
    ASSERT_TRUE(im.Live);
    EXPECT_EQ(static_cast<TStandInLive&>(*im.Live).Bytes, plain);
    EXPECT_EQ(im.LiveSize, 5000);
    EXPECT_EQ(f.Cache.LiveCount, 4);
    EXPECT_EQ(f.Cache.LiveBytes, 6000);
    // The memory size adds the struct, whatever stored bytes remain, and LiveSize; for 5000 live
    // bytes that is sizeof plus the stored size plus 5000.
    EXPECT_EQ(im.GetMemorySize(), int64_t(sizeof(TDocObjectImage)) + int64_t(im.StoredData.size()) + 5000);

    im.SetStored(true);
    EXPECT_TRUE(im.Stored);
    EXPECT_FALSE(im.Live);
    EXPECT_EQ(f.Cache.LiveCount, 3);
    EXPECT_EQ(f.Cache.LiveBytes, 1000);
    EXPECT_EQ(im.Compressed, c.compressedAfter);
    if (!c.compressedAfter) {
      EXPECT_EQ(im.StoredData, plain);
    } else {
      EXPECT_EQ(im.UncompressedSize, 5000);
      EXPECT_LT(im.StoredData.size(), plain.size());
      // The packed bytes must decompress back to plain.
      EXPECT_EQ(ZDecompressBuffer(im.StoredData.data(), im.StoredData.size()), plain);
    }
  }
}

TEST(PictureImage, AFailureToGoLiveLeavesTheImageAsItWas) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool compressed;
  };
  const Case cases[] = {
      {"decoder refuses", {'X', 1, 2, 3}, false},
      {"decoder throws", {'T', 1, 2, 3}, false},
      {"damaged packed bytes", {0x78, 0x01, 0xFF, 0xFF, 0x00}, true},
      {"no bytes at all", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectsFixture f;
    TDocPicture* p = f.AddPicture(TStoredKind::Metafile, c.bytes);
    TDocObjectImage& im = *p->Image;
    im.Compressed = c.compressed;
    // UncompressedSize is given only in the packed case, where the damaged bytes have to be
    // rejected during decompression.
    im.UncompressedSize = c.compressed ? 100 : 0;
    const std::vector<uint8_t> before = im.StoredData;
    im.SetStored(false);
    EXPECT_TRUE(im.Stored);
    EXPECT_FALSE(im.Live);
    EXPECT_EQ(im.StoredData, before);
    EXPECT_EQ(f.Cache.LiveCount, 0);
    EXPECT_EQ(f.Cache.LiveBytes, 0);
    // Painted, it shows the placeholder frame and no picture.
    f.Paint(*p, f.Canvas);
    EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::DrawImage), 0);
    EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::FrameRect), 1);
    EXPECT_TRUE(im.Stored);
  }
}

TEST(PictureImage, ALiveBitmapThatCannotBeStoredStaysLive) {
  ObjectsFixture f;
  TDocPicture* p = f.AddPicture(TStoredKind::Bitmap, {});
  p->Image->Live = std::make_unique<TStandInLive>(std::vector<uint8_t>{});
  p->Image->Stored = false;
  p->Image->SetStored(true);
  EXPECT_FALSE(p->Image->Stored);
  EXPECT_TRUE(p->Image->Live);
}

TEST(PictureCachePressure, PaintingPacksTheLeastUsedOtherPictureAndForcesItsOwn) {
  ObjectsFixture f;
  f.Cache.CountLimit = 2;
  TDocPicture* a = f.AddPicture(TStoredKind::Bitmap, Bytes(100));
  TDocPicture* b = f.AddPicture(TStoredKind::Bitmap, Bytes(100));
  TDocPicture* c = f.AddPicture(TStoredKind::Bitmap, Bytes(100));
  // Painting a twice and b once leaves a with the higher use count, which decides who gives way
  // later.
  f.Paint(*a, f.Canvas);
  f.Paint(*a, f.Canvas);
  f.Paint(*b, f.Canvas);
  EXPECT_EQ(f.Cache.LiveCount, 2);
  // Full: going live outside a paint is refused.
  c->Image->SetStored(false);
  EXPECT_TRUE(c->Image->Stored);
  // A paint goes live anyway, and B, used less than A, makes room.
  f.Paint(*c, f.Canvas);
  EXPECT_FALSE(c->Image->Stored);
  EXPECT_FALSE(a->Image->Stored);
  EXPECT_TRUE(b->Image->Stored);
  EXPECT_EQ(f.Cache.LiveCount, 2);
  // Two live pictures of 100 bytes each give 200, and the four paints drew four images.
  EXPECT_EQ(f.Cache.LiveBytes, 200);
  EXPECT_EQ(f.Cache.LastPainted, c);
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::DrawImage), 4);
  // With nothing excluded the lookup yields c, the last one painted; excluding c yields a.
  EXPECT_EQ(f.Manager().FindLeastRecentlyUsedLive(nullptr), c);
  EXPECT_EQ(f.Manager().FindLeastRecentlyUsedLive(c), a);
}

TEST(PictureCachePressure, ReleaseBeforeGoingLiveMakesRoomOnlyFromALessUsedPicture) {
  struct Case {
    const char* name;
    int32_t limit;
    uint32_t liveUses;     // of the one live picture other than the asking one
    uint32_t askingUses;
    bool askingIsLive, askingIsPainted;
    bool result, packed;
  };
  const Case cases[] = {
      {"already live", 1, 0, 5, true, false, true, false},
      {"room left", 2, 0, 5, false, false, true, false},
      {"the other was used less", 1, 2, 3, false, false, true, true},
      {"the other was used as often", 1, 3, 3, false, false, false, false},
      {"the one being painted always gets room", 1, 9, 3, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectsFixture f;
    // When the asking picture is already live it takes one place itself, so the limit grows by one
    // and the cache is exactly full in every case.
    f.Cache.CountLimit = c.limit + (c.askingIsLive ? 1 : 0);
    TDocPicture* other = f.AddPicture(TStoredKind::Bitmap, Bytes(10));
    TDocPicture* asking = f.AddPicture(TStoredKind::Bitmap, Bytes(10));
    other->Image->SetStored(false);
    if (c.askingIsLive) asking->Image->SetStored(false);
    ASSERT_FALSE(other->Image->Stored);
    other->Image->UseCount = c.liveUses;
    asking->Image->UseCount = c.askingUses;
    // LastPainted decides whether the asking picture counts as the one being painted.
    f.Cache.LastPainted = c.askingIsPainted ? asking : other;
    EXPECT_EQ(ReleaseLeastUsedPicture(f.Cache, asking), c.result);
    EXPECT_EQ(other->Image->Stored, c.packed);
  }
  // Nothing live to pack: the asking picture stays packed.
  ObjectsFixture f;
  f.Cache.CountLimit = 0;
  TDocPicture* alone = f.AddPicture(TStoredKind::Bitmap, Bytes(10));
  f.Cache.LastPainted = alone;
  // The limit is zero and no other picture is live, so nothing can be packed and the request
  // fails.
  EXPECT_FALSE(ReleaseLeastUsedPicture(f.Cache, alone));
}

TEST(PictureCachePressure, APictureAboveTheByteLimitIsDrawnAndStoredAgain) {
  ObjectsFixture f;
  // The 5000 live bytes are over the byte limit of 1000, so the picture is drawn once and stored
  // right after; both counts go back to zero.
  f.Cache.ByteLimit = 1000;
  TDocPicture* big = f.AddPicture(TStoredKind::Bitmap, Bytes(5000));
  f.Paint(*big, f.Canvas);
  EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::DrawImage), 1);
  EXPECT_TRUE(big->Image->Stored);
  EXPECT_EQ(f.Cache.LiveCount, 0);
  EXPECT_EQ(f.Cache.LiveBytes, 0);
}

TEST(PictureCachePressure, TheReleaseLooksThroughEveryDocument) {
  ObjectsFixture f;
  TDocument other(TDocumentKind::Headless);
  f.Cache.CountLimit = 1;
  // This picture belongs to a separate headless document but is counted in the same installed
  // cache.
  auto p = std::make_unique<TDocPicture>(&other);
  p->Image->Kind = TStoredKind::Bitmap;
  p->Image->StoredData = Bytes(10);
  TDocPicture* elsewhere = p.get();
  other.GetObjectManager().AddObject(std::move(p));
  TDocPicture* here = f.AddPicture(TStoredKind::Bitmap, Bytes(10));
  f.Paint(*elsewhere, f.Canvas);
  // With a count limit of 1, painting here has to pack the picture from the other document.
  f.Paint(*here, f.Canvas);
  EXPECT_TRUE(elsewhere->Image->Stored);
  EXPECT_FALSE(here->Image->Stored);
  EXPECT_EQ(f.Cache.LiveCount, 1);
}

TEST(PictureObjects, AddingAndDeletingLivePicturesKeepsTheCacheCounts) {
  ObjectsFixture f;
  f.Cache.CountLimit = 1;
  auto add = [&] {
    auto p = std::make_unique<TDocPicture>(f.Doc.get());
    p->Image->Kind = TStoredKind::Bitmap;
    p->Image->Live = std::make_unique<TStandInLive>(Bytes(40));
    p->Image->Stored = false;
    // The live size is set before adding, so AddObject counts 40 bytes for it.
    p->Image->UpdateLiveSize();
    TDocPicture* raw = p.get();
    f.Manager().AddObject(std::move(p));
    return raw;
  };
  TDocPicture* first = add();
  EXPECT_EQ(f.Cache.LiveCount, 1);
  EXPECT_EQ(f.Cache.LiveBytes, 40);
  // The cache is full: the next one is stored at once.
  TDocPicture* second = add();
  EXPECT_TRUE(second->Image->Stored);
  EXPECT_EQ(second->Image->StoredData, Bytes(40));
  EXPECT_EQ(f.Cache.LiveCount, 1);
  f.Paint(*first, f.Canvas);
  // The deleted picture was the last one painted, so deletion also clears LastPainted and leaves
  // the cache no pointer to it.
  f.Manager().DeleteObject(first);
  EXPECT_EQ(f.Cache.LiveCount, 0);
  EXPECT_EQ(f.Cache.LiveBytes, 0);
  EXPECT_EQ(f.Cache.LastPainted, nullptr);
  EXPECT_EQ(f.Manager().Objects().size(), 1u);
}

TEST(PictureObjects, StoredMetafilesPastFourMebibytesAreCompressedAsTheyCome) {
  ObjectsFixture f;
  const size_t mb = 1024 * 1024;
  TDocPicture* a = f.AddPicture(TStoredKind::Metafile, Bytes(2 * mb));
  // The two 2 MiB metafiles make 4194304 bytes, which is not over the limit, so both stay plain;
  // c, added after them, is packed. The total counts only unpacked stored metafiles, so c adds
  // nothing to it and the bitmap is not counted at all.
  TDocPicture* b = f.AddPicture(TStoredKind::Metafile, Bytes(2 * mb));  // exactly 4 MiB: not past
  TDocPicture* c = f.AddPicture(TStoredKind::Metafile, Bytes(16));
  TDocPicture* bitmap = f.AddPicture(TStoredKind::Bitmap, Bytes(mb));
  EXPECT_FALSE(a->Image->Compressed);
  EXPECT_FALSE(b->Image->Compressed);
  EXPECT_TRUE(c->Image->Compressed);
  EXPECT_EQ(c->Image->UncompressedSize, 16);
  EXPECT_EQ(ZDecompressBuffer(c->Image->StoredData.data(), c->Image->StoredData.size()), Bytes(16));
  EXPECT_FALSE(bitmap->Image->Compressed);
  EXPECT_EQ(f.Manager().StoredMetafileBytes(), int64_t(4 * mb));
  // A metafile made live gives its bytes up; one deleted leaves the total.
  a->Image->SetStored(false);
  EXPECT_TRUE(a->Image->StoredData.empty());
  EXPECT_EQ(f.Manager().StoredMetafileBytes(), int64_t(2 * mb));
  f.Manager().DeleteObject(b);
  EXPECT_EQ(f.Manager().StoredMetafileBytes(), 0);
  // The total is back to zero, so a 16-byte metafile stays plain and is counted.
  TDocPicture* d = f.AddPicture(TStoredKind::Metafile, Bytes(16));
  EXPECT_FALSE(d->Image->Compressed);
  EXPECT_EQ(f.Manager().StoredMetafileBytes(), 16);
}

TEST(PicturePainting, ModesPlaceholdersAndPrinting) {
  struct Case {
    const char* name;
    uint8_t mode;
    bool ole;
    uint32_t flags;
    bool preview;
    int images, frames, handles;
    const char* caption;  // empty: none
  };
  // The case names give the meaning of the modes: 0 is normal, 1 deferred, 2 placeholders.
  // Printing hides the selection handles, and a selected placeholder shows handles without its
  // frame.
  const uint32_t sel = uint32_t(TRepaintFlags::Selected), print = uint32_t(TRepaintFlags::Printing);
  const Case cases[] = {
      {"normal", 0, false, 0, false, 1, 0, 0, ""},
      {"deferred", 1, false, 0, false, 1, 0, 0, ""},
      {"normal selected", 0, false, sel, false, 1, 0, 1, ""},
      {"placeholder picture", 2, false, 0, false, 0, 1, 0, "Picture"},
      {"placeholder object", 2, true, 0, false, 0, 1, 0, "OLE Object"},
      {"placeholder selected: no frame", 2, false, sel, false, 0, 0, 1, "Picture"},
      {"placeholders in preview draw the picture", 2, false, 0, true, 1, 0, 0, ""},
      {"placeholders print the picture", 2, false, print, false, 1, 0, 0, ""},
      {"no handles on paper", 0, false, print | sel, false, 1, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ObjectsFixture f;
    f.Options.PictDrawing = c.mode;
    std::unique_ptr<TDocObject> o;
    if (c.ole) o = std::make_unique<TDocOLEObject>(f.Doc.get());
    else o = std::make_unique<TDocPicture>(f.Doc.get());
    o->Image->Kind = TStoredKind::Bitmap;
    o->Image->StoredData = Bytes(64);
    TDocObject* obj = o.get();
    f.Manager().AddObject(std::move(o));
    // Preview mode makes even placeholder mode draw the picture.
    if (c.preview) f.Doc->SetPreviewMode(true, {});
    f.Paint(*obj, f.Canvas, c.flags);
    EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::DrawImage), c.images);
    EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::FrameRect), c.frames);
    EXPECT_EQ(f.Canvas.Count(TCanvasOpKind::InvertRegion), c.handles);
    const auto runs = f.Canvas.OpsOf(TCanvasOpKind::TextRun);
    if (*c.caption) {
      ASSERT_EQ(runs.size(), 1u);
      EXPECT_EQ(runs[0]->Bytes, c.caption);
      // Centred in the rectangle, clipped to it.
      int32_t w = 0;
      // The caption's width is the sum of its advances, so the run must start at 10 plus half of
      // the spare width in the 100-pixel rectangle.
      for (int32_t a : runs[0]->Advances) w += a;
      EXPECT_EQ(runs[0]->From.X, 10 + (100 - w) / 2);
      const auto clips = f.Canvas.OpsOf(TCanvasOpKind::IntersectClip);
      ASSERT_FALSE(clips.empty());
      EXPECT_EQ(clips[0]->Rect, (TRect{10, 10, 110, 60}));
      EXPECT_FALSE(f.Canvas.GetClip());  // given back
    } else {
      EXPECT_TRUE(runs.empty());
    }
    // Every case counts as one use, placeholders included.
    EXPECT_EQ(obj->Image->UseCount, 1u);
  }
}

TEST(PicturePainting, SelectionHandlesAreEightSquaresAndAFrame) {
  TRecordingCanvas canvas;
  // The rectangle is 40 by 21 pixels, and all handles and the frame come back as one inverted
  // region.
  DrawSelectionHandles(canvas, {100, 200, 140, 221});
  const auto ops = canvas.OpsOf(TCanvasOpKind::InvertRegion);
  ASSERT_EQ(ops.size(), 1u);
  const TRegion& r = ops[0]->Region;
  EXPECT_EQ(r.Bounds(), (TRect{100, 200, 140, 221}));
  // The handles are 6-pixel squares. The middle ones start halfway along the spare length, at x
  // 100 + 17 = 117 and y 200 + 7 = 207.
  const int32_t mx = 100 + (40 - 6) / 2, my = 200 + (21 - 6) / 2;
  for (const TPoint p : {TPoint{100, 200}, TPoint{105, 205}, TPoint{134, 215}, TPoint{139, 220}, TPoint{mx, 205},
                         TPoint{mx + 5, 220}, TPoint{105, my}, TPoint{134, my + 5}, TPoint{120, 200}, TPoint{100, 210}})
    EXPECT_TRUE(r.Contains(p)) << p.X << "," << p.Y;
  // These points lie just outside a handle or inside the frame: 106,206 is one past the top-left
  // square, 116 one left of the top-middle square, and 206 one above the right-middle square,
  // which spans x 134 to 139.
  for (const TPoint p : {TPoint{120, 210}, TPoint{106, 206}, TPoint{mx - 1, 205}, TPoint{133, my - 1}})
    EXPECT_FALSE(r.Contains(p)) << p.X << "," << p.Y;
}

TEST(PicturePainting, PngFilterModeFollowsDepthAndSize) {
  struct Case {
    int32_t bits, w, h, mode;
  };
  // For 24 bits, 50 by 50 gives 3 and one more column gives 2, which marks a size boundary; depths
  // of 8 bits and below give 3 here even at 100 by 100.
  const Case cases[] = {{24, 51, 50, 2}, {24, 50, 50, 3}, {32, 100, 100, 2}, {8, 100, 100, 3},
                        {4, 100, 100, 3}, {1, 100, 100, 3}, {16, 60, 60, 2}};
  for (const Case& c : cases) EXPECT_EQ(ChoosePngFilterMode(c.bits, c.w, c.h), c.mode) << c.bits << " " << c.w;
}

// The repaint queue, with a window and pages.
class RepaintFixture : public ObjectsFixture {
 public:
  // A window lower than a page, so that it scrolls.
  RepaintFixture() : Host(800, 150), View(*Doc, &Host) {
    // The overrides below are members, so they hold the earlier hooks before this body installs
    // the object hooks, and they put them back when the fixture is destroyed.
    InstallObjectHooks();
    Host.OnPaint = [this] {
      // Each host paint covers the whole text area, so UpdateNow paints every visible line.
      View.SetUpdateRegion(View.TextArea());
      View.PaintView(Host.Canvas);
    };
  }
  TObjectRepaintCommand Request(TDocObject* o, int32_t par, int32_t line, TRect r = {0, 0, 10, 10}) {
    TObjectRepaintCommand c;
    c.Object = o;
    c.Paragraph = par;
    c.Line = line;
    c.Rect = r;
    return c;
  }
  // Host is declared before View, so it already exists when the view is given its address.
  TFakeViewHost Host;
  TDocumentView View;

 private:
  // Pagination uses the real functions that place pages in the view and size the view afterwards,
  // so pages get window positions the repaint code can use.
  TScopedOverride<std::function<void(TDocument&, TPage&)>> Place_{PaginationHooks().PlacePageInView, PlacePageInView};
  TScopedOverride<std::function<void(TDocument&)>> Size_{PaginationHooks().AfterPagination, SizeViewAfterPagination};
  TScopedOverride<decltype(TDocumentEnvironment::LayoutObjectSize)> Sizes_{DocumentEnvironment().LayoutObjectSize, nullptr};
  TScopedOverride<decltype(TPaintEnvironment::PaintObject)> Paint_{PaintEnvironment().PaintObject, nullptr};
  TScopedOverride<decltype(TPaintEnvironment::DropQueuedObjectPaints)> Drop_{
      PaintEnvironment().DropQueuedObjectPaints, nullptr};
};

TEST(ObjectRepaints, OneRequestPerObjectAndTheDropRules) {
  RepaintFixture f;
  TDocPicture* p[4];
  for (auto& x : p) x = f.AddPicture(TStoredKind::Bitmap, Bytes(8));
  // A second request for the same object replaces the first, so only the later rectangle stays,
  // and it is stamped with the current zoom.
  f.Manager().QueueRepaint(f.Request(p[0], 0, 0, {0, 0, 5, 5}));
  f.Manager().QueueRepaint(f.Request(p[0], 0, 0, {7, 7, 9, 9}));
  ASSERT_EQ(f.Manager().Repaints().size(), 1u);
  EXPECT_EQ(f.Manager().Repaints()[0].Rect, (TRect{7, 7, 9, 9}));
  EXPECT_EQ(f.Manager().Repaints()[0].Zoom, f.Doc->GetZoomPercent());

  struct Case {
    const char* name;
    std::function<void(TObjectManager&)> drop;
    std::vector<int> left;
  };
  const Case cases[] = {
      {"from paragraph 1", [](TObjectManager& m) { m.DropRepaintsFromParagraph(1); }, {0}},
      {"line 1 of paragraph 1", [](TObjectManager& m) { m.DropRepaintsForLine(1, 1); }, {0, 1, 3}},
      {"all", [](TObjectManager& m) { m.ClearRepaints(); }, {}},
      // Last: the object is gone afterwards.
      {"a deleted object", [&](TObjectManager& m) { m.DeleteObject(p[2]); }, {0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t where[4][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}};
    f.Manager().ClearRepaints();
    for (int k = 0; k < 4; ++k) f.Manager().QueueRepaint(f.Request(p[k], where[k][0], where[k][1]));
    c.drop(f.Manager());
    std::vector<int> left;
    for (const auto& r : f.Manager().Repaints())
      for (int k = 0; k < 4; ++k)
        if (r.Object == p[k]) left.push_back(k);
    EXPECT_EQ(left, c.left);
  }
}

TEST(ObjectRepaints, DeferredPicturesPaintOnTheTimerWhereTheyAreNow) {
  RepaintFixture f;
  f.Options.PictDrawing = 1;
  TDocPicture* p = f.AddPicture(TStoredKind::Bitmap, Bytes(8), 480, 240);  // 32 x 16 pixels
  // The picture sits after "ab" in paragraph 3 of twelve lines, so it falls on the first page and
  // the view can scroll past it.
  for (int32_t i = 0; i < 12; ++i) f.Layout(i == 3 ? "ab{X" + std::to_string(p->Id) + "}cd{P}" : "line{P}", i);
  Paginate(*f.Doc, 0, 1, 0);
  f.View.ScrollTo({0, 0});
  f.Host.InvalidateAll();
  f.Host.UpdateNow();
  // The text is painted; the picture waits.
  ASSERT_EQ(f.Manager().Repaints().size(), 1u);
  EXPECT_EQ(f.Host.Canvas.Count(TCanvasOpKind::DrawImage), 0);
  const TObjectRepaintCommand queued = f.Manager().Repaints()[0];
  EXPECT_EQ(queued.Paragraph, 3);
  EXPECT_EQ(queued.Line, 0);
  EXPECT_EQ(queued.Page, 0);

  // A scroll before the timer: the picture lands where its text is now.
  f.View.ScrollTo({0, 20});
  ASSERT_EQ(f.View.ScrollPos.Y, 20);
  f.Host.Canvas.Clear();
  f.Manager().RunRepaints();
  EXPECT_TRUE(f.Manager().Repaints().empty());
  const auto images = f.Host.Canvas.OpsOf(TCanvasOpKind::DrawImage);
  ASSERT_EQ(images.size(), 1u);
  const TRect page = f.View.PageRectInWindow(*GetPage(*f.Doc, 0));
  EXPECT_EQ(images[0]->Rect.Width(), 32);
  EXPECT_EQ(images[0]->Rect.Height(), 16);
  // The left edge comes from the page and its zoomed margin, not from the window scroll, while the
  // top moves up by the 20 scrolled pixels from the queued position.
  EXPECT_EQ(images[0]->Rect.Left, page.Left + f.Doc->GetPageParams().ZoomedMarginLeft + 16);
  EXPECT_EQ(images[0]->Rect.Top, queued.Rect.Top - 20 + f.View.TextAreaOrigin().Y);

  // Queued before a zoom change: not painted.
  f.Manager().QueueRepaint(queued);
  // The zoom now differs from the one stamped on the queued request, so running the queue drops it
  // without painting.
  f.Doc->SetZoom(200);
  f.Host.Canvas.Clear();
  f.Manager().RunRepaints();
  EXPECT_EQ(f.Host.Canvas.Count(TCanvasOpKind::DrawImage), 0);
  EXPECT_TRUE(f.Manager().Repaints().empty());
}

TEST(ObjectHooks, LayoutAsksTheManagerForTheScaledSize) {
  RepaintFixture f;
  TDocPicture* p = f.AddPicture(TStoredKind::Bitmap, Bytes(8), 1440, 720);
  p->ScaleX = 50;
  p->ScaleY = 200;
  TLayoutObjectSize s;
  // The hook reports the unscaled size in twips along with both scale percentages, and returns
  // false for an id that no object has.
  ASSERT_TRUE(DocumentEnvironment().LayoutObjectSize(*f.Doc, p->Id, s));
  EXPECT_EQ(s.Width, 1440);
  EXPECT_EQ(s.Height, 720);
  EXPECT_EQ(s.ScaleX, 50);
  EXPECT_EQ(s.ScaleY, 200);
  EXPECT_FALSE(DocumentEnvironment().LayoutObjectSize(*f.Doc, p->Id + 1, s));
  TParagraph& par = f.Layout("a{X" + std::to_string(p->Id) + "}b{P}");
  // 1440 twips at 50 %: 48 pixels.
  EXPECT_EQ(par.GetLine(0)->GetCharX(2) - par.GetLine(0)->GetCharX(1), 48);
}

}  // namespace
