// The deterministic font backend of the tests.
#include "platform/fake/font_backend_fake.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Lowers ASCII A–Z only; every other byte, including non-ASCII bytes, is left as it is.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// A font of one face at one em size: all metrics and widths are computed once in the constructor
// from the face's thousandth-of-em tables, and the face is copied, so later changes to the
// backend's faces do not affect it.
class TFakeFont : public IFont {
 public:
  TFakeFont(const TFontDescription& d, const TFakeFace& face) : Description_(d), Face_(face) {
    // Positive heights are cell heights: the em is the part of the cell that is not leading.
    const int32_t cellUnits = face.Ascent + face.Descent;
    // A height of 0 gives the default em of 16, a negative height is the em itself, and a positive
    // height is a cell height converted to an em with rounding. With Liberation Sans (905 + 212 =
    // 1117 units), height 20 gives (20000 + 558) / 1117 = 18.
    int64_t em = 16;
    if (d.Height < 0)
      em = -int64_t(d.Height);
    else if (d.Height > 0)
      em = (int64_t(d.Height) * 1000 + cellUnits / 2) / cellUnits;
    Em_ = int32_t(std::clamp<int64_t>(em, 1, 1 << 16));  // the Qt backend's cap
    // Ascent and descent are rounded separately and the cell height is their sum. At em 18, Sans
    // gives ascent 16 and descent 4, so height 20 and internal leading 2.
    Metrics_.Ascent = FakeScale(face.Ascent, Em_);
    Metrics_.Descent = FakeScale(face.Descent, Em_);
    Metrics_.Height = Metrics_.Ascent + Metrics_.Descent;
    Metrics_.InternalLeading = Metrics_.Height - Em_;
    Metrics_.ExternalLeading = 0;
    Metrics_.Weight = d.Weight;
    Metrics_.Italic = d.Italic;
    Metrics_.Underline = d.Underline;
    Metrics_.StrikeOut = d.StrikeOut;
    Metrics_.Charset = d.Charset;
    // MaxCharWidth is taken over all 256 entries, while the average covers only a–z and is
    // truncated.
    int32_t sum = 0, count = 0;
    for (int c = 0; c < 256; ++c) {
      Widths_[c] = FakeScale(face.Widths[c], Em_);
      Metrics_.MaxCharWidth = std::max(Metrics_.MaxCharWidth, Widths_[c]);
      if (c >= 'a' && c <= 'z') sum += Widths_[c], ++count;
    }
    Metrics_.AveCharWidth = count ? sum / count : 0;
  }
  const TFontDescription& Description() const override { return Description_; }
  std::string FaceName() const override { return Face_.Name; }
  const TFontMetrics& Metrics() const override { return Metrics_; }
  void Widths(int32_t out[256]) const override { std::copy(Widths_.begin(), Widths_.end(), out); }
  // Amounts are scaled to this em and pairs that round to zero are dropped; the rest are sorted by
  // first, then second character, and duplicate pairs in the face are kept.
  std::vector<TKerningPair> KerningPairs() const override {
    std::vector<TKerningPair> pairs;
    for (const TKerningPair& p : Face_.Kerning) {
      const int32_t amount = FakeScale(p.Amount, Em_);
      if (amount != 0) pairs.push_back({p.First, p.Second, amount});
    }
    std::sort(pairs.begin(), pairs.end(), [](const TKerningPair& a, const TKerningPair& b) {
      return a.First != b.First ? a.First < b.First : a.Second < b.Second;
    });
    return pairs;
  }

 private:
  TFontDescription Description_;
  TFakeFace Face_;
  int32_t Em_ = 16;
  TFontMetrics Metrics_;
  std::array<int32_t, 256> Widths_{};
};

}  // namespace

TFakeFace MakeFace(const std::string& name, std::vector<int32_t> charsets, int32_t pitchAndFamily) {
  TFakeFace face;
  face.Name = name;
  face.Charsets = std::move(charsets);
  face.PitchAndFamily = pitchAndFamily;
  face.Widths = TFakeFontBackend::ProportionalWidths();
  return face;
}

// Rounds half away from zero in 64 bits: 905 at em 18 is 16290, which gives 16; -70 at em 18 is
// -1260, which gives -1.
int32_t FakeScale(int32_t thousandths, int32_t em) {
  const int64_t p = int64_t(thousandths) * em;
  return int32_t(p >= 0 ? (p + 500) / 1000 : -((-p + 500) / 1000));
}

std::array<int32_t, 256> TFakeFontBackend::ProportionalWidths(int32_t narrower) {
  std::array<int32_t, 256> w{};
  // Entries below 32 stay 0. For 'A' (65) the width is 400 + 50 * 2 = 500 minus narrower, so a
  // negative narrower widens the face.
  for (int c = 32; c < 256; ++c) w[c] = 400 + 50 * (c % 9) - narrower;
  w[' '] = 250;
  return w;
}

// The mono face's 600 fills all 256 entries, including those below 32. The Symbol face keeps the
// default ascent 800 and descent 200, and only the two proportional faces have kerning.
TFakeFontBackend::TFakeFontBackend() {
  using namespace fontbits;
  TFakeFace sans = MakeFace("Liberation Sans", {0, 161, 204, 238}, VARIABLE_PITCH | FF_SWISS);
  sans.Widths = ProportionalWidths();
  sans.Ascent = 905;
  sans.Descent = 212;
  sans.Kerning = {{'A', 'V', -70}, {'A', 'W', -40}, {'T', 'o', -80}, {'V', 'A', -70}};
  AddFace(sans);
  TFakeFace serif = MakeFace("Liberation Serif", {0, 161, 204, 238}, VARIABLE_PITCH | FF_ROMAN);
  serif.Widths = ProportionalWidths(20);
  serif.Ascent = 891;
  serif.Descent = 216;
  serif.Kerning = {{'A', 'V', -130}, {'T', 'o', -70}};
  AddFace(serif);
  TFakeFace mono = MakeFace("Liberation Mono", {0, 161, 204, 238}, FIXED_PITCH | FF_MODERN);
  mono.Widths.fill(600);
  mono.Ascent = 833;
  mono.Descent = 300;
  AddFace(mono);
  TFakeFace symbol = MakeFace("Symbol", {2}, VARIABLE_PITCH | FF_DECORATIVE);
  symbol.Widths = ProportionalWidths(-30);
  AddFace(symbol);
  AddSubstitution("Arial", "Liberation Sans");
  AddSubstitution("Times New Roman", "Liberation Serif");
  AddSubstitution("Courier New", "Liberation Mono");
}

// Names are unique case-insensitively: adding an existing name replaces that face in place,
// keeping its position. The returned reference points into Faces_, so a later append can
// invalidate it.
TFakeFace& TFakeFontBackend::AddFace(TFakeFace face) {
  if (TFakeFace* existing = FindFace(face.Name)) {
    *existing = std::move(face);
    return *existing;
  }
  Faces_.push_back(std::move(face));
  return Faces_.back();
}

TFakeFace* TFakeFontBackend::FindFace(const std::string& name) {
  const std::string key = Lower(name);
  for (TFakeFace& f : Faces_)
    if (Lower(f.Name) == key) return &f;
  return nullptr;
}

// The key is the lowered source name, so the same name in any case replaces the earlier entry; the
// target is stored as given and lowered at lookup.
void TFakeFontBackend::AddSubstitution(const std::string& from, const std::string& to) {
  Substitutions_[Lower(from)] = to;
}

// Only one substitution step is taken, with no chaining, and it wins over an installed face of the
// same name. After that comes the face by name, then the fallback face, then the first installed
// face. Null comes back only when no face is installed.
const TFakeFace* TFakeFontBackend::Resolve(const std::string& face) const {
  std::string key = Lower(face);
  if (auto it = Substitutions_.find(key); it != Substitutions_.end()) key = Lower(it->second);
  for (const TFakeFace& f : Faces_)
    if (Lower(f.Name) == key) return &f;
  const std::string fallback = Lower(Fallback_);
  for (const TFakeFace& f : Faces_)
    if (Lower(f.Name) == fallback) return &f;
  return Faces_.empty() ? nullptr : &Faces_.front();
}

// One entry per face and charset, so a face with four charsets appears four times, in installation
// order.
std::vector<TFontFaceInfo> TFakeFontBackend::EnumerateFaces() {
  std::vector<TFontFaceInfo> out;
  for (const TFakeFace& f : Faces_)
    for (int32_t cs : f.Charsets) out.push_back({f.Name, cs, f.PitchAndFamily, f.Scalable});
  return out;
}

// Every call makes a new font and bumps the count, with no caching. When no face is installed, a
// built-in face named "Fake" with default metrics stands in.
std::shared_ptr<IFont> TFakeFontBackend::CreateFont(const TFontDescription& description) {
  ++CreateCount_;
  static const TFakeFace kEmpty = MakeFace("Fake", {0}, 0);
  const TFakeFace* face = Resolve(description.Face);
  return std::make_shared<TFakeFont>(description, face ? *face : kEmpty);
}
