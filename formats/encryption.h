// Password-protected documents: the program's RTF in a two-layer PC1 stream cipher behind a
// 42-byte header, with a 16-byte check value at the end. The manager holds the cipher state of
// the one file being written or read, masks passwords kept in memory and collects an entropy pool
// from user-interface events. The cipher is the format's and is weak by today's standards: the
// wording of the dialogs says so.
//
// Layout: "987D Ttcad" (plain), file key 1 and file key 2 (encrypted under the password key as one
// stream), the RTF body encrypted under the file keys, then the check value encrypted as the
// continuation of the body.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/message_numbers.h"

struct TDocLoadContext;
class TDocument;

inline constexpr int EncryptedKeySize = 16;
inline constexpr int EncryptedTrailerSize = 16;
// Offset of the body: the tag and the two encrypted file keys.
inline constexpr int EncryptedBodyOffset = 10 + 2 * EncryptedKeySize;
// Password rules of the dialogs: at least 8 and at most 64 characters.
inline constexpr int PasswordMinLength = 8;
inline constexpr int PasswordMaxLength = 64;
inline constexpr int MessageWrongPassword = msgIncorrectPasswordCannotOpen;
// A damaged file, told apart from a wrong password: it ends before its check value; the body,
// begun right under the password, ends early or garbled; its check value does not match.
inline constexpr int MessageEncryptedCut = msgEncryptedDocumentIsDamagedFileEnds;
inline constexpr int MessageEncryptedTextDamaged = msgEncryptedDocumentIsDamagedItsText;
inline constexpr int MessageEncryptedCheckDamaged = msgEncryptedDocumentIsDamagedItsCheck;
// Saving part of an encrypted document in another format: Yes writes it unencrypted, No chooses again.
inline constexpr int MessageSaveUnencrypted = msgSelectionComesFromEncrypted;

using TCipherBlock = std::array<uint8_t, 16>;

// One PC1 keystream with a 128-bit key: its key and two 16-bit state words.
struct TPc1Stream {
  TCipherBlock Key{};
  uint16_t X = 0;
  uint16_t S = 0;

  void Start(const TCipherBlock& key) {
    Key = key;
    X = S = 0;
  }
  // The next keystream byte; the state words move on.
  uint8_t NextByte();
  // After each byte every key byte takes in that byte's plaintext.
  void Feed(uint8_t plain) {
    for (uint8_t& k : Key) k ^= plain;
  }
  void Wipe();
};

class TEncryptionManager {
 public:
  TEncryptionManager();
  ~TEncryptionManager();
  TEncryptionManager(const TEncryptionManager&) = delete;
  TEncryptionManager& operator=(const TEncryptionManager&) = delete;

  // The 42-byte header of a new file under Password (its bytes in the clear). The file keys come
  // from the system's random source (mixed with the entropy pool); afterwards the layers run
  // under them. Raises EQuillmarError when no random bytes can be had.
  std::string WriteHeader(std::string_view password);
  // Sets the layers up from the header of a file (its first 42 bytes, left unchanged) under
  // Password. Whether the password was right shows only in the body.
  void ReadHeader(const uint8_t* header, std::string_view password);
  // The same with the password key already derived (PasswordKey).
  void ReadHeaderWithKey(const uint8_t* header, const TCipherBlock& passwordKey);
  // The body, in place; a buffer may be cut anywhere.
  void EncryptBuffer(uint8_t* bytes, size_t count);
  void DecryptBuffer(uint8_t* bytes, size_t count);
  // The format's 16-byte digest: a PC1 stream from the fixed start key that takes in the source,
  // then 160 steps more. Leaves the layers alone.
  TCipherBlock ComputeDigest(const uint8_t* src, size_t count) const;
  // The check value the writer appends: the digest of the running check value, which becomes
  // the running value.
  TCipherBlock FinishCheckValue();
  // The running check value: every body byte in the clear folded in at its position mod 16.
  const TCipherBlock& CheckValue() const { return Check_; }
  // The password key: the digest of the password, then 2048 times the digest of the digest.
  TCipherBlock PasswordKey(std::string_view password) const;
  // The file is done: the layer keys and the check value are wiped.
  void EndFile();

  // Masks a password in place; the same call unmasks it. Byte i takes mask byte i mod 16.
  void MaskPassword(std::string& password) const;
  // Folds Value and the low byte of the tick count into the pool at the write index.
  void AddEntropy(uint8_t value);
  const std::array<uint8_t, 32>& EntropyPool() const { return Pool_; }

 private:
  TPc1Stream Layer1_, Layer2_;
  std::array<uint8_t, 32> Pool_{};
  int PoolIndex_ = 0;
  TCipherBlock Check_{};
  int CheckPos_ = 0;
  TCipherBlock Mask_{};
};

// The program's manager, made on first use and freed at exit.
TEncryptionManager& GetEncryptionManager();
void FreeEncryptionManager();

// What encryption needs from the program around it (see foundation/services.h).
struct TEncryptionServices {
  // The password dialogs: true with the password (UTF-8, in the clear) on OK, false on Cancel.
  // Unset: no password can be had and the operation is cancelled.
  std::function<bool(std::string& password)> AskDocumentPassword;
  std::function<bool(std::string& password)> AskNewPassword;
  // Milliseconds of a steady clock, for the entropy pool; unset: the system's.
  // Left empty by the program: the system's clock is the program's; tests set their own.
  std::function<uint32_t()> TickCount;
  // The system's random source; unset: getrandom. False when it gave no bytes.
  // Left empty by the program: the system's random source is the program's; tests set their own.
  std::function<bool(uint8_t* dest, size_t count)> RandomBytes;
};
TEncryptionServices& EncryptionServices();

// Fills a buffer from the random source of the services; false when it failed.
bool SystemRandomBytes(uint8_t* dest, size_t count);
// Zeroes memory in a way the compiler keeps.
void WipeBytes(void* p, size_t n);
void WipeString(std::string& s);

// Plugs the encrypted format into the writer's hooks and the loader's table of readers, and the
// font manager's entropy feed; Uninstall takes them out again.
void InstallEncryption();
void UninstallEncryption();

// The reader of encrypted files (the loader's table entry): the password is the document's own
// when it has one, else asked; a wrong one ends the load with message 3020 and PasswordFailed as
// soon as the body does not start as RTF. A body that starts as RTF was read under the right
// password: when it then ends early or its check value does not match, the file is damaged, and
// the load ends with one of the damage messages above, PasswordFailed left false. A file too short
// for its check value is damaged before any password is asked.
// On success the document keeps the password, masked.
bool ReadEncryptedDocument(TDocLoadContext& context);
// Its part after the password: the file read under the password key.
bool ReadEncryptedBody(TDocLoadContext& context, const TCipherBlock& passwordKey);

// The format a safe copy of the document is written in: the encrypted format for an encrypted
// document (never in the clear: without a password it is not written at all), RTF otherwise.
int32_t SafeCopyFormat(const TDocument& doc);

// The number of characters of a UTF-8 text (what the password rules count).
int Utf8Length(std::string_view text);
// The text cut after Max characters.
std::string Utf8Prefix(std::string_view text, int max);
