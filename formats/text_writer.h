// The output buffer that both writers fill, and the plain-text writer.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/rtf_writer.h"

class TDocument;

// One write call's view of the program-wide output buffer. Bytes are collected in the buffer;
// each flush converts a full block (coding, encryption) and appends it to the collected output,
// which the caller appends to the memory target or stores in the file in one atomic replace.
class TWriteOutput {
 public:
  // Format decides the conversion of each flushed block. MinSize: the buffer is grown to at least
  // this before writing.
  TWriteOutput(int32_t format, int32_t minSize);
  TWriteOutput(const TWriteOutput&) = delete;
  TWriteOutput& operator=(const TWriteOutput&) = delete;

  void Put(const void* src, size_t count) {
    if (count > Capacity_ - Used_) MakeRoom(count);
    std::memcpy(Block_ + Used_, src, count);
    Used_ += count;
  }
  void PutByte(uint8_t b) {
    if (Used_ == Capacity_) MakeRoom(1);
    Block_[Used_++] = b;
  }
  void PutText(std::string_view s) { Put(s.data(), s.size()); }
  // Room for Count bytes at the returned address; Commit tells how many were used.
  uint8_t* Reserve(size_t count) {
    if (count > Capacity_ - Used_) MakeRoom(count);
    return Block_ + Used_;
  }
  void Commit(size_t count) { Used_ += count; }
  // Hex digits of Count bytes in pieces that fit the buffer.
  void PutHex(const uint8_t* src, size_t count);

  void Flush();
  // The converted bytes, complete after the last Flush.
  std::string& Collected() { return File_; }
  // Room for the expected size of the whole output, so that collecting it copies no block twice.
  void ExpectSize(size_t bytes) { File_.reserve(bytes); }
  int64_t Written() const { return Flushed_ + static_cast<int64_t>(Used_); }
  int32_t OutputFormat() const { return Format_; }

 private:
  void MakeRoom(size_t count);

  int32_t Format_;
  uint8_t* Block_ = nullptr;
  size_t Capacity_ = 0;
  size_t Used_ = 0;
  int64_t Flushed_ = 0;
  std::string File_;
};

// A saving flag beside those of rtf_writer.h: text in UTF-8 whatever the coding (what other
// programs read from the clipboard).
inline constexpr int32_t dsoUtf8 = 4;

class TParagraph;
// The paragraph's text ends with its paragraph end, as every paragraph's should.
bool EndsWithParagraphEnd(const TParagraph& par);

// Writes the characters of Range as text in the output's format: each run's bytes, in the page of
// its font, carried over to the format's coding ('?' for what it cannot hold). A file in ANSI text
// of a document read from a Unicode text file is written in that encoding, with its byte-order
// mark; a file keeps the document's line end. For a file whose range takes in the last
// paragraph's end, that end is left out. Flags: dsoFlattenBreaks.
void WriteText(TWriteOutput& out, const TDocument& doc, const TSaveRange& range, bool toFile, int32_t flags);
