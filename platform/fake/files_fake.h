// Headless stand-in for the desktop's address handler: records what would open.
#pragma once
#include <string>
#include <vector>

#include "platform/files.h"

namespace sysfiles {

class TFakeUrlOpener final : public IUrlOpener {
 public:
  bool OpenUrl(const std::string& url) override;

  std::vector<std::string> Opened;  // every address handed over, in order
  bool Succeed = true;              // the answer the fake desktop gives
};

// Installs a fake opener for the lifetime of the object and restores the previous one after.
class TScopedFakeUrlOpener {
 public:
  TScopedFakeUrlOpener();
  ~TScopedFakeUrlOpener();
  TScopedFakeUrlOpener(const TScopedFakeUrlOpener&) = delete;
  TScopedFakeUrlOpener& operator=(const TScopedFakeUrlOpener&) = delete;
  TFakeUrlOpener Opener;

 private:
  IUrlOpener* Previous_;
};

}  // namespace sysfiles
