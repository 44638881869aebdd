#include "document/doc_objects.h"

#include <algorithm>

// The first pieces: ownership and ids. Live pictures, the cache, painting and repaints follow.

TPictureCodecs& PictureCodecs() {
  static TPictureCodecs codecs;
  return codecs;
}

TDocObjectImage::TDocObjectImage(TDocObject* owner) : Owner(owner) {}
TDocObjectImage::~TDocObjectImage() = default;

int64_t TDocObjectImage::GetMemorySize() const {
  return int64_t(sizeof(*this)) + int64_t(StoredData.size()) + int64_t(OriginalBytes.size()) + (Live ? LiveSize : 0);
}

TDocObject::TDocObject(TDocument* document) : Document(document), Image(std::make_unique<TDocObjectImage>(this)) {}
TDocObject::~TDocObject() = default;

void TDocObject::Paint(const TObjectRepaintCommand&) {}

int64_t TDocObject::GetMemorySize() const { return int64_t(sizeof(*this)) + (Image ? Image->GetMemorySize() : 0); }

int64_t TDocOLEObject::GetMemorySize() const { return TDocObject::GetMemorySize() + int64_t(Data.size()); }

TObjectManager::TObjectManager(TDocument* document) : Document_(document) {}
TObjectManager::~TObjectManager() = default;

int32_t TObjectManager::AddObject(std::unique_ptr<TDocObject> object) {
  object->Document = Document_;
  object->Id = NextId_++;
  Objects_.push_back(std::move(object));
  return Objects_.back()->Id;
}

void TObjectManager::DeleteObject(TDocObject* object) {
  auto it = std::find_if(Objects_.begin(), Objects_.end(), [&](const auto& o) { return o.get() == object; });
  if (it != Objects_.end()) Objects_.erase(it);
}

TDocObject* TObjectManager::Find(int32_t id) const {
  for (const auto& o : Objects_)
    if (o->Id == id) return o.get();
  return nullptr;
}
