// The font backend on Qt: faces found through fontconfig, widths from the faces' design advances.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include <QRawFont>
#include <QString>

#include "platform/font_backend.h"

// Widths, metrics and kerning amounts are the face's design values scaled to the em height and
// rounded once (ascent and descent upwards, so that no glyph pokes out of its line). Hinting
// plays no part, so layout gives the same figures on every screen and on paper.
// What does not depend on the size: the face at design size (values in design units) and the
// glyphs and design advances of the 256 bytes of one charset.
struct TQtFaceData {
  QRawFont Design;
  std::array<uint32_t, 256> Glyphs{};
  std::array<double, 256> Advances{};
  static std::shared_ptr<const TQtFaceData> Make(const QRawFont& design, int32_t charset);
};

class TQtFont : public IFont {
 public:
  TQtFont(const TFontDescription& d, std::shared_ptr<const TQtFaceData> face, int32_t em);

  const TFontDescription& Description() const override { return Description_; }
  std::string FaceName() const override { return FaceName_; }
  const TFontMetrics& Metrics() const override { return Metrics_; }
  void Widths(int32_t out[256]) const override;
  std::vector<TKerningPair> KerningPairs() const override;

  int32_t Em() const { return Em_; }
  uint32_t Glyph(uint8_t b) const { return Face_->Glyphs[b]; }
  const std::shared_ptr<const TQtFaceData>& Face() const { return Face_; }
  // The face at the em height, for drawing.
  const QRawFont& DrawingFont() const;

 private:
  TFontDescription Description_;
  std::shared_ptr<const TQtFaceData> Face_;
  mutable QRawFont Drawing_;
  int32_t Em_;
  std::string FaceName_;
  TFontMetrics Metrics_;
  std::array<int32_t, 256> Widths_{};
};

class TQtFontBackend : public IFontBackend {
 public:
  // Needs a QGuiApplication.
  TQtFontBackend();

  // The installed family that a face name is drawn with: the family itself, else the
  // metric-compatible face of a Windows name, else the name as it stands (fontconfig decides).
  static QString ResolveFamily(const std::string& face);
  // The face the system's configuration names for "Symbol"; empty when it names none, and the
  // name falls to the face that stands in for every name the system lacks.
  static std::string SystemSymbolFace();

  std::vector<TFontFaceInfo> EnumerateFaces() override;
  std::shared_ptr<IFont> CreateFont(const TFontDescription& description) override;
  void Refresh() override { DesignFaces_.clear(); }
  bool ReloadIfFontsChanged() override;
  int32_t LogPixelsX() override;
  int32_t LogPixelsY() override;

 private:
  // The faces at design size by family asked, weight, italic and charset: looking a face up
  // through fontconfig costs far more than the rest of making a font.
  using TFaceKey = std::tuple<std::string, int32_t, bool, int32_t, int32_t>;
  std::map<TFaceKey, std::shared_ptr<const TQtFaceData>> DesignFaces_;
  // When each of fontconfig's configuration files and font folders last changed (to the
  // nanosecond; -1 for one that is missing), as they stood when the fonts were last read.
  std::map<std::string, std::pair<int64_t, int64_t>> FontConfigStamps_;
};

// The pairs of a face's 'kern' table (horizontal format-0 subtables), as glyph pairs with amounts
// in design units; empty when the table is missing or damaged.
struct TGlyphKerning {
  uint32_t Left, Right;
  int32_t Value;
};
std::vector<TGlyphKerning> ParseKernTable(const QByteArray& table);
