/*
 * Reads data-plugin container files through a descriptor held by TDataPlugin. Open checks the file
 * size against the kind's limit and the 4-byte little-endian tag, then TDPElementList::Read walks
 * the top-level headers from offset 4. Each header is a 4-byte little-endian length counting
 * everything after itself, a kind byte and a name-length byte, followed by the name and then the
 * payload. Elements keep only offsets and a pointer back to the plugin, so their payloads are read
 * later, while the plugin is still open. Every header read, in nested lists too, spends one unit
 * of the plugin's budget.
 */
#include "foundation/container_file.h"

#include <algorithm>
#include <cerrno>

#include "platform/byte_order.h"
#include "platform/file_system.h"
#include "platform/files.h"

namespace {

// A read-only view of one payload through the plugin's file.
class TDPDataStream : public TStream {
 public:
  TDPDataStream(const TDataPlugin& plugin, int64_t start, int64_t end) : Plugin_(plugin), Start_(start), End_(end) {}

  int64_t Read(void* buffer, int64_t count) override {
    // Pos_ is relative to the payload. At or past its end, reads return 0, and the count is
    // clipped so no read crosses End_.
    if (count <= 0 || Pos_ >= End_ - Start_) return 0;
    count = std::min(count, End_ - Start_ - Pos_);
    // A short ReadAt advances Pos_ only by what arrived.
    const int64_t got = Plugin_.ReadAt(Start_ + Pos_, buffer, count);
    Pos_ += got;
    return got;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    // soEnd counts from the payload size. Negative results clamp to 0; positions past the end are
    // kept but read nothing.
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? Pos_ : Size();
    Pos_ = std::max<int64_t>(0, base + offset);
    return Pos_;
  }
  int64_t Size() override { return End_ - Start_; }

 private:
  const TDataPlugin& Plugin_;
  int64_t Start_, End_;
  int64_t Pos_ = 0;
};

}  // namespace

TDataPluginLimits DataPluginLimits(uint32_t kindTag) {
  switch (kindTag) {
    // A full set (116 commands, three small bitmaps each) takes a few hundred kilobytes and some
    // 500 headers; each group's list is read once for all its strips.
    case dpkToolbarImageSet: return {4 << 20, 8192};
    // Compressed waves of some 110 events.
    case dpkSoundScheme: return {64 << 20, 8192};
    // Each kind allows 8192 headers. The image set is capped at 4 MiB and every other kind at 64
    // MiB.
    default: return {64 << 20, 8192};
  }
}

// ---- TDPElement ----

std::vector<uint8_t> TDPElement::ReadData() const {
  std::vector<uint8_t> data(static_cast<size_t>(GetDataSize()), 0);
  // Without a plugin, the result is zeros of the payload's size.
  if (Plugin && !data.empty()) Plugin->ReadAt(DataStart, data.data(), GetDataSize());
  return data;
}

int32_t TDPElement::AsInteger() const {
  uint8_t bytes[4] = {0, 0, 0, 0};
  // At most 4 bytes are read. A 2-byte payload of 0x34 0x12 gives 0x1234, because the other two
  // bytes stay zero.
  if (Plugin) Plugin->ReadAt(DataStart, bytes, std::min<int64_t>(4, GetDataSize()));
  return byteorder::LoadLEInt32(bytes);
}

std::string TDPElement::AsString(int64_t maxBytes) const {
  // The size is the payload size clamped to [0, maxBytes], so a negative maxBytes gives an empty
  // string.
  std::string text(static_cast<size_t>(std::clamp<int64_t>(GetDataSize(), 0, std::max<int64_t>(maxBytes, 0))), '\0');
  if (Plugin && !text.empty()) Plugin->ReadAt(DataStart, text.data(), int64_t(text.size()));
  return text;
}

std::unique_ptr<TStream> TDPElement::OpenData() const {
  // Without a plugin, the stream reads through a static closed plugin. Its descriptor is -1, so
  // every read returns 0.
  static TDataPlugin none;
  return std::make_unique<TDPDataStream>(Plugin ? *Plugin : none, DataStart, DataEnd);
}

// ---- TDPElementList ----

bool TDPElementList::Read(const TDPRange& range, TDataPlugin& plugin) {
  Elements_.clear();
  // Offsets are 64-bit so that no length can wrap them; every element must lie inside the range.
  const int64_t finish = std::min(range.Finish, plugin.FileSize());
  int64_t pos = range.Start;
  while (pos < finish) {
    uint8_t header[6];
    // If fewer than 6 bytes remain for a header, or the read runs short, the walk stops. The final
    // check then fails, because pos has not reached finish.
    if (finish - pos < 6 || plugin.ReadAt(pos, header, 6) != 6) break;
    const int32_t length = byteorder::LoadLEInt32(header);
    const uint8_t nameLength = header[5];
    // Type and name-length bytes must fit, and so must the name: anything else is a bad file
    // (a length of -4 or less would also step back and never end).
    if (length < 2 || nameLength > length - 2 || pos + 4 + int64_t(length) > finish) break;
    // The budget is charged only for a header whose lengths fit.
    if (!plugin.TakeHeader()) break;
    TDPElement e;
    e.Kind = header[4];
    e.Name.resize(nameLength);
    if (nameLength && plugin.ReadAt(pos + 6, e.Name.data(), nameLength) != nameLength) break;
    // Example: at pos 4 with length 10 and name length 3, the name fills bytes 10 to 12, the data
    // runs from 13 up to 18, and the next header starts at 18.
    e.DataStart = pos + 6 + nameLength;
    e.DataEnd = pos + 4 + int64_t(length);
    e.Plugin = &plugin;
    Elements_.push_back(std::move(e));
    pos = pos + 4 + int64_t(length);
  }
  // Success needs the walk to stop exactly at finish (or at Start, for an empty or reversed range)
  // and the range to lie inside the file. Any failure clears the list.
  if (pos != std::max(range.Start, finish) || range.Finish > plugin.FileSize()) {
    Elements_.clear();
    return false;
  }
  return true;
}

const TDPElement* TDPElementList::FindElement(const std::string& name) const {
  for (const TDPElement& e : Elements_)
    if (e.Name == name) return &e;
  return nullptr;
}

int32_t TDPElementList::ReadInteger(const std::string& name, int32_t defaultValue) const {
  const TDPElement* e = FindElement(name);
  // A missing name gives the default. A present but short payload still reads, with the missing
  // bytes counting as zero.
  return e ? e->AsInteger() : defaultValue;
}

std::string TDPElementList::ReadString(const std::string& name, const std::string& defaultValue) const {
  const TDPElement* e = FindElement(name);
  // Reads the whole payload, with no size cap.
  return e ? e->AsString() : defaultValue;
}

// ---- TDataPlugin ----

TDataPluginPrompts& DataPluginPrompts() {
  // One shared set of prompts, empty until the shell assigns them.
  static TDataPluginPrompts prompts;
  return prompts;
}

TDataPlugin::~TDataPlugin() { Close(); }

void TDataPlugin::Close() {
  Elements_.Clear();
  // A second Close only clears the fields again, since the descriptor is closed only while it is
  // non-negative.
  if (Fd_ >= 0) sysfiles::FileSystem().Close(Fd_);
  Fd_ = -1;
  FileSize_ = 0;
  HeadersLeft_ = 0;
}

bool TDataPlugin::Open(const std::string& fileName, uint32_t kindTag) {
  Close();
  FileName_ = fileName;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  for (;;) {
    // Loops until the open succeeds, or until the retry prompt is missing or answers false.
    Fd_ = fs.OpenRegular(fileName, false);
    if (Fd_ >= 0) break;
    const auto& retry = DataPluginPrompts().RetryOpen;
    if (!retry || !retry(fileName)) return false;
  }
  sysfiles::TFileInfo info;
  // If Info fails the size stays 0, and the checks below reject that.
  FileSize_ = fs.Info(Fd_, info) == 0 ? info.Size : 0;
  const TDataPluginLimits limits = DataPluginLimits(kindTag);
  HeadersLeft_ = limits.MaxHeaders;
  uint8_t tag[4];
  // The checks run in order and stop at the first failure: size bounds, then the 4-byte tag, then
  // the top-level list from offset 4 to the end of the file.
  const bool ok = FileSize_ >= 4 && FileSize_ <= limits.MaxFileSize && ReadAt(0, tag, 4) == 4 &&
                  byteorder::LoadLE32(tag) == kindTag &&
                  Elements_.Read({4, FileSize_}, *this);
  if (!ok) {
    // Drops any partial list and the descriptor before the not-valid prompt runs.
    Close();
    if (DataPluginPrompts().ShowNotValid) DataPluginPrompts().ShowNotValid(fileName);
    return false;
  }
  return true;
}

std::string TDataPlugin::GetAuthorInfo() const {
  const TDPElement* info = Elements_.FindElement("AUTHORINFO");
  const std::string text = info ? info->AsString(MaxAuthorInfoLength) : std::string();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Example: "A||B" becomes "A", CR LF, "B"; a single '|' or a trailing one is kept.
    if (text[i] == '|' && i + 1 < text.size() && text[i + 1] == '|') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

int64_t TDataPlugin::ReadAt(int64_t offset, void* buffer, int64_t count) const {
  if (Fd_ < 0 || count <= 0 || offset < 0) return 0;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  // A read may return fewer bytes than asked for, so it loops. EINTR retries; any other error, or
  // the end of the file, stops with the bytes read so far.
  while (done < count) {
    const ssize_t got = fs.ReadAt(Fd_, out + done, static_cast<size_t>(count - done), offset + done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += got;
  }
  return done;
}

std::string ResolveDataPluginFileName(const std::string& fileName) {
  const auto isFile = [](const std::string& path) {
    sysfiles::TFileInfo info;
    return sysfiles::FileSystem().Info(path, info, true) == 0 && info.Kind == sysfiles::TFileKind::Regular;
  };
  // An empty name, or one naming an existing regular file, is returned as is.
  if (fileName.empty() || isFile(fileName)) return fileName;
  const size_t slash = fileName.find_last_of('/');
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  // Names with no usable last part ("dir/", ".", "..") are not searched for.
  if (base.empty() || base == "." || base == "..") return fileName;
  std::vector<std::string> folders;
  const std::string user = sysfiles::DataHomeFolder();
  // The user's folder is tried first, so its copy wins over the program's.
  if (!user.empty()) folders.push_back(user + "Quillmar/");
  const std::string program = sysfiles::ProgramDataFolder();
  if (!program.empty()) folders.push_back(program + "data/");
  for (const std::string& folder : folders)
    if (isFile(folder + base)) return folder + base;
  return fileName;
}
