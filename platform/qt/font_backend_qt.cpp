// The font backend on Qt.
#include "platform/qt/font_backend_qt.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unordered_map>

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QSignalBlocker>

#include <fontconfig/fontconfig.h>

#include "platform/byte_order.h"
#include "platform/charsets.h"
#include "platform/codepage.h"

namespace {

int32_t RoundAway(double v) { return int32_t(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5)); }
int32_t RoundUp(double v) { return int32_t(std::ceil(v - 1e-6)); }

QFontDatabase::WritingSystem WritingSystemOf(int32_t charset) {
  using namespace charsets;
  switch (charset) {
    case SYMBOL_CHARSET: return QFontDatabase::Symbol;
    case GREEK_CHARSET: return QFontDatabase::Greek;
    case RUSSIAN_CHARSET: return QFontDatabase::Cyrillic;
    case HEBREW_CHARSET: return QFontDatabase::Hebrew;
    case ARABIC_CHARSET: return QFontDatabase::Arabic;
    case VIETNAMESE_CHARSET: return QFontDatabase::Vietnamese;
    case THAI_CHARSET: return QFontDatabase::Thai;
    case SHIFTJIS_CHARSET: return QFontDatabase::Japanese;
    case HANGUL_CHARSET: return QFontDatabase::Korean;
    case GB2312_CHARSET: return QFontDatabase::SimplifiedChinese;
    case CHINESEBIG5_CHARSET: return QFontDatabase::TraditionalChinese;
    case ANSI_CHARSET: case TURKISH_CHARSET: case BALTIC_CHARSET: case EASTEUROPE_CHARSET:
      return QFontDatabase::Latin;
    default: return QFontDatabase::Any;
  }
}

// Charsets of a family, in the order they are offered; Latin ones first.
std::vector<int32_t> CharsetsOf(const QString& family) {
  using namespace charsets;
  const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
  std::vector<int32_t> out;
  auto has = [&](QFontDatabase::WritingSystem w) { return systems.contains(w); };
  // GCC 12 sees an overflow in the std::vector insert inlined here that cannot happen (a false
  // alarm of its optimiser).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  if (has(QFontDatabase::Latin)) out.insert(out.end(), {ANSI_CHARSET, EASTEUROPE_CHARSET, TURKISH_CHARSET, BALTIC_CHARSET});
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  if (has(QFontDatabase::Greek)) out.push_back(GREEK_CHARSET);
  if (has(QFontDatabase::Cyrillic)) out.push_back(RUSSIAN_CHARSET);
  if (has(QFontDatabase::Hebrew)) out.push_back(HEBREW_CHARSET);
  if (has(QFontDatabase::Arabic)) out.push_back(ARABIC_CHARSET);
  if (has(QFontDatabase::Vietnamese)) out.push_back(VIETNAMESE_CHARSET);
  if (has(QFontDatabase::Thai)) out.push_back(THAI_CHARSET);
  if (has(QFontDatabase::Symbol) && out.empty()) out.push_back(SYMBOL_CHARSET);
  if (out.empty()) out.push_back(ANSI_CHARSET);
  return out;
}

// A family name without the foundry the toolkit adds when two foundries have it ("C059 [urw]").
QString WithoutFoundry(const QString& family) {
  const qsizetype open = family.lastIndexOf(QLatin1String(" ["));
  return open > 0 && family.endsWith(QLatin1Char(']')) ? family.left(open) : family;
}

// The kind of face that stands in for one the system lacks, from its pitch and family bits.
struct TGeneric {
  QString Family;
  QFont::StyleHint Hint;
};
TGeneric GenericOf(int32_t pitchAndFamily) {
  using namespace fontbits;
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: return {QStringLiteral("serif"), QFont::Serif};
    case FF_SWISS: return {QStringLiteral("sans-serif"), QFont::SansSerif};
    case FF_MODERN: return {QStringLiteral("monospace"), QFont::Monospace};
    case FF_SCRIPT: return {QStringLiteral("cursive"), QFont::Cursive};
    case FF_DECORATIVE: return {QStringLiteral("fantasy"), QFont::Fantasy};
    default: break;
  }
  if ((pitchAndFamily & 3) == FIXED_PITCH) return {QStringLiteral("monospace"), QFont::Monospace};
  return {QStringLiteral("sans-serif"), QFont::AnyStyle};
}

bool HasLatinLetters(const QRawFont& raw) {
  for (const char16_t c : u"HXaex")
    if (c && !raw.supportsCharacter(QChar(c))) return false;
  return true;
}

uint32_t GlyphOf(const QRawFont& raw, char32_t c) {
  if (c > 0xFFFF) return 0;
  const QChar ch{char16_t(c)};
  quint32 glyph = 0;
  int n = 1;
  if (!raw.glyphIndexesForChars(&ch, 1, &glyph, &n) || n != 1) return 0;
  return glyph;
}

// One format-0 body: nPairs and the search fields, then 6-byte pairs; bounded by End.
void ParseFormat0(const uint8_t* body, const uint8_t* end, std::vector<TGlyphKerning>& out) {
  if (end - body < 8) return;
  const uint32_t nPairs = byteorder::LoadBE16(body);
  const uint8_t* p = body + 8;
  const uint32_t room = uint32_t((end - p) / 6);
  for (uint32_t i = 0; i < std::min(nPairs, room); ++i, p += 6)
    out.push_back({byteorder::LoadBE16(p), byteorder::LoadBE16(p + 2), byteorder::LoadBEInt16(p + 4)});
}

// The change times of fontconfig's configuration files and folders and of its font folders.
// Fontconfig's own check counts whole seconds and forgets a change made in the second it last
// looked, so the folders are compared here to the nanosecond.
std::map<std::string, std::pair<int64_t, int64_t>> ReadFontConfigStamps() {
  std::map<std::string, std::pair<int64_t, int64_t>> stamps;
  for (FcStrList* list : {FcConfigGetConfigFiles(nullptr), FcConfigGetConfigDirs(nullptr), FcConfigGetFontDirs(nullptr)}) {
    if (!list) continue;
    while (const FcChar8* entry = FcStrListNext(list)) {
      const char* path = reinterpret_cast<const char*>(entry);
      struct stat st {};
      stamps[path] = ::stat(path, &st) == 0 ? std::pair<int64_t, int64_t>{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}
                                            : std::pair<int64_t, int64_t>{-1, -1};
    }
    FcStrListDone(list);
  }
  return stamps;
}

// The file of a face the system has, to stand in as an application font for a moment.
QString AnyInstalledFontFile() {
  QString file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return file;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
      file = QString::fromUtf8(reinterpret_cast<const char*>(path));
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// The family fontconfig matches for a family name, after its configuration's rules.
std::string MatchedFamily(const char* family) {
  std::string found;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return found;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name) found = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

}  // namespace

std::string TQtFontBackend::SystemSymbolFace() {
  const std::string symbol = MatchedFamily("Symbol");
  return symbol == MatchedFamily("sans-serif") ? std::string() : symbol;
}

TQtFontBackend::TQtFontBackend() : FontConfigStamps_(ReadFontConfigStamps()) {}

bool TQtFontBackend::ReloadIfFontsChanged() {
  const auto stamps = ReadFontConfigStamps();
  if (stamps == FontConfigStamps_) return false;
  FontConfigStamps_ = stamps;
  if (!FcInitReinitialize()) return false;
  // The new configuration may name folders the old one did not. A folder that changed while
  // fontconfig read it keeps the time from before, so that the next look reads it again.
  auto read = ReadFontConfigStamps();
  for (auto& [path, stamp] : read)
    if (const auto before = stamps.find(path); before != stamps.end()) stamp = before->second;
  FontConfigStamps_ = std::move(read);
  // The toolkit reads its font list from fontconfig once; adding an application font and taking it
  // away again is what its public interface offers to make it read the list anew on its next use.
  // Its change signal is held back: the caller answers the change once.
  {
    const QSignalBlocker quiet(qGuiApp);
    const int id = QFontDatabase::addApplicationFont(AnyInstalledFontFile());
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
  }
  DesignFaces_.clear();
  return true;
}

std::vector<TGlyphKerning> ParseKernTable(const QByteArray& table) {
  std::vector<TGlyphKerning> out;
  const auto* data = reinterpret_cast<const uint8_t*>(table.constData());
  const uint8_t* end = data + table.size();
  if (table.size() < 4) return out;
  if (byteorder::LoadBE16(data) == 0) {
    // The common table: 16-bit version and count; each subtable's length field is 16 bits and
    // wraps in big tables, so the last subtable runs to the end of the table.
    const uint32_t nTables = byteorder::LoadBE16(data + 2);
    const uint8_t* p = data + 4;
    for (uint32_t t = 0; t < nTables && end - p >= 6; ++t) {
      const uint16_t length = byteorder::LoadBE16(p + 2);
      const uint16_t coverage = byteorder::LoadBE16(p + 4);
      const uint8_t* subEnd = (t + 1 == nTables || length < 6 || length > end - p) ? end : p + length;
      const bool horizontal = coverage & 1, minimum = coverage & 2, cross = coverage & 4;
      if ((coverage >> 8) == 0 && horizontal && !minimum && !cross) ParseFormat0(p + 6, subEnd, out);
      if (subEnd == end) break;
      p = subEnd;
    }
  } else if (byteorder::LoadBE32(data) == 0x00010000u && table.size() >= 8) {
    const uint32_t nTables = byteorder::LoadBE32(data + 4);
    const uint8_t* p = data + 8;
    for (uint32_t t = 0; t < nTables && end - p >= 8; ++t) {
      const uint32_t length = byteorder::LoadBE32(p);
      const uint16_t coverage = byteorder::LoadBE16(p + 4);
      const uint8_t* subEnd = (length < 8 || length > uint32_t(end - p)) ? end : p + length;
      if ((coverage & 0xFF) == 0 && !(coverage & 0xE000)) ParseFormat0(p + 8, subEnd, out);
      if (subEnd == end) break;
      p = subEnd;
    }
  }
  return out;
}

std::shared_ptr<const TQtFaceData> TQtFaceData::Make(const QRawFont& design, int32_t charset) {
  auto face = std::make_shared<TQtFaceData>();
  face->Design = design;
  const int32_t codePage = charsets::CodePageOfCharset(charset);
  for (int b = 0; b < 256; ++b) {
    uint32_t glyph = 0;
    // A symbol face keeps its glyphs at U+F000 and up; other faces take the bytes as Windows-1252.
    if (codePage == charsets::CP_SYMBOL) glyph = GlyphOf(design, 0xF000 + b);
    if (glyph == 0)
      glyph = GlyphOf(design, codepage::ByteToUnicode(uint8_t(b), codePage == charsets::CP_SYMBOL ? 1252 : codePage));
    face->Glyphs[b] = glyph;
  }
  const QList<quint32> glyphs(face->Glyphs.begin(), face->Glyphs.end());
  const QList<QPointF> advances =
      design.advancesForGlyphIndexes(glyphs, QRawFont::LayoutFlags(QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics));
  for (int b = 0; b < 256 && b < advances.size(); ++b) face->Advances[b] = advances[b].x();
  return face;
}

TQtFont::TQtFont(const TFontDescription& d, std::shared_ptr<const TQtFaceData> face, int32_t em)
    : Description_(d), Face_(std::move(face)), Em_(em) {
  const QRawFont& design = Face_->Design;
  FaceName_ = WithoutFoundry(design.familyName()).toStdString();
  const double upem = design.unitsPerEm() > 0 ? design.unitsPerEm() : 2048;
  const double scale = em / upem;
  int32_t sum = 0, count = 0;
  for (int b = 0; b < 256; ++b) {
    Widths_[b] = RoundAway(Face_->Advances[b] * scale);
    Metrics_.MaxCharWidth = std::max(Metrics_.MaxCharWidth, Widths_[b]);
    if (b >= 'a' && b <= 'z') sum += Widths_[b], ++count;
  }
  Metrics_.AveCharWidth = count ? RoundAway(double(sum) / count) : 0;
  Metrics_.Ascent = RoundUp(design.ascent() * scale);
  Metrics_.Descent = RoundUp(design.descent() * scale);
  Metrics_.Height = Metrics_.Ascent + Metrics_.Descent;
  Metrics_.InternalLeading = std::max(0, Metrics_.Height - em);
  Metrics_.ExternalLeading = std::max(0, RoundAway(design.leading() * scale));
  Metrics_.Weight = d.Weight;
  Metrics_.Italic = d.Italic;
  Metrics_.Underline = d.Underline;
  Metrics_.StrikeOut = d.StrikeOut;
  Metrics_.Charset = d.Charset;
}

void TQtFont::Widths(int32_t out[256]) const { std::copy(Widths_.begin(), Widths_.end(), out); }

const QRawFont& TQtFont::DrawingFont() const {
  if (!Drawing_.isValid()) {
    Drawing_ = Face_->Design;
    Drawing_.setPixelSize(Em_);
  }
  return Drawing_;
}

std::vector<TKerningPair> TQtFont::KerningPairs() const {
  std::vector<TKerningPair> out;
  const QRawFont& design = Face_->Design;
  const std::vector<TGlyphKerning> table = ParseKernTable(design.fontTable("kern"));
  if (table.empty()) return out;
  // The bytes that reach each glyph; control bytes and missing characters take no part.
  std::unordered_map<uint32_t, std::vector<uint8_t>> bytesOf;
  for (int b = 32; b < 256; ++b)
    if (Face_->Glyphs[b] != 0) bytesOf[Face_->Glyphs[b]].push_back(uint8_t(b));
  const double upem = design.unitsPerEm() > 0 ? design.unitsPerEm() : 2048;
  for (const TGlyphKerning& k : table) {
    auto left = bytesOf.find(k.Left);
    auto right = bytesOf.find(k.Right);
    if (left == bytesOf.end() || right == bytesOf.end()) continue;
    const int32_t amount = RoundAway(double(k.Value) * Em_ / upem);
    if (amount == 0) continue;
    for (uint8_t l : left->second)
      for (uint8_t r : right->second) out.push_back({l, r, amount});
  }
  std::sort(out.begin(), out.end(), [](const TKerningPair& a, const TKerningPair& b) {
    return a.First != b.First ? a.First < b.First : a.Second < b.Second;
  });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const TKerningPair& a, const TKerningPair& b) { return a.First == b.First && a.Second == b.Second; }),
            out.end());
  return out;
}

QString TQtFontBackend::ResolveFamily(const std::string& face) {
  const QString name = QString::fromUtf8(face.data(), qsizetype(face.size()));
  const QStringList families = QFontDatabase::families();
  for (const QString& f : families)
    if (WithoutFoundry(f).compare(name, Qt::CaseInsensitive) == 0) return WithoutFoundry(f);
  // Windows faces and their metric-compatible stand-ins, so that documents keep their line breaks.
  static const std::pair<const char*, const char*> kCompatible[] = {
      {"times new roman", "Liberation Serif"}, {"arial", "Liberation Sans"}, {"courier new", "Liberation Mono"},
      {"times", "Liberation Serif"},           {"helvetica", "Liberation Sans"}, {"courier", "Liberation Mono"},
  };
  const QString lower = name.toLower();
  for (const auto& [from, to] : kCompatible)
    if (lower == QLatin1String(from) && families.contains(QLatin1String(to))) return QLatin1String(to);
  return name;
}

std::vector<TFontFaceInfo> TQtFontBackend::EnumerateFaces() {
  using namespace fontbits;
  std::vector<TFontFaceInfo> out;
  QSet<QString> seen;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    // A family installed by two foundries (one as OpenType, one as Type 1) is one family to the user.
    const QString name = WithoutFoundry(family);
    if (seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    const bool scalable = QFontDatabase::isSmoothlyScalable(family);
    const int32_t pitch = QFontDatabase::isFixedPitch(family) ? (FIXED_PITCH | FF_MODERN) : VARIABLE_PITCH;
    for (int32_t cs : CharsetsOf(family)) out.push_back({name.toStdString(), cs, pitch, scalable});
  }
  return out;
}

std::shared_ptr<IFont> TQtFontBackend::CreateFont(const TFontDescription& d) {
  const int32_t weight = std::clamp<int32_t>(d.Weight <= 0 ? 400 : d.Weight, 1, 1000);
  const TFaceKey key{d.Face, weight, d.Italic, d.Charset, d.PitchAndFamily};
  auto cached = DesignFaces_.find(key);
  if (cached == DesignFaces_.end()) {
    const TGeneric generic = GenericOf(d.PitchAndFamily);
    auto request = [&](const QString& family) {
      QFont font(family);
      font.setWeight(QFont::Weight(weight));
      font.setItalic(d.Italic);
      // Only a face the system lacks is affected: it gives way to one of its kind.
      font.setStyleHint(generic.Hint);
      font.setHintingPreference(QFont::PreferNoHinting);
      font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::ForceOutline));
      font.setPixelSize(64);
      return font;
    };
    const QString family = ResolveFamily(d.Face);
    const QFont font = request(family);
    QRawFont found = QRawFont::fromFont(font, WritingSystemOf(d.Charset));
    // For a script the family lacks (a CJK charset on a Western face) the toolkit may hand over a
    // face of that script without Latin letters, and the page's ASCII half would show as missing
    // glyphs. Such a stand-in gives way to the family's own (or the family's stand-in), and when
    // that has none either (a desktop whose stand-in is that same face), to the generic family of
    // its kind. A face asked for by name stays, letters or not.
    if (found.isValid() && d.Charset != charsets::SYMBOL_CHARSET && !HasLatinLetters(found) &&
        WithoutFoundry(found.familyName()).compare(family, Qt::CaseInsensitive) != 0) {
      QRawFont own = QRawFont::fromFont(font, QFontDatabase::Any);
      if (!own.isValid() || !HasLatinLetters(own)) own = QRawFont::fromFont(request(generic.Family), QFontDatabase::Latin);
      if (own.isValid() && HasLatinLetters(own)) found = own;
    }
    if (!found.isValid()) found = QRawFont::fromFont(font, QFontDatabase::Any);
    if (!found.isValid()) found = QRawFont::fromFont(request(generic.Family), QFontDatabase::Any);
    if (found.isValid() && found.unitsPerEm() > 0) found.setPixelSize(found.unitsPerEm());
    cached = DesignFaces_.emplace(key, TQtFaceData::Make(found, d.Charset)).first;
  }
  const QRawFont& raw = cached->second->Design;
  const int32_t upem = raw.isValid() && raw.unitsPerEm() > 0 ? int32_t(raw.unitsPerEm()) : 2048;

  int32_t em = 16;
  if (d.Height < 0) {
    em = d.Height == INT32_MIN ? INT32_MAX : -d.Height;
  } else if (d.Height > 0) {
    const double cell = raw.ascent() + raw.descent();
    em = cell > 0 ? RoundAway(double(d.Height) * upem / cell) : d.Height;
  }
  // Beyond this no page could show a glyph; the cap keeps the scaled sums inside 32 bits.
  em = std::clamp<int32_t>(em, 1, 1 << 16);
  return std::make_shared<TQtFont>(d, cached->second, em);
}

int32_t TQtFontBackend::LogPixelsX() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? RoundAway(s->logicalDotsPerInchX()) : 96;
}

int32_t TQtFontBackend::LogPixelsY() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? RoundAway(s->logicalDotsPerInchY()) : 96;
}
