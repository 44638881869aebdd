// The font backend: fonts made from a description, with the metrics, byte widths and kerning
// pairs that layout measures with. No toolkit types cross this header.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a font is asked for, in the device's units (the fields of a logical font).
struct TFontDescription {
  std::string Face;
  int32_t Height = 0;  // negative: character (em) height; positive: cell height; 0: a default size
  int32_t Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int32_t Charset = 0;
  // The face's pitch and family bits (fontbits below): what stands in for a face the system lacks.
  int32_t PitchAndFamily = 0;
  bool operator==(const TFontDescription&) const = default;
};

// Whole-number metrics of a made font (the fields of a text metric that the program reads).
struct TFontMetrics {
  int32_t Height = 0;  // Ascent + Descent
  int32_t Ascent = 0;
  int32_t Descent = 0;
  int32_t InternalLeading = 0;  // Height minus the em height
  int32_t ExternalLeading = 0;
  int32_t AveCharWidth = 0;
  int32_t MaxCharWidth = 0;
  int32_t Weight = 400;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int32_t Charset = 0;
};

// One kerning pair in code-page bytes of the font's charset; Amount in device units.
struct TKerningPair {
  uint16_t First = 0;
  uint16_t Second = 0;
  int32_t Amount = 0;
  bool operator==(const TKerningPair&) const = default;
};

// An installed face under one of its charsets. A face with several charsets is listed once per
// charset, its entries one after another, the face's first charset first.
struct TFontFaceInfo {
  std::string Name;
  int32_t Charset = 0;
  int32_t PitchAndFamily = 0;
  bool Scalable = true;  // outline face; only these are offered to documents
};

// A made font; immutable and shared.
class IFont {
 public:
  virtual ~IFont() = default;
  IFont() = default;
  IFont(const IFont&) = delete;
  IFont& operator=(const IFont&) = delete;

  virtual const TFontDescription& Description() const = 0;
  // The face really used, which differs from Description().Face when another face stood in.
  virtual std::string FaceName() const = 0;
  virtual const TFontMetrics& Metrics() const = 0;
  // Advance widths of the bytes 0..255 of the charset's code page, in whole device units.
  virtual void Widths(int32_t out[256]) const = 0;
  // Every pair of the face's kerning table that both bytes reach, sorted by first, then second.
  virtual std::vector<TKerningPair> KerningPairs() const = 0;
};

class IFontBackend {
 public:
  virtual ~IFontBackend() = default;
  virtual std::vector<TFontFaceInfo> EnumerateFaces() = 0;
  // Never fails: a face that is not installed is replaced by the nearest one (FaceName tells).
  virtual std::shared_ptr<IFont> CreateFont(const TFontDescription& description) = 0;
  // The installed fonts changed: forget whatever was looked up about them.
  virtual void Refresh() {}
  // Reads the system's fonts again when a font was installed or removed since they were last read
  // (the system tells no one); true when it did, and the caller then answers as to a font change.
  virtual bool ReloadIfFontsChanged() { return false; }
  // Pixels per inch of the screen device.
  virtual int32_t LogPixelsX() = 0;
  virtual int32_t LogPixelsY() = 0;
};

// Pitch and family bits of a face description.
namespace fontbits {
constexpr int32_t DEFAULT_PITCH = 0;
constexpr int32_t FIXED_PITCH = 1;
constexpr int32_t VARIABLE_PITCH = 2;
constexpr int32_t FF_DONTCARE = 0x00;
constexpr int32_t FF_ROMAN = 0x10;
constexpr int32_t FF_SWISS = 0x20;
constexpr int32_t FF_MODERN = 0x30;
constexpr int32_t FF_SCRIPT = 0x40;
constexpr int32_t FF_DECORATIVE = 0x50;
}  // namespace fontbits
