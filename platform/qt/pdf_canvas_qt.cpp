/*
 * Turns the canvas's drawing calls into PDF page content in device pixels, with y running down the
 * page. Each page's content is built up in Content_, and EndPage hands it to Writer_ together with
 * the page's font and image resources. Fonts get a record on their first TextRun and reserve their
 * object numbers then; their programs are written only in Finish, once every glyph drawn is known.
 * Images are written the first time they are drawn and shared by later pages. Clipping and fill
 * colour are applied lazily: Prepare and SetFill add operators only when the state has changed.
 */
#include "platform/qt/pdf_canvas_qt.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QPainterPath>

#include "platform/byte_order.h"
#include "platform/charsets.h"
#include "platform/codepage.h"
#include "platform/qt/font_backend_qt.h"

namespace {

// "r g b" of every byte value, in the 0..1 form the colour operators take.
const std::array<std::string, 256>& ColourParts() {
  // Built once, on first use: entry i is i / 255 formatted as a PDF number, so a colour never has
  // to format a number again.
  static const std::array<std::string, 256> parts = [] {
    std::array<std::string, 256> out;
    for (int i = 0; i < 256; ++i) PdfAppendNumber(out[size_t(i)], i / 255.0);
    return out;
  }();
  return parts;
}

// Writes "r g b" and then op, which is expected to carry its own leading space and operator, e.g.
// " rg\n" for fill or " RG " for stroke.
void AppendColour(std::string& out, TColorRef c, const char* op) {
  const auto& parts = ColourParts();
  out += parts[RedOf(c)];
  out += ' ';
  out += parts[GreenOf(c)];
  out += ' ';
  out += parts[BlueOf(c)];
  out += op;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Only the low 16 bits are written, as four upper-case hex digits, which is one two-byte code in a
// hex string: 0x012C gives "012C".
void AppendHex4(std::string& out, uint32_t v) {
  const char digits[4] = {kHex[(v >> 12) & 0xF], kHex[(v >> 8) & 0xF], kHex[(v >> 4) & 0xF], kHex[v & 0xF]};
  out.append(digits, 4);
}

// "x y w h re", a rectangle of the current path.
void AppendRect(std::string& out, int32_t x, int32_t y, int32_t w, int32_t h) {
  PdfAppendInt(out, x);
  out += ' ';
  PdfAppendInt(out, y);
  out += ' ';
  PdfAppendInt(out, w);
  out += ' ';
  PdfAppendInt(out, h);
  out += " re";
}

std::string ToStd(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// The face's tables by tag, as the TrueType cutter asks for them.
std::function<std::string(uint32_t)> TablesOf(const QRawFont& raw) {
  // The function holds raw by reference, so it may only be called while that face is alive.
  return [&raw](uint32_t tag) {
    const char name[5] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
    return ToStd(raw.fontTable(name));
  };
}

// A PostScript-safe name for a face.
std::string FontNameOf(const QRawFont& raw) {
  std::string out;
  // Only ASCII letters, digits and hyphens are kept, so spaces and punctuation from either name
  // are dropped.
  for (const QChar c : raw.familyName() + QLatin1Char('-') + raw.styleName()) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-') out += char(u);
  }
  // With both names empty of allowed characters only the joining hyphen is left, and a fixed name
  // is used instead.
  if (out.empty() || out == "-") out = "Font";
  return out;
}

// The six capital letters that mark a subset, different for every face of the file.
std::string SubsetTag(int32_t index) {
  std::string tag(6, 'A');
  // Writes index in base 26 from the right, with A as zero: 1 gives "AAAAAB+" and 27 gives
  // "AAAABB+". Resource numbers start at 1, so no face gets "AAAAAA".
  for (int i = 5; i >= 0 && index > 0; --i, index /= 26) tag[size_t(i)] = char('A' + index % 26);
  return tag + "+";
}

uint64_t HashBytes(std::span<const uint8_t> bytes) {
  // Mixes each byte in by XOR and then a multiply, giving a 64-bit key for the image cache.
  uint64_t h = 1469598103934665603ull;
  for (const uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

// The same mixing as HashBytes, applied to whole 32-bit pixels.
uint64_t HashPixels(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (const uint32_t p : pixels) {
    h ^= p;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

// Per-face state for the whole document, shared by every page that uses the face: how its program
// is embedded, what each byte's width and Unicode character are, and which two-byte code each
// drawn glyph was given.
struct TPdfCanvas::TFontRecord {
  // How the face's outlines go into the file: its TrueType outlines cut down to the glyphs drawn,
  // its own CFF font in an OpenType file, or (a Type 1 face, a CID-keyed one) a CFF font made from
  // the outlines of the glyphs drawn. All are drawn with two-byte codes.
  enum class TProgram { TrueType, OpenType, Outlines };
  std::shared_ptr<const TQtFaceData> Face;
  // The n of the /Fn name used in content streams: 1 for the first face recorded, 2 for the next,
  // and so on.
  int32_t Resource = 0;
  // The Type0 font object, reserved when the record is made so that pages can refer to it before
  // it is written in Finish.
  int32_t Object = 0;
  TProgram Program = TProgram::Outlines;
  std::string OpenType;  // the font program of an OpenType face
  bool SynthBold = false, SynthItalic = false;
  double Upem = 2048;
  // For example, an advance of 1024 font units at 2048 units per em is stored as 500.
  std::array<int32_t, 256> Widths{};  // by byte, in thousandths of the em
  std::map<uint32_t, char32_t> Unicode;  // by code
  // Set when a code is first drawn, so that each code's Unicode character goes into the map only
  // once.
  std::vector<uint8_t> Used;  // by code
  // The Unicode character of each byte in the font's code page, used to fill the text map.
  std::array<char32_t, 256> CharOf{};
  // An OpenType face keeps its glyph numbers as codes. Otherwise the codes are the glyphs of the
  // program written: 0 the missing glyph, then the face's glyphs in the order they are first drawn.
  std::vector<uint16_t> CodeOfGlyph;  // 0: none yet (or the missing glyph)
  std::vector<uint16_t> Order;        // the face's glyph of code i + 1
  std::vector<int32_t> CodeWidths;    // by code, -1 for a code not drawn
  // Gives the code to write for a glyph and records its width the first time the code is seen.
  // Outside OpenType, codes are handed out in drawing order: if glyph 37 is drawn first and then
  // glyph 12, they get codes 1 and 2, and Order becomes {37, 12}.
  uint32_t CodeOf(uint32_t glyph, uint8_t byte) {
    if (glyph >= CodeOfGlyph.size()) glyph = 0;
    uint32_t code = glyph;
    if (Program != TProgram::OpenType) {
      // Once 65534 glyphs have codes, any further new glyph gets code 0, the missing glyph.
      if (glyph != 0 && CodeOfGlyph[glyph] == 0 && Order.size() < 65534) {
        Order.push_back(uint16_t(glyph));
        CodeOfGlyph[glyph] = uint16_t(Order.size());
      }
      code = CodeOfGlyph[glyph];
    }
    // The width of the byte that first produced a code is kept; later bytes with the same code do
    // not change it.
    if (CodeWidths.size() <= code) CodeWidths.resize(code + 1, -1);
    if (CodeWidths[code] < 0) CodeWidths[code] = Widths[byte];
    return code;
  }
};

// Width_ and Height_ are the page size in device pixels: 595.28 x 841.89 points at 300 dpi gives
// 2480 x 3508.
TPdfCanvas::TPdfCanvas(double widthPt, double heightPt, int32_t dpi, int32_t workers)
    : Writer_(workers), WidthPt_(widthPt), HeightPt_(heightPt), Dpi_(std::max(1, dpi)),
      Width_(int32_t(std::lround(widthPt * Dpi_ / 72.0))), Height_(int32_t(std::lround(heightPt * Dpi_ / 72.0))) {
  BeginPage();
}

TPdfCanvas::~TPdfCanvas() = default;

void TPdfCanvas::BeginPage() {
  Content_.clear();
  Content_.reserve(64 * 1024);
  const double scale = 72.0 / Dpi_;
  // Device pixels from the paper's top left corner, downwards.
  PdfAppendNumber(Content_, scale);
  Content_ += " 0 0 ";
  PdfAppendNumber(Content_, -scale);
  Content_ += " 0 ";
  PdfAppendNumber(Content_, HeightPt_);
  Content_ += " cm\n";
  PageFonts_.clear();
  PageImages_.clear();
  ClipOpen_ = false;
  // A clip set on an earlier page is applied again, because every content stream begins with a
  // fresh graphics state.
  ClipDirty_ = Clip_.has_value();
  // A new stream starts with the default fill colour, so the first SetFill of the page must always
  // write its colour.
  Fill_.reset();
}

void TPdfCanvas::EndPage() {
  // Balances the q that Prepare left open for the clip.
  if (ClipOpen_) Content_ += "Q\n";
  ClipOpen_ = false;
  std::string resources;
  // Writes one resource kind, e.g. "/Font <</F1 12 0 R/F2 15 0 R>>". Kinds with no entries on the
  // page are left out.
  auto list = [&](const char* kind, const char* prefix, const std::map<int32_t, int32_t>& items) {
    if (items.empty()) return;
    resources += kind;
    resources += " <<";
    for (const auto& [number, object] : items) {
      resources += prefix;
      PdfAppendInt(resources, number);
      resources += ' ';
      PdfAppendInt(resources, object);
      resources += " 0 R";
    }
    resources += ">>";
  };
  list("/Font", "/F", PageFonts_);
  // The leading space keeps the XObject entry apart from a Font entry written before it.
  list(" /XObject", "/Im", PageImages_);
  Writer_.AddPage(std::move(Content_), resources, WidthPt_, HeightPt_);
}

void TPdfCanvas::NewPage() {
  EndPage();
  BeginPage();
}

std::string TPdfCanvas::Finish(const TPdfInfo& info) {
  EndPage();
  // Fonts are written after the last page, because only then is every code drawn with them known.
  for (auto& [face, record] : Fonts_) WriteFont(*record);
  TPdfInfo fields = info;
  // When the caller gives no Producer, a fixed default is used.
  if (fields.Producer.empty()) fields.Producer = "Quillmar";
  return Writer_.Finish(fields);
}

void TPdfCanvas::Prepare() {
  // Does nothing unless SetClip, IntersectClip or a new page has changed the clip since it was
  // last applied.
  if (!ClipDirty_) return;
  ClipDirty_ = false;
  // A clip can only be removed by restoring the saved state. That also restores the fill colour,
  // so the cached colour is forgotten.
  if (ClipOpen_) {
    Content_ += "Q\n";
    ClipOpen_ = false;
    Fill_.reset();
  }
  if (!Clip_) return;
  Content_ += "q ";
  // An empty region becomes a zero-size rectangle, so nothing drawn afterwards shows.
  if (Clip_->IsEmpty()) {
    Content_ += "0 0 0 0 re";
  } else {
    for (const TRect& r : Clip_->Rects()) {
      AppendRect(Content_, r.Left, r.Top, r.Width(), r.Height());
      Content_ += ' ';
    }
  }
  // W intersects the clip with the rectangles just written, and n ends the path without painting
  // it.
  Content_ += " W n\n";
  ClipOpen_ = true;
}

void TPdfCanvas::SetFill(TColorRef color) {
  // Repeated fills in the same colour write no new colour operator.
  if (Fill_ && *Fill_ == color) return;
  Fill_ = color;
  AppendColour(Content_, color, " rg\n");
}

void TPdfCanvas::FillArea(const TRect& r, TColorRef color) {
  if (r.IsEmpty()) return;
  // Prepare must run before SetFill: restoring state for a new clip clears the cached colour, so
  // the colour is written again inside the new clip.
  Prepare();
  SetFill(color);
  AppendRect(Content_, r.Left, r.Top, r.Width(), r.Height());
  Content_ += " f\n";
}

TPdfCanvas::TFontRecord& TPdfCanvas::RecordFor(const TQtFont& font) {
  // Records are keyed by the face data, so different sizes of one face share a single embedded
  // font.
  auto found = Fonts_.find(font.Face().get());
  if (found != Fonts_.end()) return *found->second;
  auto record = std::make_unique<TFontRecord>();
  record->Face = font.Face();
  record->Resource = int32_t(Fonts_.size()) + 1;
  // The number is reserved now, so content streams can name the font while its object is written
  // only in Finish.
  record->Object = Writer_.ReserveObject();
  const QRawFont& design = record->Face->Design;
  // A face that reports no units per em is treated as having 2048.
  record->Upem = design.unitsPerEm() > 0 ? design.unitsPerEm() : 2048;
  for (int b = 0; b < 256; ++b)
    record->Widths[size_t(b)] = int32_t(std::lround(record->Face->Advances[size_t(b)] * 1000.0 / record->Upem));
  // A trial subset with no glyphs shows whether the face has TrueType outlines that can be cut.
  // Otherwise the face's own CFF font is tried, and if that fails as well the record keeps
  // Outlines.
  if (design.isValid() && !SubsetTrueTypeFont(TablesOf(design), {}).empty()) {
    record->Program = TFontRecord::TProgram::TrueType;
  } else if (design.isValid()) {
    record->OpenType = PdfOpenTypeCff(TablesOf(design));
    if (!record->OpenType.empty()) record->Program = TFontRecord::TProgram::OpenType;
  }
  // Both tables cover every 16-bit glyph or code number, so CodeOf and TextRun only need a bounds
  // check.
  record->Used.assign(65536, 0);
  record->CodeOfGlyph.assign(65536, 0);
  const TFontDescription& d = font.Description();
  // Bold and italic are faked only when the description asks for them and the face itself does not
  // have them.
  record->SynthBold = d.Weight >= 600 && design.weight() < 600;
  record->SynthItalic = d.Italic && design.style() == QFont::StyleNormal;
  const int32_t codePage = charsets::CodePageOfCharset(d.Charset);
  // A symbol charset maps each byte into the private-use range starting at U+F000 instead of going
  // through a code page.
  for (int b = 0; b < 256; ++b)
    record->CharOf[size_t(b)] = codePage == charsets::CP_SYMBOL ? char32_t(0xF000 + b)
                                                                : codepage::ByteToUnicode(uint8_t(b), codePage);
  return *Fonts_.emplace(font.Face().get(), std::move(record)).first->second;
}

void TPdfCanvas::TextRun(int32_t x, int32_t yTop, std::string_view bytes, std::span<const int32_t> advances) {
  const auto* font = dynamic_cast<const TQtFont*>(Font_.get());
  // No text is drawn unless the selected font is a Qt font with face data and there is at least
  // one byte.
  if (!font || bytes.empty() || !font->Face()) return;
  TFontRecord& f = RecordFor(*font);
  // Adds the font to this page's resources, whether the record was just made or already existed.
  PageFonts_[f.Resource] = f.Object;
  Prepare();
  SetFill(TextColor_);
  const int32_t em = font->Em();
  const int32_t baseline = yTop + font->Metrics().Ascent;
  std::string& out = Content_;
  // Fake bold fills and strokes the glyphs, with render mode 2 set below, using a line width of
  // em/30 in the text colour. The q ... Q pair keeps the stroke colour and width from leaking into
  // later drawing.
  if (f.SynthBold) {
    out += "q ";
    AppendColour(out, TextColor_, " RG ");
    PdfAppendNumber(out, em / 30.0);
    out += " w ";
  }
  out += "BT /F";
  PdfAppendInt(out, f.Resource);
  out += ' ';
  PdfAppendInt(out, em);
  // The -1 undoes the page's flip of y so glyphs stand upright. The 0.2 shears the text for fake
  // italic.
  out += f.SynthItalic ? " Tf 1 0 0.2 -1 " : " Tf 1 0 0 -1 ";
  PdfAppendInt(out, x);
  out += ' ';
  PdfAppendInt(out, baseline);
  out += f.SynthBold ? " Tm 2 Tr [<" : " Tm [<";
  // Where the next glyph goes by the face's own widths, against where the layout wants it; the
  // difference is put right once it reaches a quarter of a pixel.
  const double unit = em / 1000.0;
  // unit is one thousandth of the em in pixels, which is the unit of the numbers in a TJ array.
  double drawn = 0;
  int64_t wanted = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = uint8_t(bytes[i]);
    const double gap = drawn - double(wanted);
    // Example: with em 20 (unit 0.02), drawn 105.3 and wanted 105, the gap of 0.3 gives a move of
    // 15, which pulls the next glyph 0.3 pixels left. The check happens before each glyph after
    // the first, so the layout advances up to the previous byte are what it compares against.
    if (i > 0 && std::abs(gap) >= 0.25) {
      // In TJ a positive number moves the next glyph back, so a glyph that has run ahead of the
      // layout gets a positive number.
      const int64_t move = std::llround(gap / unit);
      if (move != 0) {
        out += '>';
        PdfAppendInt(out, move);
        out += '<';
        drawn -= double(move) * unit;
      }
    }
    const uint32_t code = f.CodeOf(font->Glyph(b), b);
    // Only the first time a code is drawn does its byte's character go into the text map.
    if (code < f.Used.size() && !f.Used[code]) {
      f.Used[code] = 1;
      f.Unicode.emplace(code, f.CharOf[b]);
    }
    AppendHex4(out, code);
    drawn += f.Widths[b] * unit;
    // Bytes with no advance given add nothing to the layout position.
    if (i < advances.size()) wanted += advances[i];
  }
  out += ">]TJ ET\n";
  if (f.SynthBold) out += "Q\n";

  const TFontDescription& d = font->Description();
  if (d.Underline || d.StrikeOut) {
    const QRawFont& design = f.Face->Design;
    const double scale = em / f.Upem;
    const int32_t thick = std::max<int32_t>(1, int32_t(std::lround(design.lineThickness() * scale)));
    // Lines span the layout's total advance, not the face's own widths.
    const int32_t width = int32_t(wanted);
    if (d.Underline) {
      // underlinePosition and ascent are in font units; scale turns them into pixels. Each line is
      // centred on its position by subtracting half its thickness.
      const int32_t at = baseline + int32_t(std::lround(design.underlinePosition() * scale)) - thick / 2;
      FillArea({x, at, x + width, at + thick}, TextColor_);
    }
    if (d.StrikeOut) {
      // Strike-out sits a third of the ascent above the baseline.
      const int32_t at = baseline - int32_t(std::lround(design.ascent() * scale / 3.0)) - thick / 2;
      FillArea({x, at, x + width, at + thick}, TextColor_);
    }
  }
}

void TPdfCanvas::WriteFont(TFontRecord& f) {
  const QRawFont& design = f.Face->Design;
  // The same tag and name go into the descriptor, the CID font and the Type0 font.
  const std::string name = SubsetTag(f.Resource) + FontNameOf(design);
  const double toThousand = 1000.0 / f.Upem;
  const int32_t toUnicode = Writer_.ReserveObject();
  // The text map uses the same two-byte codes as the content streams, so copied text gives the
  // characters recorded in Unicode.
  Writer_.WriteStream(toUnicode, "", PdfToUnicodeMap(f.Unicode, 2));
  std::string bbox = "[";
  const std::string head = ToStd(design.fontTable("head"));
  // In a complete head table the four signed 16-bit values at offsets 36 to 42 are the face's
  // bounding box in font units. Without one, a box is built from the descent and ascent.
  if (head.size() >= 54) {
    auto s16 = [&](size_t at) { return byteorder::LoadBEInt16(head, at); };
    for (size_t at : {size_t(36), size_t(38), size_t(40), size_t(42)}) {
      PdfAppendNumber(bbox, s16(at) * toThousand);
      bbox += ' ';
    }
  } else {
    bbox += "0 ";
    PdfAppendNumber(bbox, -design.descent() * toThousand);
    bbox += " 1000 ";
    PdfAppendNumber(bbox, design.ascent() * toThousand);
  }
  bbox += ']';

  const int32_t file = Writer_.ReserveObject();
  const char* descendant = "/CIDFontType0";
  std::string fileKey = " /FontFile3 ";
  // TrueType is cut down to the glyphs in Order and embedded as FontFile2. The two CFF cases keep
  // FontFile3 with their own subtype.
  if (f.Program == TFontRecord::TProgram::TrueType) {
    std::string program = SubsetTrueTypeFont(TablesOf(design), f.Order);
    std::string fileDict = " /Length1 ";
    PdfAppendInt(fileDict, int64_t(program.size()));
    Writer_.WriteStream(file, fileDict, std::move(program));
    descendant = "/CIDFontType2";
    fileKey = " /FontFile2 ";
  } else if (f.Program == TFontRecord::TProgram::OpenType) {
    Writer_.WriteStream(file, " /Subtype /OpenType", std::move(f.OpenType));
  } else {
    // Glyph 0 first, then the glyphs drawn, in thousandths of the em with y upwards.
    std::vector<TPdfOutline> outlines;
    // Index i of outlines must be code i, so glyph 0 comes first, then Order, which holds the
    // glyph of each code from 1 up.
    std::vector<uint16_t> glyphs{0};
    glyphs.insert(glyphs.end(), f.Order.begin(), f.Order.end());
    for (const uint16_t g : glyphs) {
      TPdfOutline outline;
      const QPainterPath path = design.pathForGlyph(g);
      for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        TPdfOutlineStep step;
        const int points = e.isCurveTo() ? 3 : 1;
        // A curve needs two more elements after it; a path that ends before them stops the outline
        // there.
        if (e.isCurveTo() && i + 2 >= path.elementCount()) break;
        step.Kind = e.isMoveTo() ? 'm' : e.isLineTo() ? 'l' : 'c';
        for (int k = 0; k < points; ++k) {
          const QPainterPath::Element p = path.elementAt(i + k);
          step.X[k] = p.x * toThousand;
          // Qt paths run downwards, so y is negated to make the outline run upwards.
          step.Y[k] = -p.y * toThousand;
        }
        outline.push_back(step);
        // Skips the curve's two data elements, which are read above as its second and third
        // points.
        i += points - 1;
      }
      outlines.push_back(std::move(outline));
    }
    Writer_.WriteStream(file, " /Subtype /CIDFontType0C", PdfCffFromOutlines(name, outlines));
  }

  const int32_t descriptor = Writer_.ReserveObject();
  std::string desc = "<</Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox " + bbox + " /ItalicAngle ";
  PdfAppendInt(desc, design.style() == QFont::StyleNormal ? 0 : -12);
  desc += " /Ascent ";
  PdfAppendNumber(desc, design.ascent() * toThousand);
  desc += " /Descent ";
  PdfAppendNumber(desc, -design.descent() * toThousand);
  desc += " /CapHeight ";
  PdfAppendNumber(desc, design.capHeight() * toThousand);
  desc += " /StemV 80" + fileKey;
  PdfAppendInt(desc, file);
  desc += " 0 R>>";
  Writer_.WriteObject(descriptor, desc);

  // The widths of the glyphs drawn, as the layout used them, in runs of neighbouring codes.
  std::string w = "[";
  bool open = false;
  // Codes never drawn have width -1 and split the runs. For example, widths {500, -1, 600, 610}
  // give "[0 [500] 2 [600 610]]"; codes not listed fall back to /DW 1000.
  for (size_t code = 0; code < f.CodeWidths.size(); ++code) {
    const int32_t width = f.CodeWidths[code];
    if (width < 0) {
      if (open) w += "] ";
      open = false;
      continue;
    }
    if (!open) {
      PdfAppendInt(w, int64_t(code));
      w += " [";
      open = true;
    } else {
      w += ' ';
    }
    PdfAppendInt(w, width);
  }
  if (open) w += ']';
  w += ']';
  const int32_t cid = Writer_.ReserveObject();
  std::string cidFont = "<</Type /Font /Subtype " + std::string(descendant) + " /BaseFont /" + name +
                        " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ";
  PdfAppendInt(cidFont, descriptor);
  cidFont += " 0 R /DW 1000 /W " + w;
  // Only the TrueType subset is mapped with code equal to glyph number; the CFF programs are
  // looked up by code directly.
  if (f.Program == TFontRecord::TProgram::TrueType) cidFont += " /CIDToGIDMap /Identity";
  cidFont += ">>";
  Writer_.WriteObject(cid, cidFont);

  // Identity-H makes each two-byte code in the text strings the CID itself.
  std::string type0 = "<</Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [";
  PdfAppendInt(type0, cid);
  type0 += " 0 R] /ToUnicode ";
  PdfAppendInt(type0, toUnicode);
  type0 += " 0 R>>";
  Writer_.WriteObject(f.Object, type0);
}

void TPdfCanvas::FillRect(const TRect& r, TColorRef color) { FillArea(r, color); }

// Draws four bars one pixel thick along the inside edges and fills them all at once; where they
// overlap at the corners the result is the same.
void TPdfCanvas::FrameRect(const TRect& r, TColorRef color) {
  if (r.IsEmpty()) return;
  Prepare();
  SetFill(color);
  AppendRect(Content_, r.Left, r.Top, r.Width(), 1);
  Content_ += ' ';
  AppendRect(Content_, r.Left, r.Bottom - 1, r.Width(), 1);
  Content_ += ' ';
  AppendRect(Content_, r.Left, r.Top, 1, r.Height());
  Content_ += ' ';
  AppendRect(Content_, r.Right - 1, r.Top, 1, r.Height());
  Content_ += " f\n";
}

void TPdfCanvas::Line(TPoint from, TPoint to, TColorRef color) {
  if (from == to) return;
  if (from.Y == to.Y) {
    // The end point is left out in both directions: from x 10 to x 3 gives a = 4 and b = 11,
    // filling x 4 to 10.
    const int32_t a = from.X < to.X ? from.X : to.X + 1, b = from.X < to.X ? to.X : from.X + 1;
    FillArea({a, from.Y, b, from.Y + 1}, color);
  } else if (from.X == to.X) {
    const int32_t a = from.Y < to.Y ? from.Y : to.Y + 1, b = from.Y < to.Y ? to.Y : from.Y + 1;
    FillArea({from.X, a, from.X + 1, b}, color);
  } else {
    // A sloped line is stroked 1 pixel wide inside q ... Q, so its stroke colour and width do not
    // outlast it and the cached fill colour stays valid.
    Prepare();
    Content_ += "q ";
    AppendColour(Content_, color, " RG 1 w ");
    PdfAppendInt(Content_, from.X);
    Content_ += ' ';
    PdfAppendInt(Content_, from.Y);
    Content_ += " m ";
    PdfAppendInt(Content_, to.X);
    Content_ += ' ';
    PdfAppendInt(Content_, to.Y);
    Content_ += " l S Q\n";
  }
}

void TPdfCanvas::DottedLine(TPoint from, TPoint to, const TDotPattern& pattern, TColorRef color) {
  // Only horizontal and vertical lines are drawn; a single point is treated as a horizontal line
  // of one pixel.
  if (from.X != to.X && from.Y != to.Y) return;
  const bool vertical = from.X == to.X && from.Y != to.Y;
  const int32_t a = vertical ? from.Y : from.X, b = vertical ? to.Y : to.X;
  const int32_t step = b >= a ? 1 : -1;
  std::string rects;
  // Neighbouring dots are drawn as one bar.
  int32_t runStart = 0, runLength = 0;
  auto flush = [&] {
    if (runLength == 0) return;
    // When stepping backwards runStart is the run's highest coordinate: from x 10 to 6, dots at
    // offsets 0 and 1 give runStart 10 and length 2, so the bar covers x 9 and 10.
    const int32_t lo = step > 0 ? runStart : runStart - runLength + 1;
    if (vertical)
      AppendRect(rects, from.X, lo, 1, runLength);
    else
      AppendRect(rects, lo, from.Y, runLength, 1);
    rects += ' ';
    runLength = 0;
  };
  // Unlike Line, this also covers the end coordinate b; offset counts pattern positions from the
  // start point.
  for (int32_t v = a, offset = 0;; v += step, ++offset) {
    if (pattern.IsSet(offset)) {
      if (runLength == 0) runStart = v;
      ++runLength;
    } else {
      flush();
    }
    if (v == b) break;
  }
  flush();
  if (rects.empty()) return;
  Prepare();
  SetFill(color);
  Content_ += rects;
  Content_ += "f\n";
}

void TPdfCanvas::InvertDottedLine(TPoint from, TPoint to, const TDotPattern& pattern) {
  DottedLine(from, to, pattern, RGBColor(0, 0, 0));
}

void TPdfCanvas::InvertRect(const TRect& r) { FillArea(r, RGBColor(0, 0, 0)); }

void TPdfCanvas::InvertRegion(const TRegion& region) {
  for (const TRect& r : region.Rects()) FillArea(r, RGBColor(0, 0, 0));
}

void TPdfCanvas::InvertPolygon(std::span<const TPoint> points) {
  // Fewer than three points make no area, so nothing is drawn.
  if (points.size() < 3) return;
  Prepare();
  SetFill(RGBColor(0, 0, 0));
  for (size_t i = 0; i < points.size(); ++i) {
    PdfAppendInt(Content_, points[i].X);
    Content_ += ' ';
    PdfAppendInt(Content_, points[i].Y);
    Content_ += i == 0 ? " m " : " l ";
  }
  // h closes the polygon and f* fills it by the even-odd rule.
  Content_ += "h f*\n";
}

void TPdfCanvas::DrawImage(const TRect& dst, const TImageData& image) { DrawJpegImage(dst, image, {}); }

void TPdfCanvas::DrawJpegImage(const TRect& dst, const TImageData& image, std::span<const uint8_t> jpeg) {
  // Nothing is drawn for an empty target, a non-positive size or fewer pixels than Width x Height.
  if (dst.IsEmpty() || image.Width <= 0 || image.Height <= 0 ||
      image.Pixels.size() < size_t(image.Width) * size_t(image.Height))
    return;
  const size_t count = size_t(image.Width) * size_t(image.Height);
  bool transparent = false;
  // Alpha is the top byte of each pixel; one pixel that is not fully opaque is enough to give the
  // image a soft mask.
  for (size_t i = 0; i < count && !transparent; ++i) transparent = (image.Pixels[i] >> 24) != 0xFF;
  // The JPEG file itself when readers decode it to these pixels; otherwise the pixels, compressed.
  TJpegFrame frame;
  // The JPEG file is used only when it reads as a frame of exactly the image's size; otherwise the
  // pixels are written instead.
  const bool keepJpeg = !jpeg.empty() && ReadJpegFrame(jpeg, frame) && frame.Width == image.Width &&
                        frame.Height == image.Height;
  const uint64_t hash = keepJpeg ? HashBytes(jpeg) : HashPixels(image.Pixels);
  // keepJpeg is part of the key, so a JPEG kept as it is and the same picture written from pixels
  // are cached apart.
  const auto key = std::make_tuple(image.Width, image.Height, hash, keepJpeg);
  auto found = Images_.find(key);
  if (found == Images_.end()) {
    std::string head = " /Type /XObject /Subtype /Image /Width ";
    PdfAppendInt(head, image.Width);
    head += " /Height ";
    PdfAppendInt(head, image.Height);
    head += " /BitsPerComponent 8 /ColorSpace ";
    std::string dict = head;
    if (keepJpeg) {
      dict += frame.Components == 1 ? "/DeviceGray" : frame.Components == 4 ? "/DeviceCMYK" : "/DeviceRGB";
      // Adobe's CMYK files hold each ink inverted.
      if (frame.Components == 4 && frame.Adobe) dict += " /Decode [1 0 1 0 1 0 1 0]";
      dict += " /Filter /DCTDecode";
    } else {
      dict += "/DeviceRGB";
    }
    // The mask is an 8-bit gray image built from the alpha bytes, with the same size as the
    // picture.
    if (transparent) {
      std::string alpha(count, '\0');
      for (size_t i = 0; i < count; ++i) alpha[i] = char(image.Pixels[i] >> 24);
      const int32_t mask = Writer_.ReserveObject();
      Writer_.WriteStream(mask, head + "/DeviceGray", std::move(alpha));
      dict += " /SMask ";
      PdfAppendInt(dict, mask);
      dict += " 0 R";
    }
    const int32_t id = Writer_.ReserveObject();
    if (keepJpeg) {
      Writer_.WriteStream(id, dict, std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()), false);
    } else {
      std::string rgb(count * 3, '\0');
      for (size_t i = 0; i < count; ++i) {
        const uint32_t p = image.Pixels[i];
        rgb[i * 3] = char((p >> 16) & 0xFF);
        rgb[i * 3 + 1] = char((p >> 8) & 0xFF);
        rgb[i * 3 + 2] = char(p & 0xFF);
      }
      Writer_.WriteStream(id, dict, std::move(rgb));
    }
    // Image numbers count up across the whole document, so a picture drawn again reuses its number
    // and object.
    found = Images_.emplace(key, std::make_pair(int32_t(Images_.size()) + 1, id)).first;
  }
  const auto [number, object] = found->second;
  PageImages_[number] = object;
  Prepare();
  // An image fills the unit square. Example: dst from (10, 20) to (110, 70) gives "100 0 0 -50 10
  // 70 cm", which maps the image's top row to y 20 on the flipped page.
  Content_ += "q ";
  PdfAppendInt(Content_, dst.Width());
  Content_ += " 0 0 ";
  PdfAppendInt(Content_, -dst.Height());
  Content_ += ' ';
  PdfAppendInt(Content_, dst.Left);
  Content_ += ' ';
  PdfAppendInt(Content_, dst.Bottom);
  Content_ += " cm /Im";
  PdfAppendInt(Content_, number);
  Content_ += " Do Q\n";
}

void TPdfCanvas::Blit(const TRect& dst, const ICanvas& src, const TRect& srcRect, TRasterOp op) {
  if (dst.IsEmpty() || srcRect.IsEmpty()) return;
  // The source is read through its snapshot, so a source that gives no pixels, such as another PDF
  // canvas, draws nothing.
  const TImageData whole = src.Snapshot();
  // Only the part of srcRect that lies inside the source's pixels is copied.
  const TRect r = IntersectRects(srcRect, {0, 0, whole.Width, whole.Height});
  if (r.IsEmpty() || whole.Pixels.size() < size_t(whole.Width) * size_t(whole.Height)) return;
  TImageData part;
  part.Width = r.Width();
  part.Height = r.Height();
  part.Pixels.reserve(size_t(part.Width) * size_t(part.Height));
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) {
      // Pixels are forced opaque, so no soft mask is made for them.
      uint32_t p = whole.Pixels[size_t(y) * size_t(whole.Width) + size_t(x)] | 0xFF000000u;
      const uint32_t rgb = p & 0x00FFFFFFu;
      if (op == TRasterOp::NotCopy) p = 0xFF000000u | (~rgb & 0x00FFFFFFu);
      // On white paper XOR gives the source's inverse; black source pixels change nothing.
      if (op == TRasterOp::Xor) p = rgb == 0 ? 0u : (0xFF000000u | (~rgb & 0x00FFFFFFu));
      part.Pixels.push_back(p);
    }
  // The part of Dst that the source's visible part covers.
  const TRect to{dst.Left + int32_t(int64_t(r.Left - srcRect.Left) * dst.Width() / srcRect.Width()),
                 dst.Top + int32_t(int64_t(r.Top - srcRect.Top) * dst.Height() / srcRect.Height()),
                 dst.Left + int32_t(int64_t(r.Right - srcRect.Left) * dst.Width() / srcRect.Width()),
                 dst.Top + int32_t(int64_t(r.Bottom - srcRect.Top) * dst.Height() / srcRect.Height())};
  // Example: srcRect from (-10, 0) to (90, 50), dst from (0, 0) to (200, 100) and r from (0, 0) to
  // (90, 50) give to from (20, 0) to (200, 100). The products are done in 64 bits so they do not
  // overflow.
  DrawImage(to, part);
}

void TPdfCanvas::SetClip(const TRegion* region) {
  if (region)
    Clip_ = *region;
  else
    Clip_.reset();
  // The new clip takes effect at the next drawing call, through Prepare.
  ClipDirty_ = true;
}

void TPdfCanvas::IntersectClip(const TRect& r) {
  if (Clip_)
    Clip_->IntersectWith(r);
  else
    Clip_ = TRegion(r);
  // With no clip yet, the rectangle becomes the whole clip.
  ClipDirty_ = true;
}
