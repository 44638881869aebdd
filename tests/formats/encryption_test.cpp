/*
 * Tests the document cipher and the encrypted file format. The keystream, digest and password key
 * are checked against a second, separate implementation in `ref` and against pinned hex values,
 * and a whole file built by `TEncryptionManager` is compared byte for byte with one built by
 * `ref::EncryptFile`. Password masking and the entropy pool are checked with fixed random and tick
 * sources put into `EncryptionServices()`. The `EncryptedDocuments` fixture then saves and loads
 * real documents through `WriteDocument` and `LoadDocument`, using a scripted password prompt and
 * a counting random source. It checks wrong passwords, cancel, damaged files, safe copies and
 * arbitrary input to the encrypted reader.
 */
#include "formats/encryption.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/font_manager.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/document_save.h"
#include "formats/format_detection.h"
#include "formats/rtf_reader.h"
#include "formats/rtf_writer.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"
#include "fuzz/encrypted_entry.h"

namespace {

// Writes each byte as two lowercase digits, high nibble first; 0x4A gives "4a". Failures then show
// readable bytes.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
template <class C>
std::string Hex(const C& c) {
  return Hex(reinterpret_cast<const uint8_t*>(c.data()), c.size());
}

// ---- A second implementation of the cipher, written from the format's description apart from
// the program's, so that neither is its own oracle.
namespace ref {

// Keystream generator over a 16-byte key, read as eight big-endian 16-bit words. `x` and `s` carry
// from one `Step` to the next, and `Take` mixes processed data into the key, so the stream depends
// on everything already fed in.
struct Pc1 {
  uint8_t key[16];
  uint32_t x = 0, s = 0;

  explicit Pc1(const uint8_t* k) { std::memcpy(key, k, 16); }
  uint8_t Step() {
    uint32_t r = 0, prev = 0;
    for (uint32_t i = 0; i < 8; ++i) {
      // Big-endian word: with key bytes 0x12 and 0x34 the word is 0x1234.
      const uint32_t word = key[2 * i] * 256u + key[2 * i + 1];
      const uint32_t t = i == 0 ? word : (word ^ prev);
      // Every intermediate is cut to 16 bits, so the arithmetic matches a 16-bit implementation.
      x = (s + ((x + i) * 0x4E35u) + t * 0x015Au) & 0xFFFFu;
      s = (t * 0x015Au) & 0xFFFFu;
      prev = (t * 0x4E35u + 1) & 0xFFFFu;
      r ^= prev ^ x;
    }
    // Folds the two bytes of `r` together; r = 0x1234 gives 0x12 ^ 0x34 = 0x26.
    return static_cast<uint8_t>((r >> 8) ^ (r & 0xFFu));
  }
  void Take(uint8_t plain) {
    // The same data byte goes into all 16 key bytes.
    for (uint8_t& k : key) k ^= plain;
  }
};

// Fixed starting key of every digest.
const uint8_t Start[16] = {'Q', 'u', 'i', 'l', 'l', 'm', 'a', 'r', '.', 'c', 'o', 'd', ' ', 'v', '1', 0};

// Steps the generator from `Start` through `src`. Each output is written into a 16-slot ring, and
// each source byte is fed into the key. Empty input leaves `d` all zero for the rounds below.
std::vector<uint8_t> Digest(const std::vector<uint8_t>& src) {
  Pc1 pc(Start);
  std::vector<uint8_t> d(16, 0);
  size_t c = 0;
  for (uint8_t b : src) {
    d[c] = pc.Step();
    pc.Take(b);
    c = (c + 1) % 16;
  }
  // The closing 160 rounds, ten passes over the ring, feed back the ring's own bytes. They start
  // at the slot where the input ended, so `src.size() % 16` affects the result.
  for (int n = 0; n < 160; ++n) {
    const uint8_t b = d[c];
    d[c] = pc.Step();
    pc.Take(b);
    c = (c + 1) % 16;
  }
  return d;
}

std::vector<uint8_t> PasswordKey(const std::string& password) {
  std::vector<uint8_t> h = Digest(std::vector<uint8_t>(password.begin(), password.end()));
  // Digests the 16-byte result 2048 more times, so the password is digested 2049 times in all.
  for (int i = 0; i < 2048; ++i) h = Digest(h);
  return h;
}

// Both layers over a whole stream, and the running check value.
struct TwoLayers {
  // `one` is keyed by `k1` and fed the plaintext; `two` is keyed by `k2` and fed the middle value.
  // Each layer's key therefore follows its own input.
  Pc1 one, two;
  std::vector<uint8_t> check = std::vector<uint8_t>(16, 0);
  size_t pos = 0;
  TwoLayers(const uint8_t* k1, const uint8_t* k2) : one(k1), two(k2) {}
  uint8_t Encrypt(uint8_t b) {
    // The check value XORs each plaintext byte into a 16-slot ring. Bytes 0, 16 and 32 all land in
    // slot 0.
    check[pos] ^= b;
    pos = (pos + 1) % 16;
    const uint8_t mid = b ^ one.Step();
    one.Take(b);
    const uint8_t out = mid ^ two.Step();
    two.Take(mid);
    return out;
  }
};

// A whole file: the file keys as given, the body, the check value.
std::string EncryptFile(const std::string& password, const std::vector<uint8_t>& fk1, const std::vector<uint8_t>& fk2,
                        const std::string& body) {
  // The layout is the 10-byte tag, then 32 file-key bytes under the password key, then the body
  // from byte 42, then the encrypted digest of the body's check value.
  const std::vector<uint8_t> pk = PasswordKey(password);
  std::string out = "987D Ttcad";
  // The header uses the password key for both layers, in a stream of its own apart from the
  // body's.
  TwoLayers head(pk.data(), pk.data());
  for (uint8_t b : fk1) out += static_cast<char>(head.Encrypt(b));
  for (uint8_t b : fk2) out += static_cast<char>(head.Encrypt(b));
  TwoLayers l(fk1.data(), fk2.data());
  for (char c : body) out += static_cast<char>(l.Encrypt(static_cast<uint8_t>(c)));
  // `l.check` at this point covers only body bytes, because the header ran in `head`.
  const std::vector<uint8_t> trailer = Digest(l.check);
  // The trailer continues the body's stream, so it can only be read once the whole body has been
  // decrypted.
  for (uint8_t b : trailer) out += static_cast<char>(l.Encrypt(b));
  return out;
}

}  // namespace ref

TEST(EncryptionCipher, KnownAnswersPinnedAndMatchedByTheSecondImplementation) {
  // `m` is only used for `ComputeDigest` and `PasswordKey`.
  TEncryptionManager m;
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i);
  TPc1Stream pc1;
  TCipherBlock k;
  std::memcpy(k.data(), key, 16);
  // Both generators start from the key bytes 0 to 15, and 32 bytes of each stream are compared.
  pc1.Start(k);
  ref::Pc1 other(key);
  std::string stream, otherStream;
  for (int i = 0; i < 32; ++i) {
    stream += static_cast<char>(pc1.NextByte());
    otherStream += static_cast<char>(other.Step());
  }
  EXPECT_EQ(Hex(stream), Hex(otherStream));
  EXPECT_EQ(Hex(stream), "24b6260e0105d640efeaa41f49e32b35b0f460b81d19d791c323fe5f1caf72fc");

  const std::string password = "password";
  // An empty input, given as null and zero, must be accepted. Its digest comes only from the
  // closing rounds.
  const TCipherBlock empty = m.ComputeDigest(nullptr, 0);
  const TCipherBlock word = m.ComputeDigest(reinterpret_cast<const uint8_t*>(password.data()), password.size());
  EXPECT_EQ(Hex(empty), Hex(ref::Digest({})));
  EXPECT_EQ(Hex(word), Hex(ref::Digest({password.begin(), password.end()})));
  EXPECT_EQ(Hex(empty), "35d0629203876abb3a1f1768c5e1de7e");
  EXPECT_EQ(Hex(word), "8824970497fa323d67e4fc55e3095f2c");
  const TCipherBlock pk = m.PasswordKey("correct horse");
  EXPECT_EQ(Hex(pk), Hex(ref::PasswordKey("correct horse")));
  EXPECT_EQ(Hex(pk), "5ed786e38f09688f38c3ebc386d138ac");
}

TEST(EncryptionCipher, AWholeFileIsTheFormatByteForByte) {
  TScopedOverride services{EncryptionServices(), TEncryptionServices{}};
  // The fixed random source makes the file keys predictable: bytes 0x40 to 0x5f in order.
  EncryptionServices().RandomBytes = [](uint8_t* dest, size_t n) {
    for (size_t i = 0; i < n; ++i) dest[i] = static_cast<uint8_t>(0x40 + i);
    return true;
  };
  TEncryptionManager m;  // its pool is still all zero
  const std::string body = "{\\rtf1\\ansi Hidden words}\r\n";
  // The header holds the tag and the encrypted file keys, and nothing of the body yet.
  std::string file = m.WriteHeader("12345678");
  ASSERT_EQ(file.size(), static_cast<size_t>(EncryptedBodyOffset));
  std::string b = body;
  // Cut anywhere: the stream does not care where buffers end.
  m.EncryptBuffer(reinterpret_cast<uint8_t*>(b.data()), 3);
  // The second call must continue the stream state left by the first; restarting it would break
  // the match below.
  m.EncryptBuffer(reinterpret_cast<uint8_t*>(b.data()) + 3, b.size() - 3);
  file += b;
  // The digest of the check value, encrypted by the same stream directly after the body.
  TCipherBlock trailer = m.FinishCheckValue();
  m.EncryptBuffer(trailer.data(), trailer.size());
  file.append(reinterpret_cast<const char*>(trailer.data()), trailer.size());

  std::vector<uint8_t> fk1(16), fk2(16);
  const std::vector<uint8_t> zeros(16, 0);
  const std::vector<uint8_t> mix = ref::Digest(zeros);
  for (int i = 0; i < 16; ++i) {
    fk1[i] = static_cast<uint8_t>((0x40 + i) ^ mix[i]);
    fk2[i] = static_cast<uint8_t>((0x50 + i) ^ mix[i]);
  }
  EXPECT_EQ(Hex(file), Hex(ref::EncryptFile("12345678", fk1, fk2, body)));
  EXPECT_EQ(Hex(file), "3938374420547463616482d5d4f64d9120ca5e12ebe9cc812c4e0052086f0e20509ff54b79930983c4cf5d9e2d414ec03d0c2b9df99c055c1fa215b9636d5f73888c47208c5ef68b99079b8698bb4dedb5f09e6785");

  // And back, through the reading side.
  TEncryptionManager r;
  // A separate manager recovers the file keys from the header with the password. Only the body is
  // decrypted here; the trailer is not checked.
  r.ReadHeader(reinterpret_cast<const uint8_t*>(file.data()), "12345678");
  std::string plain = file.substr(EncryptedBodyOffset, body.size());
  r.DecryptBuffer(reinterpret_cast<uint8_t*>(plain.data()), plain.size());
  EXPECT_EQ(plain, body);
}

TEST(EncryptionCipher, MaskingIsItsOwnInverseAndEntropyWrapsAround) {
  TScopedOverride services{EncryptionServices(), TEncryptionServices{}};
  // The tick's low byte, 0x34, is what the pool expectations below rely on.
  EncryptionServices().TickCount = [] { return 0x1234u; };
  // The mask comes from the random source: one that gives zero bytes, among others, must still
  // leave no character of a password as it was.
  struct Source {
    const char* name;
    uint8_t first, step;
  };
  for (const Source& source : {Source{"all zero", 0, 0}, Source{"counting from zero", 0, 1}, Source{"no zero", 7, 3}}) {
    SCOPED_TRACE(source.name);
    EncryptionServices().RandomBytes = [source](uint8_t* dest, size_t n) {
      // Each source builds its bytes as `first + step * i`, cut to 8 bits.
      for (size_t i = 0; i < n; ++i) dest[i] = static_cast<uint8_t>(source.first + source.step * i);
      return true;
    };
    TEncryptionManager masking;
    // Lengths 8, 64 and 1, including a run of one repeated letter.
    for (const std::string& original : {std::string("secret12"), std::string(64, 'k'), std::string("x")}) {
      std::string p = original;
      masking.MaskPassword(p);
      // Checked per position, so a mask that leaves even one character unchanged fails.
      for (size_t i = 0; i < p.size(); ++i) EXPECT_NE(p[i], original[i]) << "character " << i;
      // Masking twice must restore the text, so the mask is applied by an operation that is its
      // own inverse.
      masking.MaskPassword(p);
      EXPECT_EQ(p, original);
    }
  }
  TEncryptionManager m;
  // Thirty-three bytes go into a pool the expectations treat as 32 slots, so the last byte wraps
  // to slot 0.
  for (int i = 0; i < 33; ++i) m.AddEntropy(static_cast<uint8_t>(i));
  // Index 0 took value 0 and then, after the wrap, value 32; both with the tick's low byte.
  EXPECT_EQ(m.EntropyPool()[0], static_cast<uint8_t>((0 ^ 0x34) ^ (32 ^ 0x34)));
  // Slot 31 was written once: 0x1f ^ 0x34 = 0x2b.
  EXPECT_EQ(m.EntropyPool()[31], static_cast<uint8_t>(31 ^ 0x34));
}

// ---- Documents

class EncryptedDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temporary directory, named after the test.
    Dir = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Services.Codings = &Codings;
    Services.IsRemovable = [](const std::string&) { return false; };
    // `SetUp` runs after the member overrides are built, so the hooks set below go into the
    // overridden `EncryptionServices()`.
    InstallEncryption();
    // File keys from a fixed sequence: every save still gets keys of its own.
    EncryptionServices().RandomBytes = [this](uint8_t* dest, size_t n) {
      // The counter lasts across calls, so each draw differs; draws 0, 1 and 2 give 17, 148 and 23
      // (279 cut to 8 bits).
      for (size_t i = 0; i < n; ++i) dest[i] = static_cast<uint8_t>(RandomDraws++ * 131 + 17);
      return true;
    };
    EncryptionServices().AskDocumentPassword = [this](std::string& p) {
      ++PasswordAsked;
      // An empty `Typed` answers like a cancel at the prompt.
      if (Typed.empty()) return false;
      p = Typed;
      return true;
    };
  }
  void TearDown() override { UninstallEncryption(); }

  // A document of two paragraphs with a password, saved encrypted as Name.
  std::string Save(const std::string& name, const std::string& password, const std::string& words = "Secret words") {
    TDocument doc(TDocumentKind::Headless);
    // The é is given as `\'e9` so that the text has a non-ASCII byte; the two paragraphs end with
    // `\par`.
    EXPECT_TRUE(ReadRtfFromMemory(doc, "{\\rtf1\\ansi " + words + " caf\\'e9\\par Second line\\par}"));
    SetPassword(doc, password);
    return SaveAs(doc, name);
  }
  std::string SaveAs(TDocument& doc, const std::string& name) {
    doc.FileName = Dir + "/" + name;
    TDocSavingOptions o;
    o.Format = dfEncrypted;
    o.Range = WholeDocumentRange(doc);
    EXPECT_EQ(WriteDocument(doc, o), 0);
    return doc.FileName;
  }
  static void SetPassword(TDocument& doc, const std::string& password) {
    doc.Password = password;
    // Stored masked, the same form a loaded document keeps its password in.
    GetEncryptionManager().MaskPassword(doc.Password);
  }
  bool Load(TDocument& doc, const std::string& path) {
    // Reset before each load so that `PasswordFailed` from an earlier load does not carry over.
    Options = TDocOpeningOptions{};
    Options.FileName = path;
    // Autodetection must recognise the encrypted tag by itself.
    Options.Format = Codings.DocFormatAutodetect();
    return LoadDocument(doc, Options, Services);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // Truncation lets a shorter damaged case replace a longer one written earlier to the same
    // path.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Text(const TDocument& doc, int par) {
    return std::string(doc.GetParagraph(par)->PlainText.View());
  }

  std::string Dir;
  TFakeFontBackend Backend;
  TFontManager Fonts{Backend, charsets::ANSI_CHARSET};
  TOptionsHolder OptionsValues;
  TCodingManager Codings;
  TScopedOverride<TWriterEnvironment> Environment{WriterEnvironment(), TWriterEnvironment()};
  TScopedOverride<TEncryptionServices> Encryption{EncryptionServices(), TEncryptionServices()};
  // Installed as the global font manager and options holder. They are declared after `Fonts` and
  // `OptionsValues` so that those exist first.
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, &Fonts};
  TScopedOverride<TOptionsHolder*> OptionsInstalled{OptionsHolder, &OptionsValues};
  // Records the message boxes shown; tests read `Boxes` and `Numbers()`.
  TScriptedDialogs Asked;
  TDocLoadServices Services;
  TDocOpeningOptions Options;
  std::string Typed;
  int PasswordAsked = 0;
  uint32_t RandomDraws = 0;
};

TEST_F(EncryptedDocuments, OpenEditAndSaveAgain) {
  const std::string path = Save("letter.cod", "open sesame");
  const std::string bytes = Read(path);
  // The file starts with the tag, and neither the words nor the RTF header appear as plain bytes.
  EXPECT_EQ(bytes.compare(0, 10, EncryptedFileTag), 0);
  EXPECT_EQ(bytes.find("Secret"), std::string::npos);
  EXPECT_EQ(bytes.find("rtf"), std::string::npos);

  Typed = "open sesame";
  {
    TDocument doc(TDocumentKind::Headless);
    ASSERT_TRUE(Load(doc, path));
    // The password was asked once and no message box appeared, so the load went through cleanly.
    EXPECT_EQ(PasswordAsked, 1);
    EXPECT_TRUE(Asked.Boxes.empty());
    EXPECT_EQ(doc.Format, dfEncrypted);
    EXPECT_EQ(Text(doc, 0).substr(0, 17), "Secret words caf\xe9");
    // The password is kept, masked, and the cipher's state is gone.
    std::string kept = doc.Password;
    EXPECT_NE(kept, "open sesame");
    GetEncryptionManager().MaskPassword(kept);
    EXPECT_EQ(kept, "open sesame");
    // After the load the check value is all zero, so no cipher state from the read is left behind.
    EXPECT_EQ(GetEncryptionManager().CheckValue(), TCipherBlock{});

    // Edited and saved again under its own password, without asking.
    std::string edited = "Edited" + std::string(FormatTagSize, '\0');
    // Writes a paragraph-end tag of `FormatTagSize` bytes right after the six letters.
    TFormatTag::Write(reinterpret_cast<uint8_t*>(edited.data()) + 6, tagSpecialChar, scParagraphEnd);
    doc.GetParagraph(0)->SetEncodedText(edited);
    TDocSavingOptions o;
    o.Format = dfEncrypted;
    o.Range = WholeDocumentRange(doc);
    ASSERT_EQ(WriteDocument(doc, o), 0);
  }
  TDocument again(TDocumentKind::Headless);
  ASSERT_TRUE(Load(again, path));
  // The count rises only by this load's prompt, so the save itself did not ask.
  EXPECT_EQ(PasswordAsked, 2);
  EXPECT_EQ(Text(again, 0).substr(0, 6), "Edited");
  EXPECT_EQ(Read(path).find("Edited"), std::string::npos);
}

TEST_F(EncryptedDocuments, TheSameDocumentTwiceGivesDifferentFilesThatBothRead) {
  const std::string a = Read(Save("a.cod", "same password"));
  const std::string b = Read(Save("b.cod", "same password"));
  ASSERT_EQ(a.size(), b.size());
  // Bytes 10 to 41 hold the file keys and the body starts at 42. Both differ because each save
  // draws new random bytes.
  EXPECT_NE(a.substr(10, 32), b.substr(10, 32));
  EXPECT_NE(a.substr(42), b.substr(42));
  Typed = "same password";
  for (const char* name : {"a.cod", "b.cod"}) {
    TDocument doc(TDocumentKind::Headless);
    EXPECT_TRUE(Load(doc, Dir + "/" + name)) << name;
  }
}

TEST_F(EncryptedDocuments, AWrongPasswordSaysSoAndChangesNothing) {
  const std::string path = Save("w.cod", "right password");
  const std::string before = Read(path);
  Typed = "wrong password";
  TDocument doc(TDocumentKind::Headless);
  EXPECT_FALSE(Load(doc, path));
  EXPECT_TRUE(Options.PasswordFailed);
  // The wrong-password message is the only message shown.
  EXPECT_EQ(Asked.Numbers(), std::vector<int32_t>{MessageWrongPassword});
  // Nothing of the noise reached the document, the password was not taken, the file is as it was.
  EXPECT_EQ(doc.GetParagraphCount(), 1);
  EXPECT_EQ(doc.GetParagraph(0)->PlainText.GetLength(), 0);
  EXPECT_TRUE(doc.Password.empty());
  EXPECT_EQ(Read(path), before);
}

TEST_F(EncryptedDocuments, CancelAtThePasswordEndsTheLoadQuietly) {
  const std::string path = Save("c.cod", "some password");
  Typed.clear();
  TDocument doc(TDocumentKind::Headless);
  EXPECT_FALSE(Load(doc, path));
  EXPECT_EQ(PasswordAsked, 1);
  EXPECT_TRUE(Asked.Boxes.empty());
  // A cancel is not counted as a failed password.
  EXPECT_FALSE(Options.PasswordFailed);
}

TEST_F(EncryptedDocuments, DamageIsToldApartFromAWrongPassword) {
  const std::string good = Read(Save("good.cod", "password1"));
  Typed = "password1";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> messages;  // the one shown is one of these
    bool passwordFailed;
    int passwordsAsked;
  };
  std::string flippedBody = good, flippedTrailer = good, flippedKey = good, lateBody = good;
  // The middle byte lies in the body; whether the RTF reader or the check value notices first
  // decides which message appears.
  flippedBody[good.size() / 2] ^= 0x01;
  // With a 16-byte trailer, size − 3 falls inside it.
  flippedTrailer[good.size() - 3] ^= 0x40;
  // Byte 20 lies inside the encrypted file keys, bytes 10 to 41.
  flippedKey[20] ^= 0x01;
  lateBody[good.size() - 17] ^= 0x01;  // the line end after the last brace: the RTF reader never reads it
  // A fixed seed makes the noise the same on every run.
  std::mt19937 rng(5);
  std::string noise = good.substr(0, EncryptedBodyOffset);
  for (int i = 0; i < 5000; ++i) noise += static_cast<char>(rng());
  const std::vector<int> textOrCheck = {MessageEncryptedTextDamaged, MessageEncryptedCheckDamaged};
  const Case cases[] = {
      // The body starts as RTF under the password: the password is right, the file is not.
      {"one body byte changed", flippedBody, textOrCheck, false, 1},
      {"one trailer byte changed", flippedTrailer, {MessageEncryptedCheckDamaged}, false, 1},
      {"a byte after the body's end changed", lateBody, {MessageEncryptedCheckDamaged}, false, 1},
      {"cut by one byte", good.substr(0, good.size() - 1), {MessageEncryptedCheckDamaged}, false, 1},
      {"cut in the middle", good.substr(0, good.size() / 2), {MessageEncryptedTextDamaged}, false, 1},
      // Taken for an encrypted file, but too short for a body and a check value: no password can
      // be checked, so none is asked.
      {"cut before the check value", good.substr(0, EncryptedBodyOffset + EncryptedTrailerSize + 2),
       {MessageEncryptedCut}, false, 0},
      // A body that does not start as RTF: from the file alone, a wrong password.
      {"a file key changed", flippedKey, {MessageWrongPassword}, true, 1},
      {"random bytes after the header", noise, {MessageWrongPassword}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder and the counter are cleared for each case. All cases share one path,
    // overwritten each time.
    Asked.Clear();
    PasswordAsked = 0;
    const std::string path = Dir + "/bad.cod";
    Write(path, c.bytes);
    TDocument doc(TDocumentKind::Headless);
    EXPECT_FALSE(Load(doc, path));
    EXPECT_EQ(Options.PasswordFailed, c.passwordFailed);
    EXPECT_EQ(PasswordAsked, c.passwordsAsked);
    ASSERT_EQ(Asked.Boxes.size(), 1u);
    // On failure, the message actually shown is printed.
    EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), Asked.Boxes[0].Message), c.messages.end()) << Asked.Boxes[0].Message;
    EXPECT_TRUE(doc.Password.empty());
  }
}

TEST_F(EncryptedDocuments, WithoutAPasswordNothingIsWrittenAndSafeCopiesStayEncrypted) {
  TDocument doc(TDocumentKind::Headless);
  ASSERT_TRUE(ReadRtfFromMemory(doc, "{\\rtf1\\ansi Private text\\par}"));
  doc.Format = dfEncrypted;
  doc.FileName = Dir + "/none.cod";
  TDocSavingOptions o;
  // A document already in the encrypted format keeps that format for a safe copy.
  o.Format = SafeCopyFormat(doc);
  o.Range = WholeDocumentRange(doc);
  EXPECT_EQ(o.Format, dfEncrypted);
  // Without a password the write returns 2 and creates no file.
  EXPECT_EQ(WriteDocument(doc, o), 2);
  EXPECT_FALSE(std::filesystem::exists(doc.FileName));

  // A safe copy is a copy: the document keeps its name and state, the copy holds no plain text.
  SetPassword(doc, "copy password");
  doc.FileName = Dir + "/copy.qad";
  o.Flags = dsoKeepModified;
  o.OriginalFileName = Dir + "/none.cod";
  ASSERT_EQ(WriteDocument(doc, o), 0);
  const std::string copy = Read(doc.FileName);
  EXPECT_EQ(copy.compare(0, 10, EncryptedFileTag), 0);
  EXPECT_EQ(copy.find("Private"), std::string::npos);
  // The copy does not hold the original file name as plain bytes either.
  EXPECT_EQ(copy.find("none.cod"), std::string::npos);

  TDocument plain(TDocumentKind::Headless);
  plain.Format = dfRTF;
  // A plain RTF document keeps RTF for its safe copy.
  EXPECT_EQ(SafeCopyFormat(plain), dfRTF);
}

TEST_F(EncryptedDocuments, FuzzBodyEndsCleanlyOnHostileInput) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    // Lengths run from 0 to 299 bytes, including empty input.
    std::string input(static_cast<size_t>(rng() % 300), '\0');
    for (char& c : input) c = static_cast<char>(rng());
    // The first byte takes the values 0, 1 and 2 in turn.
    if (!input.empty()) input[0] = static_cast<char>(round % 3);
    // The result is ignored; each run only has to return.
    RunEncryptedReaderOnce(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  // A body that is RTF, under the right password, reads.
  const std::string rtf = std::string(1, '\1') + "{\\rtf1 words\\par}";
  // A first byte of 1 followed by RTF must read successfully.
  EXPECT_TRUE(RunEncryptedReaderOnce(reinterpret_cast<const uint8_t*>(rtf.data()), rtf.size()));
}

TEST(PasswordText, CharactersAreCountedAndCutAsUtf8) {
  // Counts characters, not bytes: six two-byte Cyrillic letters plus two digits give 8 characters
  // from 14 bytes.
  EXPECT_EQ(Utf8Length("\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c" "12"), 8);  // "пароль12"
  // A prefix of two characters keeps four bytes and drops the x.
  EXPECT_EQ(Utf8Prefix("\xd0\xbf\xd0\xb0x", 2), "\xd0\xbf\xd0\xb0");
  // Asking for more characters than the string has returns all of it.
  EXPECT_EQ(Utf8Prefix("abc", 5), "abc");
}

}  // namespace
