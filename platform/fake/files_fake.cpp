#include "platform/fake/files_fake.h"

namespace sysfiles {

bool TFakeUrlOpener::OpenUrl(const std::string& url) {
  Opened.push_back(url);
  return Succeed;
}

TScopedFakeUrlOpener::TScopedFakeUrlOpener() : Previous_(GetUrlOpener()) { SetUrlOpener(&Opener); }
TScopedFakeUrlOpener::~TScopedFakeUrlOpener() { SetUrlOpener(Previous_); }

}  // namespace sysfiles
