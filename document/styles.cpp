/*
 * Implements styles and their lists: a style holds partial character and paragraph formats plus a
 * based-on link by index into its owner list, and its effective format comes from merging that
 * chain over the document defaults. TStyleList owns its styles and keeps each style's paStyle slot
 * at its index. It offers lookup by case-folded name, chain walks, link repair, deletion that
 * re-points links, and import from another list with optional replace questions. TStyleManager
 * holds the program-wide standard list of Normal and nine headings, tags matching styles of any
 * list as standard, and builds new lists for the style box. The chain walks are bounded by the
 * list size, so damaged links cannot make them loop.
 */
#include "document/styles.h"

#include <algorithm>

#include "foundation/font_manager.h"
#include "foundation/measurements.h"
#include "foundation/messages.h"
#include "foundation/text_utils.h"
#include "document/tabs.h"

namespace {
// Maps a capital to its lower-case byte and leaves any other byte as it is, so names that differ
// only in letter case compare equal: 'A' and 'a' both give 'a'.
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // Windows-1252 capitals: À-Þ except ×, and Š Œ Ž Ÿ.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}
}  // namespace

bool SameStyleName(const std::string& a, const std::string& b) {
  // Folding never changes a length, so names of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// --- TStyle

TStyle::TStyle(TStyleList* owner) : Owner(owner) {
  ClearCharFormatAttrs(CharFormat);
  ClearParFormatAttrs(ParFormat);
}

// Owner stays the receiving style's, so a copy belongs to whichever list made it. ParFormat is
// copied whole, including paStyle, so the copy carries the source's index until its list sets it.
void TStyle::Assign(const TStyle& s) {
  Standard = s.Standard;
  StandardIndex = s.StandardIndex;
  BasedOn = s.BasedOn;
  NextStyle = s.NextStyle;
  Name = s.Name;
  DisplayName = s.DisplayName;
  HotKey = s.HotKey;
  CharFormat = s.CharFormat;
  ParFormat = s.ParFormat;
}

void TStyle::GetEffectiveFormat(TCharFormatAttrs& ch, TParFormatAttrs& par, int32_t stopAt) const {
  std::vector<const TStyle*> chain{this};
  const int32_t count = Owner ? Owner->GetCount() : 0;
  // When the style's own index is stopAt, the chain is this style alone. Example: C based on B
  // based on A, with stopAt B, gives the chain C, B, and A's slots are left out.
  int32_t self = Owner ? ParFormat[paStyle] : -1;
  if (self != stopAt) {
    int32_t next = BasedOn;
    // A chain is never longer than the list; a damaged list cannot make this loop.
    for (int32_t steps = 0; Owner && next >= 0 && next < count && steps < count; ++steps) {
      const TStyle* s = Owner->GetStyle(next);
      // A style met twice ends the walk, so a cycle contributes each style once.
      if (std::find(chain.begin(), chain.end(), s) != chain.end()) break;
      chain.push_back(s);
      if (next == stopAt) break;
      next = s->BasedOn;
    }
  }
  // The base is the document defaults with the script slot unset and widow control off, so a style
  // must set these to have them.
  ch = DefaultCharFormat;
  ch[caScript] = ValueNotSet;
  par = DefaultParFormat;
  par[paWidowControl] = 0;
  // Merged root first, so a set slot of a nearer style overrides its ancestors'.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    MergeCharFormat(ch, (*it)->CharFormat);
    MergeParFormat(par, (*it)->ParFormat);
  }
  // Language, highlight and bullet are never part of the result, whatever the chain sets.
  ch[caLanguage] = ValueNotSet;
  ch[caHighlight] = ValueNotSet;
  par[paBullet] = ValueNotSet;
}

namespace {
// Hundredths as a short decimal number: 150 -> "1.5", 200 -> "2".
std::string Hundredths(int32_t h) {
  const bool neg = h < 0;
  // Negated in 64 bits so that INT32_MIN cannot overflow. The fraction keeps at most two digits
  // and drops a trailing zero: 105 gives "1.05", -250 gives "-2.5".
  int64_t a = neg ? -static_cast<int64_t>(h) : h;
  std::string out = std::to_string(a / 100);
  int64_t frac = a % 100;
  if (frac) {
    out += '.';
    out += static_cast<char>('0' + frac / 10);
    if (frac % 10) out += static_cast<char>('0' + frac % 10);
  }
  return neg ? "-" + out : out;
}
std::string Points(int32_t twips) { return Hundredths(TwipsToPoints(twips)); }
std::string Length(int32_t twips) {
  TMeasurementsManager local;
  // Without a global measurements manager, a default-constructed one supplies the conversion and
  // the suffix.
  const TMeasurementsManager& m = MeasurementsManager ? *MeasurementsManager : local;
  return Hundredths(m.TwipsToUnits(twips));
}
std::string UnitSuffix() {
  TMeasurementsManager local;
  return (MeasurementsManager ? *MeasurementsManager : local).GetUnitSuffix();
}
std::string OnOff(int32_t v, int onMsg, int offMsg) { return LoadMsg(v ? onMsg : offMsg); }
}  // namespace

std::string TStyle::GetDescription(bool full) const {
  TCharFormatAttrs ch = CharFormat;
  TParFormatAttrs par = ParFormat;
  // Only a full description of a root style shows its effective format; a style with a parent
  // lists just its own slots after the parent's name.
  if (full && BasedOn == -1) GetEffectiveFormat(ch, par, -1);
  std::vector<std::string> phrases;
  const std::string pt = LoadMsg(msgPt);
  for (int slot = 0; slot < CharAttrCount; ++slot) {
    const int32_t v = ch[slot];
    if (v == ValueNotSet) continue;
    switch (slot) {
      case caFont: {
        std::string name;
        if (FontManager && v >= 0 && v < FontManager->GetFontCount()) name = FontManager->GetFont(v).GetFaceName(*FontManager);
        phrases.push_back(FormatMsg(msgFont, {name}));
        break;
      }
      // The size slot is halved by integer division for display: Normal's 20 reads as 10 with the
      // point suffix.
      case caSize: phrases.push_back(FormatMsg(msgFontSize5080, {v / 2, pt})); break;
      case caBold: phrases.push_back(OnOff(v, 5090, 5100)); break;
      case caItalic: phrases.push_back(OnOff(v, 5120, 5140)); break;
      case caStrike: phrases.push_back(OnOff(v, 5160, 5180)); break;
      case caUnderline: phrases.push_back(OnOff(v, 5200, 5220)); break;
      // Colour values outside 0..16 are clamped, so the message offset from msgAuto stays within
      // 17 entries.
      case caColor: phrases.push_back(FormatMsg(msgForegroundColor, {LoadMsg(msgAuto + std::clamp(v, 0, 16))})); break;
      case caScript: phrases.push_back(LoadMsg(v == 1 ? 5260 : v == 2 ? 5280 : 5300)); break;
      case caSpacing: phrases.push_back(v ? FormatMsg(msgExpansion, {Points(v), pt}) : LoadMsg(msgNoExpansion)); break;
      case caOffset:
        if (v == 0)
          phrases.push_back(LoadMsg(msgNoVerticalOffset));
        else
          phrases.push_back(FormatMsg(v < 0 ? 5380 : 5360, {v < 0 ? -static_cast<int64_t>(v) : v, pt}));
        break;
      case caKerning: phrases.push_back(v ? FormatMsg(msgKerningAndGreater, {v / 2, pt}) : LoadMsg(msgNoKerning)); break;
      default: break;  // highlight and language give no phrase
    }
  }
  const std::string unit = UnitSuffix();
  for (int slot = 0; slot < ParAttrCount; ++slot) {
    const int32_t v = par[slot];
    if (v == ValueNotSet) continue;
    switch (slot) {
      case paFirstIndent:
        phrases.push_back(v < 0 ? FormatMsg(msgFirstLineOutdent, {Length(-v), unit}) : FormatMsg(msgFirstLineIndent, {Length(v), unit}));
        break;
      case paLeftIndent: {
        const int32_t first = par[paFirstIndent];
        // A negative first-line indent is added to the shown left indent: left 720 with first -360
        // is shown as 360 twips in the current unit.
        const int32_t shown = (first != ValueNotSet && first < 0) ? v + first : v;
        phrases.push_back(FormatMsg(msgLeftIndent, {Length(shown), unit}));
        break;
      }
      case paLineSpacing: {
        const int32_t mult = par[paLineSpacingMultiple];
        // Line spacing is described only together with its multiple slot.
        if (mult == ValueNotSet) break;
        // With the multiple flag, 240 is single, 360 is one and a half and 480 is double; other
        // values are shown as a ratio to 240 in hundredths, so 300 gives 1.25.
        if (mult == 1) {
          if (v == 240) phrases.push_back(LoadMsg(msgSingleLineSpacing));
          else if (v == 360) phrases.push_back(LoadMsg(msg15LineSpacing));
          else if (v == 480) phrases.push_back(LoadMsg(msgDoubleLineSpacing));
          else phrases.push_back(FormatMsg(msgLineSpacingSingleLine, {Hundredths(static_cast<int32_t>(static_cast<int64_t>(v) * 100 / 240))}));
        } else if (v < 1) {
          // Without the multiple flag, a value below 1 is an exact spacing of its magnitude in
          // points, and a positive value is a minimum.
          phrases.push_back(FormatMsg(msgLineSpacingExactly, {Points(v < 0 ? -v : v), pt}));
        } else {
          phrases.push_back(FormatMsg(msgLineSpacingAtLeast, {Points(v), pt}));
        }
        break;
      }
      case paRightIndent: phrases.push_back(FormatMsg(msgRightIndent, {Length(v), unit})); break;
      // Alignment messages are 20 apart from msgLeftAlignment, and values outside 0..3 are
      // clamped.
      case paAlignment: phrases.push_back(LoadMsg(msgLeftAlignment + 20 * std::clamp(v, 0, 3))); break;
      case paKeepWithNext: phrases.push_back(OnOff(v, 5780, 5800)); break;
      case paKeepIntact: phrases.push_back(OnOff(v, 5820, 5840)); break;
      case paPageBreakBefore: phrases.push_back(OnOff(v, 5860, 5880)); break;
      case paWidowControl: phrases.push_back(OnOff(v, 6000, 6020)); break;
      case paSpaceBefore: phrases.push_back(FormatMsg(msgSpaceBefore, {Points(v), pt})); break;
      case paSpaceAfter: phrases.push_back(FormatMsg(msgSpaceAfter, {Points(v), pt})); break;
      default: break;
    }
  }
  std::string text;
  for (const std::string& p : phrases) text += (text.empty() ? "" : "; ") + p;
  // A parent in range is named first and joined by " + ", or stands alone when no slot is set.
  if (Owner && BasedOn >= 0 && BasedOn < Owner->GetCount()) {
    const std::string& parent = Owner->GetStyle(BasedOn)->DisplayName;
    text = text.empty() ? parent : parent + " + " + text;
  }
  if (full) {
    std::string key;
    if (HotKey) key = ShortCutToDisplayText(HotKey);
    // The absent message is used both for no key and for a key whose display text is empty.
    text += "\r\n" + FormatMsg(msgHotkey, {HotKey && !key.empty() ? key : LoadMsg(msgAbsent)});
  }
  return text;
}

// --- TStyleList

TStyleList::~TStyleList() = default;

// Takes ownership of the raw pointer; Owner and paStyle are set so the style resolves its parent
// through this list.
int32_t TStyleList::AddStyle(TStyle* style) {
  style->Owner = this;
  Styles_.emplace_back(style);
  const int32_t i = GetCount() - 1;
  style->ParFormat[paStyle] = i;
  return i;
}

void TStyleList::Assign(const TStyleList& source) {
  // Self-assignment returns at once, because clearing first would destroy the styles being copied.
  if (&source == this) return;
  Styles_.clear();
  for (int32_t i = 0; i < source.GetCount(); ++i) {
    // Copies keep the source's links and paStyle, which stay valid because the order is kept.
    auto* s = new TStyle(this, *source.GetStyle(i));
    Styles_.emplace_back(s);
  }
}

void TStyleList::Exchange(TStyleList& other) {
  Styles_.swap(other.Styles_);
  // Owners are re-pointed because a style finds its parent and the list size through Owner.
  for (auto& s : Styles_) s->Owner = this;
  for (auto& s : other.Styles_) s->Owner = &other;
}

void TStyleList::Renumber() {
  for (int32_t i = 0; i < GetCount(); ++i) Styles_[static_cast<size_t>(i)]->ParFormat[paStyle] = i;
}

void TStyleList::DeleteStyle(int32_t i) {
  if (i < 0 || i >= GetCount()) return;
  const int32_t parent = GetStyle(i)->BasedOn;
  for (int32_t k = 0; k < GetCount(); ++k) {
    if (k == i) continue;
    TStyle* s = GetStyle(k);
    if (s->BasedOn == i) s->BasedOn = parent;  // children inherit the deleted style's parent
    if (s->BasedOn > i) --s->BasedOn;
    // A style whose next style is deleted gets 0. When index 0 itself is deleted it gets k, which
    // the decrement below turns into its own new index: k 3 becomes 2.
    if (s->NextStyle == i) {
      s->NextStyle = i == 0 ? k : 0;
    }
    if (s->NextStyle > i) --s->NextStyle;
  }
  // Erased only after the links are fixed, then paStyle is renumbered to the new positions.
  Styles_.erase(Styles_.begin() + i);
  Renumber();
}

int32_t TStyleList::FindByName(const std::string& name) const {
  // Searches from the end, so with duplicate names the last one wins; the display-name and hot-key
  // searches do the same.
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (SameStyleName(GetStyle(i)->Name, name)) return i;
  return -1;
}

int32_t TStyleList::FindByDisplayName(const std::string& name) const {
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (SameStyleName(GetStyle(i)->DisplayName, name)) return i;
  return -1;
}

int32_t TStyleList::FindByHotKey(uint16_t key) const {
  for (int32_t i = GetCount() - 1; i >= 0; --i)
    if (GetStyle(i)->HotKey == key) return i;
  return -1;
}

std::vector<int32_t> TStyleList::GetAncestors(int32_t i) const {
  std::vector<int32_t> out;
  if (i < 0 || i >= GetCount()) return out;
  // The walk stops at -1 or an out-of-range link, at i itself, at a style already listed, or after
  // GetCount entries: 3 based on 1 based on 0 gives 1, 0.
  int32_t next = GetStyle(i)->BasedOn;
  while (next >= 0 && next < GetCount() && static_cast<int32_t>(out.size()) < GetCount() && next != i &&
         std::find(out.begin(), out.end(), next) == out.end()) {
    out.push_back(next);
    next = GetStyle(next)->BasedOn;
  }
  return out;
}

std::vector<int32_t> TStyleList::GetDescendants(int32_t i, bool recursive) const {
  std::vector<int32_t> out;
  // seen keeps a style from being reported twice when the links form a cycle, and i itself is
  // never reported.
  std::vector<bool> seen(static_cast<size_t>(GetCount()), false);
  std::function<void(int32_t)> walk = [&](int32_t parent) {
    for (int32_t k = 0; k < GetCount(); ++k) {
      if (k == parent || GetStyle(k)->BasedOn != parent || seen[static_cast<size_t>(k)] || k == i) continue;
      seen[static_cast<size_t>(k)] = true;
      out.push_back(k);
      // The walk is depth-first, so each child is followed by its own descendants before the next
      // sibling.
      if (recursive) walk(k);
    }
  };
  walk(i);
  return out;
}

std::vector<std::pair<std::string, int32_t>> TStyleList::FillStrings() const {
  std::vector<std::pair<std::string, int32_t>> out;
  for (int32_t i = 0; i < GetCount(); ++i) out.emplace_back(GetStyle(i)->DisplayName, i);
  return out;
}

int64_t TStyleList::GetMemorySize() const {
  // An estimate from the style count and fixed object sizes; the contents of strings are not
  // counted.
  return static_cast<int64_t>(GetCount()) * static_cast<int64_t>(sizeof(TStyle)) + static_cast<int64_t>(sizeof(*this));
}

bool TStyleList::RepairLinks() {
  bool changed = false;
  const int32_t n = GetCount();
  for (int32_t i = 0; i < n; ++i) {
    TStyle* s = GetStyle(i);
    // Self links and indices outside -1..n-1 become -1. paStyle is reset to the index without
    // counting as a change.
    if (s->BasedOn < -1 || s->BasedOn >= n || s->BasedOn == i) {
      s->BasedOn = -1;
      changed = true;
    }
    if (s->NextStyle < -1 || s->NextStyle >= n) {
      s->NextStyle = -1;
      changed = true;
    }
    s->ParFormat[paStyle] = i;
  }
  // Walk each chain; the first link that returns to a style already on the chain is cut.
  for (int32_t i = 0; i < n; ++i) {
    std::vector<bool> onChain(static_cast<size_t>(n), false);
    int32_t cur = i;
    onChain[static_cast<size_t>(i)] = true;
    // Example: 0 based on 1 and 1 based on 0. Starting at 0, the link from 1 back to 0 closes the
    // loop, so style 1 loses its parent and 0 keeps 1.
    for (int32_t steps = 0; steps < n; ++steps) {
      TStyle* s = GetStyle(cur);
      const int32_t next = s->BasedOn;
      if (next < 0) break;
      if (onChain[static_cast<size_t>(next)]) {
        s->BasedOn = -1;
        changed = true;
        break;
      }
      onChain[static_cast<size_t>(next)] = true;
      cur = next;
    }
  }
  return changed;
}

bool TStyleList::ImportStyles(TImportStylesInfo& info, const std::function<TReplaceAnswer(const std::string&)>* ask) {
  const TStyleList& src = *info.SourceList;
  // All changes go to a copy first, and the list itself is updated only when no Cancel came.
  TStyleList work(Document_, TabManager_);
  work.Assign(*this);
  const int32_t existing = work.GetCount();
  info.Added.clear();
  info.Replaced.clear();
  std::vector<int32_t> queue = info.ToImport;
  std::vector<int32_t> handled;
  std::vector<int32_t> importing;  // source indices in progress: a cyclic source cannot recurse for ever
  bool noToAll = false, yesToAll = false, cancelled = false;

  auto reintern = [&](TStyle* s) {
    const int32_t t = s->ParFormat[paTabTable];
    if (t == -1 || t == ValueNotSet) return;
    const TTabManager* from = src.GetTabManager();
    // Tab-table indices belong to one tab manager, so a style moving between managers has its
    // table interned in this list's manager.
    if (!from || !TabManager_ || from == TabManager_) return;
    // A source style may carry an index its tab manager no longer has: it then has no stops.
    s->ParFormat[paTabTable] = t >= 0 && t < from->GetCount() ? TabManager_->InternTable(from->GetTable(t)) : -1;
  };

  std::function<int32_t(int32_t)> importStyle = [&](int32_t si) -> int32_t {
    // Removing si from the queue keeps a style already imported through a link from being imported
    // again by the outer loop.
    queue.erase(std::remove(queue.begin(), queue.end(), si), queue.end());
    if (si < 0 || si >= src.GetCount()) return -1;
    const TStyle* source = src.GetStyle(si);
    int32_t r = work.FindByName(source->Name);
    // A style already in progress returns the current match, which ends recursion over cyclic
    // links.
    if (std::find(importing.begin(), importing.end(), si) != importing.end()) return r;
    importing.push_back(si);
    auto resolveLinks = [&](TStyle* target) {
      if (source->BasedOn != -1) target->BasedOn = importStyle(source->BasedOn);
      if (source->NextStyle != -1) {
        // A style that is its own next style stays so.
        target->NextStyle = source->NextStyle == si ? work.FindByName(source->Name) : importStyle(source->NextStyle);
      }
    };
    if (r < 0) {
      // The copy carries source indices in BasedOn and NextStyle until resolveLinks replaces them
      // with indices in the work list; an out-of-range source link becomes -1.
      auto* copy = new TStyle(&work, *source);
      r = work.AddStyle(copy);
      reintern(copy);
      handled.push_back(r);
      info.Added.push_back(r);
      resolveLinks(work.GetStyle(r));
    } else if (std::find(handled.begin(), handled.end(), r) == handled.end() && info.Mode == TStyleImportMode::Replace && !noToAll) {
      handled.push_back(r);
      TReplaceAnswer a = TReplaceAnswer::Yes;
      // Without a callback, or after YesToAll, the answer is Yes.
      if (ask && *ask && !yesToAll) a = (*ask)(work.GetStyle(r)->DisplayName);
      if (a == TReplaceAnswer::Cancel) {
        cancelled = true;
        importing.pop_back();
        // Cancel unwinds every nested import at once and is caught around the queue loop.
        throw TReplaceAnswer::Cancel;
      }
      if (a == TReplaceAnswer::NoToAll) noToAll = true;
      if (a == TReplaceAnswer::YesToAll) yesToAll = true;
      if (a == TReplaceAnswer::Yes || a == TReplaceAnswer::YesToAll) {
        TStyle* target = work.GetStyle(r);
        target->Assign(*source);
        // Assign copied the source's index into paStyle, so it is set back to r.
        target->ParFormat[paStyle] = r;
        reintern(target);
        info.Replaced.push_back(r);
        resolveLinks(target);
      }
    }
    importing.pop_back();
    return r;
  };

  try {
    while (!queue.empty()) importStyle(queue.front());
  } catch (TReplaceAnswer) {
    cancelled = true;
  }
  if (!cancelled) {
    // Existing styles are overwritten in place and the rest are appended, so the style objects
    // already in the list are kept.
    for (int32_t i = 0; i < existing; ++i) GetStyle(i)->Assign(*work.GetStyle(i));
    for (int32_t i = existing; i < work.GetCount(); ++i) AddStyle(new TStyle(this, *work.GetStyle(i)));
    Renumber();
  }
  // Standard tagging runs even after Cancel.
  StyleManager().MapStandardStyles(*this);
  return !cancelled;
}

// --- TStyleManager

TStyleManager::TStyleManager() : Standard_(std::make_unique<TStyleList>(nullptr, nullptr)) {
  // The standard list has no document and no tab manager, and Normal is its own next style.
  auto* normal = new TStyle(Standard_.get());
  normal->Standard = 1;
  normal->StandardIndex = 0;
  normal->Name = "Normal";
  normal->DisplayName = LoadMsg(msgNormal);
  if (normal->DisplayName.empty()) normal->DisplayName = "Normal";
  normal->NextStyle = 0;
  normal->HotKey = 0x6000 | 'N';  // Ctrl+Shift+N in the shortcut coding (Shift 0x2000, Ctrl 0x4000)
  normal->CharFormat[caFont] = 0;
  normal->CharFormat[caSize] = 20;
  normal->ParFormat[paLineSpacing] = 240;
  normal->ParFormat[paLineSpacingMultiple] = 1;
  normal->ParFormat[paAlignment] = 0;
  normal->ParFormat[paWidowControl] = 1;
  Standard_->AddStyle(normal);
  for (int n = 1; n <= 9; ++n) {
    auto* h = new TStyle(Standard_.get());
    h->Standard = 1;
    h->StandardIndex = n;
    h->Name = "Heading " + std::to_string(n);
    h->DisplayName = FormatMsg(msgHeading, {n});
    // Headings have no parent and no next style; a missing message falls back to the internal
    // name.
    if (h->DisplayName.empty()) h->DisplayName = h->Name;
    Standard_->AddStyle(h);
  }
}

void TStyleManager::SetNormalFont(int32_t arialIndex) { Standard_->GetStyle(0)->CharFormat[caFont] = arialIndex; }

void TStyleManager::MapStandardStyles(TStyleList& list) const {
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TStyle* s = list.GetStyle(i);
    // The internal name is tried first, then the display name. A matched style takes both standard
    // names, and any other style shows its internal name.
    int32_t k = Standard_->FindByName(s->Name);
    if (k < 0) k = Standard_->FindByDisplayName(s->DisplayName);
    if (k >= 0) {
      s->Standard = 1;
      s->StandardIndex = k;
      s->Name = Standard_->GetStyle(k)->Name;
      s->DisplayName = Standard_->GetStyle(k)->DisplayName;
    } else {
      s->Standard = 0;
      s->StandardIndex = -1;
      s->DisplayName = s->Name;
    }
  }
}

void TStyleManager::AddNormalStyle(TStyleList& list) const {
  // Imports standard style 0 without questions, and KeepExisting never replaces a style.
  if (list.FindByName("Normal") >= 0) return;
  TImportStylesInfo info(Standard_.get());
  info.Mode = TStyleImportMode::KeepExisting;
  info.ToImport = {0};
  list.ImportStyles(info, nullptr);
}

bool TStyleManager::FindOrCreateStyle(const TStyleList& list, const std::string& name, TFormatStyleListInfo& info,
                                      const TParFormatAttrs& parFormat, const TCharFormatAttrs& charFormat,
                                      const TStyleQuestions& questions) const {
  // A style already shown under the name is chosen, and the list is not copied.
  const int32_t found = list.FindByDisplayName(name);
  if (found >= 0) {
    info.StyleToApply = found;
    return true;
  }
  if (name.empty()) {
    // The blank-name warning is given only when info already had a style chosen.
    if (info.StyleToApply != -1 && questions.Warn) questions.Warn(msgStyleNameCannotBeBlank);
    return false;
  }
  // Without a Confirm callback, or after a No answer, info is left unchanged.
  if (!questions.Confirm || !questions.Confirm(name)) return false;
  auto copy = std::make_unique<TStyleList>(list.GetDocument(), list.GetTabManager());
  copy->Assign(list);
  const int32_t selStyle = parFormat[paStyle];
  const bool hasStyle = selStyle != ValueNotSet && selStyle >= 0 && selStyle < copy->GetCount();
  auto* style = new TStyle(copy.get());
  style->Name = style->DisplayName = name;
  style->CharFormat = charFormat;
  // ParFormat's paStyle holds the selection's style at this point; AddStyle then overwrites it
  // with the new index.
  style->ParFormat = parFormat;
  // The new style becomes a sibling of the selection's style, or a child of index 0 when the
  // selection has no valid style.
  style->BasedOn = hasStyle ? copy->GetStyle(selStyle)->BasedOn : 0;
  const int32_t index = copy->AddStyle(style);
  // It is its own next style unless the selection's style continues into another style, whose next
  // style it then takes.
  if (!hasStyle || copy->GetStyle(selStyle)->NextStyle == selStyle)
    style->NextStyle = index;
  else
    style->NextStyle = copy->GetStyle(selStyle)->NextStyle;
  MapStandardStyles(*copy);
  // The caller's list is untouched; the copy travels in info together with the new index.
  info.NewStyleList = std::move(copy);
  info.StyleToApply = index;
  info.StyleListChanged = true;
  return true;
}

TStyleManager& StyleManager() {
  // Built on first call, when the constructor loads the standard display names through LoadMsg.
  static TStyleManager manager;
  return manager;
}
