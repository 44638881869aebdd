// A web server on the loopback interface for tests of the update check: every request gets the
// scripted reply. Runs on the test's thread; the code under test spins the event loop.
#pragma once
#include <functional>
#include <memory>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/check_for_updates.h"

namespace qmtest {

// Answers every request with Reply; Stall keeps the connection open after it. With DripMs the
// reply's head goes at once and its body one byte every DripMs milliseconds, counted in Dripped.
class TLoopbackServer {
 public:
  QByteArray Reply;
  bool Stall = false;
  int DripMs = 0;
  int Dripped = 0;  // body bytes sent so far by dripping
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
          if (DripMs > 0) {
            Drip(socket);
            return;
          }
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
  void Drip(QTcpSocket* socket) {
    const qsizetype headEnd = Reply.indexOf("\r\n\r\n");
    const qsizetype bodyStart = headEnd < 0 ? Reply.size() : headEnd + 4;
    socket->write(Reply.left(bodyStart));
    auto* timer = new QTimer(socket);
    auto next = std::make_shared<qsizetype>(bodyStart);
    QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, next] {
      if (*next >= Reply.size()) {
        timer->stop();
        if (!Stall) socket->disconnectFromHost();
        return;
      }
      socket->write(Reply.mid((*next)++, 1));
      socket->flush();
      ++Dripped;
    });
    timer->start(DripMs);
  }

  QTcpServer Server_;
};

inline QByteArray HttpReply(const char* status, const QByteArray& body, bool withLength = true, const char* length = nullptr) {
  QByteArray r = QByteArray("HTTP/1.0 ") + status + "\r\nContent-Type: text/plain\r\n";
  if (length) r += QByteArray("Content-Length: ") + length + "\r\n";
  else if (withLength) r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

}  // namespace qmtest
