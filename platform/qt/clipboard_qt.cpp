/*
 * Reads clipboard or drop data through TQtMimeSource and writes the clipboard through
 * TQtClipboard. Each TQtClipboard read wraps whatever QMimeData the clipboard holds at that moment
 * in a fresh TQtMimeSource, so reads always see current content. Set builds a new QMimeData, hands
 * it to the clipboard and keeps a guarded pointer to it; HoldsOwnData compares that pointer with
 * the clipboard's current data.
 */
#include "platform/qt/clipboard_qt.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>

namespace {

// Formats uses this so that image/png is added only when no image type is offered already.
bool HasImageType(const QStringList& formats) {
  for (const QString& f : formats)
    if (f.startsWith(QLatin1String("image/"))) return true;
  return false;
}

// The character set a "text/plain;charset=..." type names; empty for UTF-8 and for other types.
QByteArray ForeignCharsetOf(const std::string& type) {
  const QByteArray t = QByteArray::fromStdString(type).toLower();
  if (!t.startsWith("text/plain;")) return {};
  const qsizetype at = t.indexOf("charset=");
  if (at < 0) return {};
  // "charset=" is 8 bytes, so the name starts just after it; e.g.
  // "text/plain;charset=\"iso-8859-1\";x" yields iso-8859-1 after the cut at ';', the trim and the
  // quote strip.
  QByteArray charset = t.mid(at + 8);
  if (const qsizetype end = charset.indexOf(';'); end >= 0) charset.truncate(end);
  charset = charset.trimmed();
  // The size test keeps a lone quote character from being stripped into a negative-length slice.
  if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2) charset = charset.mid(1, charset.size() - 2);
  if (charset == "utf-8" || charset == "utf8") return {};
  return charset;
}

}  // namespace

std::vector<std::string> TQtMimeSource::Formats() const {
  std::vector<std::string> types;
  if (!Data_) return types;
  const QStringList formats = Data_->formats();
  for (const QString& f : formats) types.push_back(f.toStdString());
  // The PNG bytes are only produced when Data is asked for image/png.
  if (Data_->hasImage() && !HasImageType(formats)) types.push_back(mime::Png);
  return types;
}

std::optional<std::string> TQtMimeSource::Data(const std::string& type) const {
  if (!Data_) return std::nullopt;
  const QString t = QString::fromStdString(type);
  // These types are answered only when offered under that exact name, and always with Qt's decoded
  // text re-encoded as UTF-8.
  if (type == mime::Plain || type == mime::PlainUtf8 || type == mime::Utf8String) {
    if (!Data_->hasFormat(t)) return std::nullopt;
    // Qt decodes the text from whatever the source declared.
    const QByteArray utf8 = Data_->text().toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
  }
  if (!Data_->hasFormat(t)) {
    // An offered image/png is returned as stored; only an image object without that type is
    // encoded here.
    if (type != mime::Png || !Data_->hasImage()) return std::nullopt;
    const QImage image = qvariant_cast<QImage>(Data_->imageData());
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return std::string(bytes.constData(), size_t(bytes.size()));
  }
  const QByteArray bytes = Data_->data(t);
  // Plain text comes as UTF-8 whatever set the source wrote it in; read as UTF-8, the letters of
  // another set would be lost.
  if (const QByteArray charset = ForeignCharsetOf(type); !charset.isEmpty()) {
    QStringDecoder decode(charset.constData());
    // An unknown charset falls through to returning the raw bytes unchanged.
    if (decode.isValid()) {
      const QByteArray utf8 = QString(decode(bytes)).toUtf8();
      return std::string(utf8.constData(), size_t(utf8.size()));
    }
  }
  return std::string(bytes.constData(), size_t(bytes.size()));
}

TQtClipboard::TQtClipboard() {
  if (QClipboard* c = QGuiApplication::clipboard())
    Connection_ = QObject::connect(c, &QClipboard::dataChanged, [this] {
      if (Changed_) Changed_();
    });
}

TQtClipboard::~TQtClipboard() { QObject::disconnect(Connection_); }

std::vector<std::string> TQtClipboard::Formats() const {
  QClipboard* c = QGuiApplication::clipboard();
  return TQtMimeSource(c ? c->mimeData() : nullptr).Formats();
}

std::optional<std::string> TQtClipboard::Data(const std::string& type) const {
  QClipboard* c = QGuiApplication::clipboard();
  return TQtMimeSource(c ? c->mimeData() : nullptr).Data(type);
}

bool TQtClipboard::Set(const std::vector<TMimeItem>& items) {
  QClipboard* c = QGuiApplication::clipboard();
  if (!c) return false;
  auto* data = new QMimeData;
  for (const TMimeItem& item : items) {
    const QByteArray bytes(item.Data.data(), qsizetype(item.Data.size()));
    if (item.Type == mime::Plain) {
      // Qt offers text/plain as UTF8_STRING and the older string targets too; programs that ask
      // for the type with its charset get the same bytes.
      data->setText(QString::fromUtf8(bytes));
      data->setData(QString::fromLatin1(mime::PlainUtf8), bytes);
    } else {
      data->setData(QString::fromStdString(item.Type), bytes);
    }
  }
  Own_ = data;
  c->setMimeData(data);  // the clipboard owns it from here on
  // Success means the clipboard now reports the very object just built.
  return c->mimeData() == data;
}

void TQtClipboard::Clear() {
  // Dropping the pointer makes HoldsOwnData false even if the clipboard still holds that data.
  Own_ = nullptr;
  if (QClipboard* c = QGuiApplication::clipboard()) c->clear();
}

bool TQtClipboard::HoldsOwnData() const {
  QClipboard* c = QGuiApplication::clipboard();
  return c && Own_ && c->mimeData() == Own_.data();
}
