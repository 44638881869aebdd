// The clipboard over QClipboard, and a drop's QMimeData seen as data on offer.
#pragma once
#include <functional>

#include <QMetaObject>
#include <QPointer>

#include "platform/clipboard.h"

class QMimeData;

// Reads a QMimeData the caller keeps alive. Plain text is given as UTF-8 under text/plain (and
// under text/plain;charset=utf-8 when offered so); a picture the data holds only as an image
// object is offered as image/png.
class TQtMimeSource : public IMimeSource {
 public:
  explicit TQtMimeSource(const QMimeData* data) : Data_(data) {}
  std::vector<std::string> Formats() const override;
  std::optional<std::string> Data(const std::string& type) const override;

 private:
  const QMimeData* Data_;
};

// Plain text is put there as text/plain (which the system also offers as UTF8_STRING) and as
// text/plain;charset=utf-8, the same UTF-8 bytes under each.
class TQtClipboard : public IClipboardBackend {
 public:
  TQtClipboard();
  ~TQtClipboard() override;
  std::vector<std::string> Formats() const override;
  std::optional<std::string> Data(const std::string& type) const override;
  bool Set(const std::vector<TMimeItem>& items) override;
  void Clear() override;
  bool HoldsOwnData() const override;
  void SetChangedHandler(std::function<void()> handler) override { Changed_ = std::move(handler); }

 private:
  // What we put there last: the clipboard owns it and may free it, hence the guarded pointer.
  // (The system's own ownership test says no under some platforms, so we compare.)
  QPointer<QMimeData> Own_;
  QMetaObject::Connection Connection_;
  std::function<void()> Changed_;
};
