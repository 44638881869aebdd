/*
 * Runs the encrypted-file reader once over fuzz input: the first byte chooses how the rest becomes
 * a file, which is then served from memory both through a load buffer and through a random-access
 * reader. MakeFile builds files the reader should accept by encrypting a body with a writer keyed
 * by the same cached password key the reader gets. A refused file simply returns false, while a
 * document the reader accepts must pass ValidateDocument or the run aborts.
 */
#include "fuzz/encrypted_entry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/dialog_services.h"
#include "document/document.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/encryption.h"
#include "formats/format_detection.h"
#include "formats/load_buffer.h"
#include "formats/rtf_reader_builder.h"

namespace {

class TMemorySource : public ILoadSource {
 public:
  explicit TMemorySource(const std::string& bytes) : Bytes_(bytes) {}
  int64_t Read(uint8_t* dest, int64_t max) override {
    // Near the end n is what remains, and at the end it is 0, so a read never runs past the
    // string.
    const int64_t n = std::min<int64_t>(max, static_cast<int64_t>(Bytes_.size()) - Pos_);
    std::memcpy(dest, Bytes_.data() + Pos_, static_cast<size_t>(n));
    Pos_ += n;
    return n;
  }
  bool Seek(int64_t offset) override {
    if (offset < 0 || offset > static_cast<int64_t>(Bytes_.size())) return false;
    Pos_ = offset;
    return true;
  }

 private:
  // A reference, so the string passed in must outlive the source; the run keeps file alive until
  // the end.
  const std::string& Bytes_;
  int64_t Pos_ = 0;
};

const TCipherBlock& FuzzKey() {
  // Being static, the key is made on the first call only and shared by every later run.
  static const TCipherBlock key = GetEncryptionManager().PasswordKey("fuzz password");
  return key;
}

// A header whose file keys are whatever these bytes decrypt to: encrypting from the state that
// reading it leaves gives a body the reader decrypts again.
std::string MakeFile(const std::string& body) {
  std::string file(EncryptedFileTag, EncryptedFileTagLength);
  // The key bytes are a fixed sequence, so every run builds the same header and the same file
  // keys.
  for (int i = 0; i < 2 * EncryptedKeySize; ++i) file += static_cast<char>(i * 37 + 11);
  TEncryptionManager writer;
  writer.ReadHeaderWithKey(reinterpret_cast<const uint8_t*>(file.data()), FuzzKey());
  std::string b = body;
  writer.EncryptBuffer(reinterpret_cast<uint8_t*>(b.data()), b.size());
  // The check value is encrypted by the same writer state, right after the body, and goes last in
  // the file.
  TCipherBlock trailer = writer.FinishCheckValue();
  writer.EncryptBuffer(trailer.data(), trailer.size());
  return file + b + std::string(reinterpret_cast<const char*>(trailer.data()), trailer.size());
}

}  // namespace

bool RunEncryptedReaderOnce(const uint8_t* data, size_t size) {
  if (size == 0) return false;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file;
  switch (data[0] % 3) {
    case 0:
      file = std::string(EncryptedFileTag, EncryptedFileTagLength) + rest;
      break;
    case 1:
      file = MakeFile(rest);
      break;
    default: {
      file = MakeFile("{\\rtf1\\ansi " + rest + "\\par}");
      // Up to 39 bytes are cut from the end; for example rest[0] = 45 cuts 5 bytes.
      const size_t cut = rest.empty() ? 0 : static_cast<uint8_t>(rest[0]) % 40;
      file.resize(file.size() > cut ? file.size() - cut : 0);
      // The index is rest[1] * size / 256, always below size; with size 100 and rest[1] = 128 it
      // is byte 50, and rest[2] = 0 leaves it unchanged.
      if (rest.size() > 2 && !file.empty()) file[static_cast<uint8_t>(rest[1]) * file.size() / 256] ^= rest[2];
      break;
    }
  }
  TDocument doc(TDocumentKind::Headless);
  TDocOpeningOptions options;
  options.FileName = "fuzz.cod";
  TMemorySource source(file);
  TLoadBuffer buffer;
  buffer.AttachSource(&source, static_cast<int64_t>(file.size()));
  // An empty or unreadable first fill counts as a refused file.
  if (!buffer.FirstFill()) return false;
  static const TCodingManager codings;
  TDocLoadServices services;
  TDocLoadContext ctx{doc, options, buffer, services, codings};
  ctx.ReadAt = MakeMemoryReadAt(reinterpret_cast<const uint8_t*>(file.data()), static_cast<int64_t>(file.size()));
  ctx.CurrentParagraph = doc.GetParagraph(0);
  bool ok = false;
  try {
    TNoMsgBoxes quiet;  // a damaged body is reported; the fuzzer answers nothing
    ok = ReadEncryptedBody(ctx, FuzzKey());
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok && !ValidateDocument(doc).empty()) std::abort();
  return ok;
}
