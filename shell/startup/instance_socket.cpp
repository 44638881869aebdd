/*
 * Carries the single-instance channel over local sockets. Each running instance listens through
 * TInstanceServer on a socket named by its pid, inside a per-user folder of mode 0700 built by
 * InstanceEndpointFolder. TSocketInstanceChannel lists the sockets in that folder, newest first by
 * modification time, and sends one framed query per connection, then reads a one-byte answer. Both
 * ends drop peers of another user using SO_PEERCRED. The client removes endpoints where the
 * connection is refused. Touch refreshes the socket's modification time so the most recently
 * active instance is listed first.
 */
#include "shell/startup/instance_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "platform/byte_order.h"

namespace {

// lstat refuses a symbolic link to a folder; any group or other permission bit also fails the
// check.
bool IsPrivateFolderOfOurs(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// A socket path must fit the address structure.
bool FitsSocketAddress(const std::string& path) { return path.size() < sizeof(sockaddr_un{}.sun_path); }

// Out is filled only when the path is a socket owned by this user.
bool IsOurSocket(const std::string& path, struct stat* out = nullptr) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) return false;
  if (out) *out = st;
  return true;
}

// At most nine digits, so the value cannot overflow a long. "007" gives 7, and zero is refused, as
// are "." and ".." because they are not digits.
bool ParsePid(const std::string& name, pid_t& pid) {
  if (name.empty() || name.size() > 9) return false;
  long v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v <= 0) return false;
  pid = pid_t(v);
  return true;
}

}  // namespace

// An existing entry (EEXIST) is accepted and then checked, so another user's folder, an open one
// or a link fails.
bool EnsurePrivateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolderOfOurs(path);
}

std::string PrivateRuntimeFolder() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // XDG_RUNTIME_DIR is used only when it is absolute and passes the ownership and mode check.
  if (xdg && *xdg == '/' && IsPrivateFolderOfOurs(xdg)) return xdg;
  std::error_code ec;
  std::string tmp = std::filesystem::temp_directory_path(ec).string();
  if (ec || tmp.empty()) tmp = "/tmp";
  // For example, uid 1000 with temp "/tmp" gives "/tmp/quillmar-1000".
  const std::string own = tmp + "/quillmar-" + std::to_string(getuid());
  return EnsurePrivateFolder(own) ? own : std::string();
}

std::string InstanceEndpointFolder(const std::string& instanceName) {
  // A name with a slash is refused, so the result stays under base/quillmar. Each level is made
  // and checked in turn; for example, "main" gives base/quillmar/main.
  if (instanceName.empty() || instanceName.find('/') != std::string::npos) return {};
  const std::string base = PrivateRuntimeFolder();
  if (base.empty()) return {};
  const std::string quillmar = base + "/quillmar";
  if (!EnsurePrivateFolder(quillmar)) return {};
  const std::string folder = quillmar + "/" + instanceName;
  if (!EnsurePrivateFolder(folder)) return {};
  return folder;
}

bool PeerIsSameUser(int fd) {
  struct ucred cred;
  socklen_t len = sizeof(cred);
  // False when the option fails or returns a short structure.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
  return cred.uid == getuid();
}

// ---- client

TSocketInstanceChannel::TSocketInstanceChannel(std::string folder, std::string ownEndpoint, int timeoutMs)
    : Folder_(std::move(folder)), OwnEndpoint_(std::move(ownEndpoint)), TimeoutMs_(timeoutMs) {}

std::vector<TInstanceId> TSocketInstanceChannel::ListInstances() {
  struct TEntry {
    std::string Path;
    timespec Modified;
    pid_t Pid;
  };
  std::vector<TEntry> entries;
  // The folder is checked again on each listing, in case it was replaced since the channel was
  // made.
  if (Folder_.empty() || !IsPrivateFolderOfOurs(Folder_)) return {};
  DIR* dir = opendir(Folder_.c_str());
  if (!dir) return {};
  while (dirent* e = readdir(dir)) {
    pid_t pid = 0;
    // Only all-digit names are endpoints; other entries are skipped.
    if (!ParsePid(e->d_name, pid)) continue;
    const std::string path = Folder_ + "/" + e->d_name;
    // A full-path comparison, so OwnEndpoint must be written as Folder/pid exactly as Listen
    // builds it.
    if (path == OwnEndpoint_) continue;
    struct stat st;
    if (!IsOurSocket(path, &st)) continue;
    entries.push_back({path, st.st_mtim, pid});
  }
  closedir(dir);
  // Newest first; equal times are ordered by nanoseconds, then the larger pid first.
  std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
    if (a.Modified.tv_sec != b.Modified.tv_sec) return a.Modified.tv_sec > b.Modified.tv_sec;
    if (a.Modified.tv_nsec != b.Modified.tv_nsec) return a.Modified.tv_nsec > b.Modified.tv_nsec;
    return a.Pid > b.Pid;
  });
  std::vector<TInstanceId> ids;
  for (const TEntry& e : entries) ids.push_back(e.Path);
  return ids;
}

std::optional<uint8_t> TSocketInstanceChannel::Query(const TInstanceId& instance, uint8_t code,
                                                     const std::string& text) {
  // A query whose path fails these checks is never sent.
  if (text.size() > MaxInstanceQueryText || !FitsSocketAddress(instance) || !IsOurSocket(instance))
    return std::nullopt;
  QElapsedTimer clock;
  clock.start();
  // One budget covers connecting, writing and reading. It is at least 1 ms, so a spent budget
  // never passes zero or a negative, which Qt takes as "no time-out".
  const auto remaining = [&] { return std::max<int>(1, TimeoutMs_ - int(clock.elapsed())); };

  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(instance));
  if (!socket.waitForConnected(remaining())) {
    // Nobody listens there: left behind by an instance that ended without closing it. (Whether
    // its process lives is no test: another pid namespace may share this folder.)
    if (socket.error() == QLocalSocket::ConnectionRefusedError) unlink(instance.c_str());
    return std::nullopt;
  }
  // The peer is checked only after the connection is made, because SO_PEERCRED needs a connected
  // socket.
  if (!PeerIsSameUser(int(socket.socketDescriptor()))) {
    socket.abort();
    return std::nullopt;
  }
  QByteArray frame;
  // A frame is one code byte, a four-byte length and the text; "ab" makes 7 bytes.
  frame.append(char(code & InstanceQueryMask));
  byteorder::AppendLE32(frame, uint32_t(text.size()));
  frame.append(text.data(), qsizetype(text.size()));
  socket.write(frame);
  while (socket.bytesToWrite() > 0)
    if (clock.elapsed() >= TimeoutMs_ || !socket.waitForBytesWritten(remaining())) return std::nullopt;
  while (socket.bytesAvailable() < 1) {
    if (clock.elapsed() >= TimeoutMs_ || !socket.waitForReadyRead(remaining())) return std::nullopt;
  }
  // Only the first answer byte is read; anything after it is ignored.
  char answer = 0;
  socket.read(&answer, 1);
  socket.disconnectFromServer();
  return uint8_t(answer);
}

// Unlike Query, this waits the full time-out on its own. A time-out or any other error counts as
// alive. A missing server returns false without unlinking anything.
bool TSocketInstanceChannel::IsAlive(const TInstanceId& instance) const {
  if (!FitsSocketAddress(instance) || !IsOurSocket(instance)) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(instance));
  if (socket.waitForConnected(TimeoutMs_)) {
    socket.abort();
    return true;
  }
  if (socket.error() == QLocalSocket::ConnectionRefusedError || socket.error() == QLocalSocket::ServerNotFoundError) {
    if (socket.error() == QLocalSocket::ConnectionRefusedError) unlink(instance.c_str());
    return false;
  }
  return true;
}

// ---- server

TInstanceServer::TInstanceServer() = default;
TInstanceServer::~TInstanceServer() { Close(); }

bool TInstanceServer::Listen(const std::string& folder, THandler handler, int timeoutMs) {
  // Closing first means a second Listen replaces the earlier endpoint instead of leaving it
  // behind.
  Close();
  if (folder.empty() || !IsPrivateFolderOfOurs(folder)) return false;
  const std::string path = folder + "/" + std::to_string(getpid());
  if (!FitsSocketAddress(path)) return false;
  Handler_ = std::move(handler);
  TimeoutMs_ = timeoutMs;
  unlink(path.c_str());  // an endpoint of an earlier process with our pid
  Server_ = std::make_unique<QLocalServer>();
  // UserAccessOption limits access to the socket file to this user.
  Server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!Server_->listen(QString::fromStdString(path))) {
    Server_.reset();
    return false;
  }
  Path_ = path;
  // Server_ is the context, so the handler goes with the server and never runs after Close.
  QObject::connect(Server_.get(), &QLocalServer::newConnection, Server_.get(), [this] {
    while (QLocalSocket* socket = Server_->nextPendingConnection()) {
      // A socket deletes itself once it disconnects, so no socket is kept here.
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (!PeerIsSameUser(int(socket->socketDescriptor()))) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      // A peer that never completes its frame is dropped.
      QTimer::singleShot(TimeoutMs_, socket, [socket] { socket->abort(); });
      // One buffer per connection, kept alive by the readyRead lambda that captures it.
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // Waits for the five header bytes: the code and the length.
        if (buffer->size() < 5) return;
        uint32_t length = 0;
        // Little-endian: bytes 02 00 00 00 give a length of 2.
        for (int i = 0; i < 4; ++i) length |= uint32_t(uint8_t((*buffer)[1 + i])) << (8 * i);
        // The length is checked before waiting for the body, so a too-long declared length is
        // refused at once.
        if (length > MaxInstanceQueryText) {
          socket->abort();
          return;
        }
        // The frame must be exactly 5 + length bytes long; a short one waits for more data.
        if (uint32_t(buffer->size()) < 5 + length) return;
        if (uint32_t(buffer->size()) > 5 + length) {  // one query per connection
          socket->abort();
          return;
        }
        const uint8_t code = uint8_t((*buffer)[0]);
        const std::string text(buffer->constData() + 5, length);
        buffer->clear();
        uint8_t answer = 0;
        try {
          // With no handler set, every query is answered 0.
          answer = Handler_ ? Handler_(code, text) : 0;
        } catch (...) {
          answer = 0;  // the handler reports its own failures; the peer only learns "no"
        }
        const char byte = char(answer);
        // One answer byte per connection; flush sends it before the disconnect.
        socket->write(&byte, 1);
        socket->flush();
        socket->disconnectFromServer();
      });
    }
  });
  Touch();
  return true;
}

// A second call does nothing, because both members are cleared. Unlinking the path keeps clients
// from finding a closed endpoint.
void TInstanceServer::Close() {
  if (Server_) {
    Server_->close();
    Server_.reset();
  }
  if (!Path_.empty()) {
    unlink(Path_.c_str());
    Path_.clear();
  }
}

void TInstanceServer::Touch() {
  // Null times set both times to now; the flag touches the socket itself, not a link's target.
  if (!Path_.empty()) utimensat(AT_FDCWD, Path_.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}
