// Data-plugin container files (sound schemes, toolbar image sets): a 4-byte kind tag, then named,
// nested elements. Opening maps the element headers only; payloads are read on request. These
// files come from anywhere, so every length is checked against the range that holds it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"

constexpr uint32_t dpkToolbarImageSet = 0xAFE54C02;  // ".qti"
constexpr uint32_t dpkSoundScheme = 0xAFE54C04;      // ".qsn"

// What a container of one kind may declare. A larger file is not read at all; the element headers
// read from it (every list, nested ones and lists read again included) are counted against a
// budget, so that a file of millions of tiny elements cannot keep the program busy.
// The author text a container shows is cut here.
constexpr int64_t MaxAuthorInfoLength = 64 << 10;

struct TDataPluginLimits {
  int64_t MaxFileSize = 0;
  int64_t MaxHeaders = 0;
};
TDataPluginLimits DataPluginLimits(uint32_t kindTag);

// The byte range [Start, Finish) of a file that a list of elements fills.
struct TDPRange {
  int64_t Start = 0;
  int64_t Finish = 0;
};

class TDataPlugin;

class TDPElement {
 public:
  std::string Name;
  uint8_t Kind = 0;  // carried, not interpreted
  int64_t DataStart = 0;
  int64_t DataEnd = 0;  // exclusive; never before DataStart
  TDataPlugin* Plugin = nullptr;

  int64_t GetDataSize() const { return DataEnd - DataStart; }
  TDPRange DataRange() const { return {DataStart, DataEnd}; }
  // The whole payload; a read that runs short leaves zeros, never stale bytes.
  std::vector<uint8_t> ReadData() const;
  // The first 4 payload bytes, little-endian and signed (missing bytes count as zero).
  int32_t AsInteger() const;
  // The payload as text, at most MaxBytes of it.
  std::string AsString(int64_t maxBytes = INT64_MAX) const;
  // A read-only stream over exactly the payload, for decompression streams and bitmap loaders.
  // It reads through the plugin's file, which must stay open while the stream is used.
  std::unique_ptr<TStream> OpenData() const;
};

class TDPElementList {
 public:
  TDPElementList() = default;
  // Reads the element headers in Range; false (and an empty list) when an element's lengths do not
  // fit the range, its header cannot be read or the plugin's header budget runs out.
  bool Read(const TDPRange& range, TDataPlugin& plugin);
  // The nested list inside an element's payload.
  bool Read(const TDPElement& element) { return Read(element.DataRange(), *element.Plugin); }

  int32_t GetCount() const { return static_cast<int32_t>(Elements_.size()); }
  const TDPElement& operator[](int32_t index) const { return Elements_[static_cast<size_t>(index)]; }
  auto begin() const { return Elements_.begin(); }
  auto end() const { return Elements_.end(); }

  // The first element named exactly Name, in file order; nullptr when none.
  const TDPElement* FindElement(const std::string& name) const;
  int32_t ReadInteger(const std::string& name, int32_t defaultValue) const;
  std::string ReadString(const std::string& name, const std::string& defaultValue) const;
  void Clear() { Elements_.clear(); }

 private:
  std::vector<TDPElement> Elements_;
};

// What opening asks of the user; the shell installs boxes for them, without them nothing is shown.
struct TDataPluginPrompts {
  // "Cannot open file" with Retry and Cancel: true to try again.
  std::function<bool(const std::string& fileName)> RetryOpen;
  // "not a valid data plugin".
  std::function<void(const std::string& fileName)> ShowNotValid;
};
TDataPluginPrompts& DataPluginPrompts();

class TDataPlugin {
 public:
  TDataPlugin() = default;
  ~TDataPlugin();
  TDataPlugin(const TDataPlugin&) = delete;
  TDataPlugin& operator=(const TDataPlugin&) = delete;

  // Opens the file and reads its top-level headers; false (after the prompts) when it cannot be
  // opened, is larger than its kind allows, has another kind tag or a damaged top-level list.
  bool Open(const std::string& fileName, uint32_t kindTag);
  void Close();

  // The "AUTHORINFO" text with "||" as CR LF, at most MaxAuthorInfoLength bytes of it; empty
  // when absent.
  std::string GetAuthorInfo() const;

  const std::string& FileName() const { return FileName_; }
  const TDPElementList& Elements() const { return Elements_; }
  int64_t FileSize() const { return FileSize_; }

  // Reads up to Count bytes at Offset; the number read (0 at the end or on an error).
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) const;
  // Takes one element header from the budget; false once it is spent.
  bool TakeHeader() {
    if (HeadersLeft_ <= 0) return false;
    --HeadersLeft_;
    return true;
  }

 private:
  int64_t HeadersLeft_ = 0;
  std::string FileName_;
  int Fd_ = -1;
  int64_t FileSize_ = 0;
  TDPElementList Elements_;
};

// FileName when that file exists; else the file-name part of it in the program's folders (the
// user's data folder, then the program's data folder) when it is there; else FileName unchanged.
std::string ResolveDataPluginFileName(const std::string& fileName);
