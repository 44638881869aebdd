// libFuzzer target: the update server's answer as the dialog reads it, and the addresses it makes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dialogs/check_for_updates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  TCheckUpdateModel model;
  model.Server = MakeUpdateServer("https", "updates.example", 0);
  model.OwnVersion = "1.0.3.66";
  model.TakeAnswer(answer);
  if (model.Info.Text.size() > MaxUpdateTextLength + 4) __builtin_trap();
  const std::string address = model.UpdateAddress();
  // Whatever the answer says, only our server or an http(s) page is opened.
  if (!address.empty() && address.rfind("https://updates.example:443/", 0) != 0 && WebPageAddress(address).empty())
    __builtin_trap();
  (void)model.NewerText();
  (void)VersionNumber(answer);
  return 0;
}
