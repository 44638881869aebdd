#include "foundation/sounds.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/byte_order.h"
#include "platform/file_system.h"
#include "foundation/compression.h"
#include "foundation/dialog_services.h"
#include "foundation/file_utils.h"
#include "foundation/messages.h"
#include "foundation/settings_storage.h"

TSoundManager* SoundManager = nullptr;

namespace {
constexpr const char* kGeneralSection = "General Settings";
constexpr const char* kDisabledSection = "Disabled Events";
constexpr int64_t kUnpackBlock = 16384;
constexpr int32_t kMaxDisabledEntries = 65536;
constexpr int32_t MsgDamagedScheme = msgFileIsCorruptedOr;
}  // namespace

// ---- TSoundSettings ----

void TSoundSettings::Clear() {
  SchemeFileName.clear();
  DisabledEvents.clear();
}

void TSoundSettings::Assign(const TSoundSettings& source) {
  SchemeFileName = source.SchemeFileName;
  DisabledEvents = source.DisabledEvents;
}

bool TSoundSettings::IsDisabled(int32_t eventId) const {
  return std::find(DisabledEvents.begin(), DisabledEvents.end(), eventId) != DisabledEvents.end();
}

bool TSoundSettings::LoadFromFile(const std::string& fileName) {
  Clear();
  try {
    TCarefullIniFile ini(fileName, false);
    ini.OpenKey(kGeneralSection);
    SchemeFileName = ini.ReadString("SoundScheme", "");
    ini.OpenKey(kDisabledSection);
    // A count far beyond any list the program writes would only make the loop below run long.
    const int32_t count = std::min(ini.ReadInteger("Count", 0, 2147483647, 0), kMaxDisabledEntries);
    for (int32_t i = 0; i < count; ++i) {
      // A missing or unreadable entry adds nothing; the count alone never makes the list grow.
      const std::string text = ini.ReadString(std::to_string(i), "");
      int32_t id;
      if (text.empty() || !ParseIniInteger(text, id) || id < 0) continue;
      DisabledEvents.push_back(id);
    }
    return true;
  } catch (...) {
    Clear();
    return false;
  }
}

bool TSoundSettings::SaveToFile(const std::string& fileName) const {
  // The file is rebuilt, so entries of an older, longer list cannot survive, and it replaces the
  // old one in one step, so a failed write leaves that one whole.
  TIniDocument ini;
  ini.EnsureSection(kGeneralSection);
  if (TSettingsStorage::IsStorableText(SchemeFileName))
    ini.WriteRaw(kGeneralSection, "SoundScheme", TIniDocument::QuoteIfNeeded(SchemeFileName));
  ini.EnsureSection(kDisabledSection);
  ini.WriteRaw(kDisabledSection, "Count", std::to_string(DisabledEvents.size()));
  for (size_t i = 0; i < DisabledEvents.size(); ++i)
    ini.WriteRaw(kDisabledSection, std::to_string(i), std::to_string(DisabledEvents[i]));
  // The user's data folder may not exist yet in a fresh account.
  const size_t slash = fileName.rfind('/');
  if (slash != std::string::npos && slash > 0) sysfiles::MakeFolders(sysfiles::FileSystem(), fileName.substr(0, slash));
  return WriteFileAtomically(fileName, ini.Text());
}

// ---- TSoundSample ----

TSoundSample::TSoundSample(TSoundScheme& scheme, const TDPElement& element) : Scheme_(scheme) {
  ReadOk_ = Elements_.Read(element);
  if (!ReadOk_) return;
  const TDPElement* event = Elements_.FindElement("EVENT");
  if (event && event->GetDataSize() <= MaxSchemeEventNameLength) EventName_ = event->AsString();
  const int32_t id = TEventManager::FindEventId(EventName_);
  if (id >= 0) {
    Wave_ = Elements_.FindElement("WAVE");
    if (Wave_) EventId_ = id;
  }
}

TSoundSample::~TSoundSample() { DeleteWaveFile(); }

namespace {
// Reads up to Count bytes, as many as the stream gives before it ends.
int64_t ReadFully(TStream& stream, uint8_t* buffer, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const int64_t got = stream.Read(buffer + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}
}  // namespace

std::string TSoundSample::GetWaveFileName() {
  if (!WaveFile_.empty() || !Wave_ || UnpackFailed_) return WaveFile_;
  sysfiles::IFileSystem& fs = sysfiles::FileSystem();
  std::string name;
  int fd = -1;
  bool ok = false;
  bool overBudget = false;
  bool tryLater = false;
  int64_t total = 0;
  try {
    std::unique_ptr<TStream> payload = Wave_->OpenData();
    TZDecompressionStream inflater(*payload);
    inflater.InputLimit = Wave_->GetDataSize();
    // The RIFF header declares the wave's length: it is checked before anything is written, and
    // nothing past it is unpacked.
    uint8_t head[8];
    const bool riff = ReadFully(inflater, head, 8) == 8 && std::memcmp(head, "RIFF", 4) == 0;
    const int64_t declared = riff ? 8 + int64_t(byteorder::LoadLE32(head + 4)) : 0;
    overBudget = riff && declared <= MaxWaveSize && declared > Scheme_.UnpackLimit - Scheme_.UnpackedBytes_;
    if (riff && declared > 8 && declared <= MaxWaveSize && !overBudget) {
      fd = CreateTempFile(".wav", name);
      tryLater = fd < 0;  // no private folder: try again later
      ok = fd >= 0 && sysfiles::WriteAll(fs, fd, std::string_view(reinterpret_cast<const char*>(head), 8));
      total = 8;
      std::vector<uint8_t> block(kUnpackBlock);
      while (ok && total < declared) {
        const int64_t got = inflater.Read(block.data(), std::min(kUnpackBlock, declared - total));
        if (got <= 0) break;
        total += got;
        ok = sysfiles::WriteAll(fs, fd, std::string_view(reinterpret_cast<const char*>(block.data()), got));
      }
      // A stream cut short is a damaged sound, not a shorter one.
      ok = ok && total == declared;
    }
  } catch (const EQuillmarError&) {
    ok = false;
  }
  if (fd >= 0) fs.Close(fd);
  if (!ok) {
    if (fd >= 0) fs.Unlink(name);
    // A wave that does not fit beside the others unpacked now may fit once they are deleted; one
    // that does not fit alone never will.
    UnpackFailed_ = !tryLater && (!overBudget || Scheme_.UnpackedBytes_ == 0);
    return {};
  }
  WaveFile_ = name;
  WaveSize_ = total;
  Scheme_.UnpackedBytes_ += total;
  return WaveFile_;
}

void TSoundSample::DeleteWaveFile() {
  if (WaveFile_.empty()) return;
  sysfiles::FileSystem().Unlink(WaveFile_);
  WaveFile_.clear();
  Scheme_.UnpackedBytes_ -= WaveSize_;
  WaveSize_ = 0;
}

// ---- TSoundScheme ----

TSoundScheme::TSoundScheme(const std::string& fileName) {
  if (fileName.empty()) {
    Valid_ = true;
    return;
  }
  Plugin_ = std::make_unique<TDataPlugin>();
  if (!Plugin_->Open(ResolveDataPluginFileName(fileName), dpkSoundScheme)) {
    Plugin_.reset();
    return;
  }
  bool allRead = true;
  for (const TDPElement& e : Plugin_->Elements()) {
    if (e.Name != "SOUND") continue;
    auto sample = std::make_unique<TSoundSample>(*this, e);
    allRead = allRead && sample->ReadOk();
    Samples_.push_back(std::move(sample));
  }
  Valid_ = allRead;
}

TSoundScheme::~TSoundScheme() {
  DeleteTempFiles();
  Samples_.clear();
}

int32_t TSoundScheme::IndexOfEvent(int32_t eventId) const {
  if (!Plugin_ || eventId < 0) return -1;
  for (int32_t i = SampleCount() - 1; i >= 0; --i)
    if (Samples_[static_cast<size_t>(i)]->EventId() == eventId) return i;
  return -1;
}

bool TSoundScheme::HasSound(int32_t eventId) const { return Valid_ && IndexOfEvent(eventId) >= 0; }

std::string TSoundScheme::GetWaveFileName(int32_t eventId) {
  const int32_t i = IndexOfEvent(eventId);
  return i < 0 ? std::string() : Sample(i).GetWaveFileName();
}

void TSoundScheme::DeleteTempFiles() {
  for (size_t i = Samples_.size(); i-- > 0;) Samples_[i]->DeleteWaveFile();
}

// ---- TSoundManager ----

TSoundManager::TSoundManager(TSoundEnvironment env) : Env_(std::move(env)) {
  if (!Env_.DontLoadSettings && !Env_.SettingsFileName.empty()) {
    sysfiles::TFileInfo info;
    if (sysfiles::FileSystem().Info(Env_.SettingsFileName, info, true) == 0 &&
        info.Kind == sysfiles::TFileKind::Regular)
      Settings.LoadFromFile(Env_.SettingsFileName);
  }
}

TSoundManager::~TSoundManager() {
  FreeScheme();
  if (Settings.Modified && !Env_.DontSaveSettings) {
    const std::string& file = Env_.SaveSettingsFileName.empty() ? Env_.SettingsFileName : Env_.SaveSettingsFileName;
    if (!file.empty()) Settings.SaveToFile(file);
  }
  if (Env_.Player) Env_.Player->Stop();
}

void TSoundManager::LoadScheme() {
  FreeScheme();
  // The question below must not make a sound of its own.
  DisableSounds();
  Scheme_ = std::make_unique<TSoundScheme>(Settings.SchemeFileName);
  if (!Scheme_->Valid()) {
    const std::string fileName = Settings.SchemeFileName;
    Scheme_ = std::make_unique<TSoundScheme>(std::string());
    const TMsgAnswer answer = ShowMsgBox(MsgDamagedScheme, {fileName}, TMsgKind::Warning, TMsgButtons::YesNo);
    if (answer == TMsgAnswer::No) {
      Settings.SchemeFileName.clear();
      Settings.Modified = true;
    }
  }
  EnableSounds();
  SchemeLoaded = true;
}

void TSoundManager::FreeScheme() {
  Scheme_.reset();
  SchemeLoaded = false;
}

void TSoundManager::HandleEvent(int32_t eventId) {
  if (SilenceCount > 0 || Settings.IsDisabled(eventId)) return;
  if (!SchemeLoaded) LoadScheme();
  const std::string wave = Scheme_ && Scheme_->Valid() ? Scheme_->GetWaveFileName(eventId) : std::string();
  if (!wave.empty() && PlayWaveFile(wave)) return;
  if (eventId < evWarningMsg || eventId > evConfirmationMsg || !wave.empty()) return;
  if (!Env_.Player || !Env_.MsgBeep || !Env_.MsgBeep()) return;
  static constexpr TBeepKind kinds[] = {TBeepKind::Warning, TBeepKind::Error, TBeepKind::Information,
                                        TBeepKind::Question};
  Env_.Player->MessageBeep(kinds[eventId - evWarningMsg]);
}

bool TSoundManager::HasSound(int32_t eventId) {
  if (!SchemeLoaded) LoadScheme();
  return Scheme_ && Scheme_->HasSound(eventId);
}

bool TSoundManager::PlayWaveFile(const std::string& fileName) {
  if (!Env_.Player) return false;
  if (!NoInterrupt) Env_.Player->Stop();
  TPlayFlags flags;
  flags.Async = Async;
  flags.NoStop = NoInterrupt;
  if (!Env_.Player->PlayWaveFile(fileName, flags)) return false;
  NoInterrupt = false;
  return true;
}

void TSoundManager::DeleteTempWaveFiles() {
  if (Scheme_) Scheme_->DeleteTempFiles();
}

void LetSoundFinish() {
  if (SoundManager) SoundManager->NoInterrupt = true;
}

TSoundsMuted::TSoundsMuted() : Manager_(SoundManager) {
  if (Manager_) Manager_->DisableSounds();
}

TSoundsMuted::~TSoundsMuted() {
  // A manager replaced meanwhile is gone: only the one still in place is given its sounds back.
  if (Manager_ && Manager_ == SoundManager) Manager_->EnableSounds();
}
