#include "formats/encryption.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/random.h>

#include "platform/byte_order.h"
#include "platform/clock.h"
#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "document/document.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/format_detection.h"
#include "formats/rtf_writer.h"

namespace {

// The digest's start key: a constant of our format, shared by every build that reads its files.
constexpr TCipherBlock DigestStartKey = {0x51, 0x75, 0x69, 0x6C, 0x6C, 0x6D, 0x61, 0x72,
                                         0x2E, 0x63, 0x6F, 0x64, 0x20, 0x76, 0x31, 0x00};
constexpr int DigestExtraSteps = 160;
constexpr int PasswordKeyRounds = 2048;

std::unique_ptr<TEncryptionManager> Manager;

uint32_t Ticks() {
  if (const auto& tick = EncryptionServices().TickCount) return tick();
  return static_cast<uint32_t>(sysclock::MonotonicMilliseconds());
}

// Wipes a block when it goes out of scope, however the scope is left.
struct TWipeOnExit {
  void* P;
  size_t N;
  ~TWipeOnExit() { WipeBytes(P, N); }
};

}  // namespace

void WipeBytes(void* p, size_t n) {
  if (p && n) explicit_bzero(p, n);
}

void WipeString(std::string& s) {
  WipeBytes(s.data(), s.size());
  s.clear();
}

bool SystemRandomBytes(uint8_t* dest, size_t count) {
  if (const auto& source = EncryptionServices().RandomBytes) return source(dest, count);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = getrandom(dest + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

// ---- PC1

uint8_t TPc1Stream::NextByte() {
  uint16_t r = 0;
  uint16_t w = 0;
  for (int i = 0; i < 8; ++i) {
    const uint16_t k = byteorder::LoadBE16(Key.data() + 2 * i);
    const uint16_t t = i == 0 ? k : static_cast<uint16_t>(k ^ w);
    X = static_cast<uint16_t>(S + static_cast<uint32_t>(static_cast<uint16_t>(X + i)) * 0x4E35u + t * 0x015Au);
    S = static_cast<uint16_t>(t * 0x015Au);
    w = static_cast<uint16_t>(t * 0x4E35u + 1);
    r ^= static_cast<uint16_t>(w ^ X);
  }
  return static_cast<uint8_t>((r >> 8) ^ (r & 0xFF));
}

void TPc1Stream::Wipe() {
  WipeBytes(Key.data(), Key.size());
  X = S = 0;
}

// ---- The manager

TEncryptionManager::TEncryptionManager() {
  if (!SystemRandomBytes(Mask_.data(), Mask_.size())) {
    // Masking only keeps passwords from being read off a memory dump at a glance; a fixed mask
    // still masks and unmasks alike.
    for (size_t i = 0; i < Mask_.size(); ++i) Mask_[i] = static_cast<uint8_t>(0xA5 ^ (i * 29));
  }
  // A zero mask byte would leave its password characters as they are.
  for (size_t i = 0; i < Mask_.size(); ++i)
    if (Mask_[i] == 0) Mask_[i] = static_cast<uint8_t>(0x5A ^ (i * 29) ^ 0x80);
}

TEncryptionManager::~TEncryptionManager() {
  EndFile();
  WipeBytes(Pool_.data(), Pool_.size());
  WipeBytes(Mask_.data(), Mask_.size());
}

TCipherBlock TEncryptionManager::ComputeDigest(const uint8_t* src, size_t count) const {
  TPc1Stream pc1;
  pc1.Start(DigestStartKey);
  TCipherBlock digest{};
  size_t c = 0;
  for (size_t i = 0; i < count; ++i) {
    digest[c] = pc1.NextByte();
    pc1.Feed(src[i]);
    c = (c + 1) % 16;
  }
  for (int i = 0; i < DigestExtraSteps; ++i) {
    const uint8_t b = digest[c];
    digest[c] = pc1.NextByte();
    pc1.Feed(b);
    c = (c + 1) % 16;
  }
  pc1.Wipe();
  return digest;
}

TCipherBlock TEncryptionManager::PasswordKey(std::string_view password) const {
  TCipherBlock key = ComputeDigest(reinterpret_cast<const uint8_t*>(password.data()), password.size());
  for (int i = 0; i < PasswordKeyRounds; ++i) {
    const TCipherBlock next = ComputeDigest(key.data(), key.size());
    key = next;
  }
  return key;
}

void TEncryptionManager::EncryptBuffer(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t plain = bytes[i];
    Check_[static_cast<size_t>(CheckPos_)] ^= plain;
    CheckPos_ = (CheckPos_ + 1) & 15;
    const uint8_t inner = plain ^ Layer1_.NextByte();
    Layer1_.Feed(plain);
    bytes[i] = inner ^ Layer2_.NextByte();
    Layer2_.Feed(inner);
  }
}

void TEncryptionManager::DecryptBuffer(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t inner = bytes[i] ^ Layer2_.NextByte();
    Layer2_.Feed(inner);
    const uint8_t plain = inner ^ Layer1_.NextByte();
    Layer1_.Feed(plain);
    bytes[i] = plain;
    Check_[static_cast<size_t>(CheckPos_)] ^= plain;
    CheckPos_ = (CheckPos_ + 1) & 15;
  }
}

std::string TEncryptionManager::WriteHeader(std::string_view password) {
  uint8_t keys[2 * EncryptedKeySize];
  TWipeOnExit wipeKeys{keys, sizeof keys};
  if (!SystemRandomBytes(keys, sizeof keys)) throw EQuillmarError("The system gave no random numbers for the file keys");
  // The pool adds what the user did; the keys' strength rests on the random source alone.
  for (int half = 0; half < 2; ++half) {
    TCipherBlock mix = ComputeDigest(Pool_.data() + 16 * half, 16);
    for (int i = 0; i < EncryptedKeySize; ++i) keys[EncryptedKeySize * half + i] ^= mix[static_cast<size_t>(i)];
    WipeBytes(mix.data(), mix.size());
  }
  TCipherBlock fileKey1, fileKey2;
  std::memcpy(fileKey1.data(), keys, EncryptedKeySize);
  std::memcpy(fileKey2.data(), keys + EncryptedKeySize, EncryptedKeySize);

  TCipherBlock pk = PasswordKey(password);
  Layer1_.Start(pk);
  Layer2_.Start(pk);
  WipeBytes(pk.data(), pk.size());
  EncryptBuffer(keys, sizeof keys);
  std::string header(EncryptedFileTag, EncryptedFileTagLength);
  header.append(reinterpret_cast<const char*>(keys), sizeof keys);

  Layer1_.Start(fileKey1);
  Layer2_.Start(fileKey2);
  WipeBytes(fileKey1.data(), fileKey1.size());
  WipeBytes(fileKey2.data(), fileKey2.size());
  Check_.fill(0);
  CheckPos_ = 0;
  return header;
}

void TEncryptionManager::ReadHeader(const uint8_t* header, std::string_view password) {
  TCipherBlock pk = PasswordKey(password);
  ReadHeaderWithKey(header, pk);
  WipeBytes(pk.data(), pk.size());
}

void TEncryptionManager::ReadHeaderWithKey(const uint8_t* header, const TCipherBlock& passwordKey) {
  uint8_t keys[2 * EncryptedKeySize];
  TWipeOnExit wipeKeys{keys, sizeof keys};
  std::memcpy(keys, header + EncryptedFileTagLength, sizeof keys);
  Layer1_.Start(passwordKey);
  Layer2_.Start(passwordKey);
  DecryptBuffer(keys, sizeof keys);
  TCipherBlock fileKey;
  std::memcpy(fileKey.data(), keys, EncryptedKeySize);
  Layer1_.Start(fileKey);
  std::memcpy(fileKey.data(), keys + EncryptedKeySize, EncryptedKeySize);
  Layer2_.Start(fileKey);
  WipeBytes(fileKey.data(), fileKey.size());
  Check_.fill(0);
  CheckPos_ = 0;
}

TCipherBlock TEncryptionManager::FinishCheckValue() {
  Check_ = ComputeDigest(Check_.data(), Check_.size());
  return Check_;
}

void TEncryptionManager::EndFile() {
  Layer1_.Wipe();
  Layer2_.Wipe();
  WipeBytes(Check_.data(), Check_.size());
  CheckPos_ = 0;
}

void TEncryptionManager::MaskPassword(std::string& password) const {
  for (size_t i = 0; i < password.size(); ++i) password[i] = static_cast<char>(password[i] ^ Mask_[i % 16]);
}

void TEncryptionManager::AddEntropy(uint8_t value) {
  Pool_[static_cast<size_t>(PoolIndex_)] ^= static_cast<uint8_t>(value ^ (Ticks() & 0xFF));
  PoolIndex_ = (PoolIndex_ + 1) & 31;
}

TEncryptionManager& GetEncryptionManager() {
  if (!Manager) Manager = std::make_unique<TEncryptionManager>();
  return *Manager;
}

void FreeEncryptionManager() { Manager.reset(); }

TEncryptionServices& EncryptionServices() {
  static TEncryptionServices services;
  return services;
}

// ---- UTF-8 character counts

int Utf8Length(std::string_view text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Utf8Prefix(std::string_view text, int max) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == max) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

// ---- Writing and reading documents

namespace {

// The header of the document being written, under its own password.
std::string WriteDocumentHeader(const TDocument& doc) {
  if (doc.Password.empty()) throw EQuillmarError("An encrypted document needs a password");
  TEncryptionManager& m = GetEncryptionManager();
  std::string password = doc.Password;
  m.MaskPassword(password);
  std::string header;
  try {
    header = m.WriteHeader(password);
  } catch (...) {
    WipeString(password);
    throw;
  }
  WipeString(password);
  return header;
}

TCipherBlock WriteCheckValue() {
  TEncryptionManager& m = GetEncryptionManager();
  return m.FinishCheckValue();
}

// The file is damaged, and the password not to blame.
bool Damaged(const TDocLoadContext& ctx, int msgId) {
  if (!ctx.Options.FromMemory) ShowMsgBox(msgId, {ctx.Options.FileName}, TMsgKind::Error);
  return false;
}

bool WrongPassword(TDocLoadContext& ctx) {
  ctx.Options.PasswordFailed = true;
  if (!ctx.Options.FromMemory) ShowMsgBox(MessageWrongPassword, {}, TMsgKind::Warning);
  return false;
}

// Asks until the file's trailer is read or the user cancels (message 230, as every read error).
bool ReadTrailer(TDocLoadContext& ctx, int64_t offset, uint8_t* trailer) {
  for (;;) {
    if (ctx.ReadAt && ctx.ReadAt(offset, trailer, EncryptedTrailerSize)) return true;
    // Any answer but Retry gives up.
    if (ShowMsgBox(msgErrorReadingFile, {ctx.Options.FileName}, TMsgKind::Error, TMsgButtons::RetryCancel) != TMsgAnswer::Retry)
      return false;
  }
}

}  // namespace

namespace {

// The shortest body our writer makes starts with "{\rtf".
constexpr int MinEncryptedBody = 5;

// The header is there and the file is long enough for a body and a trailer.
bool HasEncryptedHeader(TDocLoadContext& ctx) {
  const TLoadBuffer& buffer = ctx.Buffer;
  const bool tagged = buffer.FileOffset() == 0 && buffer.Count() >= EncryptedFileTagLength &&
                      std::memcmp(buffer.Data(), EncryptedFileTag, EncryptedFileTagLength) == 0;
  if (tagged && buffer.DataSize() >= EncryptedBodyOffset + MinEncryptedBody + EncryptedTrailerSize &&
      buffer.Count() >= EncryptedBodyOffset)
    return true;
  // Our tag, then too few bytes: a file cut short, not some other kind of file.
  if (tagged) return Damaged(ctx, MessageEncryptedCut);
  ctx.ReportBadFile("The file is no encrypted document: its header is missing or damaged");
  return false;
}

}  // namespace

bool ReadEncryptedBody(TDocLoadContext& ctx, const TCipherBlock& passwordKey) {
  TLoadBuffer& buffer = ctx.Buffer;
  if (buffer.FromMemory() || !HasEncryptedHeader(ctx)) return false;
  const int64_t fileSize = buffer.DataSize();
  uint8_t header[EncryptedBodyOffset];
  std::memcpy(header, buffer.Data(), sizeof header);
  uint8_t trailer[EncryptedTrailerSize];
  if (!ReadTrailer(ctx, fileSize - EncryptedTrailerSize, trailer)) return false;

  TEncryptionManager& m = GetEncryptionManager();
  struct TEnd {
    TEncryptionManager& M;
    TLoadBuffer& B;
    ~TEnd() {
      B.SetBlockHook({});
      M.EndFile();
    }
  } end{m, buffer};
  m.ReadHeaderWithKey(header, passwordKey);

  // Every block the buffer reads from now on is decrypted before the reader sees it; the header
  // stays as it is and the trailer is no document data.
  buffer.SetDataSize(fileSize - EncryptedTrailerSize);
  buffer.SetBlockHook([&m](uint8_t* block, int count, int64_t offset) {
    const int64_t skip = offset < EncryptedBodyOffset ? std::min<int64_t>(count, EncryptedBodyOffset - offset) : 0;
    m.DecryptBuffer(block + skip, static_cast<size_t>(count - skip));
  });
  if (!buffer.Restart()) return false;
  // Our writer always starts the body with "{\rtf": anything else is a wrong password, found
  // before any of it reaches the RTF reader.
  static constexpr char RtfStart[] = "{\\rtf";
  if (buffer.Count() < EncryptedBodyOffset + MinEncryptedBody ||
      std::memcmp(buffer.Data() + EncryptedBodyOffset, RtfStart, MinEncryptedBody) != 0)
    return WrongPassword(ctx);
  // From here on the password is right (a wrong one starts the body so by a chance of 2^-40): a
  // mismatch further on is damage.

  std::string damage;
  // False without a reason: a read the user cancelled, or out of memory.
  if (!ReadRtfDocument(ctx, EncryptedBodyOffset, &damage) && damage.empty()) return false;
  // A damaged body may end its outer group early: the rest still counts for the check value.
  while (!buffer.AtEnd()) {
    buffer.Advance(buffer.Left());
    ctx.Refill();
  }

  const TCipherBlock kept = m.CheckValue();
  m.DecryptBuffer(trailer, sizeof trailer);
  const TCipherBlock expected = m.ComputeDigest(kept.data(), kept.size());
  if (std::memcmp(trailer, expected.data(), sizeof trailer) != 0)
    return Damaged(ctx, damage.empty() ? MessageEncryptedCheckDamaged : MessageEncryptedTextDamaged);

  // Damage is reported only once the password is known to be right: a wrong one reads as noise.
  if (!damage.empty()) ctx.ReportBadFile(damage);
  // A damaged body that gave nothing opens no document, as a damaged RTF file does not.
  return damage.empty() || !HoldsNothing(ctx.Doc);
}

bool ReadEncryptedDocument(TDocLoadContext& ctx) {
  // A memory block belongs to its owner and cannot be decrypted in place.
  if (ctx.Buffer.FromMemory() || !HasEncryptedHeader(ctx)) return false;
  TEncryptionManager& m = GetEncryptionManager();
  std::string password;  // in the clear only inside this function
  TCipherBlock key{};
  struct TWipe {
    std::string& P;
    TCipherBlock& K;
    ~TWipe() {
      WipeString(P);
      WipeBytes(K.data(), K.size());
    }
  } wipe{password, key};
  if (!ctx.Doc.Password.empty()) {
    password = ctx.Doc.Password;
    m.MaskPassword(password);
  } else {
    const auto& ask = EncryptionServices().AskDocumentPassword;
    if (!ask || !ask(password) || password.empty()) return false;  // Cancel ends the load quietly
  }
  key = m.PasswordKey(password);
  if (!ReadEncryptedBody(ctx, key)) return false;
  m.MaskPassword(password);
  ctx.Doc.Password = password;
  return true;
}

int32_t SafeCopyFormat(const TDocument& doc) { return doc.Format == dfEncrypted ? dfEncrypted : dfRTF; }

void InstallEncryption() {
  TWriterEnvironment& env = WriterEnvironment();
  env.WriteEncryptedHeader = WriteDocumentHeader;
  env.EncryptBuffer = [](uint8_t* bytes, int64_t count) {
    if (count > 0) GetEncryptionManager().EncryptBuffer(bytes, static_cast<size_t>(count));
  };
  env.ComputeDigest = WriteCheckValue;
  env.EndEncryption = [] { GetEncryptionManager().EndFile(); };
  RegisterDocReader(dfEncrypted, ReadEncryptedDocument);
  FontManagerServices().FeedEntropy = [](const void* font) {
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(reinterpret_cast<uintptr_t>(font) >> 4));
  };
}

void UninstallEncryption() {
  TWriterEnvironment& env = WriterEnvironment();
  env.WriteEncryptedHeader = nullptr;
  env.EncryptBuffer = nullptr;
  env.ComputeDigest = nullptr;
  env.EndEncryption = nullptr;
  RegisterDocReader(dfEncrypted, nullptr);
  FontManagerServices().FeedEntropy = nullptr;
}
