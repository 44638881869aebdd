// libjpeg reports errors by calling error_exit, which must not return. We leave it by longjmp back
// to a setjmp in a function whose frame holds only trivially destructible values, and the stream
// callbacks never let a C++ exception into the library: they keep it and ask for the jump instead.
#include "formats/jpeg.h"

// clang-format off
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

EJPEGError::EJPEGError(int code) : EQuillmarError("JPEG error #" + std::to_string(code)), code_(code) {}

namespace {
constexpr size_t IoBufferSize = 65536;
// A cap on what the library may allocate for its own work (coefficient buffers of progressive
// pictures among them); the pixel cap is checked before decoding starts.
constexpr long MaxLibraryMemory = 512L << 20;
// Every scan of a progressive picture is a pass over the whole picture, and a scan can take only a
// few bytes: without a cap a small file could keep the decoder busy for minutes. Real pictures
// have a few dozen scans at most.
constexpr int MaxScans = 500;

struct ErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg sees a jpeg_error_mgr*
  std::jmp_buf jump;
  int code;
  std::exception_ptr pending;  // a C++ error from a stream callback, rethrown after the jump
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (!err->code) err->code = err->pub.msg_code;
  std::longjmp(err->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  switch (err->pub.msg_code) {
    // Warnings that mean the picture is damaged or cut short.
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      ErrorExit(cinfo);
      break;
    default:
      err->pub.num_warnings++;
  }
}

void OutputMessage(j_common_ptr) {}

void CheckScanCount(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > MaxScans) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = OutputMessage;
  err.code = 0;
}

struct Source {
  jpeg_source_mgr pub;
  TStream* stream;
  ErrorManager* err;
  JOCTET buffer[IoBufferSize];
  bool eof;
};

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  int64_t n = 0;
  bool failed = false;
  try {
    n = src->stream->Read(src->buffer, IoBufferSize);
  } catch (...) {
    src->err->pending = std::current_exception();
    failed = true;
  }
  if (failed) ERREXIT(cinfo, JERR_FILE_READ);
  if (n <= 0) {
    // The end of the data before the end of the picture.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = size_t(n);
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<Source*>(cinfo->src);
  while (count > 0) {
    if (long(src->pub.bytes_in_buffer) >= count) {
      src->pub.next_input_byte += count;
      src->pub.bytes_in_buffer -= size_t(count);
      return;
    }
    count -= long(src->pub.bytes_in_buffer);
    FillInput(cinfo);
  }
}

void TermSource(j_decompress_ptr) {}

struct Destination {
  jpeg_destination_mgr pub;
  TStream* stream;
  ErrorManager* err;
  JOCTET buffer[IoBufferSize];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
  dst->pub.next_output_byte = dst->buffer;
  dst->pub.free_in_buffer = IoBufferSize;
}

void WriteOut(j_compress_ptr cinfo, size_t count) {
  auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
  bool failed = false;
  try {
    dst->stream->WriteBuffer(dst->buffer, int64_t(count));
  } catch (...) {
    dst->err->pending = std::current_exception();
    failed = true;
  }
  if (failed) ERREXIT(cinfo, JERR_FILE_WRITE);
}

boolean EmptyOutput(j_compress_ptr cinfo) {
  WriteOut(cinfo, IoBufferSize);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dst = reinterpret_cast<Destination*>(cinfo->dest);
  WriteOut(cinfo, IoBufferSize - dst->pub.free_in_buffer);
}

struct DecodeJob {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Source src;
  jpeg_progress_mgr progress;
  bool created = false;
};

// Each step below is one setjmp scope: a library error comes back here as false.
bool ReadHeader(DecodeJob* job) {
  if (setjmp(job->err.jump)) return false;
  jpeg_create_decompress(&job->cinfo);
  job->created = true;
  job->cinfo.err->trace_level = 0;
  job->cinfo.mem->max_memory_to_use = MaxLibraryMemory;
  job->cinfo.src = &job->src.pub;
  job->progress = {};
  job->progress.progress_monitor = CheckScanCount;
  job->cinfo.progress = &job->progress;
  jpeg_read_header(&job->cinfo, TRUE);
  return true;
}

bool StartDecode(DecodeJob* job) {
  if (setjmp(job->err.jump)) return false;
  J_COLOR_SPACE in = job->cinfo.jpeg_color_space;
  job->cinfo.out_color_space = (in == JCS_CMYK || in == JCS_YCCK) ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&job->cinfo);
  return true;
}

bool ReadRow(DecodeJob* job, JSAMPROW row) {
  if (setjmp(job->err.jump)) return false;
  while (jpeg_read_scanlines(&job->cinfo, &row, 1) != 1) {
    // A suspending source never happens here; guard against a loop anyway.
    ERREXIT(&job->cinfo, JERR_BAD_STATE);
  }
  return true;
}

bool FinishDecode(DecodeJob* job) {
  if (setjmp(job->err.jump)) return false;
  jpeg_finish_decompress(&job->cinfo);
  return true;
}

struct DecodeCleanup {
  DecodeJob* job;
  ~DecodeCleanup() {
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
  }
};

[[noreturn]] void Fail(ErrorManager& err) {
  if (err.pending) std::rethrow_exception(err.pending);
  if (err.code == JERR_OUT_OF_MEMORY) OutOfMemoryError();
  throw EJPEGError(err.code);
}

struct EncodeJob {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  Destination dst;
  bool created = false;
};

bool StartEncode(EncodeJob* job, int width, int height, bool grey, int quality) {
  if (setjmp(job->err.jump)) return false;
  jpeg_create_compress(&job->cinfo);
  job->created = true;
  job->cinfo.dest = &job->dst.pub;
  job->cinfo.image_width = JDIMENSION(width);
  job->cinfo.image_height = JDIMENSION(height);
  job->cinfo.input_components = grey ? 1 : 3;
  job->cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, quality, TRUE);
  jpeg_start_compress(&job->cinfo, TRUE);
  return true;
}

bool WriteRow(EncodeJob* job, JSAMPROW row) {
  if (setjmp(job->err.jump)) return false;
  jpeg_write_scanlines(&job->cinfo, &row, 1);
  return true;
}

bool FinishEncode(EncodeJob* job) {
  if (setjmp(job->err.jump)) return false;
  jpeg_finish_compress(&job->cinfo);
  return true;
}

struct EncodeCleanup {
  EncodeJob* job;
  ~EncodeCleanup() {
    if (job->created) jpeg_destroy_compress(&job->cinfo);
  }
};
}  // namespace

void TJPEGImage::LoadFromStream(TStream& stream) try {
  auto job = std::make_unique<DecodeJob>();
  InitErrors(job->err);
  job->cinfo.err = &job->err.pub;
  job->src.pub = {};
  job->src.pub.init_source = InitSource;
  job->src.pub.fill_input_buffer = FillInput;
  job->src.pub.skip_input_data = SkipInput;
  job->src.pub.resync_to_restart = jpeg_resync_to_restart;
  job->src.pub.term_source = TermSource;
  job->src.stream = &stream;
  job->src.err = &job->err;
  DecodeCleanup cleanup{job.get()};

  if (!ReadHeader(job.get())) Fail(job->err);
  if (!TBitmap::SizeAllowed(job->cinfo.image_width, job->cinfo.image_height, TPixelFormat::pf24bit))
    throw EJPEGError(JERR_IMAGE_TOO_BIG);
  if (!StartDecode(job.get())) Fail(job->err);

  const int width = int(job->cinfo.output_width), height = int(job->cinfo.output_height);
  const bool cmyk = job->cinfo.out_color_space == JCS_CMYK;
  TBitmap out(0, 0, TPixelFormat::pf24bit);
  out.SetSize(width, height, TRowFill::Dense);
  std::vector<JSAMPLE> cmykRow(cmyk ? size_t(width) * 4 : 0);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = cmyk ? cmykRow.data() : out.ScanLine(y);
    if (!ReadRow(job.get(), row)) Fail(job->err);
    if (cmyk) {
      // Adobe writes CMYK inverted: each stored value is already 255 - ink.
      uint8_t* dst = out.ScanLine(y);
      const bool inverted = job->cinfo.saw_Adobe_marker;
      for (int x = 0; x < width; ++x) {
        int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], yy = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        dst[3 * x] = uint8_t(yy * k / 255);
        dst[3 * x + 1] = uint8_t(m * k / 255);
        dst[3 * x + 2] = uint8_t(c * k / 255);
      }
    }
  }
  if (!FinishDecode(job.get())) Fail(job->err);
  TBitmap::operator=(std::move(out));
} catch (const std::bad_alloc&) {
  OutOfMemoryError();
}

void TJPEGImage::SaveToStream(TStream& stream) {
  if (Empty()) throw EJPEGError(JERR_EMPTY_IMAGE);
  TBitmap source;
  source.Assign(*this);
  source.SetPixelFormat(TPixelFormat::pf24bit);
  auto job = std::make_unique<EncodeJob>();
  InitErrors(job->err);
  job->cinfo.err = &job->err.pub;
  job->dst.pub = {};
  job->dst.pub.init_destination = InitDestination;
  job->dst.pub.empty_output_buffer = EmptyOutput;
  job->dst.pub.term_destination = TermDestination;
  job->dst.stream = &stream;
  job->dst.err = &job->err;
  EncodeCleanup cleanup{job.get()};

  const int width = source.Width(), height = source.Height();
  if (!StartEncode(job.get(), width, height, Grayscale, std::clamp(CompressionQuality, 1, 100))) Fail(job->err);
  std::vector<JSAMPLE> grey(Grayscale ? size_t(width) : 0);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = source.ScanLine(y);
    if (Grayscale) {
      for (int x = 0; x < width; ++x)
        grey[x] = JSAMPLE((row[3 * x] * 29 + row[3 * x + 1] * 150 + row[3 * x + 2] * 77 + 128) >> 8);
      row = grey.data();
    }
    if (!WriteRow(job.get(), row)) Fail(job->err);
  }
  if (!FinishEncode(job.get())) Fail(job->err);
}
