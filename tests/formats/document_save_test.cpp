// Saving documents: the questions asked on the way, backups, safe copies, and that no failure or
// killed save ever leaves less than the old file or the whole new one.
#include "formats/document_save.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <random>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/charsets.h"
#include "platform/fake/file_system_fake.h"
#include "platform/fake/font_backend_fake.h"
#include "foundation/errors.h"
#include "foundation/events.h"
#include "foundation/file_utils.h"
#include "foundation/flexible_string.h"
#include "foundation/font_manager.h"
#include "foundation/messages.h"
#include "foundation/options.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/tags.h"
#include "formats/codings.h"
#include "formats/document_load.h"
#include "formats/encryption.h"
#include "formats/rtf_reader.h"
#include "tests/document/history_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
std::string FirstText(const TDocument& doc) {
  std::string s(doc.GetParagraph(0)->PlainText.View());
  if (!s.empty() && static_cast<uint8_t>(s.back()) == scParagraphEnd) s.pop_back();
  return s;
}

class DocumentSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Codings.LoadBuiltInOnly();
    Dir = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Load.Codings = &Codings;
    Load.IsRemovable = [](const std::string&) { return false; };
    Save.Codings = &Codings;
    Save.IsRemovable = [](const std::string&) { return false; };
    Save.SaveDialog = [this](TSaveDialogRequest& r) {
      Dialogs.push_back(r);
      if (DialogAnswers.empty()) return false;
      r.FileName = DialogAnswers.front();
      DialogAnswers.erase(DialogAnswers.begin());
      if (DialogFormat >= 0) r.FilterIndex = Codings.FormatToFilterIndex(DialogFormat);
      return true;
    };
    Save.IsNameOfOtherDocument = [this](const TDocument&, const std::string& name) {
      for (const std::string& n : OtherOpen)
        if (n == name) return true;
      return false;
    };
  }

  // A document read from an RTF file it keeps open, as the program opens one.
  std::unique_ptr<TDocument> Open(const std::string& name, const std::string& rtf) {
    const std::string path = Dir + "/" + name;
    Put(path, rtf);
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    TDocOpeningOptions o;
    o.FileName = path;
    o.Format = Codings.DocFormatAutodetect();
    EXPECT_TRUE(LoadDocument(*doc, o, Load));
    return doc;
  }
  static void Retype(TDocument& doc, const std::string& text) {
    std::string encoded = text;
    char end[FormatTagSize];
    TFormatTag::Write(reinterpret_cast<uint8_t*>(end), tagSpecialChar, scParagraphEnd);
    encoded.append(end, FormatTagSize);
    doc.GetParagraph(0)->SetEncodedText(encoded);
    doc.SetModified(true);
  }
  static bool HeldByAnother(const std::string& path) {
    sysfiles::IFileSystem& fs = sysfiles::RealFileSystem();
    const int fd = fs.OpenRegular(path, false);
    if (fd < 0) return false;
    const bool held = fs.Lock(fd, false) != 0;
    fs.Close(fd);
    return held;
  }

  std::string Dir;
  TFakeFontBackend Backend;
  TFontManager Fonts{Backend, charsets::ANSI_CHARSET};
  TOptionsHolder OptionsValues;
  TCodingManager Codings;
  TScriptedDialogs Prompt;  // the boxes; no answer left: None, which saving takes as Cancel
  TDocLoadServices Load;
  std::vector<TSaveDialogRequest> Dialogs;
  std::vector<std::string> DialogAnswers;
  int32_t DialogFormat = -1;  // the format the dialog's user picks; -1: the proposed one
  std::vector<std::string> OtherOpen;
  TScopedOverride<TWriterEnvironment> Environment{WriterEnvironment(), TWriterEnvironment()};
  TScopedOverride<TFontManager*> FontsInstalled{FontManager, &Fonts};
  TScopedOverride<TOptionsHolder*> OptionsInstalled{OptionsHolder, &OptionsValues};
  TScopedOverride<TCodingManager*> CodingsInstalled{CodingManager, &Codings};
  TScopedOverride<TDocSaveServices> SaveInstalled{DocSaveServices(), TDocSaveServices()};
  TDocSaveServices& Save = DocSaveServices();
};

TEST_F(DocumentSaveTest, SaveReplacesTheFileKeepsItsModeAndHoldsTheNewOne) {
  auto doc = Open("letter.rtf", "{\\rtf1\\ansi Old words\\par}");
  ::chmod(doc->FileName.c_str(), 0640);
  Retype(*doc, "New words");
  ASSERT_EQ(SaveDocument(*doc), srSaved);
  EXPECT_TRUE(Prompt.Boxes.empty());
  EXPECT_FALSE(doc->IsModified());
  struct stat st{};
  ASSERT_EQ(::stat(doc->FileName.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_TRUE(doc->FileHandle && doc->FileHandle->IsOpen());
  EXPECT_EQ(doc->FileHandle->Size, st.st_size);
  EXPECT_TRUE(HeldByAnother(doc->FileName));  // the lock moved to the new file
  TDocument again(TDocumentKind::Headless);
  ASSERT_TRUE(ReadRtfFromMemory(again, Slurp(doc->FileName)));
  EXPECT_EQ(FirstText(again), "New words");
  // The next save finds the file as it left it: no question about another program.
  Retype(*doc, "Newer words");
  EXPECT_EQ(SaveDocument(*doc), srSaved);
  EXPECT_TRUE(Prompt.Boxes.empty());
}

TEST_F(DocumentSaveTest, SaveKeepsEveryNameOfAFileWithHardLinksAndStillHoldsIt) {
  auto doc = Open("linked.rtf", "{\\rtf1\\ansi Old words\\par}");
  const std::string other = Dir + "/other name.rtf";
  ASSERT_EQ(::link(doc->FileName.c_str(), other.c_str()), 0);
  Retype(*doc, "New words");
  ASSERT_EQ(SaveDocument(*doc), srSaved);
  for (const std::string& name : {doc->FileName, other}) {
    TDocument seen(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(seen, Slurp(name)));
    EXPECT_EQ(FirstText(seen), "New words") << name;
  }
  // Written in place through a new descriptor: the document still holds its file.
  EXPECT_TRUE(HeldByAnother(doc->FileName));
}

TEST_F(DocumentSaveTest, AFailedSaveOrSaveAsLeavesEveryFileAndTheDocumentAsTheyWere) {
  for (const auto& fault : qmtest::WriteFaults()) {
    SCOPED_TRACE(fault.Name);
    auto doc = Open("own.rtf", "{\\rtf1\\ansi Own file\\par}");
    const std::string own = doc->FileName, ownBytes = Slurp(own);
    const std::string other = Dir + "/other.rtf";
    Put(other, "{\\rtf1\\ansi Other file\\par}");
    Retype(*doc, "Edited");
    TSaveResult saved;
    {
      sysfiles::TScopedFakeFileSystem fake;
      fault.Arm(fake.Fs);
      EXPECT_EQ(SaveDocumentAs(*doc, other, false, std::string()), srFailed);
      EXPECT_EQ(SaveDocumentCopy(*doc, Dir + "/copy.rtf"), srFailed);
      // A save over the document's own file keeps the new file open instead of closing it, so a
      // failing close cannot touch it: there the save goes through, flushed before the rename.
      saved = SaveDocument(*doc);
      EXPECT_EQ(saved, std::string(fault.Name) == "close reports an error" ? srSaved : srFailed);
    }
    if (saved == srSaved) {
      TDocument seen(TDocumentKind::Headless);
      ASSERT_TRUE(ReadRtfFromMemory(seen, Slurp(own)));
      EXPECT_EQ(FirstText(seen), "Edited");
      EXPECT_FALSE(doc->IsModified());
      continue;
    }
    EXPECT_EQ(Slurp(own), ownBytes);
    EXPECT_EQ(Slurp(other), "{\\rtf1\\ansi Other file\\par}");
    EXPECT_FALSE(std::ifstream(Dir + "/copy.rtf").good());
    EXPECT_EQ(doc->FileName, own);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->FileHandle && doc->FileHandle->IsOpen());
    // The copy's failure said why and offered another try.
    EXPECT_EQ(Prompt.Boxes.back().Message, MessageWriteError);
    EXPECT_EQ(SaveDocument(*doc), srSaved);  // and it still saves once the fault is gone
  }
}

// Running out of memory inside a write is the program's out-of-memory error, which the user is
// told as such, not a failed write; any other error inside a writer still fails the write.
TEST_F(DocumentSaveTest, OutOfMemoryInsideAWriteIsNotReportedAsAFailedWrite) {
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    bool OutOfMemory;
  };
  const TCase cases[] = {
      {"an allocation fails", [] { throw std::bad_alloc(); }, true},
      {"a writer raises the program's own error", [] { OutOfMemoryError(); }, true},
      {"a writer fails otherwise", [] { throw std::runtime_error("no header"); }, false},
  };
  auto doc = Open("own.rtf", "{\\rtf1\\ansi Own file\\par}");
  const std::string own = doc->FileName, ownBytes = Slurp(own);
  Retype(*doc, "Edited");
  TWriterEnvironment& env = WriterEnvironment();
  env.EncryptBuffer = [](uint8_t*, int64_t) {};
  env.ComputeDigest = [] { return std::array<uint8_t, 16>{}; };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    env.WriteEncryptedHeader = [&](const TDocument&) -> std::string {
      c.Raise();
      return {};
    };
    TFlexibleString target;
    TDocSavingOptions o;
    o.ToMemory = true;
    o.Target = &target;
    o.Format = dfEncrypted;
    o.Range = WholeDocumentRange(*doc);
    if (c.OutOfMemory) EXPECT_THROW(WriteDocument(*doc, o), EOutOfMemory);
    else EXPECT_EQ(WriteDocument(*doc, o), 2);
    EXPECT_EQ(target.GetLength(), 0);
    EXPECT_FALSE(doc->HasState(dsSaving));
    EXPECT_TRUE(doc->IsModified());
  }

  // Out of memory while the user is asked about a failed write: the old file stays as it was.
  sysfiles::TScopedFakeFileSystem fake;
  qmtest::WriteFaults().front().Arm(fake.Fs);
  env.AskRetry = [](int, const std::string&, const std::string&) -> bool { throw std::bad_alloc(); };
  TDocSavingOptions o;
  o.Format = dfRTF;
  o.Range = WholeDocumentRange(*doc);
  EXPECT_THROW(WriteDocument(*doc, o), EOutOfMemory);
  EXPECT_EQ(Slurp(own), ownBytes);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(doc->HasState(dsSaving));
}

// The writer killed at random moments while it saves a large document again and again: after
// each kill the file holds one whole version, never a part of one.
TEST_F(DocumentSaveTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
  std::string rtf = "{\\rtf1\\ansi Original\\par ";
  for (int i = 0; i < 20000; ++i) rtf += "Line " + std::to_string(i) + " of words that fill the file\\par ";
  rtf += "}";
  const std::string path = Open("big.rtf", rtf)->FileName;
  TDocument reference(TDocumentKind::Headless);
  ASSERT_TRUE(ReadRtfFromMemory(reference, rtf));
  const int paragraphs = reference.GetParagraphCount();
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    // Each round starts as the program does: the document read from the file as it stands.
    auto doc = std::make_unique<TDocument>(TDocumentKind::Headless);
    TDocOpeningOptions o;
    o.FileName = path;
    o.Format = Codings.DocFormatAutodetect();
    ASSERT_TRUE(LoadDocument(*doc, o, Load));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int n = 0;; ++n) {
        Retype(*doc, n % 2 ? "Version B" : "Version A");
        if (SaveDocument(*doc) != srSaved) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 120));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child gave up in round " << round;
    doc.reset();
    TDocument seen(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(seen, Slurp(path))) << "round " << round;
    EXPECT_EQ(seen.GetParagraphCount(), paragraphs) << "round " << round;
    const std::string first = FirstText(seen);
    EXPECT_TRUE(first == "Original" || first == "Version A" || first == "Version B") << first;
  }
}

TEST_F(DocumentSaveTest, BackupsTakeTheOldBytesUnderTheirOwnName) {
  OptionsValues.Options.LoadSave.CreateBackup = true;
  struct Case {
    const char* File;
    const char* Backup;
  } cases[] = {{"letter.rtf", "letter.bak"}, {"notes.bak", "notes.bak_bak"}, {"UP.BAK", "UP.bak_bak"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    auto doc = Open(c.File, "{\\rtf1\\ansi First\\par}");
    const std::string before = Slurp(doc->FileName);
    EXPECT_EQ(BackupFileName(doc->FileName), Dir + "/" + c.Backup);
    Retype(*doc, "Second");
    ASSERT_EQ(SaveDocument(*doc), srSaved);
    EXPECT_EQ(Slurp(Dir + "/" + c.Backup), before);
  }
  // A backup that cannot be made asks (800); Cancel saves nothing.
  auto doc = Open("kept.rtf", "{\\rtf1\\ansi Kept\\par}");
  const std::string before = Slurp(doc->FileName);
  Retype(*doc, "Lost?");
  sysfiles::TScopedFakeFileSystem fake;
  fake.Fs.DenyCreate = true;
  EXPECT_EQ(SaveDocument(*doc), srCancelled);
  EXPECT_EQ(Prompt.Numbers(), std::vector<int>{800});
  EXPECT_EQ(Slurp(doc->FileName), before);
}

TEST_F(DocumentSaveTest, FormatsThatLoseContentAskFirst) {
  const std::string mixed = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Left\\par\\pard\\qc Centred\\par}";
  const std::string widowOnly = "{\\rtf1\\ansi\\pard\\widctlpar One\\par\\pard\\nowidctlpar Two\\par}";
  const std::string bold = "{\\rtf1\\ansi Plain {\\b bold}\\par}";
  const std::string language = "{\\rtf1\\ansi\\lang1033 English {\\lang1031 Deutsch}\\par}";
  struct Case {
    const char* Name;
    const std::string* Rtf;
    int32_t Format;
    bool DataLost;
    std::vector<int> Asked;  // answered No
    TMsgKind Kind = TMsgKind::Warning;  // of the box asked
  } cases[] = {
      {"RTF keeps everything", &mixed, dfRTF, false, {}},
      {"text loses alignment", &mixed, dfAnsiText, false, {300}},
      {"text loses bold", &bold, dfAnsiText, false, {300}},
      {"widow control alone is no loss", &widowOnly, dfAnsiText, false, {}},
      {"the language alone is no loss", &language, dfAnsiText, false, {}},
      {"an import-only format", &bold, dfWord, false, {310}, TMsgKind::Information},
      {"read with losses", &bold, dfRTF, true, {320}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Prompt.Clear();
    TDocument doc(TDocumentKind::Headless);
    ASSERT_TRUE(ReadRtfFromMemory(doc, *c.Rtf));
    doc.SetState(dsDataLost, c.DataLost);
    EXPECT_EQ(ConfirmSaveFormat(doc, c.Format), !c.Asked.empty());
    EXPECT_EQ(Prompt.Numbers(), c.Asked);
    if (!c.Asked.empty()) {
      EXPECT_EQ(Prompt.Boxes[0].Kind, c.Kind);
    }
    // Asked once per document: the next save goes ahead.
    if (!c.Asked.empty() && c.Format != dfWord) {
      EXPECT_FALSE(ConfirmSaveFormat(doc, c.Format));
      EXPECT_EQ(Prompt.Boxes.size(), 1u);
    }
  }
}

TEST_F(DocumentSaveTest, SaveGoesToTheDialogWhereTheFileCannotSimplyBeWritten) {
  // No name from the dialog: cancelled, nothing written.
  struct Case {
    const char* Name;
    std::function<void(TDocument&)> Arrange;
    std::vector<int> Asked;
  } cases[] = {
      {"a new document", [](TDocument& d) { d.SetState(dsNewDocument, true); }, {}},
      {"restored from a safe copy", [](TDocument& d) { d.SetState(dsRestoredFromSafeCopy, true); }, {}},
      {"read-only", [](TDocument& d) { d.SetState(dsReadOnly, true); }, {600}},
      {"read from a Word file", [](TDocument& d) { d.Format = dfWord; }, {310}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Prompt.Clear();
    Dialogs.clear();
    auto doc = Open("doc.rtf", "{\\rtf1\\ansi Text\\par}");
    const std::string before = Slurp(doc->FileName);
    c.Arrange(*doc);
    Retype(*doc, "Changed");
    EXPECT_EQ(SaveDocument(*doc), srCancelled);
    EXPECT_EQ(Prompt.Numbers(), c.Asked);
    ASSERT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(Dialogs[0].TitleMessage, 720);
    EXPECT_EQ(Slurp(doc->FileName), before);
  }
}

TEST_F(DocumentSaveTest, SaveAsRefusesAnotherOpenDocumentsNameAndTakesTheNewName) {
  auto doc = Open("first.rtf", "{\\rtf1\\ansi Text\\par}");
  const std::string first = doc->FileName;
  OtherOpen = {Dir + "/taken.rtf"};
  DialogAnswers = {Dir + "/taken.rtf", Dir + "/second"};
  int renamed = 0;
  Save.NameChanged = [&](TDocument&) { ++renamed; };
  ASSERT_EQ(SaveDocumentAs(*doc, std::string(), true, std::string()), srSaved);
  EXPECT_EQ(Prompt.Numbers(), std::vector<int>{340});
  EXPECT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(doc->FileName, Dir + "/second.rtf");  // the filter's extension
  EXPECT_EQ(renamed, 1);
  EXPECT_TRUE(HeldByAnother(doc->FileName));
  EXPECT_FALSE(HeldByAnother(first));  // the old file's handle was let go
  EXPECT_FALSE(std::ifstream(Dir + "/taken.rtf").good());
}

TEST_F(DocumentSaveTest, AFileChangedByAnotherProgramIsNotOverwrittenWithoutAsking) {
  auto doc = Open("shared.rtf", "{\\rtf1\\ansi Ours\\par}");
  Retype(*doc, "Our edit");
  // Another program writes the file in place (advisory locks do not stop it).
  const std::string theirs = "{\\rtf1\\ansi Their much longer edit of the same file\\par}";
  Put(doc->FileName, theirs);
  EXPECT_TRUE(FileChangedOnDisk(*doc));
  EXPECT_EQ(SaveDocument(*doc), srCancelled);
  EXPECT_EQ(Prompt.Numbers(), std::vector<int>{560});
  EXPECT_EQ(Slurp(doc->FileName), theirs);
  // No: save under another name; Yes: overwrite.
  Prompt.Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
  DialogAnswers = {Dir + "/mine.rtf"};
  EXPECT_EQ(SaveDocument(*doc), srSaved);
  EXPECT_EQ(Slurp(Dir + "/shared.rtf"), theirs);
  EXPECT_EQ(doc->FileName, Dir + "/mine.rtf");
  Put(doc->FileName, theirs);
  Retype(*doc, "Our edit");
  EXPECT_EQ(SaveDocument(*doc), srSaved);
  TDocument seen(TDocumentKind::Headless);
  ASSERT_TRUE(ReadRtfFromMemory(seen, Slurp(doc->FileName)));
  EXPECT_EQ(FirstText(seen), "Our edit");
}

TEST_F(DocumentSaveTest, SafeCopiesArePrivateHeldAndEncryptedWhenTheDocumentIs) {
  InstallEncryption();
  struct Case {
    const char* Name;
    bool Encrypted;
  } cases[] = {{"plain", false}, {"encrypted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Open("doc.rtf", "{\\rtf1\\ansi Secret words\\par}");
    if (c.Encrypted) {
      doc->Format = dfEncrypted;
      doc->Password = "a good password";
      GetEncryptionManager().MaskPassword(doc->Password);
    }
    EXPECT_FALSE(SaveSafeCopy(*doc));  // nothing changed yet
    Retype(*doc, "Secret edit");
    doc->SetState(dsChangedSinceAutosave, true);
    int fired = 0;
    Save.FireEvent = [&](int32_t e) { fired += e == evAutoSave; };
    ASSERT_TRUE(SaveSafeCopy(*doc));
    const std::string copy = doc->SafeCopyFileName;
    EXPECT_EQ(copy.rfind(GetTempDir(), 0), 0u) << copy;
    EXPECT_EQ(copy.substr(copy.size() - 4), ".qad");
    struct stat st{};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(HeldByAnother(copy));
    const std::string bytes = Slurp(copy);
    EXPECT_EQ(bytes.find("Secret edit") == std::string::npos, c.Encrypted);
    EXPECT_EQ(bytes.rfind("{\\rtf", 0) == 0, !c.Encrypted);
    EXPECT_EQ(doc->HasState(dsAutosaveEncrypted), c.Encrypted);
    EXPECT_FALSE(doc->HasState(dsChangedSinceAutosave));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(fired, 1);
    // The next copy replaces this one under the same name.
    Retype(*doc, "Later edit");
    doc->SetState(dsChangedSinceAutosave, true);
    ASSERT_TRUE(SaveSafeCopy(*doc));
    EXPECT_EQ(doc->SafeCopyFileName, copy);
    CloseSafeCopy(*doc);
    doc.reset();
    EXPECT_FALSE(std::ifstream(copy).good());  // the copy goes with the document
  }
  UninstallEncryption();
}

// Encrypted documents: the password asked on Save As, and no safe copy left that the new
// password does not protect.
class EncryptedSaveTest : public DocumentSaveTest {
 protected:
  void SetUp() override {
    DocumentSaveTest::SetUp();
    InstallEncryption();
    EncryptionServices().RandomBytes = [this](uint8_t* dest, size_t n) {
      for (size_t i = 0; i < n; ++i) dest[i] = static_cast<uint8_t>(Draws++ * 37 + 5);
      return true;
    };
    EncryptionServices().AskNewPassword = [this](std::string& p) {
      ++PasswordsAsked;
      if (NewPasswords.empty()) return false;
      p = NewPasswords.front();
      NewPasswords.erase(NewPasswords.begin());
      return true;
    };
  }
  void TearDown() override { UninstallEncryption(); }

  // Whether the file opens under Password, and its first paragraph's text when it does. Read
  // from a copy: the document holds its own file locked.
  bool OpensWith(const std::string& path, const std::string& password, std::string* text = nullptr) {
    const std::string probe = Dir + "/probe.cod";
    Put(probe, Slurp(path));
    TDocument doc(TDocumentKind::Headless);
    doc.Password = password;
    GetEncryptionManager().MaskPassword(doc.Password);
    TDocOpeningOptions o;
    o.FileName = probe;
    o.Format = dfEncrypted;
    const bool ok = LoadDocument(doc, o, Load);
    if (ok && text) *text = FirstText(doc);
    return ok;
  }

  TScopedOverride<TEncryptionServices> Encryption{EncryptionServices(), TEncryptionServices()};
  std::vector<std::string> NewPasswords;
  int PasswordsAsked = 0;
  uint32_t Draws = 0;
};

TEST_F(EncryptedSaveTest, EverySaveAsToTheEncryptedFormatAsksForThePassword) {
  auto doc = Open("letter.rtf", "{\\rtf1\\ansi Private words\\par}");
  const std::string path = Dir + "/letter.cod";
  DialogFormat = dfEncrypted;
  NewPasswords = {"first password"};
  DialogAnswers = {path};
  ASSERT_EQ(SaveDocumentAs(*doc, std::string(), true, std::string()), srSaved);
  EXPECT_EQ(PasswordsAsked, 1);
  EXPECT_EQ(doc->Format, dfEncrypted);
  EXPECT_TRUE(OpensWith(path, "first password"));

  // Save As again, to the same file: the password changes.
  NewPasswords = {"second password"};
  DialogAnswers = {path};
  ASSERT_EQ(SaveDocumentAs(*doc, std::string(), true, std::string()), srSaved);
  EXPECT_EQ(PasswordsAsked, 2);
  std::string text;
  EXPECT_TRUE(OpensWith(path, "second password", &text));
  EXPECT_EQ(text, "Private words");
  Prompt.Clear();
  EXPECT_FALSE(OpensWith(path, "first password"));
  EXPECT_EQ(Prompt.Numbers(), std::vector<int>{MessageWrongPassword});

  // A plain Save keeps the password without asking.
  Retype(*doc, "Edited words");
  ASSERT_EQ(SaveDocument(*doc), srSaved);
  EXPECT_EQ(PasswordsAsked, 2);
  EXPECT_TRUE(OpensWith(path, "second password", &text));
  EXPECT_EQ(text, "Edited words");

  // Cancel at the password: nothing written, the document keeps its password.
  const std::string before = Slurp(path);
  const std::string kept = doc->Password;
  Retype(*doc, "Not saved");
  DialogAnswers = {path};
  EXPECT_EQ(SaveDocumentAs(*doc, std::string(), true, std::string()), srCancelled);
  EXPECT_EQ(PasswordsAsked, 3);
  EXPECT_EQ(Slurp(path), before);
  EXPECT_EQ(doc->Password, kept);
}

TEST_F(EncryptedSaveTest, SaveAsEncryptedLeavesNoSafeCopyTheNewPasswordDoesNotGuard) {
  struct Case {
    const char* Name;
    bool FromEncrypted;  // the document had a password, and its safe copy was encrypted under it
  } cases[] = {{"plain document encrypted", false}, {"password changed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto doc = Open("doc.rtf", "{\\rtf1\\ansi Text\\par}");
    if (c.FromEncrypted) {
      doc->Format = dfEncrypted;
      doc->Password = "old password";
      GetEncryptionManager().MaskPassword(doc->Password);
    }
    Retype(*doc, "Secret edit");
    doc->SetState(dsChangedSinceAutosave, true);
    ASSERT_TRUE(SaveSafeCopy(*doc));
    const std::string copy = doc->SafeCopyFileName;
    ASSERT_EQ(Slurp(copy).find("Secret edit") == std::string::npos, c.FromEncrypted);

    DialogFormat = dfEncrypted;
    NewPasswords = {"new password"};
    DialogAnswers = {Dir + "/doc.cod"};
    ASSERT_EQ(SaveDocumentAs(*doc, std::string(), true, std::string()), srSaved);
    // The old copy is gone at once, not at the next edit.
    EXPECT_FALSE(std::ifstream(copy).good());
    EXPECT_FALSE(doc->HasState(dsAutosaveExists));
    EXPECT_TRUE(doc->SafeCopyFileName.empty());

    // The next edit's copy is under the new password.
    Retype(*doc, "Later edit");
    doc->SetState(dsChangedSinceAutosave, true);
    ASSERT_TRUE(SaveSafeCopy(*doc));
    EXPECT_TRUE(doc->HasState(dsAutosaveEncrypted));
    EXPECT_EQ(Slurp(doc->SafeCopyFileName).find("Later edit"), std::string::npos);
    EXPECT_TRUE(OpensWith(doc->SafeCopyFileName, "new password"));
    CloseSafeCopy(*doc);
  }
}

TEST_F(EncryptedSaveTest, TheSelectionOfAnEncryptedDocumentStaysEncryptedUnlessTheUserSaysOtherwise) {
  auto doc = Open("doc.rtf", "{\\rtf1\\ansi Private words\\par}");
  doc->Format = dfEncrypted;
  doc->Password = "doc password";
  GetEncryptionManager().MaskPassword(doc->Password);
  doc->SetSelection(0, 0, 0, 7);

  // The dialog proposes the encrypted format, and what it writes is encrypted.
  DialogAnswers = {Dir + "/part.cod"};
  SaveSelectionAs(*doc, Dir + "/");
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].FilterIndex, Codings.FormatToFilterIndex(dfEncrypted));
  EXPECT_EQ(Dialogs[0].FileName.substr(Dialogs[0].FileName.size() - 4), ".cod");
  EXPECT_TRUE(Prompt.Boxes.empty());
  std::string text;
  EXPECT_TRUE(OpensWith(Dir + "/part.cod", "doc password", &text));
  EXPECT_EQ(text, "Private");

  // Another format asks first: No chooses again, Yes writes, private to the user.
  DialogFormat = dfRTF;
  Prompt.Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
  DialogAnswers = {Dir + "/first.rtf", Dir + "/second.rtf"};
  SaveSelectionAs(*doc, Dir + "/");
  EXPECT_EQ(Prompt.Numbers(), (std::vector<int>{MessageSaveUnencrypted, MessageSaveUnencrypted}));
  EXPECT_FALSE(std::ifstream(Dir + "/first.rtf").good());
  EXPECT_NE(Slurp(Dir + "/second.rtf").find("Private"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(::stat((Dir + "/second.rtf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Cancel writes nothing.
  DialogAnswers = {Dir + "/third.rtf"};
  SaveSelectionAs(*doc, Dir + "/");
  EXPECT_FALSE(std::ifstream(Dir + "/third.rtf").good());
}

// A safe copy that cannot be made because its private folder is taken by something else names
// that folder and says what is wrong with it.
TEST_F(DocumentSaveTest, ASafeCopyWithoutItsPrivateFolderNamesTheFolderAndWhy) {
  struct TEnvironmentVariable {
    const char* Name;
    bool Had;
    std::string Old;
    explicit TEnvironmentVariable(const char* name) : Name(name), Had(std::getenv(name) != nullptr) {
      if (Had) Old = std::getenv(name);
    }
    ~TEnvironmentVariable() {
      if (Had) setenv(Name, Old.c_str(), 1);
      else unsetenv(Name);
    }
  } tmp("TMPDIR"), runtime("XDG_RUNTIME_DIR");
  unsetenv("XDG_RUNTIME_DIR");
  const std::string folderName = "quillmar-" + std::to_string(::geteuid());
  struct Case {
    const char* Name;
    const char* Under;  // the temporary folder's base, inside the test's own folder
    std::function<void(const std::string& folder)> Squat;
    std::string Reason;
  } cases[] = {
      {"a folder others may enter", "",
       [](const std::string& f) {
         ::mkdir(f.c_str(), 0700);
         ::chmod(f.c_str(), 0777);
       },
       "other users may enter it"},
      {"a link", "", [](const std::string& f) { ASSERT_EQ(::symlink("/", f.c_str()), 0); }, "it is a link, not a folder"},
      {"a file", "", [](const std::string& f) { Put(f, "x"); }, "it is not a folder"},
      {"no folder to make it in", "/missing", [](const std::string&) {}, std::strerror(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string base = qmtest::MakeTempSubdir(std::string("squatted-") + c.Name) + c.Under;
    const std::string folder = base + "/" + folderName;
    c.Squat(folder);
    setenv("TMPDIR", base.c_str(), 1);
    auto doc = Open("doc.rtf", "{\\rtf1\\ansi Words\\par}");
    Retype(*doc, "Edited");
    doc->SetState(dsChangedSinceAutosave, true);
    Prompt.Clear();
    EXPECT_FALSE(SaveSafeCopy(*doc));
    ASSERT_EQ(Prompt.Numbers(), std::vector<int>{240});
    EXPECT_EQ(Prompt.Boxes[0].Args, std::vector<std::string>{folder});
    EXPECT_EQ(Prompt.Boxes[0].Reason, c.Reason);
    EXPECT_TRUE(doc->SafeCopyFileName.empty());
  }
}

}  // namespace

// The undo history of an edited document across the ways it is saved: the state a save wrote is
// the one that Undo and Redo call unmodified, and no copy, safe copy or failed save moves it.
struct SavedStateRun : HistoryFixture {
  explicit SavedStateRun(const std::string& dir) : Dir(dir) {
    Group = false;
    Fill({"{P}"});
  }
  ~SavedStateRun() { CloseSafeCopy(*Doc); }

  // Script: 'e' a typed character, 'u' Undo, 'r' Redo, 'A' Save As under a name, 'S' Save,
  // 'C' a copy saved elsewhere, 'K' the safe copy, 'F' a Save the disk refuses. Gives the
  // modified flag after each step.
  std::string Run(const char* script) {
    std::string flags;
    for (const char* s = script; *s; ++s) {
      TOperationManager& h = History();
      switch (*s) {
        case 'e': Type("x"); break;
        case 'u': if (h.CanUndo()) h.Undo(); break;
        case 'r': if (h.CanRedo()) h.Redo(); break;
        case 'A': EXPECT_EQ(SaveDocumentAs(*Doc, Dir + "/saved.rtf", false, std::string()), srSaved); break;
        case 'S': EXPECT_EQ(SaveDocument(*Doc), srSaved); break;
        case 'C': EXPECT_EQ(SaveDocumentCopy(*Doc, Dir + "/copy.rtf"), srSaved); break;
        case 'K': EXPECT_TRUE(SaveSafeCopy(*Doc)); break;
        case 'F': {
          sysfiles::TScopedFakeFileSystem fake;
          fake.Fs.NoSpaceAfter = 0;
          EXPECT_EQ(SaveDocument(*Doc), srFailed);
          break;
        }
      }
      flags += Doc->IsModified() ? '1' : '0';
    }
    return flags;
  }

  std::string Dir;
};

// The program's services that saving reads, installed for one test.
struct SavedStateServices {
  SavedStateServices() {
    Codings.LoadBuiltInOnly();
    DocSaveServices().Codings = &Codings;
    DocSaveServices().IsRemovable = [](const std::string&) { return false; };
  }
  TCodingManager Codings;
  TOptionsHolder Options;
  std::string Dir = qmtest::MakeTempSubdir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  TScopedOverride<TWriterEnvironment> Environment{WriterEnvironment(), TWriterEnvironment()};
  TScopedOverride<TOptionsHolder*> OptionsInstalled{OptionsHolder, &Options};
  TScopedOverride<TCodingManager*> CodingsInstalled{CodingManager, &Codings};
  TScopedOverride<TDocSaveServices> SaveInstalled{DocSaveServices(), TDocSaveServices()};
};

TEST(SavedState, UndoAndRedoFindTheStateTheLastSaveWrote) {
  struct Case {
    const char* Script;
    bool UndoAfterSave;
    const char* Modified;
  } cases[] = {
      {"eAeuru", true, "101010"},
      {"eAeSeuur", true, "10101010"},
      {"eeAuSr", true, "110101"},  // saved after an Undo: the Redo leaves the saved state
      {"eeAueu", true, "110111"},  // the saved state was discarded with the undone edit
      // Without keeping the history over a save there is nothing left to undo; what is still
      // there to redo leads away from the saved state and back.
      {"eeAueu", false, "110010"},
      {"eeuAru", false, "111010"},
      // Neither a copy, nor the safe copy, nor a save that failed is the saved state.
      {"eAeCu", true, "10110"},
      {"eAeKu", true, "10110"},
      {"eKeu", true, "1111"},
      {"eAeFu", true, "10110"},
  };
  SavedStateServices services;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Script) + (c.UndoAfterSave ? "" : " without UndoAfterSave"));
    services.Options.Options.Edit.UndoAfterSave = c.UndoAfterSave;
    SavedStateRun run(services.Dir);
    EXPECT_EQ(run.Run(c.Script), c.Modified);
  }
}

// A document restored from a safe copy holds what no save wrote: undoing the edits made on it
// leads back to the safe copy's state, not to a saved one.
TEST(SavedState, ADocumentRestoredFromASafeCopyStaysModifiedUntilSaved) {
  SavedStateServices services;
  SavedStateRun run(services.Dir);
  const std::string copy = services.Dir + "/left behind.qad";
  Put(copy, "{\\rtf1\\ansi{\\info{\\*\\autosavedorigname " + services.Dir + "/letter.rtf}}Restored\\par}");
  // Loaded into a new document and given its window afterwards, as the program restores one.
  run.View.reset();
  FreePages(*run.Doc);
  run.Doc = std::make_unique<TDocument>(TDocumentKind::Windowed);
  run.Doc->SetState(dsRestoredFromSafeCopy, true);
  TDocLoadServices load;
  load.Codings = &services.Codings;
  load.IsRemovable = [](const std::string&) { return false; };
  TDocOpeningOptions o;
  o.FileName = copy;
  o.Format = dfRTF;
  ASSERT_TRUE(LoadDocument(*run.Doc, o, load));
  run.View = std::make_unique<TDocumentView>(*run.Doc, &run.Host);
  run.History().GroupUndo = [] { return false; };
  PaginateAll(*run.Doc);
  run.PlaceCaret(0, 0);
  EXPECT_TRUE(run.Doc->IsModified());
  // The safe copy on disk is the state just loaded: nothing to copy again until an edit.
  EXPECT_FALSE(run.Doc->HasState(dsChangedSinceAutosave));
  EXPECT_EQ(run.Run("eu"), "11");
  EXPECT_EQ(run.Text(), "Restored");
  EXPECT_FALSE(run.Doc->HasState(dsChangedSinceAutosave));
  // Once saved, the history has a saved state again.
  EXPECT_EQ(run.Run("Aeu"), "010");
}
