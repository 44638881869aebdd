#include "platform/qt/sound_player_qt.h"

#include <algorithm>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

struct TQtSoundPlayer::TImpl {
  std::unique_ptr<QSoundEffect> Effect;

  bool Busy() const {
    // A sound still loading counts as playing: it starts as soon as it is loaded.
    return Effect && (Effect->isPlaying() || Effect->status() == QSoundEffect::Loading);
  }
};

TQtSoundPlayer::TQtSoundPlayer() : Impl_(std::make_unique<TImpl>()) {}

TQtSoundPlayer::~TQtSoundPlayer() { Stop(); }

bool TQtSoundPlayer::PlayWaveFile(const std::string& fileName, TPlayFlags flags) {
  if (flags.NoStop && Impl_->Busy()) return false;
  QFile file(QString::fromUtf8(fileName.data(), static_cast<qsizetype>(fileName.size())));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const std::string head = file.read(4096).toStdString();
  if (!LooksLikeWaveFile(head)) return false;
  file.close();

  Stop();
  // A new effect per sound: changing the source of one that is playing is not reliable.
  Impl_->Effect = std::make_unique<QSoundEffect>();
  QSoundEffect* effect = Impl_->Effect.get();
  effect->setSource(QUrl::fromLocalFile(file.fileName()));
  effect->play();
  if (flags.Async) return effect->status() != QSoundEffect::Error;

  // Waits for the end (or a failure), keeping the program's events going meanwhile.
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  bool started = effect->isPlaying();
  QObject::connect(effect, &QSoundEffect::playingChanged, &loop, [&] {
    if (effect->isPlaying()) started = true;
    else if (started) loop.quit();
  });
  QObject::connect(effect, &QSoundEffect::statusChanged, &loop, [&] {
    if (effect->status() == QSoundEffect::Error) loop.quit();
  });
  // Without a working output a sound may never start: wait no longer than the sound lasts.
  const int64_t duration = WaveDurationMs(head);
  timeout.start(duration < 0 ? SyncTimeoutMs : static_cast<int>(std::min<int64_t>(SyncTimeoutMs, duration + 1000)));
  if (effect->status() != QSoundEffect::Error) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const bool ok = effect->status() != QSoundEffect::Error;
  Stop();
  return ok;
}

void TQtSoundPlayer::Stop() {
  if (!Impl_->Effect) return;
  Impl_->Effect->stop();
  Impl_->Effect.reset();
}

bool TQtSoundPlayer::IsPlaying() { return Impl_->Busy(); }

void TQtSoundPlayer::MessageBeep(TBeepKind) { QApplication::beep(); }
