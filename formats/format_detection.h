// Format signatures and detection over a file's bytes: RTF, the encrypted format, Windows Write,
// Word (a compound file with a Word stream), else plain text in the best-scoring code page.
// Pure functions; the caller supplies the first buffered bytes and random access to the file.
#pragma once
#include <cstdint>
#include <functional>

class TCodingManager;

// The file tag at the start of an encrypted document.
inline constexpr char EncryptedFileTag[] = "987D Ttcad";
inline constexpr int EncryptedFileTagLength = 10;

// Reads Count bytes at Offset of the whole file (or memory block); false when they are not all there.
using TReadAt = std::function<bool(int64_t offset, void* dest, int count)>;
// Random access over a block of memory.
TReadAt MakeMemoryReadAt(const uint8_t* data, int64_t size);

// What the signature checks look at: the first buffered bytes, the size of the data (the file
// size, or DataSize from memory) and, for the Word probe, the whole file.
struct TFormatProbe {
  const uint8_t* Head = nullptr;
  int HeadCount = 0;
  int64_t DataSize = 0;
  TReadAt ReadAt;
  // 0 not probed, 1 a Word document, 2 probed and not Word; the probe runs at most once.
  int WordProbeState = 0;
};

// Word: a compound file whose stream "WordDocument" (name compared without regard to case) starts
// with a FIB of a Word 6/95 or 97+ document. Every offset and chain is checked against the file.
bool ProbeWordStorage(const TReadAt& readAt, int64_t fileSize);

// A document of Word for Windows 1.x or 2.0 (before compound files): its identifier at offset 0.
// The Word reader says it does not read that version instead of its bytes being shown as text.
bool IsEarlyWordHead(const uint8_t* head, int count);

// The signature check of one format; every text format passes.
bool CheckFormatSignature(int format, TFormatProbe& probe);

// A Unicode text: a UTF-8 or UTF-16 byte-order mark, or UTF-8 without one: only valid sequences,
// at least one of them beyond ASCII. Complete: the bytes are the whole text; otherwise a sequence
// cut off at their end still counts as valid. teCoding (0) for anything else.
int DetectTextEncoding(const uint8_t* head, int count, bool complete);
// Bytes that are no text in any page (an archive, a program, a document of another kind): they
// hold NUL bytes, yet neither start with a byte-order mark nor read as UTF-16 or UTF-32 text.
bool LooksLikeBinaryData(const uint8_t* head, int count);
// The length of the byte-order mark an encoding's text starts with (0, 2 or 3).
int ByteOrderMarkLength(int encoding);

// RTF, then encrypted, then Write, then Word; then ANSI text for a Unicode text; otherwise the
// text format of the coding that scores best over the buffered bytes (preferred coding 0).
int DetectFormatBySignature(TFormatProbe& probe, const TCodingManager& codings);
