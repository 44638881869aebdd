// Id-string tables, menu streams and tips; see resource_tables.h.
#include "foundation/resource_tables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "platform/byte_order.h"

namespace {

// The entry count, or 0 when the table cannot hold the ids and packed words it claims.
uint32_t IdStringCount(TResourceData t) {
  if (!t.Data || t.Size < 4) return 0;
  const uint32_t n = byteorder::LoadLE32(t.Data);
  if (n > (t.Size - 4) / 8) return 0;
  return n;
}

// The text of entry I, empty when its length and offset point outside the table.
std::string IdStringText(TResourceData t, uint32_t n, uint32_t i) {
  const uint32_t packed = byteorder::LoadLE32(t.Data + 4 + 4 * n + 4 * i);
  const uint32_t len = packed & 0xFF;
  const uint32_t offset = packed >> 8;
  if (offset > t.Size || len > t.Size - offset) return {};
  return std::string(reinterpret_cast<const char*>(t.Data + offset), len);
}

}  // namespace

std::string FindIdString(TResourceData table, uint32_t id) {
  const uint32_t n = IdStringCount(table);
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(n) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const uint32_t v = byteorder::LoadLE32(table.Data + 4 + 4 * mid);
    if (v == id) return IdStringText(table, n, static_cast<uint32_t>(mid));
    if (v < id)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return {};
}

std::vector<std::pair<std::string, uint32_t>> ListIdStrings(TResourceData table) {
  const uint32_t n = IdStringCount(table);
  std::vector<std::pair<std::string, uint32_t>> out;
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i)
    out.emplace_back(IdStringText(table, n, i), byteorder::LoadLE32(table.Data + 4 + 4 * i));
  return out;
}

// ---- Menus ----

namespace {

// Menus nest a few levels; a deeper stream is damaged, and must not exhaust the stack.
constexpr int kMaxMenuDepth = 32;

size_t ParseMenuLevel(TMenuItem& parent, const uint8_t* data, size_t length, int depth) {
  size_t pos = 0;
  while (pos < length) {
    const uint8_t b = data[pos];
    if (b == 255) return pos;
    if (b == 254) {
      // A child list needs the item it belongs to; without one (or nested too deep) the stream
      // is damaged and ends here.
      if (parent.Items.empty() || depth >= kMaxMenuDepth) return length;
      const size_t used = ParseMenuLevel(parent.Items.back(), data + pos + 1, length - pos - 1, depth + 1);
      pos += used + 2;
      continue;
    }
    if (length - pos < static_cast<size_t>(b) + 5) return length;  // a record cut short
    TMenuItem item;
    item.Caption.assign(reinterpret_cast<const char*>(data + pos + 1), b);
    uint32_t tag;
    std::memcpy(&tag, data + pos + 1 + b, 4);
    item.Tag = static_cast<int32_t>(tag);
    parent.Items.push_back(std::move(item));
    pos += static_cast<size_t>(b) + 5;
  }
  return length;
}

template <typename Item>
Item* FindByCommand(Item& item, int32_t commandId) {
  for (size_t i = item.Items.size(); i-- > 0;) {
    Item& child = item.Items[i];
    if (Item* hit = FindByCommand(child, commandId)) return hit;
    if (child.Tag == commandId) return &child;
  }
  return nullptr;
}

}  // namespace

size_t ParseMenuResource(TMenuItem& parent, const uint8_t* data, size_t length) {
  if (!data) return 0;
  return std::min(ParseMenuLevel(parent, data, length, 0), length);
}

void LoadMenuResource(TMenuItem& menu, std::string_view name) {
  const TResourceData r = LoadNamedResource(name, "QUILLMARMENU");
  ParseMenuResource(menu, r.Data, r.Size);
}

TMenuItem* FindMenuItemByCommand(TMenuItem& menu, int32_t commandId) { return FindByCommand(menu, commandId); }

const TMenuItem* FindMenuItemByCommand(const TMenuItem& menu, int32_t commandId) {
  return FindByCommand(menu, commandId);
}

// ---- Tips ----

namespace {

TAdviseManager::TRandom SystemRandom() {
  // A private generator: reseeding a shared one would disturb every other user of randomness.
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(*engine); };
}

std::string TipsResourceText() {
  const TResourceData r = LoadNamedResource("TIPS", "TIPS");
  return r.Data ? std::string(reinterpret_cast<const char*>(r.Data), r.Size) : std::string();
}

}  // namespace

TAdviseManager::TAdviseManager() : TAdviseManager(TipsResourceText()) {}

TAdviseManager::TAdviseManager(std::string text, TRandom random)
    : Text_(std::move(text)), Random_(random ? std::move(random) : SystemRandom()) {
  size_t pos = 0;
  while (pos < Text_.size()) {
    Starts_.push_back(pos);
    const size_t cr = Text_.find('\r', pos);
    if (cr == std::string::npos) break;
    pos = cr + 2;
  }
  Shown_.assign(Starts_.size(), false);
}

TAdvice TAdviseManager::GetAdvice(int index) const {
  TAdvice advice;
  if (index < 0 || index >= GetCount()) return advice;
  const size_t start = Starts_[static_cast<size_t>(index)];
  size_t end = Text_.find('\r', start);
  if (end == std::string::npos) end = Text_.size();
  std::string_view tip(Text_.data() + start, end - start);
  size_t digits = tip.size();
  while (digits > 0 && tip[digits - 1] >= '0' && tip[digits - 1] <= '9') --digits;
  // "...#123": a run of digits that does not fill the tip, after a "#", is the help context.
  if (digits < tip.size() && digits > 0 && tip[digits - 1] == '#' && tip.size() - digits <= 9) {
    advice.HelpContext = std::stoi(std::string(tip.substr(digits)));
    tip = tip.substr(0, digits - 1);
  }
  advice.Text = std::string(tip);
  return advice;
}

TAdvice TAdviseManager::GetPrevAdvice() {
  if (Position_ < 0 || Position_ >= static_cast<int>(History_.size())) return {};
  const int tip = History_[static_cast<size_t>(Position_)];
  --Position_;
  return GetAdvice(tip);
}

int TAdviseManager::NewTip(int runCount) {
  const int count = GetCount();
  if (ShownCount_ == 0 && runCount >= 0 && runCount <= 9 && runCount < count) return runCount;
  if (ShownCount_ >= count) {
    Shown_.assign(Shown_.size(), false);
    ShownCount_ = 0;
  }
  for (int tries = 0; tries < 10000; ++tries) {
    const int n = static_cast<int>(Random_(static_cast<uint32_t>(count)) % static_cast<uint32_t>(count));
    if (!Shown_[static_cast<size_t>(n)]) return n;
  }
  // A generator that keeps hitting shown tips must not hang us: take the first one not shown.
  for (int n = 0; n < count; ++n)
    if (!Shown_[static_cast<size_t>(n)]) return n;
  return 0;
}

TAdvice TAdviseManager::GetNextAdvice(int runCount) {
  if (Position_ < static_cast<int>(History_.size()) - 2) {
    ++Position_;
    return GetAdvice(History_[static_cast<size_t>(Position_) + 1]);
  }
  if (GetCount() == 0) return {};
  const int tip = NewTip(runCount);
  if (!Shown_[static_cast<size_t>(tip)]) {
    Shown_[static_cast<size_t>(tip)] = true;
    ++ShownCount_;
  }
  if (History_.size() >= MaxHistory) History_.erase(History_.begin());
  History_.push_back(tip);
  Position_ = static_cast<int>(History_.size()) - 2;
  return GetAdvice(tip);
}
