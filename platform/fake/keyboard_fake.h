// Headless keyboard layouts: fixed US English and Russian tables, any list of installed layouts.
// "us" with any variant types as "us"; a layout other than "us" and "ru" has no keys.
#pragma once
#include <utility>

#include "platform/keyboard.h"

class TFakeKeyboardLayouts : public IKeyboardLayouts {
 public:
  explicit TFakeKeyboardLayouts(std::vector<TKeyboardLayoutName> installed = {{"us", ""}, {"ru", ""}}, int active = 0)
      : Installed_(std::move(installed)), Active_(active) {}

  std::vector<TKeyboardLayoutName> InstalledLayouts() override { return Installed_; }
  int ActiveLayout() override { return Active_; }
  std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName& layout) override;

  void SetInstalled(std::vector<TKeyboardLayoutName> installed) { Installed_ = std::move(installed); }
  void SetActive(int active) { Active_ = active; }
  // Gives a layout name a table of its own (it wins over the fixed ones).
  void SetKeys(const TKeyboardLayoutName& layout, std::vector<TKeyCharacter> keys);

 private:
  std::vector<TKeyboardLayoutName> Installed_;
  int Active_;
  std::vector<std::pair<TKeyboardLayoutName, std::vector<TKeyCharacter>>> Custom_;
};
