// Headless keyboard layouts: fixed US English and Russian tables, any list of installed layouts.
// "us" with any variant types as "us"; a layout other than "us" and "ru" has no keys.
#pragma once
#include <utility>

#include "platform/keyboard.h"

class TFakeKeyboardLayouts : public IKeyboardLayouts {
 public:
  explicit TFakeKeyboardLayouts(std::vector<TKeyboardLayoutName> installed = {{"us", ""}, {"ru", ""}}, int active = 0)
      : Installed(std::move(installed)), Active(active) {}

  std::vector<TKeyboardLayoutName> InstalledLayouts() override { return Installed; }
  int ActiveLayout() override { return Active; }
  std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName& layout) override;

  void SetInstalled(std::vector<TKeyboardLayoutName> installed) { Installed = std::move(installed); }
  void SetActive(int active) { Active = active; }
  // Gives a layout name a table of its own (it wins over the fixed ones).
  void SetKeys(const TKeyboardLayoutName& layout, std::vector<TKeyCharacter> keys);

 private:
  std::vector<TKeyboardLayoutName> Installed;
  int Active;
  std::vector<std::pair<TKeyboardLayoutName, std::vector<TKeyCharacter>>> Custom;
};
