// The single-instance channel over local sockets: one endpoint per running instance in a private
// per-user folder; both ends check that the peer runs as the same user; every query has a time-out.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shell/startup/single_instance.h"

class QLocalServer;

// A private folder of this user for sockets and temporary files: $XDG_RUNTIME_DIR when it is a
// folder of ours that nobody else may enter, else "quillmar-<uid>" in the system's temporary
// folder, made with mode 0700 and checked (ours, 0700, not a link). Empty when neither works.
std::string PrivateRuntimeFolder();

// Makes (or checks) Path as a folder of this user with mode 0700 that is no link; false otherwise.
bool EnsurePrivateFolder(const std::string& path);

// The folder holding the endpoints of the instances named InstanceName (empty when unavailable).
std::string InstanceEndpointFolder(const std::string& instanceName);

// True when the connected local socket Fd has a peer running as this user.
bool PeerIsSameUser(int fd);

// Frames: the query code, a 32-bit little-endian length and that many bytes of UTF-8 text; the
// answer is one byte.
constexpr uint32_t MaxInstanceQueryText = 64 * 1024;
constexpr int DefaultInstanceQueryTimeoutMs = 3000;

class TSocketInstanceChannel : public IInstanceChannel {
 public:
  // OwnEndpoint (when given) is left out of the list.
  TSocketInstanceChannel(std::string folder, std::string ownEndpoint = {},
                         int timeoutMs = DefaultInstanceQueryTimeoutMs);
  std::vector<TInstanceId> ListInstances() override;
  std::optional<uint8_t> Query(const TInstanceId& instance, uint8_t code, const std::string& text) override;
  // True unless nobody listens at the endpoint (which is then removed); a busy or hung instance
  // counts as alive.
  bool IsAlive(const TInstanceId& instance) const;

 private:
  std::string Folder_, OwnEndpoint_;
  int TimeoutMs_;
};

// The listening end of a running instance; its queries are answered on the Qt event loop.
class TInstanceServer {
 public:
  using THandler = std::function<uint8_t(uint8_t code, const std::string& text)>;
  TInstanceServer();
  ~TInstanceServer();
  // Listens on Folder/<pid>; false when that is impossible (the run then simply stays unreachable).
  bool Listen(const std::string& folder, THandler handler, int timeoutMs = DefaultInstanceQueryTimeoutMs);
  void Close();
  const std::string& EndpointPath() const { return Path_; }
  // Marks this instance as the most recently active one (it is found first).
  void Touch();

 private:
  std::unique_ptr<QLocalServer> Server_;
  std::string Path_;
  THandler Handler_;
  int TimeoutMs_ = DefaultInstanceQueryTimeoutMs;
};
