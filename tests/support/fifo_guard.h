// A FIFO that the code under test must never open for reading: were it opened, the reader would
// wait for a writer for good. The guard plays that writer after a grace period (it opens the
// FIFO's other end and closes it at once, which ends the read), so that the fault fails the test
// instead of hanging it; Released() says whether it had to.
#pragma once
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qmtest {

class TFifoGuard {
 public:
  explicit TFifoGuard(std::string path, std::chrono::milliseconds grace = std::chrono::milliseconds(3000))
      : Path_(std::move(path)), Made_(::mkfifo(Path_.c_str(), 0600) == 0), Grace_(grace) {
    Watcher_ = std::thread([this] { Watch(); });
  }
  TFifoGuard(const TFifoGuard&) = delete;
  TFifoGuard& operator=(const TFifoGuard&) = delete;
  ~TFifoGuard() { Stop(); }

  bool Made() const { return Made_; }
  // Ends the watch; after it, Released() is final.
  void Stop() {
    Done_ = true;
    if (Watcher_.joinable()) Watcher_.join();
  }
  bool Released() const { return Released_; }

 private:
  void Watch() {
    const auto until = std::chrono::steady_clock::now() + Grace_;
    while (!Done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Past the grace period, a reader that waits is let go (opening without a reader fails).
    while (!Done_) {
      const int fd = ::open(Path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        Released_ = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::string Path_;
  bool Made_;
  std::chrono::milliseconds Grace_;
  std::atomic<bool> Done_{false}, Released_{false};
  std::thread Watcher_;
};

}  // namespace qmtest
