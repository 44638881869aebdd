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
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Appends the shortest decimal form of V (at most three decimals) to Out.
void PdfAppendNumber(std::string& out, double v);
void PdfAppendInt(std::string& out, int64_t v);
// A text string as UTF-16BE in hex (<FEFF...>), from UTF-8; bad bytes become U+FFFD.
std::string PdfTextString(std::string_view utf8);

// The file's information dictionary, every entry UTF-8 and left out when empty.
struct TPdfInfo {
  std::string Title, Author, Subject, Keywords, Creator, Producer;
};

// Where a file's bytes go while it is made, rather than all at the end; false: they could not be
// taken, and the rest is dropped.
using TPdfSink = std::function<bool(std::string_view bytes)>;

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

  // From now on the bytes written go to Sink in parts of about Chunk bytes.
  void StreamTo(TPdfSink sink, size_t chunk = size_t(1) << 20);
  // False once the sink refused bytes.
  bool StreamFailed() const { return SinkFailed_; }

  // Ends the file: the pages tree, the catalogue, the information dictionary and the
  // cross-reference table. Returns the file's bytes (those not yet given to a sink).
  std::string Finish(const TPdfInfo& info);
  std::string Finish(std::string_view title, std::string_view producer) {
    return Finish(TPdfInfo{std::string(title), {}, {}, {}, {}, std::string(producer)});
  }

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
  int64_t Position() const { return Base_ + int64_t(Out_.size()); }
  // Hands what was written to the sink once there is a chunk of it (or whatever there is, All).
  void Drain(bool all);

  std::string Out_;
  int64_t Base_ = 0;  // the bytes given to the sink before Out_
  TPdfSink Sink_;
  size_t Chunk_ = 0;
  bool SinkFailed_ = false;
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

// An OpenType face's CFF outlines as an OpenType file that PDF readers take as a font program
// (the CFF table with the tables of metrics and names beside it). Table as above. Empty when the
// face has no CFF table or its CFF font is CID-keyed, whose glyphs a reader finds by CID.
std::string PdfOpenTypeCff(const std::function<std::string(uint32_t tag)>& table);

// One step of a glyph's outline in thousandths of the em, y upwards: a move or a line to point 0,
// or a cubic curve through points 0 and 1 to point 2.
struct TPdfOutlineStep {
  char Kind = 'm';  // 'm', 'l' or 'c'
  double X[3] = {}, Y[3] = {};
};
using TPdfOutline = std::vector<TPdfOutlineStep>;
// A CID-keyed CFF font program of the outlines, CID n being Glyphs[n] (0 the missing glyph); its
// widths come from the PDF font that uses it.
std::string PdfCffFromOutlines(std::string_view name, const std::vector<TPdfOutline>& glyphs);

// A ToUnicode character map for two-byte codes (Bytes 2) or one-byte codes (Bytes 1), from the
// codes to the characters they stand for.
std::string PdfToUnicodeMap(const std::map<uint32_t, char32_t>& codes, int bytes);

// What a PDF needs to know of a JPEG file to keep it as it is.
struct TJpegFrame {
  int32_t Width = 0, Height = 0;
  int32_t Components = 0;  // 1 grey, 3 colour, 4 CMYK
  bool Adobe = false;      // an Adobe marker: CMYK is stored inverted
};
// The frame of a baseline, extended or progressive JPEG file of 8-bit samples with 1, 3 or 4
// components, which every PDF reader decodes; false for any other kind, or a file whose
// markers do not hold together.
bool ReadJpegFrame(std::span<const uint8_t> jpeg, TJpegFrame& frame);

// A four-letter table tag as a number.
constexpr uint32_t PdfTag(std::string_view t) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | (i < t.size() ? uint8_t(t[i]) : uint8_t(' '));
  return v;
}
