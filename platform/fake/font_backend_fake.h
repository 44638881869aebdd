// A deterministic font backend for tests: fixed width tables, configurable substitution and
// kerning, a 96-dpi screen.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/font_backend.h"

struct TFakeFace {
  std::string Name;
  std::vector<int32_t> Charsets{0};  // the first is the face's own
  int32_t PitchAndFamily = 0;
  bool Scalable = true;
  std::array<int32_t, 256> Widths{};  // thousandths of the em height
  int32_t Ascent = 800;               // thousandths of the em height
  int32_t Descent = 200;
  std::vector<TKerningPair> Kerning;  // Amount in thousandths of the em height
};

class TFakeFontBackend : public IFontBackend {
 public:
  // Faces "Liberation Sans", "Liberation Serif", "Liberation Mono" and "Symbol" (charset 2), with
  // "Arial", "Times New Roman" and "Courier New" standing in for the first three.
  TFakeFontBackend();

  // Proportional widths: 250 for the space, 0 below 32, else 400 + 50 * (byte % 9) (a serif face
  // is 20 narrower); a mono face is 600 throughout.
  static std::array<int32_t, 256> ProportionalWidths(int32_t narrower = 0);

  void ClearFaces() { Faces_.clear(); }
  TFakeFace& AddFace(TFakeFace face);
  TFakeFace* FindFace(const std::string& name);  // case-insensitive
  // Requests for From are answered with face To.
  void AddSubstitution(const std::string& from, const std::string& to);
  // The face of requests for anything not installed and not substituted; the first face if empty.
  void SetFallbackFace(const std::string& name) { Fallback_ = name; }
  void SetResolution(int32_t x, int32_t y) { DpiX_ = x; DpiY_ = y; }

  // How many fonts were made, to check that a cache asked the backend no more than it should.
  int CreateCount() const { return CreateCount_; }

  std::vector<TFontFaceInfo> EnumerateFaces() override;
  std::shared_ptr<IFont> CreateFont(const TFontDescription& description) override;
  int32_t LogPixelsX() override { return DpiX_; }
  int32_t LogPixelsY() override { return DpiY_; }

 private:
  const TFakeFace* Resolve(const std::string& face) const;
  std::vector<TFakeFace> Faces_;
  std::map<std::string, std::string> Substitutions_;  // lower-case key
  std::string Fallback_;
  int32_t DpiX_ = 96;
  int32_t DpiY_ = 96;
  int CreateCount_ = 0;
};

// A face with proportional widths and no kerning.
TFakeFace MakeFace(const std::string& name, std::vector<int32_t> charsets = {0}, int32_t pitchAndFamily = 0);

// Scales a value in thousandths of the em to device units, halves away from zero.
int32_t FakeScale(int32_t thousandths, int32_t em);
