// A web server on the loopback interface for tests of the update check: every request gets the
// scripted reply. Runs on the test's thread; the code under test spins the event loop.
#pragma once
#include <functional>
#include <memory>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include "dialogs/check_for_updates.h"

namespace qmtest {

// Answers every request with Reply; Stall keeps the connection open after it.
class TLoopbackServer {
 public:
  QByteArray Reply;
  bool Stall = false;
  std::function<void()> OnRequest;
  QByteArray LastRequest;
  int Requests = 0;

  TLoopbackServer() {
    QObject::connect(&Server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = Server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          buffer->append(socket->readAll());
          if (!buffer->contains("\r\n\r\n")) return;
          LastRequest = *buffer;
          ++Requests;
          buffer->clear();
          if (OnRequest) OnRequest();
          socket->write(Reply);
          socket->flush();
          if (!Stall) socket->disconnectFromHost();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    EXPECT_TRUE(Server_.listen(QHostAddress::LocalHost));
  }
  TUpdateServer Address() const { return MakeUpdateServer("http", "127.0.0.1", Server_.serverPort()); }
  void Close() { Server_.close(); }

 private:
  QTcpServer Server_;
};

inline QByteArray HttpReply(const char* status, const QByteArray& body, bool withLength = true, const char* length = nullptr) {
  QByteArray r = QByteArray("HTTP/1.0 ") + status + "\r\nContent-Type: text/plain\r\n";
  if (length) r += QByteArray("Content-Length: ") + length + "\r\n";
  else if (withLength) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

}  // namespace qmtest
