// Handing files to the desktop's mail program.
#pragma once
#include <functional>
#include <string>
#include <vector>

class IMailer {
 public:
  virtual ~IMailer() = default;
  // Opens a new message with the files attached; false when the mail program could not be started.
  virtual bool SendFiles(const std::vector<std::string>& files) = 0;
};

// xdg-email started with an argument list (never a shell string): a ";" or a quote in a file name
// stays part of the name.
class TXdgMailer : public IMailer {
 public:
  // Runs on the main thread when xdg-email, once started, ends in failure (no mail program).
  std::function<void()> FailedLater;
  bool SendFiles(const std::vector<std::string>& files) override;
  // The arguments SendFiles passes.
  static std::vector<std::string> Arguments(const std::vector<std::string>& files);
};
