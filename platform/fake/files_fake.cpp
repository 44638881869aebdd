/*
 * Records each address handed to the opener and answers Succeed; the scope object installs it as
 * the platform opener and restores the previous opener on destruction.
 */
#include "platform/fake/files_fake.h"

namespace sysfiles {

bool TFakeUrlOpener::OpenUrl(const std::string& url) {
  Opened.push_back(url);
  return Succeed;
}

TScopedFakeUrlOpener::TScopedFakeUrlOpener() : Previous_(GetUrlOpener()) { PlatformServices().UrlOpener = &Opener; }
TScopedFakeUrlOpener::~TScopedFakeUrlOpener() { PlatformServices().UrlOpener = Previous_; }

}  // namespace sysfiles
