/*
 * Holds the core of a document: building and tearing down its managers, growing its paragraph list
 * under a memory limit, and a log of state-bit changes that can be unwound newest first. It turns
 * the view's client size and the page geometry into a zoom percent. From that percent and the
 * screen dpi it derives every layout and zoomed page metric and the twip, pixel and font-height
 * conversions. It also makes default file names, suggests names from the first words of the text,
 * tells templates apart and prepares a new document's first paragraph, style and states. Fonts for
 * a character format are chosen through the font and kerning managers.
 */
#include "document/document.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/view_host.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/font_manager.h"
#include "foundation/kerning.h"
#include "document/doc_objects.h"
#include "document/pagination.h"
#include "document/paragraph.h"
#include "document/reformat_queue.h"
#include "document/styles.h"
#include "document/tabs.h"
#include "document/undo.h"
#include "document/unit_conversions.h"

// A function-local static, made on the first call and shared by every document in the program.
TDocumentEnvironment& DocumentEnvironment() {
  static TDocumentEnvironment env;
  return env;
}

namespace {
// A paragraph with the default paragraph format, except for the widow control passed in.
TParagraph* NewEmptyParagraph(TDocument* doc, uint8_t widowControl) {
  TParagraph* p = TParagraph::Create(doc);
  p->Format = DefaultParFormat;
  p->Format.Set(paWidowControl, widowControl);
  return p;
}

// The format code of an encrypted file (dfEncrypted of the format list, which lives above this layer).
constexpr int32_t EncryptedFormat = 3;

}  // namespace

// The tab manager is made before the style list because the list is given it. Every document
// starts with one empty paragraph. A headless document gets no history or reformatting manager.
// Otherwise dsNoView is pushed onto the state log so that ApplyZoom skips its view work, then
// RestoreStates(1) pops it back to its former value. SetModified(false) still reports, because
// dsCreating is held.
TDocument::TDocument(TDocumentKind kind) {
  TabManager_ = std::make_unique<TTabManager>(this);
  ObjectManager_ = std::make_unique<TObjectManager>(this);
  StyleList_ = std::make_unique<TStyleList>(this, TabManager_.get());
  State_.Include(dsCreating);
  BaseCharFormat = DefaultCharFormat;
  Paragraphs_.Add(NewEmptyParagraph(this, WidowControl));
  LayoutDpi_ = DocumentEnvironment().ScreenDpi();
  ZoomedDpiX_ = ZoomedDpiY_ = units::MulDiv(LayoutDpi_, ZoomPercent_, 100);
  if (kind == TDocumentKind::Headless) {
    State_.Include(dsHeadless);
  } else {
    IncludeState(dsNoView);
    SetZoom(100);
    RestoreStates(1);
    ViewPageCount = 100;
    State_.Include(dsWholeDocument);
    SetModified(false);
    History_ = std::make_unique<TOperationManager>(*this);
    Reformatting_ = std::make_unique<TParReformatingManager>(*this);
  }
  UpdatePageMetrics();
  NextUndoNameCode = -1;
  State_.Exclude(dsCreating);
}

// The teardown order is the reverse of the dependencies: the history and reformatting go first,
// then paragraphs, then objects and styles, then pages, and the tab manager last, since the style
// list was given it.
TDocument::~TDocument() {
  if (!SafeCopyFileName.empty() && State_.Has(dsAutosaveExists)) {
    // No plain text of an encrypted document may stay behind in its safe copy.
    if (Format == EncryptedFormat && !State_.Has(dsAutosaveEncrypted)) ZeroFillFile(SafeCopyFileName);
    sysfiles::FileSystem().Unlink(SafeCopyFileName);
  }
  // Wipes the password's bytes in place before the string is freed.
  explicit_bzero(Password.data(), Password.size());
  // The history's steps may still hold pictures of the object manager and refer to paragraphs.
  History_.reset();
  Reformatting_.reset();
  FreeParagraphs();
  ObjectManager_.reset();
  StyleList_.reset();
  FreePages(*this);
  TabManager_.reset();
}

void TDocument::FreeParagraphs() { Paragraphs_.FreeItems<TParagraph>(); }

// Half the physical memory, or 4 GiB (1 << 32) when the platform reports no size.
int64_t DefaultParagraphMemoryLimit() {
  const int64_t physical = sysfiles::PhysicalMemoryBytes();
  return physical > 0 ? physical / 2 : int64_t(4) << 30;
}

TParagraph* TDocument::AddParagraph(TParagraph* last) {
  // An empty paragraph's block in the paragraph pool (its short texts live inside it) and its list
  // slot; checked every 1024 paragraphs so adding stays cheap.
  constexpr int64_t BytesPerEmptyParagraph = TParagraphPool::BlockSize + sizeof(void*);
  const int64_t count = Paragraphs_.GetCount();
  // Checked at counts 0, 1024, 2048 and so on. For example, at 2048 paragraphs the estimate is
  // 2048 times the bytes per empty paragraph, and going past the environment's limit raises the
  // out-of-memory error before anything is added.
  if ((count & 1023) == 0 && count * BytesPerEmptyParagraph > DocumentEnvironment().ParagraphMemoryLimit())
    OutOfMemoryError();
  // A previous paragraph with multiple line spacing and a spacing of zero or less gets 240.
  if (last && last->Format[paLineSpacingMultiple] == 1 && last->Format[paLineSpacing] <= 0)
    last->Format.Set(paLineSpacing, 240);
  TParagraph* p = TParagraph::Create(this);
  // Index is the count before the add, so it is the new paragraph's position in the list.
  p->Index = Paragraphs_.GetCount();
  Paragraphs_.Add(p);
  return p;
}

// --- State log: each entry is the bit number in the low 7 bits and its old value in bit 16.

void TDocument::PushState(int bit) {
  // For example, bit 5 while it is set gives 0x10005, and while it is clear gives 0x00005.
  TListSlot entry = bit & 0x7F;
  if (State_.Has(bit)) entry |= 0x10000;
  StateLog_.AddValue(entry);
}

void TDocument::IncludeState(int bit) {
  PushState(bit);
  State_.Include(bit);
}

void TDocument::ExcludeState(int bit) {
  PushState(bit);
  State_.Exclude(bit);
}

// Each set bit pushes its own log entry, so undoing the whole call takes RestoreStates with the
// number of bits in the set.
void TDocument::IncludeStates(const TDocStates& set) {
  for (int b = 0; b <= dsFreeFormOnDestroy; ++b)
    if (set.Has(b)) IncludeState(b);
}

void TDocument::ExcludeStates(const TDocStates& set) {
  for (int b = 0; b <= dsFreeFormOnDestroy; ++b)
    if (set.Has(b)) ExcludeState(b);
}

// Pops entries newest first, so nested changes unwind in reverse order. For example,
// IncludeState(a) while a is clear, then ExcludeState(a), logs [a:0, a:1]; RestoreStates(2) sets a
// to 1 and then to 0. A count larger than the log is clipped to the log's size.
void TDocument::RestoreStates(int32_t count) {
  count = std::min(count, StateLog_.GetCount());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t last = StateLog_.GetCount() - 1;
    const TListSlot entry = StateLog_.GetValue(last);
    State_.Set(static_cast<int>(entry & 0x7F), (entry & 0x10000) != 0);
    StateLog_.Delete(last);
  }
}

// Each BeginUpdate must be matched by an EndUpdate, because the environment keeps a running count
// per document.
void TDocument::BeginUpdate() { DocumentEnvironment().ChangeSensitiveCount(*this, 1); }
void TDocument::EndUpdate() { DocumentEnvironment().ChangeSensitiveCount(*this, -1); }

void TDocument::SetModified(bool value) {
  // Only a real change is reported, except during construction, when the value is always stored
  // and shown. Headless documents never notify.
  if ((value ? 1 : 0) != Modified_ || State_.Has(dsCreating)) {
    Modified_ = value ? 1 : 0;
    if (!State_.Has(dsHeadless)) DocumentEnvironment().ShowModified(*this, value);
  }
}

// --- Zoom

int32_t TDocument::ComputeZoom() const {
  // Without a view, or for kinds with no fitting rule, this returns the current percent clamped to
  // 10..500. The paper and text widths are held at least 1 so the divisions below never divide by
  // zero.
  int32_t z = ZoomPercent_;
  const int32_t w = View_ ? View_->ClientWidth() : 0;
  const int32_t h = View_ ? View_->ClientHeight() : 0;
  const int32_t pw = std::max(1, PageParams_.LayoutPaperWidth);
  const int32_t ph = std::max(1, PageParams_.LayoutPaperHeight);
  const int32_t tw = std::max(1, pw - PageParams_.LayoutMarginLeft - PageParams_.LayoutMarginRight);
  if (View_) {
    switch (ZoomKind_) {
      case zkPageWidth:
        z = units::MulDiv(w - 20, 100, pw);
        break;
      case zkTextWidth:
        z = units::MulDiv(w - 40, 100, tw);
        break;
      // The page is fitted by width first, then by height if it is too tall. For example, client
      // 620 x 420 and a page of 600 x 800 layout pixels: z = 600 * 100 / 600 = 100. Then 400 <
      // 800, so z = 400 * 100 / 800 = 50.
      case zkWholePage:
      case zkOnePage:
        z = (w - 20) * 100 / pw;
        if (h - 20 < static_cast<int32_t>(static_cast<int64_t>(z) * ph / 100)) z = (h - 20) * 100 / ph;
        break;
      case zkTwoPages:
        z = (w - 30) * 100 / (2 * pw);
        if (h - 20 < static_cast<int32_t>(static_cast<int64_t>(z) * ph / 100)) z = (h - 20) * 100 / ph;
        break;
      default:
        break;
    }
  }
  return std::clamp(z, 10, 500);
}

void TDocument::SetZoomKind(TZoomKind kind) {
  const bool changed = kind != ZoomKind_;
  ZoomKind_ = kind;
  // Reapplies the current percent. ApplyZoom derives the real value from the kind through
  // ComputeZoom.
  if (changed || ComputeZoom() != ZoomPercent_) ApplyZoom(ZoomPercent_);
}

void TDocument::ApplyZoom(int32_t percent) {
  // A printer's resolution can ask for far more than the screen's 500 % (625 at 600 dpi).
  ZoomPercent_ = std::max(1, percent);
  // While printing, the given percent is kept as it is (only held at 1 or more). Otherwise
  // ComputeZoom, which reads the value just stored, fits it to the view and clamps it.
  if (!State_.Has(dsPrinting)) ZoomPercent_ = ComputeZoom();
  MarginZoom_ = ZoomPercent_;
  LayoutDpi_ = DocumentEnvironment().ScreenDpi();
  // For example, 96 dpi at 150 % gives 144 zoomed dpi. Every page metric is rebuilt from these
  // values.
  ZoomedDpiX_ = ZoomedDpiY_ = units::MulDiv(LayoutDpi_, ZoomPercent_, 100);
  UpdatePageMetrics();
  if (State_.Has(dsNoView) || !View_) return;
  if (!State_.Has(dsNoZoomRepaint)) View_->InvalidateAll();
}

// Entering preview saves the normal view's symbols, percent and kind, then loads the preview
// settings. Leaving preview loads the saved normal settings and ignores the argument. Asking for
// the current mode does nothing.
void TDocument::SetPreviewMode(bool on, const TDocViewSettings& previewSettings) {
  if ((on ? 1 : 0) == PreviewMode_) return;
  const TDocViewSettings* load = &NormalViewSettings_;
  if (on) {
    NormalViewSettings_.ShowSpecialSymbols = State_.Has(dsShowSpecialSymbols) ? 1 : 0;
    NormalViewSettings_.ZoomPercent = ZoomPercent_;
    NormalViewSettings_.ZoomKind = ZoomKind_;
    load = &previewSettings;
  }
  PreviewMode_ = on ? 1 : 0;
  State_.Set(dsShowSpecialSymbols, load->ShowSpecialSymbols != 0);
  ZoomKind_ = load->ZoomKind;
  ApplyZoom(load->ZoomPercent);
}

// --- Page setup

void TDocument::ClampPageParams(TPageParams& p) {
  // Paper is held to 1 to 22 inches (1440 to 31680 twips). Each margin is held to 40 % of its
  // paper side; for example, a height of 15840 allows (63360 + 5) / 10 = 6336.
  p.PaperWidth = std::clamp(p.PaperWidth, 1440, 31680);
  p.PaperHeight = std::clamp(p.PaperHeight, 1440, 31680);
  // round(0.4 x paper) in integers; the paper sizes are positive here.
  const int32_t maxV = (p.PaperHeight * 4 + 5) / 10;
  const int32_t maxH = (p.PaperWidth * 4 + 5) / 10;
  p.MarginTop = std::clamp(p.MarginTop, 0, maxV);
  p.MarginBottom = std::clamp(p.MarginBottom, 0, maxV);
  p.MarginLeft = std::clamp(p.MarginLeft, 0, maxH);
  p.MarginRight = std::clamp(p.MarginRight, 0, maxH);
}

void TDocument::SetPageParams(const TPageParams& params, TPageLinesMode lines) {
  TPageParams p = params;
  // Clamped here too: a zero paper size would make every zoom computation divide by zero.
  ClampPageParams(p);
  const int32_t newTextWidth = p.PaperWidth - p.MarginLeft - p.MarginRight;
  // The old TextWidth is compared before it is overwritten. Lines are dropped only when the text
  // width really changes.
  if (lines == TPageLinesMode::DropLines && newTextWidth != PageParams_.TextWidth) {
    for (int32_t i = 0; i < Paragraphs_.GetCount(); ++i) GetParagraph(i)->Reformat(TReformatMode::DropLines);
  }
  PageParams_ = p;
  PageParams_.PrintableHeight = TwipsToLayout(p.PaperHeight - p.MarginTop - p.MarginBottom);
  PageParams_.TextWidth = newTextWidth;
  UpdatePageMetrics();
  TabManager_->SetPageGeometry(PageParams_.PaperWidth, PageParams_.MarginLeft);
  TabManager_->ResetEffectiveStops();
  // The old pages are freed and pagination is resumed, so the next pagination uses the new
  // geometry.
  FreePages(*this);
  State_.Exclude(dsPaginationSuspended);
}

// Must run after any change of dpi, zoom or page sizes. TextWidth stays in twips, while
// PrintableHeight is in layout pixels. PagePitch leaves a 15-pixel gap between pages. The zoomed
// margins scale the layout margins by the zoom percent rather than converting from twips.
void TDocument::UpdatePageMetrics() {
  TPageParams& p = PageParams_;
  p.LayoutPaperWidth = TwipsToLayout(p.PaperWidth);
  p.LayoutPaperHeight = TwipsToLayout(p.PaperHeight);
  p.LayoutMarginLeft = TwipsToLayout(p.MarginLeft);
  p.LayoutMarginRight = TwipsToLayout(p.MarginRight);
  p.LayoutMarginTop = TwipsToLayout(p.MarginTop);
  p.LayoutMarginBottom = TwipsToLayout(p.MarginBottom);
  p.PrintableHeight = TwipsToLayout(p.PaperHeight - p.MarginTop - p.MarginBottom);
  p.TextWidth = p.PaperWidth - p.MarginLeft - p.MarginRight;
  p.ZoomedPaperWidth = TwipsToScreenX(p.PaperWidth);
  p.ZoomedPaperHeight = TwipsToScreenY(p.PaperHeight);
  p.PagePitch = p.ZoomedPaperHeight + 15;
  p.ZoomedMarginLeft = ZoomX(p.LayoutMarginLeft);
  p.ZoomedMarginRight = ZoomX(p.LayoutMarginRight);
  p.ZoomedMarginTop = ZoomY(p.LayoutMarginTop);
  p.ZoomedMarginBottom = ZoomY(p.LayoutMarginBottom);
}

// --- Conversions

int32_t TDocument::TwipsToScreenX(int32_t t) const { return units::TwipsToPixels(t, ZoomedDpiX_); }
int32_t TDocument::TwipsToScreenY(int32_t t) const { return units::TwipsToPixels(t, ZoomedDpiY_); }
int32_t TDocument::TwipsToLayout(int32_t t) const { return units::TwipsToPixels(t, LayoutDpi_); }
int32_t TDocument::ScaledTwipsToScreenX(int32_t t, int32_t percent) const {
  return units::ScaledTwipsToPixels(t, percent, ZoomedDpiX_);
}
int32_t TDocument::ScaledTwipsToScreenY(int32_t t, int32_t percent) const {
  return units::ScaledTwipsToPixels(t, percent, ZoomedDpiY_);
}
int32_t TDocument::ScaledTwipsToLayout(int32_t t, int32_t percent) const {
  return units::ScaledTwipsToPixels(t, percent, LayoutDpi_);
}
// For example, 96 layout pixels at 96 dpi give 1440 twips. ScreenToTwips uses the Y dpi, which
// ApplyZoom keeps equal to X.
int32_t TDocument::LayoutToTwips(int32_t p) const { return units::MulDiv(p, 1440, LayoutDpi_); }
int32_t TDocument::ScreenToTwips(int32_t p) const { return units::MulDiv(p, 1440, ZoomedDpiY_); }
// ZoomX scales by MarginZoom_ and ZoomY by ZoomPercent_. ApplyZoom sets the two to the same value.
int32_t TDocument::ZoomX(int32_t v) const { return units::Zoom(v, MarginZoom_); }
int32_t TDocument::ZoomY(int32_t v) const { return units::Zoom(v, ZoomPercent_); }
int32_t TDocument::LayoutFontHeight(int32_t size) const { return units::FontHeight(size, LayoutDpi_); }
int32_t TDocument::ScreenFontHeight(int32_t size) const {
  // The result is never above -3, so a negative height keeps a magnitude of at least 3.
  return std::min(units::FontHeight(size, ZoomedDpiY_), -3);
}

// --- Names

std::string TDocument::MakeDefaultName(const std::string& extension) const {
  // Uses the documents folder, falling back to the current folder, with a trailing slash added.
  TDocumentEnvironment& env = DocumentEnvironment();
  std::string folder = env.DocumentsFolder();
  if (folder.empty()) folder = env.CurrentFolder();
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  // At most 99 candidates exist; past them the last one is taken rather than looping for ever.
  std::string name;
  for (int tries = 0; tries < 99; ++tries) {
    int32_t counter = env.GetDocumentCounter();
    if (counter < 1 || counter > 99) counter = 1;
    char num[8];
    std::snprintf(num, sizeof num, "%02d", counter);
    name = folder + "Doc" + num + "." + extension;
    // The counter advances even when the name is free, so the next call starts after it. It wraps
    // from 99 to 1, and an out-of-range value restarts at 1. For example, counter 7 gives
    // Doc07.ext and leaves 8.
    env.SetDocumentCounter(counter >= 99 ? 1 : counter + 1);
    if (!env.IsNameTaken(name)) break;
  }
  return name;
}

// Uses the first paragraph that yields text, and only its first word: copying stops at a blank or
// break once a visible character has been taken. Characters below 33 become blanks. Without full,
// forbidden characters also become blanks, the result is capped at 100 characters and trimmed, and
// the word's own extension is swapped for the default name's. For example, "  Report.v2 draft"
// with "/x/Doc01.txt" gives "Report.txt". If no paragraph yields text, the default name is
// returned.
std::string TDocument::SuggestFileName(const std::string& defaultName, bool full) const {
  static const std::string forbidden = "\"*/:<>?\\|\x84\x93\xAB\xBB";
  for (int32_t i = 0; i < Paragraphs_.GetCount(); ++i) {
    const std::string_view text = GetParagraph(i)->PlainText.View();
    std::string out;
    bool collected = false;  // something other than blanks
    for (unsigned char c : text) {
      if (c == scParagraphEnd) break;
      if (collected && (c == scLineBreak || c == scPageBreak || c == ' ')) break;
      if (c > ' ' && (full || forbidden.find(static_cast<char>(c)) == std::string::npos)) collected = true;
      if (c < 33) c = ' ';
      if (!full && forbidden.find(static_cast<char>(c)) != std::string::npos) c = ' ';
      out.push_back(static_cast<char>(c));
      if (!full && out.size() >= 100) break;
    }
    if (!full) {
      const size_t a = out.find_first_not_of(' ');
      const size_t b = out.find_last_not_of(' ');
      out = a == std::string::npos ? std::string() : out.substr(a, b - a + 1);
    }
    if (out.empty()) continue;
    if (!full) {
      const size_t slash = defaultName.find_last_of('/');
      const size_t dot = defaultName.find_last_of('.');
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const size_t own = out.find_last_of('.');
        if (own != std::string::npos) out.resize(own);
        out += defaultName.substr(dot);
      }
    }
    return out;
  }
  return defaultName;
}

// True only when the file sits directly in the templates folder, not in a subfolder of it. A new
// or unnamed document is never a template.
bool TDocument::IsTemplate() const {
  if (State_.Has(dsNewDocument) || FileName.empty()) return false;
  std::string folder = DocumentEnvironment().TemplatesFolder();
  if (folder.empty()) return false;
  if (folder.back() != '/') folder.push_back('/');
  const size_t slash = FileName.find_last_of('/');
  return slash != std::string::npos && FileName.substr(0, slash + 1) == folder;
}

void TDocument::InitNewDocument() {
  Author = DocumentEnvironment().UserName();
  CreationTime = sysclock::SecondsSinceEpoch();
  // While the document is set up, scrolling, zoom repaints and view work are held off. The two
  // assignments write State_ directly, bypassing the log, so RestoreStates cannot undo them.
  State_ = (State_ - TDocStates{dsCaretTracking, dsPaginationSuspended}) +
          TDocStates{dsFreezeScroll, dsDeferViewRepaint, dsNoZoomRepaint, dsNoView, dsNoScrollToCaret};
  TParagraph* first = GetParagraph(0);
  // An empty first paragraph is given a size tag of 20 and a paragraph end.
  if (first->Text.GetLength() == 0) {
    AppendFormatTag(first->Text, tagSize, 20);
    AppendFormatTag(first->Text, tagSpecialChar, scParagraphEnd);
    first->UpdatePlainText();
  }
  // KeepLines recomputes the metrics from the current page without reformatting any lines.
  SetPageParams(PageParams_, TPageLinesMode::KeepLines);
  StyleManager().AddNormalStyle(*StyleList_);
  State_ = (State_ + TDocStates{dsScrollBarsPending, dsCaretTracking, dsNewDocument, dsOfferProperties}) -
          TDocStates{dsFreezeScroll, dsDeferViewRepaint, dsNoZoomRepaint, dsNoView, dsNoScrollToCaret};
}

// Without a font manager, an empty result is returned. The height is computed at either screen or
// layout dpi. Sub- or superscript text is reselected at the script size. Kerning pairs are fetched
// only when the format's kerning threshold is above zero and the full size reaches it, and they
// use the possibly reduced size.
TFormatFont TDocument::SelectFormatFont(const TCharFormatAttrs& f, TFormatFontFlags flags, ICanvas* canvas) const {
  TFormatFont result;
  if (!FontManager) return result;
  TFontFormat ff;
  ff.Font = f[caFont];
  ff.Size = f[caSize];
  ff.Bold = f[caBold];
  ff.Italic = f[caItalic];
  ff.StrikeOut = f[caStrike];
  ff.Underline = f[caUnderline];
  TSelectFontFlags how = TSelectFontFlags::None;
  if (HasFlag(flags, TFormatFontFlags::IntoCanvas)) how = how | TSelectFontFlags::IntoCanvas;
  if (HasState(dsPrinting)) how = how | TSelectFontFlags::ForPrinter;
  const bool screen = HasFlag(flags, TFormatFontFlags::ScreenHeight);
  auto heightOf = [&](int32_t size) { return screen ? ScreenFontHeight(size) : LayoutFontHeight(size); };
  const TSharedFont* font = &FontManager->SelectFont(ff, heightOf(f[caSize]), canvas, how);
  if (HasFlag(flags, TFormatFontFlags::ScriptSize) && f[caScript] > 0 && f[caScript] != ValueNotSet) {
    ff.Size = TFontManager::ScriptSize(f[caSize]);
    font = &FontManager->SelectFont(ff, heightOf(ff.Size), canvas, how);
  }
  if (HasFlag(flags, TFormatFontFlags::Kerning) && KerningPairsManager && f[caKerning] > 0 && f[caSize] >= f[caKerning])
    result.Pairs = &KerningPairsManager->SelectKerningPairs(ff, heightOf(ff.Size), *font->Font);
  result.Font = font;
  result.Ascent = font->Ascent;
  result.Descent = font->Descent;
  return result;
}
