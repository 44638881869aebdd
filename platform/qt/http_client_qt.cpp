#include "platform/qt/http_client_qt.h"

#include <optional>
#include <string_view>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// The errors that mean no reply could begin.
bool ConnectionFailure(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownNetworkError: return true;
    default: return false;
  }
}

}  // namespace

THttpEnd TQtHttpClient::Get(const std::string& url, const std::string& userAgent, IHttpReceiver& receiver) {
  // Through the system's proxy settings (the proxy variables, or the desktop's own where Qt reads
  // them), looked up for each request, so that a change reaches the next check.
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(QString::fromUtf8(url)));
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromUtf8(userAgent));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Accept-Encoding", "identity");
  request.setTransferTimeout(60000);

  bool stopped = false, headSeen = false, finished = false;
  THttpEnd end = THttpEnd::Complete;
  QNetworkReply* reply = network.get(request);
  QEventLoop loop;
  auto stop = [&] {
    if (stopped) return;
    stopped = true;
    // Aborted from the loop, not from inside the reply's own signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  };
  // The head once, as soon as the reply has one.
  auto head = [&] {
    if (headSeen || stopped) return;
    headSeen = true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    std::optional<int64_t> announced;
    if (length.isValid()) announced = length.toLongLong();
    if (!receiver.Head(status.isValid() ? status.toInt() : 0, announced)) stop();
  };
  auto body = [&] {
    head();
    if (stopped) return;
    const QByteArray piece = reply->readAll();
    if (!piece.isEmpty() && !receiver.Body(std::string_view(piece.constData(), size_t(piece.size())))) stop();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, head);
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, body);
  QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
    finished = true;
    if (!stopped) {
      const QNetworkReply::NetworkError error = reply->error();
      if (!headSeen && error != QNetworkReply::NoError && ConnectionFailure(error)) {
        end = THttpEnd::NoConnection;
      } else {
        body();
        if (!stopped && error != QNetworkReply::NoError) end = THttpEnd::Broken;
      }
    }
    loop.quit();
  });
  // The receiver's Cancel is read here, on this thread, between network events.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!receiver.KeepGoing()) stop();
  });
  poll.start(20);
  if (!finished && !reply->isFinished()) loop.exec();
  poll.stop();
  reply->deleteLater();
  return stopped ? THttpEnd::Complete : end;
}
