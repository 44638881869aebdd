#include "document/shared_par_format.h"

#include <cstring>
#include <memory>
#include <vector>

TParFormatRecord* const* ParFormatChunks = nullptr;

namespace {

constexpr uint32_t ChunkRecords = 1u << ParFormatChunkBits;
constexpr uint32_t NoId = 0xFFFFFFFFu;

uint32_t HashOf(const TParFormatAttrs& f) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (const int32_t v : f.Values) h = (h ^ uint32_t(v)) * 0x100000001B3ull;
  return uint32_t(h ^ (h >> 32));
}

// The interned formats: records by id, ids found by value through an open-addressing index
// (linear probing, at most half full), and the ids of records gone, for reuse.
class TParFormatTable {
 public:
  TParFormatRecord& At(uint32_t id) { return Chunks_[id >> ParFormatChunkBits][id & (ChunkRecords - 1)]; }

  // The id of a record holding Format, made when there is none, with one more reference.
  uint32_t Intern(const TParFormatAttrs& format) {
    // A reader gives one paragraph after another the same format.
    if (Last_ != NoId && At(Last_).Format == format) {
      ++At(Last_).References;
      return Last_;
    }
    const uint32_t hash = HashOf(format);
    if (!Index_.empty()) {
      for (size_t i = hash & Mask(); Index_[i] != 0; i = (i + 1) & Mask()) {
        const uint32_t id = Index_[i] - 1;
        if (At(id).Format == format) {
          ++At(id).References;
          Last_ = id;
          return id;
        }
      }
    }
    if ((Live_ + 1) * 2 > Index_.size()) Rehash(std::max<size_t>(64, Index_.size() * 2));
    const uint32_t id = NewId();
    At(id) = TParFormatRecord{format, 1};
    Place(id, hash);
    ++Live_;
    Last_ = id;
    return id;
  }

  void AddReference(uint32_t id) { ++At(id).References; }

  void Release(uint32_t id) {
    if (--At(id).References != 0) return;
    Erase(id);
    Free_.push_back(id);
    --Live_;
    if (Last_ == id) Last_ = NoId;
  }

  int32_t GetCount() const { return int32_t(Live_); }

  // DefaultParFormat's record with one more reference. Every paragraph starts there, most only
  // to be given their own format at once: the table keeps a reference of its own to it, so that
  // it does not go and come back with every paragraph a reader makes.
  uint32_t InternDefault() {
    if (Default_ == NoId || !(At(Default_).Format == DefaultParFormat)) {
      const uint32_t old = Default_, last = Last_;
      Default_ = Intern(DefaultParFormat);
      Last_ = last;  // what the caller interned last stays the first one looked at
      if (old != NoId) Release(old);
    }
    ++At(Default_).References;
    return Default_;
  }

 private:
  size_t Mask() const { return Index_.size() - 1; }

  uint32_t NewId() {
    if (!Free_.empty()) {
      const uint32_t id = Free_.back();
      Free_.pop_back();
      return id;
    }
    if (Used_ == Chunks_.size() * ChunkRecords) {
      Blocks_.push_back(std::make_unique<TParFormatRecord[]>(ChunkRecords));
      Chunks_.push_back(Blocks_.back().get());
      ParFormatChunks = Chunks_.data();
    }
    return Used_++;
  }

  void Place(uint32_t id, uint32_t hash) {
    size_t i = hash & Mask();
    while (Index_[i] != 0) i = (i + 1) & Mask();
    Index_[i] = id + 1;
  }

  void Rehash(size_t size) {
    std::vector<uint32_t> old = std::move(Index_);
    Index_.assign(size, 0);
    for (const uint32_t slot : old)
      if (slot != 0) Place(slot - 1, HashOf(At(slot - 1).Format));
  }

  // Takes Id out of the index, moving back the entries behind it that would no longer be found.
  void Erase(uint32_t id) {
    size_t i = HashOf(At(id).Format) & Mask();
    while (Index_[i] != id + 1) i = (i + 1) & Mask();
    for (size_t j = (i + 1) & Mask(); Index_[j] != 0; j = (j + 1) & Mask()) {
      const size_t home = HashOf(At(Index_[j] - 1).Format) & Mask();
      // Entry J may fill the gap at I unless its home lies cyclically within (I, J].
      const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (!between) {
        Index_[i] = Index_[j];
        i = j;
      }
    }
    Index_[i] = 0;
  }

  std::vector<std::unique_ptr<TParFormatRecord[]>> Blocks_;
  std::vector<TParFormatRecord*> Chunks_;
  std::vector<uint32_t> Index_;  // id + 1, 0 for an empty slot
  std::vector<uint32_t> Free_;
  uint32_t Used_ = 0;  // ids handed out so far
  uint32_t Live_ = 0;
  uint32_t Last_ = NoId;
  uint32_t Default_ = NoId;
};

// Made at first use and never destroyed: paragraphs of objects with static storage may go after
// it would.
TParFormatTable* TheTable = nullptr;

inline TParFormatTable& Table() {
  if (!TheTable) TheTable = new TParFormatTable;
  return *TheTable;
}

}  // namespace

TSharedParFormat::TSharedParFormat() : Id_(Table().InternDefault()) {}

TSharedParFormat::TSharedParFormat(const TParFormatAttrs& format) : Id_(Table().Intern(format)) {}

TSharedParFormat::TSharedParFormat(const TSharedParFormat& other) : Id_(other.Id_) { Table().AddReference(Id_); }

TSharedParFormat& TSharedParFormat::operator=(const TSharedParFormat& other) {
  if (Id_ != other.Id_) {
    Table().AddReference(other.Id_);
    Table().Release(Id_);
    Id_ = other.Id_;
  }
  return *this;
}

TSharedParFormat& TSharedParFormat::operator=(const TParFormatAttrs& format) {
  if (Get() == format) return *this;
  // Format may lie in this paragraph's own record, which the release can free: interned first.
  const uint32_t id = Table().Intern(format);
  Table().Release(Id_);
  Id_ = id;
  return *this;
}

TSharedParFormat::~TSharedParFormat() { Table().Release(Id_); }

void TSharedParFormat::Set(int slot, int32_t value) {
  if (Get()[slot] == value) return;
  TParFormatAttrs changed = Get();
  changed[slot] = value;
  *this = changed;
}

int32_t TSharedParFormat::GetRecordCount() { return Table().GetCount(); }

uint32_t TSharedParFormat::GetReferenceCount() const { return Table().At(Id_).References; }
