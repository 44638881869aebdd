// A PDF file put together in memory: numbered objects, streams compressed on worker threads while
// the caller goes on drawing, and the cross-reference table at the end. The pieces of a PDF that
// do not depend on the toolkit (embedding TrueType fonts, their text maps) are here too.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Appends the shortest decimal form of V (at most three decimals) to Out.
void PdfAppendNumber(std::string& out, double v);
void PdfAppendInt(std::string& out, int64_t v);
// A text string as UTF-16BE in hex (<FEFF...>), from UTF-8; bad bytes become U+FFFD.
std::string PdfTextString(std::string_view utf8);

class TPdfWriter {
 public:
  // Workers: the threads that compress streams; 0 takes one per core (at most 8).
  explicit TPdfWriter(int32_t workers = 0);
  ~TPdfWriter();
  TPdfWriter(const TPdfWriter&) = delete;
  TPdfWriter& operator=(const TPdfWriter&) = delete;

  // A number for an object that is written later.
  int32_t ReserveObject();
  // "Id 0 obj Body endobj"; Body is a dictionary, an array or another direct value.
  void WriteObject(int32_t id, std::string_view body);
  // A stream object: Dict holds the entries other than the length and the filter. Compressed
  // ones are compressed on a worker and written once all earlier queued streams are.
  void WriteStream(int32_t id, std::string_view dict, std::string data, bool compress = true);
  // A page of the pages tree (the tree's object is Pages()), its content compressed like a stream.
  void AddPage(std::string content, std::string_view resources, double widthPt, double heightPt);
  int32_t Pages() const { return PagesId_; }
  int32_t PageCount() const { return int32_t(Kids_.size()); }

  // Ends the file: the pages tree, the catalogue, the information dictionary (Title and
  // Producer as UTF-8, may be empty) and the cross-reference table. Returns the file's bytes.
  std::string Finish(std::string_view title, std::string_view producer);

 private:
  struct TPending {
    int32_t Id;
    std::string Dict;
    std::future<std::string> Data;
  };
  void Append(int32_t id, std::string_view body);
  void AppendStream(int32_t id, std::string_view dict, bool deflated, std::string_view data);
  enum class TWait { None, First, All };
  // Writes the queued streams that are compressed, in order; First waits for the oldest one.
  void WriteReadyStreams(TWait wait);
  void Work();

  std::string Out_;
  std::vector<int64_t> Offsets_;  // by object number; -1 until written
  int32_t PagesId_ = 0;
  int32_t CatalogId_ = 0;
  std::vector<int32_t> Kids_;
  std::deque<TPending> Pending_;
  size_t MaxPending_ = 1;

  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::deque<std::packaged_task<std::string()>> Tasks_;
  bool Stopping_ = false;
  std::vector<std::thread> Workers_;
};

// A TrueType font (glyf outlines) cut down to the glyphs in Order, numbered anew: glyph 0 stays
// the missing-glyph box, Order[i] becomes glyph i + 1 (a number of Order seen before keeps its
// first place), and the parts of composite glyphs follow. Table gives a table of the font by its
// tag (empty when missing). Empty when the font has no TrueType outlines or its tables do not
// hold together.
std::string SubsetTrueTypeFont(const std::function<std::string(uint32_t tag)>& table, const std::vector<uint16_t>& order);

// A ToUnicode character map for two-byte codes (Bytes 2) or one-byte codes (Bytes 1), from the
// codes to the characters they stand for.
std::string PdfToUnicodeMap(const std::map<uint32_t, char32_t>& codes, int bytes);

// A four-letter table tag as a number.
constexpr uint32_t PdfTag(std::string_view t) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | (i < t.size() ? uint8_t(t[i]) : uint8_t(' '));
  return v;
}
