/*
 * Builds PDF files object by object, together with the font programs they embed. TPdfWriter
 * appends numbered objects to an output buffer and records each one's byte position for the
 * cross-reference table that Finish writes. Compressed streams are deflated on worker threads but
 * appended in the order they were queued, so compression runs in parallel while the output stays
 * deterministic. With a sink set, the buffer is handed off in chunks, and Base_ counts the bytes
 * already handed off. The free functions build pieces that callers embed: text strings, JPEG frame
 * facts, TrueType subsets, ToUnicode maps and CFF fonts.
 */
#include "platform/pdf_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <sched.h>

#include <libdeflate.h>

#include "platform/byte_order.h"
#include "platform/codepage.h"

// Twenty-four bytes hold any int64_t with its sign, so to_chars cannot run out of room here.
void PdfAppendInt(std::string& out, int64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Writes V rounded to three decimals, with trailing zeros cut and no exponent: 12.5 gives 12.5,
// 0.1004 gives 0.1, 2.9996 gives 3 and -0.25 gives -0.25; NaN and infinities become 0.
void PdfAppendNumber(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  const int64_t milli = std::llround(v * 1000.0);
  if (milli % 1000 == 0) {
    PdfAppendInt(out, milli / 1000);
    return;
  }
  // The sign is written separately, since the integer part of -0.25 is 0 and would lose it.
  if (milli < 0) out += '-';
  const int64_t a = milli < 0 ? -milli : milli;
  PdfAppendInt(out, a / 1000);
  // The three fraction digits, hundreds first; the terminator makes the array four long.
  char frac[4] = {char('0' + a / 100 % 10), char('0' + a / 10 % 10), char('0' + a % 10), 0};
  int n = 3;
  while (n > 0 && frac[n - 1] == '0') --n;
  out += '.';
  out.append(frac, size_t(n));
}

// A PDF text string in UTF-16BE, as a hex string led by the byte order mark: "Aé" gives
// <FEFF004100E9>.
std::string PdfTextString(std::string_view utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto unit = [&](uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  };
  for (char32_t c : codepage::DecodeUtf8(utf8)) {
    // Code points out of range and lone surrogate values become the replacement character.
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    // Beyond the BMP a surrogate pair is written: U+1F600 gives v = 0xF600 and the units D83D and
    // DE00.
    if (c >= 0x10000) {
      const uint32_t v = uint32_t(c) - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(uint32_t(c));
    }
  }
  out += '>';
  return out;
}

namespace {

// libdeflate at level 5: on the 8 MB benchmark document a print takes about half the CPU time of
// zlib's default level, for a file about 2 % larger; page contents and fonts are where printing
// spends its time compressing.
constexpr int kDeflateLevel = 5;

using TCompressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;

// Returns zlib-wrapped deflate data for /FlateDecode, or an empty string when no compressor could
// be made or compression returned no output.
std::string Deflate(const std::string& data) {
  // One compressor per worker: it holds large tables that are costly to set up per stream.
  thread_local TCompressor compressor(libdeflate_alloc_compressor(kDeflateLevel), &libdeflate_free_compressor);
  if (!compressor) return {};
  // The bound is libdeflate's worst case for this input size, so one buffer suffices; the string
  // is shrunk to the real size afterwards.
  const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), data.size());
  std::string out(bound, '\0');
  const size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), bound);
  if (size == 0) return {};
  out.resize(size);
  return out;
}

// The cores this process may run on (its affinity mask), which under a container or taskset is
// often fewer than the machine has: more workers than that only contend.
int32_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The count of the affinity mask, at least 1; when the mask cannot be read, the hardware thread
  // count, also at least 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return int32_t(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace

// ---- the writer ----

TPdfWriter::TPdfWriter(int32_t workers) {
  // A count of zero or less asks for one worker per usable core, between 1 and 8, so 12 usable
  // cores give 8 workers.
  if (workers <= 0) workers = std::clamp(UsableCores(), 1, 8);
  // Enough streams in flight to keep every worker busy, few enough to bound the memory.
  MaxPending_ = size_t(workers) * 4;
  Out_ = "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n";
  Offsets_.push_back(0);  // object 0 is the head of the free list
  // The catalog and the page tree take numbers 1 and 2 up front, because every page refers to the
  // tree long before Finish writes it.
  CatalogId_ = ReserveObject();
  PagesId_ = ReserveObject();
  // Workers start last, after every member they read has been set; each runs Work until the
  // destructor stops it.
  for (int32_t i = 0; i < workers; ++i) Workers_.emplace_back([this] { Work(); });
}

// Stopping_ is set under the lock so that no waiting worker can miss it; workers still finish
// every queued task before they leave, and join waits for them.
TPdfWriter::~TPdfWriter() {
  {
    std::lock_guard lock(Mutex_);
    Stopping_ = true;
  }
  Wake_.notify_all();
  for (std::thread& t : Workers_) t.join();
}

void TPdfWriter::Work() {
  for (;;) {
    std::packaged_task<std::string()> task;
    {
      std::unique_lock lock(Mutex_);
      // Wakes on a task or on stop; only an empty queue ends the loop, so queued streams are still
      // compressed during shutdown.
      Wake_.wait(lock, [this] { return Stopping_ || !Tasks_.empty(); });
      if (Tasks_.empty()) return;
      task = std::move(Tasks_.front());
      Tasks_.pop_front();
    }
    // Runs outside the lock so that workers compress in parallel; the result goes to the future
    // held in Pending_.
    task();
  }
}

// Numbers the next object and marks it unwritten with -1; Finish lists any entry still at -1 as
// free.
int32_t TPdfWriter::ReserveObject() {
  Offsets_.push_back(-1);
  return int32_t(Offsets_.size() - 1);
}

void TPdfWriter::Append(int32_t id, std::string_view body) {
  // The id 0 and ids never reserved are dropped silently; writing the same id twice keeps the
  // later position, and both bodies stay in the output.
  if (id <= 0 || size_t(id) >= Offsets_.size()) return;
  Offsets_[size_t(id)] = Position();
  PdfAppendInt(Out_, id);
  Out_ += " 0 obj\n";
  Out_ += body;
  Out_ += "\nendobj\n";
}

void TPdfWriter::WriteObject(int32_t id, std::string_view body) { Append(id, body); }

// /Length is the size of Data as it is stored, compressed or not.
void TPdfWriter::AppendStream(int32_t id, std::string_view dict, bool deflated, std::string_view data) {
  if (id <= 0 || size_t(id) >= Offsets_.size()) return;
  Offsets_[size_t(id)] = Position();
  PdfAppendInt(Out_, id);
  Out_ += " 0 obj\n<<";
  Out_ += dict;
  if (deflated) Out_ += " /Filter /FlateDecode";
  Out_ += " /Length ";
  PdfAppendInt(Out_, int64_t(data.size()));
  Out_ += ">>\nstream\n";
  Out_ += data;
  Out_ += "\nendstream\nendobj\n";
}

// Uncompressed streams are appended at once; compressed ones go to the workers and are appended
// later, so their objects may land after objects written meanwhile, and Offsets_ records wherever
// each lands.
void TPdfWriter::WriteStream(int32_t id, std::string_view dict, std::string data, bool compress) {
  if (!compress) {
    AppendStream(id, dict, false, data);
    return;
  }
  std::packaged_task<std::string()> task([d = std::move(data)] { return Deflate(d); });
  // Pending_ keeps the futures in call order, which WriteReadyStreams preserves when it appends.
  Pending_.push_back({id, std::string(dict), task.get_future()});
  {
    std::lock_guard lock(Mutex_);
    Tasks_.push_back(std::move(task));
  }
  Wake_.notify_one();
  // With more than MaxPending_ streams pending the call blocks on the oldest and then takes those
  // already done; otherwise it takes only finished ones without waiting. With 4 workers, the 17th
  // pending stream makes it wait.
  WriteReadyStreams(Pending_.size() > MaxPending_ ? TWait::First : TWait::None);
  // Hands output to the sink only once at least a chunk has gathered.
  Drain(false);
}

// From then on, Drain passes the buffer to Sink whenever it holds Chunk bytes or more; a chunk of
// zero is taken as 1.
void TPdfWriter::StreamTo(TPdfSink sink, size_t chunk) {
  Sink_ = std::move(sink);
  Chunk_ = std::max<size_t>(chunk, 1);
}

void TPdfWriter::Drain(bool all) {
  // Without a sink everything stays in Out_, and Finish returns it whole.
  if (!Sink_ || Out_.empty() || (!all && Out_.size() < Chunk_)) return;
  // After a failure the sink is not called again, but the bytes are still counted into Base_ and
  // dropped, so writing goes on to the end.
  if (!SinkFailed_ && !Sink_(Out_)) SinkFailed_ = true;
  Base_ += int64_t(Out_.size());
  Out_.clear();
}

// Takes finished streams from the front only, so one finished early still waits behind an older
// one. None takes what is ready, First waits for the front stream and then acts as None, and All
// waits for every stream.
void TPdfWriter::WriteReadyStreams(TWait wait) {
  while (!Pending_.empty()) {
    TPending& front = Pending_.front();
    if (wait == TWait::None && front.Data.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    AppendStream(front.Id, front.Dict, true, front.Data.get());
    Pending_.pop_front();
    if (wait == TWait::First) wait = TWait::None;
  }
}

// The content stream is reserved before the page, so its number is one less: reserving 5 and 6
// gives content 5 and page 6. The page object is written at once and the content follows through
// WriteStream.
void TPdfWriter::AddPage(std::string content, std::string_view resources, double widthPt, double heightPt) {
  const int32_t contentId = ReserveObject();
  const int32_t pageId = ReserveObject();
  std::string page = "<</Type /Page /Parent ";
  PdfAppendInt(page, PagesId_);
  page += " 0 R /MediaBox [0 0 ";
  PdfAppendNumber(page, widthPt);
  page += ' ';
  PdfAppendNumber(page, heightPt);
  page += "] /Resources <<";
  page += resources;
  page += ">> /Contents ";
  PdfAppendInt(page, contentId);
  page += " 0 R>>";
  Append(pageId, page);
  // Kids_ keeps the pages in call order for the page tree.
  Kids_.push_back(pageId);
  WriteStream(contentId, "", std::move(content));
}

std::string TPdfWriter::Finish(const TPdfInfo& fields) {
  // Every queued stream is waited for first, so none is missing from the cross-reference table.
  WriteReadyStreams(TWait::All);
  std::string pages = "<</Type /Pages /Count ";
  PdfAppendInt(pages, int64_t(Kids_.size()));
  pages += " /Kids [";
  for (size_t i = 0; i < Kids_.size(); ++i) {
    if (i) pages += ' ';
    PdfAppendInt(pages, Kids_[i]);
    pages += " 0 R";
  }
  pages += "]>>";
  Append(PagesId_, pages);
  std::string catalog = "<</Type /Catalog /Pages ";
  PdfAppendInt(catalog, PagesId_);
  catalog += " 0 R>>";
  Append(CatalogId_, catalog);
  const int32_t infoId = ReserveObject();
  std::string info = "<<";
  // Empty fields are left out; the rest are written in this order as UTF-16 text strings.
  const std::pair<const char*, const std::string*> entries[] = {
      {"/Title ", &fields.Title},       {"/Author ", &fields.Author},   {"/Subject ", &fields.Subject},
      {"/Keywords ", &fields.Keywords}, {"/Creator ", &fields.Creator}, {"/Producer ", &fields.Producer}};
  for (const auto& [key, value] : entries) {
    if (value->empty()) continue;
    // A space goes before every entry but the first, when info holds more than the two bytes of
    // "<<".
    if (info.size() > 2) info += ' ';
    info += key;
    info += PdfTextString(*value);
  }
  info += ">>";
  Append(infoId, info);

  // This position, taken after every object including the info dictionary, is where startxref
  // points.
  const int64_t xref = Position();
  Out_ += "xref\n0 ";
  // A single section covers objects 0 up to Offsets_.size() - 1.
  PdfAppendInt(Out_, int64_t(Offsets_.size()));
  Out_ += "\n0000000000 65535 f \n";
  // Each entry is exactly 20 bytes including its line end; the 21st byte gives room for snprintf's
  // terminator.
  char entry[21];
  for (size_t i = 1; i < Offsets_.size(); ++i) {
    // An object reserved and never written is a free entry, so the table stays whole.
    if (Offsets_[i] < 0)
      std::memcpy(entry, "0000000000 00000 f \n", 20);
    else
      std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(Offsets_[i] % 10000000000));
    Out_.append(entry, 20);
  }
  Out_ += "trailer\n<</Size ";
  PdfAppendInt(Out_, int64_t(Offsets_.size()));
  Out_ += " /Root ";
  PdfAppendInt(Out_, CatalogId_);
  Out_ += " 0 R /Info ";
  PdfAppendInt(Out_, infoId);
  Out_ += " 0 R>>\nstartxref\n";
  PdfAppendInt(Out_, xref);
  Out_ += "\n%%EOF\n";
  // The sink receives the tail; with a sink the returned string is then empty, and without one it
  // is the whole file.
  Drain(true);
  return std::move(Out_);
}

// ---- JPEG frames ----

bool ReadJpegFrame(std::span<const uint8_t> jpeg, TJpegFrame& frame) {
  // Walks the marker segments up to the first scan and reads the one frame header: width, height,
  // component count and whether an Adobe segment is present. Returns false for a malformed
  // segment, for a frame that is not 8-bit baseline, extended or progressive, for a second frame,
  // or when the scan or the end comes before any frame.
  frame = {};
  const size_t n = jpeg.size();
  // At least four bytes, opening with the start-of-image marker.
  if (n < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return false;
  bool found = false;
  size_t at = 2;
  while (at < n) {
    if (jpeg[at] != 0xFF) return false;
    while (at < n && jpeg[at] == 0xFF) ++at;  // fill bytes
    if (at >= n) return false;
    const uint8_t marker = jpeg[at++];
    // These markers carry no length field, so reading goes straight on to the next one.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return found;  // the image data starts: the frame is known or absent
    if (at + 2 > n) return false;
    const size_t length = byteorder::LoadBE16(jpeg.data() + at);
    // The length counts its own two bytes, so a value under 2 is malformed, as is a segment that
    // runs past the end.
    if (length < 2 || at + length > n) return false;
    const uint8_t* seg = jpeg.data() + at + 2;
    const size_t size = length - 2;
    if (marker == 0xEE && size >= 5 && std::memcmp(seg, "Adobe", 5) == 0) frame.Adobe = true;
    // 0xC4, 0xC8 and 0xCC lie in the frame range but are not frame headers.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      // Lossless, hierarchical and arithmetic-coded frames are not for every reader.
      if (found || (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || size < 6) return false;
      // Precision, height, width and component count, followed by three bytes per component, which
      // the size check requires.
      const int32_t components = seg[5];
      frame.Height = byteorder::LoadBE16(seg + 1);
      frame.Width = byteorder::LoadBE16(seg + 3);
      frame.Components = components;
      if (seg[0] != 8 || frame.Width == 0 || frame.Height == 0 ||
          (components != 1 && components != 3 && components != 4) || size < 6 + 3 * size_t(components))
        return false;
      found = true;
    }
    // The length is counted from the length field itself, so this lands on the next marker.
    at += length;
  }
  return false;
}

// ---- TrueType subsets ----

namespace {

// Zero past the end of S.
uint16_t Be16(const std::string& s, size_t at) { return at + 2 <= s.size() ? byteorder::LoadBE16(s, at) : 0; }
// Each half reads zero past the end, so a word straddling the end keeps only its first half.
uint32_t Be32(const std::string& s, size_t at) { return (uint32_t(Be16(s, at)) << 16) | Be16(s, at + 2); }

// The sfnt check sum: the table read as big-endian 32-bit words, the last padded with zeros, added
// with wrap-around.
uint32_t TableSum(std::string_view t) {
  uint32_t sum = 0;
  for (size_t i = 0; i < t.size(); i += 4) {
    uint32_t word = 0;
    for (size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? uint8_t(t[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// An sfnt file of the tables, sorted by tag, with every check sum set.
std::string AssembleSfnt(uint32_t version, std::vector<std::pair<uint32_t, std::string>> tables) {
  // The directory must be in tag order, and the tags are compared as the packed numbers PdfTag
  // gives.
  std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const uint16_t count = uint16_t(tables.size());
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= count) power *= 2, ++log2;
  std::string out;
  byteorder::AppendBE32(out, version);
  byteorder::AppendBE16(out, count);
  byteorder::AppendBE16(out, uint16_t(power * 16));
  byteorder::AppendBE16(out, log2);
  byteorder::AppendBE16(out, uint16_t(count * 16 - power * 16));
  // Table data begins after the 12-byte header and the 16 bytes of each directory entry; every
  // table starts on a 4-byte boundary.
  size_t offset = 12 + size_t(count) * 16;
  size_t headAt = 0;
  bool hasHead = false;
  for (const auto& [tag, data] : tables) {
    byteorder::AppendBE32(out, tag);
    byteorder::AppendBE32(out, TableSum(data));
    byteorder::AppendBE32(out, uint32_t(offset));
    byteorder::AppendBE32(out, uint32_t(data.size()));
    // Remembers where head lands so its whole-file adjustment can be set; a head shorter than 12
    // bytes has no room for that field.
    if (tag == PdfTag("head") && data.size() >= 12) headAt = offset, hasHead = true;
    offset += (data.size() + 3) & ~size_t(3);
  }
  for (const auto& [tag, data] : tables) {
    out += data;
    while (out.size() % 4) out += '\0';
  }
  // The field is zeroed first so the sum over the whole file leaves it out; it is then set to the
  // fixed constant minus that sum.
  if (hasHead) {
    byteorder::StoreBE32(out, headAt + 8, 0);
    byteorder::StoreBE32(out, headAt + 8, 0xB1B0AFBAu - TableSum(out));
  }
  return out;
}

// The offsets of the glyph numbers of a composite glyph's parts (none for a simple glyph).
std::vector<size_t> ComponentsOf(const std::string& glyph) {
  std::vector<size_t> out;
  // A negative contour count marks a composite glyph, whose parts follow the 10-byte glyph header.
  if (glyph.size() < 10 || int16_t(Be16(glyph, 0)) >= 0) return out;
  constexpr uint16_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040, kTwoByTwo = 0x0080;
  size_t at = 10;
  // Bounds the walk at 4096 parts, however the flags chain runs.
  for (int guard = 0; guard < 4096; ++guard) {
    if (at + 4 > glyph.size()) break;
    const uint16_t flags = Be16(glyph, at);
    // The glyph number follows the 2-byte flags.
    out.push_back(at + 2);
    // The arguments are two words or two bytes, then the optional transform: one scale, separate x
    // and y scales, or a 2x2 matrix.
    at += 4 + ((flags & kWords) ? 4 : 2);
    if (flags & kScale) at += 2;
    else if (flags & kXYScale) at += 4;
    else if (flags & kTwoByTwo) at += 8;
    if (!(flags & kMore)) break;
  }
  return out;
}

}  // namespace

// Builds a TrueType font holding only glyph 0, the glyphs of Order and the parts they use,
// renumbered in that order, so Order[i] becomes i + 1 unless it repeats an earlier glyph or is
// glyph 0. Tables come through Table by tag. The result is empty when a required table is missing
// or too short for the counts it claims.
std::string SubsetTrueTypeFont(const std::function<std::string(uint32_t tag)>& table, const std::vector<uint16_t>& order) {
  std::string head = table(PdfTag("head")), maxp = table(PdfTag("maxp")), loca = table(PdfTag("loca")),
              glyf = table(PdfTag("glyf")), hhea = table(PdfTag("hhea")), hmtx = table(PdfTag("hmtx"));
  if (head.size() < 54 || maxp.size() < 6 || glyf.empty() || loca.empty() || hhea.size() < 36 || hmtx.empty())
    return {};
  // The glyph count comes from maxp, the number of long metrics from hhea and the offset format
  // from head; a loca or hmtx too short for these counts rejects the font.
  const uint32_t glyphs = Be16(maxp, 4);
  const uint32_t metrics = Be16(hhea, 34);
  const bool longOffsets = Be16(head, 50) != 0;
  if (glyphs == 0 || metrics == 0 || metrics > glyphs || loca.size() < (size_t(glyphs) + 1) * (longOffsets ? 4 : 2) ||
      hmtx.size() < size_t(metrics) * 4 + size_t(glyphs - metrics) * 2)
    return {};
  auto offsetOf = [&](uint32_t g) -> uint32_t {
    // Short loca offsets are stored halved, hence the doubling.
    return longOffsets ? Be32(loca, size_t(g) * 4) : uint32_t(Be16(loca, size_t(g) * 2)) * 2;
  };
  auto glyphData = [&](uint32_t g) -> std::string {
    const uint32_t a = offsetOf(g), b = offsetOf(g + 1);
    // An empty or inverted range gives an empty glyph, which stays empty in the subset.
    if (b <= a || b > glyf.size()) return {};
    return glyf.substr(a, b - a);
  };

  // The new glyph numbers: the missing-glyph box, the glyphs in Order, then the parts of composite
  // glyphs as they are met; each part's number is rewritten in the glyph that uses it.
  std::vector<uint16_t> oldOf;
  std::vector<int32_t> newOf(glyphs, -1);
  auto number = [&](uint32_t g) -> uint16_t {
    // A number past the font's glyphs becomes glyph 0.
    if (g >= glyphs) g = 0;
    if (newOf[g] < 0) {
      newOf[g] = int32_t(oldOf.size());
      oldOf.push_back(uint16_t(g));
    }
    return uint16_t(newOf[g]);
  };
  number(0);
  for (const uint16_t g : order) number(g);
  std::string newGlyf, newLoca, newHmtx;
  // number() may still append composite parts while this loop runs, so parts of parts are taken in
  // turn; the subset stops at 65535 glyphs.
  for (size_t i = 0; i < oldOf.size() && i < 65535; ++i) {
    const uint16_t g = oldOf[i];
    byteorder::AppendBE32(newLoca, uint32_t(newGlyf.size()));
    std::string data = glyphData(g);
    for (const size_t at : ComponentsOf(data)) {
      const uint16_t part = number(Be16(data, at));
      byteorder::StoreBE16(data, at, part);
    }
    newGlyf += data;
    while (newGlyf.size() % 4) newGlyf += '\0';
    // Glyphs past the long metrics share the last advance and take their side bearing from the
    // short list after it: with 3 long metrics, glyph 5 takes glyph 2's advance and the bearing at
    // 12 + 2 * 2 = 16.
    const size_t m = std::min<size_t>(g, metrics - 1);
    byteorder::AppendBE16(newHmtx, Be16(hmtx, m * 4));
    byteorder::AppendBE16(newHmtx, g < metrics ? Be16(hmtx, size_t(g) * 4 + 2)
                                              : Be16(hmtx, size_t(metrics) * 4 + size_t(g - metrics) * 2));
  }
  // The closing offset makes loca one entry longer than the glyph count.
  byteorder::AppendBE32(newLoca, uint32_t(newGlyf.size()));
  const uint16_t glyphCount = uint16_t(std::min<size_t>(oldOf.size(), 65535));
  byteorder::StoreBE16(maxp, 4, glyphCount);
  byteorder::StoreBE16(hhea, 34, glyphCount);
  byteorder::StoreBE32(head, 8, 0);  // the whole font's check sum adjustment, set below
  head[50] = 0;
  head[51] = 1;  // long offsets

  // Only these tables and the optional ones below go in; any other table of the source is left
  // out.
  std::vector<std::pair<uint32_t, std::string>> tables = {
      {PdfTag("head"), head}, {PdfTag("hhea"), hhea}, {PdfTag("maxp"), maxp}, {PdfTag("loca"), newLoca},
      {PdfTag("glyf"), newGlyf}, {PdfTag("hmtx"), newHmtx}};
  // Hinting and the metrics some readers look for; each is kept when the font has it. A font of
  // glyph numbers needs no character map.
  for (const char* tag : {"cvt ", "fpgm", "prep", "OS/2"}) {
    std::string data = table(PdfTag(tag));
    if (!data.empty()) tables.emplace_back(PdfTag(tag), std::move(data));
  }
  return AssembleSfnt(0x00010000u, std::move(tables));
}

// A ToUnicode CMap for codes of one or two bytes, one bfchar line per code mapping it to UTF-16BE;
// with Bytes 1, code 0x41 mapped to 'A' gives the line <41> <0041>.
std::string PdfToUnicodeMap(const std::map<uint32_t, char32_t>& codes, int bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  auto hex = [&](std::string& out, uint32_t v, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
  };
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
  // Any Bytes other than 1 is taken as two.
  const int digits = bytes == 1 ? 2 : 4;
  out += '<';
  hex(out, 0, digits);
  out += "> <";
  hex(out, bytes == 1 ? 0xFF : 0xFFFF, digits);
  out += ">\nendcodespacerange\n";
  std::vector<std::pair<uint32_t, char32_t>> list;
  for (const auto& [code, c] : codes)
    if (c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000)) list.emplace_back(code, c);
  // Lines go in blocks of at most 100, so 250 codes make blocks of 100, 100 and 50.
  for (size_t i = 0; i < list.size(); i += 100) {
    const size_t n = std::min<size_t>(100, list.size() - i);
    PdfAppendInt(out, int64_t(n));
    out += " beginbfchar\n";
    for (size_t k = i; k < i + n; ++k) {
      out += '<';
      hex(out, list[k].first, digits);
      out += "> <";
      const char32_t c = list[k].second;
      if (c >= 0x10000) {
        const uint32_t v = uint32_t(c) - 0x10000;
        hex(out, 0xD800 + (v >> 10), 4);
        hex(out, 0xDC00 + (v & 0x3FF), 4);
      } else {
        hex(out, uint32_t(c), 4);
      }
      out += ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

// ---- CFF font programs ----

namespace {

// The size of the CFF INDEX at At, or 0 when it runs past the end.
size_t CffIndexSize(const std::string& cff, size_t at) {
  if (at + 2 > cff.size()) return 0;
  const uint32_t count = Be16(cff, at);
  // An empty INDEX is only its 2-byte count.
  if (count == 0) return 2;
  if (at + 3 > cff.size()) return 0;
  const uint32_t offSize = uint8_t(cff[at + 2]);
  if (offSize < 1 || offSize > 4) return 0;
  // There are count + 1 offsets of offSize bytes each; the last one, less 1 because offsets start
  // at 1, is the length of the data.
  const size_t offsets = at + 3, data = offsets + size_t(count + 1) * offSize;
  if (data > cff.size()) return 0;
  uint32_t last = 0;
  for (uint32_t i = 0; i < offSize; ++i) last = (last << 8) | uint8_t(cff[offsets + size_t(count) * offSize + i]);
  // With count 2, offSize 1 at 0 and a last offset of 11, the data starts at 6 and the size is 6 +
  // 10 = 16.
  if (last < 1 || data + last - 1 > cff.size()) return 0;
  return data + last - 1 - at;
}

// True when the first font's Top DICT (the INDEX's first entry) opens with the operator ROS.
bool CffIsCidKeyed(const std::string& cff, size_t topIndex) {
  // Steps over the Top DICT INDEX's offsets to the first entry's data, then skips operands until
  // the first operator.
  if (topIndex + 3 > cff.size() || Be16(cff, topIndex) == 0) return false;
  const uint32_t offSize = uint8_t(cff[topIndex + 2]);
  size_t at = topIndex + 3 + size_t(Be16(cff, topIndex) + 1) * offSize;
  for (int guard = 0; guard < 64 && at < cff.size(); ++guard) {
    const uint8_t b = uint8_t(cff[at]);
    // 12 starts a two-byte operator, and 12 30 is ROS.
    if (b == 12) return at + 1 < cff.size() && uint8_t(cff[at + 1]) == 30;
    if (b <= 21) return false;  // another operator came first
    // 28 takes two more bytes, 29 four, 30 a nibble-coded real ended by an F nibble, 247 to 254
    // one more byte, and any other operand byte none.
    if (b == 28) at += 3;
    else if (b == 29) at += 5;
    else if (b == 30) {
      ++at;
      while (at < cff.size() && (uint8_t(cff[at]) & 0x0F) != 0x0F && (uint8_t(cff[at]) & 0xF0) != 0xF0) ++at;
      ++at;
    } else if (b >= 247 && b <= 254) at += 2;
    else at += 1;
  }
  return false;
}

// A Type 2 number: an integer in the shortest form, any other value as 16.16 fixed point.
void CffNumber(std::string& out, double v) {
  // 50 gives the byte 189; 500 gives 248 136; -500 gives 252 136; 2000 takes 28 and two bytes; 1.5
  // gives 255 and 0x00018000.
  const int32_t i = int32_t(std::lround(v));
  if (std::abs(v - i) > 1e-6) {
    const int32_t fixed = int32_t(std::lround(v * 65536.0));
    out += char(255);
    byteorder::AppendBE32(out, uint32_t(fixed));
  } else if (i >= -107 && i <= 107) {
    out += char(i + 139);
  } else if (i >= 108 && i <= 1131) {
    out += char((i - 108) / 256 + 247);
    out += char((i - 108) % 256);
  } else if (i >= -1131 && i <= -108) {
    out += char((-i - 108) / 256 + 251);
    out += char((-i - 108) % 256);
  } else {
    out += char(28);
    // Integers beyond the 16-bit range are clamped.
    byteorder::AppendBE16(out, uint16_t(int16_t(std::clamp(i, -32768, 32767))));
  }
}

// A DICT integer in its five-byte form, so that offsets can be set without moving anything.
void CffDictInt(std::string& out, int32_t v) {
  out += char(29);
  byteorder::AppendBE32(out, uint32_t(v));
}

// Offsets are always 4 bytes and start at 1: the items "Adobe" and "Identity" give the offsets 1,
// 6 and 14. An empty INDEX is its count alone.
std::string CffIndex(const std::vector<std::string>& items) {
  std::string out;
  byteorder::AppendBE16(out, uint16_t(items.size()));
  if (items.empty()) return out;
  out += char(4);
  uint32_t offset = 1;
  byteorder::AppendBE32(out, offset);
  for (const std::string& item : items) {
    offset += uint32_t(item.size());
    byteorder::AppendBE32(out, offset);
  }
  for (const std::string& item : items) out += item;
  return out;
}

// A glyph's charstring: the outline in whole units relative to the last point drawn, so that
// rounding never adds up along a contour.
std::string Charstring(const TPdfOutline& outline) {
  std::string out;
  int32_t x = 0, y = 0;
  auto delta = [&](double px, double py) {
    const int32_t nx = int32_t(std::lround(px)), ny = int32_t(std::lround(py));
    CffNumber(out, nx - x);
    CffNumber(out, ny - y);
    x = nx;
    y = ny;
  };
  // Each kind uses as many points as it needs, one for m and l and three for c; any other kind is
  // skipped.
  for (const TPdfOutlineStep& step : outline) {
    if (step.Kind == 'm') {
      delta(step.X[0], step.Y[0]);
      out += char(21);  // rmoveto
    } else if (step.Kind == 'l') {
      delta(step.X[0], step.Y[0]);
      out += char(5);  // rlineto
    } else if (step.Kind == 'c') {
      for (int k = 0; k < 3; ++k) delta(step.X[k], step.Y[k]);
      out += char(8);  // rrcurveto
    }
  }
  out += char(14);  // endchar
  return out;
}

}  // namespace

// Wraps a font's CFF table in an OpenType file, together with whichever of the listed tables the
// font has. The result is empty for a CFF table that is not of major version 1, whose Name or Top
// DICT INDEX runs past the end, or that is CID-keyed.
std::string PdfOpenTypeCff(const std::function<std::string(uint32_t tag)>& table) {
  std::string cff = table(PdfTag("CFF "));
  if (cff.size() < 4 || cff[0] != 1) return {};
  // Byte 2 gives the header's size, which is where the Name INDEX begins; the Top DICT INDEX
  // follows it.
  const size_t names = uint8_t(cff[2]);
  const size_t nameSize = CffIndexSize(cff, names);
  if (nameSize == 0 || CffIndexSize(cff, names + nameSize) == 0 || CffIsCidKeyed(cff, names + nameSize)) return {};
  std::vector<std::pair<uint32_t, std::string>> tables;
  tables.emplace_back(PdfTag("CFF "), std::move(cff));
  for (const char* tag : {"head", "hhea", "hmtx", "maxp", "OS/2", "cmap", "name", "post"}) {
    std::string data = table(PdfTag(tag));
    if (!data.empty()) tables.emplace_back(PdfTag(tag), std::move(data));
  }
  return AssembleSfnt(PdfTag("OTTO"), std::move(tables));
}

// Builds a bare CID-keyed CFF font from outlines, glyph i as CID i, under the name Name, with one
// font dict and one Private dict. Every offset is worked out from the sizes of the parts before
// it, which works because CffDictInt always takes five bytes.
std::string PdfCffFromOutlines(std::string_view name, const std::vector<TPdfOutline>& glyphs) {
  // There is at least one glyph: an empty list gives a single glyph of endchar alone, and more
  // than 65535 are cut.
  const int32_t count = int32_t(std::clamp<size_t>(glyphs.size(), 1, 65535));
  std::vector<std::string> charstrings;
  for (int32_t g = 0; g < count; ++g) charstrings.push_back(g < int32_t(glyphs.size()) ? Charstring(glyphs[size_t(g)]) : "\x0E");
  // Glyph i is CID i.
  std::string charset(1, '\0');
  for (int32_t g = 1; g < count; ++g) byteorder::AppendBE16(charset, uint16_t(g));
  // Format 3 with one range that puts glyphs 0 up to the count in font dict 0, followed by the
  // count as sentinel.
  std::string fdSelect(1, char(3));
  byteorder::AppendBE16(fdSelect, 1);
  byteorder::AppendBE16(fdSelect, 0);
  fdSelect += '\0';
  byteorder::AppendBE16(fdSelect, uint16_t(count));
  const std::string privateDict = "\x8B\x14\x8B\x15";  // defaultWidthX 0, nominalWidthX 0

  std::string header("\x01\x00\x04\x04", 4);
  header += CffIndex({std::string(name)});
  // The Top DICT with its offsets left at zero; its size does not depend on them.
  auto topDict = [&](int32_t charsetAt, int32_t fdSelectAt, int32_t charstringsAt, int32_t fdArrayAt) {
    std::string d;
    CffNumber(d, 391);  // "Adobe"
    CffNumber(d, 392);  // "Identity"
    CffNumber(d, 0);
    d += "\x0C\x1E";  // ROS
    CffNumber(d, count);
    d += "\x0C\x22";  // CIDCount
    CffDictInt(d, charsetAt);
    d += char(15);
    CffDictInt(d, charstringsAt);
    d += char(17);
    CffDictInt(d, fdArrayAt);
    d += "\x0C\x24";
    CffDictInt(d, fdSelectAt);
    d += "\x0C\x25";
    return CffIndex({d});
  };
  const std::string strings = CffIndex({"Adobe", "Identity"});
  const std::string globalSubrs = CffIndex({});
  // The charset follows the header, the Top DICT and the String and Global Subr INDEXes; the Top
  // DICT is measured with zero offsets, which gives the same size as the real ones.
  const int32_t charsetAt = int32_t(header.size() + topDict(0, 0, 0, 0).size() + strings.size() + globalSubrs.size());
  const int32_t fdSelectAt = charsetAt + int32_t(charset.size());
  const int32_t charstringsAt = fdSelectAt + int32_t(fdSelect.size());
  const std::string charstringIndex = CffIndex(charstrings);
  const int32_t fdArrayAt = charstringsAt + int32_t(charstringIndex.size());
  std::string fontDict;
  // The font dict is first built with a zero offset only to measure its INDEX, which fixes where
  // the Private dict starts, and is then rebuilt with that offset.
  CffDictInt(fontDict, int32_t(privateDict.size()));
  CffDictInt(fontDict, 0);
  fontDict += char(18);  // Private
  const int32_t privateAt = fdArrayAt + int32_t(CffIndex({fontDict}).size());
  fontDict.clear();
  CffDictInt(fontDict, int32_t(privateDict.size()));
  CffDictInt(fontDict, privateAt);
  fontDict += char(18);

  // The parts are joined in exactly the order the offsets assumed.
  std::string out = header + topDict(charsetAt, fdSelectAt, charstringsAt, fdArrayAt) + strings + globalSubrs;
  out += charset;
  out += fdSelect;
  out += charstringIndex;
  out += CffIndex({fontDict});
  out += privateDict;
  return out;
}
