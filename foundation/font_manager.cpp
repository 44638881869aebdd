// The font table, the families and the font cache.
#include "foundation/font_manager.h"

#include <algorithm>

#include "platform/charsets.h"
#include "foundation/kerning.h"

// Null until the shell creates the manager, so any code that reads it must run after that.
TFontManager* FontManager = nullptr;

// A function-local static, made on first call, so the hooks can be filled in before or after the
// manager exists. Each use in this file first checks that its hook is set, so an empty hook is
// simply skipped.
TFontManagerServices& FontManagerServices() {
  static TFontManagerServices services;
  return services;
}

namespace {

// Same value as TFontManager::ValueNotSet: a charset or format slot left open.
constexpr int32_t kValueNotSet = INT32_MIN;
// The longest face name BuildLogFont passes on; a longer name is cut to 31 bytes.
constexpr size_t kMaxFaceLength = 31;

// Three-way comparison that folds only ASCII A–Z; bytes above 127 compare as they are. When one
// name is a prefix of the other, the shorter sorts first: "Arial" comes before "Arial Black".
// Families_ is sorted by this order, and FindFamilyByName's binary search depends on that.
int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameName(const std::string& a, const std::string& b) { return CompareNoCase(a, b) == 0; }

// Everything from the last blank on removed; empty without a blank.
std::string CutBeforeLastBlank(const std::string& name) {
  // "Times New Roman Bold" gives "Times New Roman"; "Arial" gives "".
  const size_t blank = name.rfind(' ');
  return blank == std::string::npos ? std::string() : name.substr(0, blank);
}

// The style slots are read through this. ValueNotSet (INT32_MIN) has a low byte of 0, so an open
// slot reads as off; 1 and 0x101 both read as on.
int32_t LowByte(int32_t v) { return v & 0xFF; }

}  // namespace

// Size is part of the key, so one format at two heights makes two cache entries.
bool SameFontKey(const TFontFormat& a, const TFontFormat& b) {
  return a.Font == b.Font && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic &&
         a.StrikeOut == b.StrikeOut && a.Underline == b.Underline;
}

std::string TRegisteredFont::GetFaceName(const TFontManager& manager) const {
  // The range check stops a FamilyIndex left over from an earlier family list from reading past
  // its end.
  if (HasFamily && FamilyIndex >= 0 && FamilyIndex < manager.GetFamilyCount())
    return manager.GetFamily(FamilyIndex).Name;
  return Name;
}

// A symbol charset is never kept as SystemCharset; ANSI takes its place. At construction Fonts_ is
// empty, so MatchFontsToFamilies gives each family one entry, and RegisterSystemFonts then adds
// per-charset entries. The three defaults are registered without name shortening, and a default
// whose name is not installed gets an entry with no family.
TFontManager::TFontManager(IFontBackend& backend, int32_t systemCharset)
    : SystemCharset(systemCharset == charsets::SYMBOL_CHARSET ? charsets::ANSI_CHARSET : systemCharset),
      Backend_(backend) {
  LoadFamilies();
  MatchFontsToFamilies();
  RegisterSystemFonts();
  DefaultSansFont = RegisterFont("Arial", SystemCharset, fontbits::FF_SWISS, false);
  DefaultSerifFont = RegisterFont("Times New Roman", SystemCharset, fontbits::FF_ROMAN, false);
  SymbolFont = RegisterFont("Symbol", charsets::DEFAULT_CHARSET, 0, false);
}

TFontManager::~TFontManager() = default;

// ---- families and the font table ----

void TFontManager::LoadFamilies() {
  // Rebuilt from scratch, so the FamilyIndex values in Fonts_ stay stale until
  // MatchFontsToFamilies runs.
  Families_.clear();
  for (const TFontFaceInfo& face : Backend_.EnumerateFaces()) {
    if (!face.Scalable) continue;
    // Only adjacent entries with the same name collapse into one, and the first charset seen is
    // kept.
    if (!Families_.empty() && Families_.back().Name == face.Name) continue;  // the same face, another charset
    Families_.push_back({face.Name, face.Charset, face.PitchAndFamily, false});
  }
  // A stable sort, so names that differ only in letter case keep their enumeration order.
  std::stable_sort(Families_.begin(), Families_.end(),
                   [](const TFontFamily& a, const TFontFamily& b) { return CompareNoCase(a.Name, b.Name) < 0; });
}

void TFontManager::MatchFontsToFamilies() {
  // Holds the indices of font entries not yet linked to a family; each pass removes the ones it
  // links.
  std::vector<int32_t> working(Fonts_.size());
  for (size_t i = 0; i < working.size(); ++i) working[i] = int32_t(i);
  for (TFontFamily& f : Families_) f.Registered = false;

  for (size_t fam = 0; fam < Families_.size(); ++fam) {
    // In this pass each family takes at most one entry: the first remaining one with exactly its
    // name, ignoring case.
    auto it = std::find_if(working.begin(), working.end(),
                           [&](int32_t i) { return SameName(Fonts_[size_t(i)].Name, Families_[fam].Name); });
    if (it == working.end()) continue;
    Fonts_[size_t(*it)].HasFamily = true;
    Fonts_[size_t(*it)].FamilyIndex = int32_t(fam);
    Families_[fam].Registered = true;
    working.erase(it);
  }
  // Names one word longer than a family's ("Arial Bold") belong to that family. The pass goes
  // on over every entry left.
  for (size_t k = working.size(); k-- > 0;) {
    TRegisteredFont& entry = Fonts_[size_t(working[k])];
    const std::string shorter = CutBeforeLastBlank(entry.Name);
    if (shorter.empty()) continue;
    const int32_t fam = FindFamily(shorter);
    if (fam < 0) continue;
    entry.HasFamily = true;
    entry.FamilyIndex = fam;
    Families_[size_t(fam)].Registered = true;
    working.erase(working.begin() + std::ptrdiff_t(k));
  }
  // Each family still without an entry gets a new one with a fresh font number and the family's
  // charset as both Charset and CreateCharset.
  for (size_t fam = 0; fam < Families_.size(); ++fam) {
    if (Families_[fam].Registered) continue;
    TRegisteredFont entry;
    entry.HasFamily = true;
    entry.FamilyIndex = int32_t(fam);
    entry.FontNumber = NextFontNumber_++;
    entry.Name = Families_[fam].Name;
    entry.Charset = entry.CreateCharset = Families_[fam].Charset;
    entry.PitchAndFamily = 0;
    Fonts_.push_back(entry);
    Families_[fam].Registered = true;
  }
  // Entries left over are unlinked here, which clears any index into the family list as it was
  // before the reload.
  for (int32_t i : working) {
    Fonts_[size_t(i)].HasFamily = false;
    Fonts_[size_t(i)].FamilyIndex = -1;
  }
}

void TFontManager::RegisterSystemFonts() {
  // While this flag is set, RegisterFontStep keeps each face's own charset as CreateCharset
  // instead of the system's.
  Flags |= FlagEnumerating;
  std::string last;
  bool any = false;
  for (const TFontFaceInfo& face : Backend_.EnumerateFaces()) {
    // One entry per face, under its own charset, as an enumeration without a face name gives.
    if (any && face.Name == last) continue;
    // Last is set before the Scalable test, so a non-scalable face also hides a scalable face of
    // the same name that follows it directly.
    last = face.Name;
    any = true;
    if (face.Scalable) RegisterFont(face.Name, face.Charset, face.PitchAndFamily, true);
  }
  Flags &= ~FlagEnumerating;
}

std::vector<std::string> TFontManager::GetFamilyNames() const {
  std::vector<std::string> names;
  names.reserve(Families_.size());
  for (const TFontFamily& f : Families_) names.push_back(f.Name);
  return names;
}

int32_t TFontManager::FindFamily(const std::string& name) const {
  // A linear search run backward, so of names equal except for case the later family wins; unlike
  // FindFamilyByName, it does not need the list sorted.
  for (size_t i = Families_.size(); i-- > 0;)
    if (SameName(Families_[i].Name, name)) return int32_t(i);
  return -1;
}

int32_t TFontManager::FindFont(const std::string& name) const {
  for (size_t i = Fonts_.size(); i-- > 0;)
    if (SameName(Fonts_[i].Name, name)) return int32_t(i);
  return -1;
}

// Binary search over the sorted families. With tryShorterNames it makes one more try with the last
// word cut: "Arial Narrow Bold" becomes "Arial Narrow".
int32_t TFontManager::FindFamilyByName(const std::string& name, bool tryShorterNames) const {
  auto search = [this](const std::string& n) -> int32_t {
    size_t lo = 0, hi = Families_.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      const int c = CompareNoCase(Families_[mid].Name, n);
      if (c == 0) return int32_t(mid);
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return -1;
  };
  int32_t found = search(name);
  if (found < 0 && tryShorterNames) {
    const std::string shorter = CutBeforeLastBlank(name);
    if (!shorter.empty()) found = search(shorter);
  }
  return found;
}

int32_t TFontManager::RegisterFont(const std::string& name, int32_t charset, int32_t pitchAndFamily,
                                   bool tryShorterNames) {
  return RegisterFontStep(name, charset, pitchAndFamily, tryShorterNames, false);
}

// SymbolStepDone: this call already stands for a symbol family's charset-2 entry, so it adds that
// entry instead of asking for it once more (which would never end when none exists yet).
int32_t TFontManager::RegisterFontStep(const std::string& name, int32_t charset, int32_t pitchAndFamily,
                                       bool tryShorterNames, bool symbolStepDone) {
  // With a family and an open charset, the first entry of that family with the same name is
  // returned; if there is none, the system charset is used. The backward search then returns an
  // entry of the family with the charset asked for. Otherwise it keeps the font number of the
  // family's highest-index entry, so the new entry shares it.
  const int32_t family = FindFamilyByName(name, tryShorterNames);
  int32_t existingNumber = -1;
  if (family >= 0) {
    if (charset == kValueNotSet) {
      for (size_t i = 0; i < Fonts_.size(); ++i)
        if (Fonts_[i].HasFamily && Fonts_[i].FamilyIndex == family && SameName(Fonts_[i].Name, name)) return int32_t(i);
      charset = SystemCharset;
    }
    for (size_t i = Fonts_.size(); i-- > 0;) {
      const TRegisteredFont& f = Fonts_[i];
      if (!f.HasFamily || f.FamilyIndex != family) continue;
      if (f.Charset == charset) return int32_t(i);
      if (existingNumber < 0) existingNumber = f.FontNumber;
    }
  } else {
    // Without a family, only unlinked entries with the same name are matched, and the earliest
    // one's font number is reused.
    if (charset == kValueNotSet) charset = SystemCharset;
    for (size_t i = 0; i < Fonts_.size(); ++i) {
      const TRegisteredFont& f = Fonts_[i];
      if (f.HasFamily || !SameName(f.Name, name)) continue;
      if (f.Charset == charset) return int32_t(i);
      if (existingNumber < 0) existingNumber = f.FontNumber;
    }
  }

  TRegisteredFont entry;
  entry.Name = name;
  entry.FamilyIndex = family;
  entry.HasFamily = family >= 0;
  entry.Charset = entry.CreateCharset = charset;
  entry.PitchAndFamily = pitchAndFamily;

  // For a symbol family the first pass re-asks under SYMBOL_CHARSET with symbolStepDone set. That
  // call either finds the symbol entry or appends one. A non-symbol family asked for
  // SYMBOL_CHARSET is re-asked under the system charset.
  if (family >= 0) {
    const bool symbolFamily = Families_[size_t(family)].Charset == charsets::SYMBOL_CHARSET;
    if (symbolFamily && !symbolStepDone)
      return RegisterFontStep(name, charsets::SYMBOL_CHARSET, pitchAndFamily, false, true);
    if (!symbolFamily && charset == charsets::SYMBOL_CHARSET)
      return RegisterFontStep(name, SystemCharset, pitchAndFamily, false, symbolStepDone);
    // A symbol face keeps its charset: its bytes are glyph codes, not text of the system's page.
    if (!(Flags & FlagEnumerating) && charset != charsets::SYMBOL_CHARSET) entry.CreateCharset = SystemCharset;
  }
  // A new entry shares the font number of its name's other charsets; only a name seen for the
  // first time takes a fresh number.
  entry.FontNumber = existingNumber >= 0 ? existingNumber : NextFontNumber_++;
  Fonts_.push_back(entry);
  return int32_t(Fonts_.size() - 1);
}

// Returns -1 when no entry has the number. A symbol family forces SYMBOL_CHARSET, and a symbol
// request on any other family becomes the family's charset. If no entry fits, a copy of the first
// entry is appended under the new charset, keeping that entry's CreateCharset.
int32_t TFontManager::GetFontWithCharset(int32_t fontNumber, int32_t charset) {
  size_t first = Fonts_.size();
  for (size_t i = 0; i < Fonts_.size(); ++i)
    if (Fonts_[i].FontNumber == fontNumber) {
      first = i;
      break;
    }
  if (first == Fonts_.size()) return -1;
  const TRegisteredFont& head = Fonts_[first];
  if (head.HasFamily && head.FamilyIndex >= 0 && head.FamilyIndex < GetFamilyCount()) {
    const int32_t familyCharset = Families_[size_t(head.FamilyIndex)].Charset;
    if (familyCharset == charsets::SYMBOL_CHARSET)
      charset = charsets::SYMBOL_CHARSET;
    else if (charset == charsets::SYMBOL_CHARSET)
      charset = familyCharset;
  }
  for (size_t i = first; i < Fonts_.size(); ++i)
    if (Fonts_[i].FontNumber == fontNumber && Fonts_[i].Charset == charset) return int32_t(i);
  TRegisteredFont copy = head;
  copy.Charset = charset;
  Fonts_.push_back(copy);
  return int32_t(Fonts_.size() - 1);
}

bool TFontManager::SetFontByName(int32_t& fontIndex, const std::string& name) {
  // ValueNotSet means no font is chosen yet. An empty name is then accepted with fontIndex
  // untouched. An empty name replacing a chosen font gives MessageBlankFontName and false.
  const bool indexSet = fontIndex != kValueNotSet;
  if (indexSet && name.empty()) {
    if (const auto& warn = FontManagerServices().Warn) warn(MessageBlankFontName, name);
    return false;
  }
  if (!indexSet && name.empty()) return true;
  const auto& warn = FontManagerServices().Warn;
  // Without a Warn hook, an unknown name is registered without asking.
  if (FindFont(name) < 0 && warn && !warn(MessageFontAbsent, name)) return false;
  // The new entry takes the current font's charset, or 0 when there is no valid current index.
  const int32_t charset = indexSet && fontIndex >= 0 && fontIndex < GetFontCount() ? Fonts_[size_t(fontIndex)].Charset : 0;
  fontIndex = RegisterFont(name, charset, fontbits::FF_SWISS, true);
  return true;
}

// ---- the font cache ----

std::string TFontManager::GetSubstituteFace(const std::string& name) const {
  for (const auto& [requested, used] : Substitutions_)
    if (SameName(requested, name)) return used;
  return name;
}

std::string TFontManager::ResolveFace(const std::string& name) {
  if (const int32_t family = FindFamily(name); family >= 0) return Families_[size_t(family)].Name;
  for (const auto& [requested, used] : Substitutions_)
    if (SameName(requested, name)) return used;
  // Asked as a font of the name's own entry would be, so that the face is the one its text shows in.
  TFontDescription d;
  d.Face = name;
  d.Charset = charsets::DEFAULT_CHARSET;
  // Without an entry of its own, the name is asked for under DEFAULT_CHARSET.
  if (const int32_t font = FindFont(name); font >= 0) {
    d.Charset = Fonts_[size_t(font)].CreateCharset;
    d.PitchAndFamily = Fonts_[size_t(font)].PitchAndFamily;
  }
  const std::shared_ptr<IFont> made = Backend_.CreateFont(d);
  const std::string used = made ? made->FaceName() : name;
  // Only a different face is recorded, so later calls find it in Substitutions_ without making
  // another font.
  if (!SameName(used, name)) Substitutions_.emplace_back(name, used);
  return used;
}

TFontDescription TFontManager::BuildLogFont(const TFontFormat& format) const {
  // A font slot that names no entry (a damaged document) is drawn in the default face.
  int32_t index = format.Font;
  // The check at 424 still covers an empty table: the description then keeps its default charset
  // and face.
  if (index < 0 || index >= GetFontCount()) index = DefaultSerifFont >= 0 ? DefaultSerifFont : 0;
  TFontDescription d;
  d.Height = format.Size;
  // Bold 1 gives weight 700; 0 or an open slot gives 400.
  d.Weight = LowByte(format.Bold) * 300 + 400;
  d.Italic = LowByte(format.Italic) != 0;
  d.Underline = LowByte(format.Underline) != 0;
  d.StrikeOut = LowByte(format.StrikeOut) != 0;
  if (index < GetFontCount()) {
    const TRegisteredFont& f = Fonts_[size_t(index)];
    // Document bytes are in the code page of their font's own charset, so a family kept under several
    // charsets must be drawn in each one's page; only the default charset takes the charset it was made in.
    d.Charset = f.Charset == charsets::DEFAULT_CHARSET ? f.CreateCharset : f.Charset;
    d.PitchAndFamily = f.PitchAndFamily;
    d.Face = f.HasFamily && f.FamilyIndex >= 0 && f.FamilyIndex < GetFamilyCount() ? Families_[size_t(f.FamilyIndex)].Name
                                                                                    : GetSubstituteFace(f.Name);
  }
  if (d.Face.size() > kMaxFaceLength) d.Face.resize(kMaxFaceLength);
  return d;
}

std::unique_ptr<TSharedFont> TFontManager::CreateSharedFont(const TFontFormat& key) {
  auto shared = std::make_unique<TSharedFont>();
  shared->Key = key;
  TFontDescription d = BuildLogFont(key);
  std::shared_ptr<IFont> font = Backend_.CreateFont(d);
  if (const auto& feed = FontManagerServices().FeedEntropy) feed(font.get());
  // ANSI and DEFAULT charsets are never retried.
  const bool defaultCharset = d.Charset == charsets::ANSI_CHARSET || d.Charset == charsets::DEFAULT_CHARSET;
  if (!SameName(font->FaceName(), d.Face) && !defaultCharset) {
    // The face may lack the charset; it is kept only when the retry really gives the face, since
    // the charset decides the code page of the bytes.
    TFontDescription retry = d;
    retry.Charset = charsets::DEFAULT_CHARSET;
    std::shared_ptr<IFont> second = Backend_.CreateFont(retry);
    if (SameName(second->FaceName(), d.Face)) font = std::move(second);
  }
  // Fonts made for paper record no substitution, so the list that ResolveFace and
  // GetSubstituteFace read is left as it was.
  if (!(Flags & FlagForPrinter) && !SameName(font->FaceName(), d.Face)) Substitutions_.emplace_back(d.Face, font->FaceName());
  shared->Font = std::move(font);
  shared->Metrics = shared->Font->Metrics();
  shared->Ascent = shared->Metrics.Ascent;
  shared->Descent = shared->Metrics.Descent + shared->Metrics.ExternalLeading;
  shared->Font->Widths(shared->Widths);
  return shared;
}

const TSharedFont& TFontManager::SelectFont(const TFontFormat& format, int32_t height, ICanvas* canvas,
                                            TSelectFontFlags flags) {
  TFontFormat key = format;
  // The device height replaces Size in the key, so the cache keeps one entry per height.
  key.Size = height;
  const bool intoCanvas = HasFlag(flags, TSelectFontFlags::IntoCanvas) && canvas != nullptr;
  auto selectInto = [&](TSharedFont* f) {
    if (canvas && canvas->SelectedFont() != f->Font.get()) canvas->SelectFont(f->Font);
  };
  if (CurrentSharedFont_ && SameFontKey(CurrentSharedFont_->Key, key)) {
    if (intoCanvas && (!FontSelected || canvas->SelectedFont() != CurrentSharedFont_->Font.get())) {
      selectInto(CurrentSharedFont_);
      FontSelected = true;
    }
    return *CurrentSharedFont_;
  }
  for (auto& f : SharedFonts_) {
    // The current font was already tested above.
    if (f.get() == CurrentSharedFont_ || !SameFontKey(f->Key, key)) continue;
    CurrentSharedFont_ = f.get();
    if (intoCanvas) selectInto(f.get());
    // FontSelected records whether the current font is known to be in a canvas.
    FontSelected = intoCanvas;
    ++f->UseCount;
    return *f;
  }
  // FlagForPrinter is set only around CreateSharedFont and is cleared on both the normal and the
  // exception exit.
  if (HasFlag(flags, TSelectFontFlags::ForPrinter)) Flags |= FlagForPrinter;
  std::unique_ptr<TSharedFont> created;
  try {
    created = CreateSharedFont(key);
  } catch (...) {
    Flags &= ~FlagForPrinter;
    throw;
  }
  Flags &= ~FlagForPrinter;
  // At 40 entries, positions 29 to 38 are dropped, ten in all. The first 29 and the last one stay,
  // so with the new font the cache holds 31. References handed out to the dropped fonts become
  // invalid.
  if (SharedFonts_.size() >= MaxSharedFonts)
    SharedFonts_.erase(SharedFonts_.begin() + 29, SharedFonts_.begin() + 39);  // the last one stays
  created->UseCount = 1;
  CurrentSharedFont_ = created.get();
  // New fonts go in front, where the trim at 494 cannot reach them.
  SharedFonts_.insert(SharedFonts_.begin(), std::move(created));
  selectInto(CurrentSharedFont_);  // a new font is always selected into the canvas it was made for
  FontSelected = canvas != nullptr;
  return *CurrentSharedFont_;
}

// 65 percent, rounded half away from zero, computed in 64 bits so that the product cannot
// overflow. 24 gives 1560, so 16; 30 gives 1950, so 20; -30 gives -20.
int32_t TFontManager::ScriptSize(int32_t size) {
  const int64_t p = int64_t(size) * 65;
  return int32_t(p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100));
}

void TFontManager::SortSharedFonts() {
  // A stable sort puts the most-used fonts first, where SelectFont's trim spares them; equal
  // counts keep their order.
  std::stable_sort(SharedFonts_.begin(), SharedFonts_.end(),
                   [](const auto& a, const auto& b) { return a->UseCount > b->UseCount; });
}

void TFontManager::RefreshFonts() {
  // The backend is refreshed before the families are reread, and the families before the matching.
  // The cache and the substitutions are dropped because installed faces may have changed. Every
  // TSharedFont reference handed out earlier becomes invalid.
  Backend_.Refresh();
  LoadFamilies();
  MatchFontsToFamilies();
  SharedFonts_.clear();
  Substitutions_.clear();
  CurrentSharedFont_ = nullptr;
  FontSelected = false;
  if (KerningPairsManager) KerningPairsManager->Clear();
  if (const auto& after = FontManagerServices().AfterRefresh) after();
}
