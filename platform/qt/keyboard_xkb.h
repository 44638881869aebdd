// Keyboard layouts through libxkbcommon and the xkb-data keymaps. The layouts are the configured
// ones (ConfiguredKeyboardLayouts); no desktop is asked for the active one, so it is the first.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/keyboard.h"

class TXkbKeyboardLayouts : public IKeyboardLayouts {
 public:
  // The keyboard file is read on every InstalledLayouts call, so a changed configuration shows.
  explicit TXkbKeyboardLayouts(std::string keyboardFile = "/etc/default/keyboard");
  ~TXkbKeyboardLayouts() override;

  std::vector<TKeyboardLayoutName> InstalledLayouts() override;
  int ActiveLayout() override { return 0; }
  std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName& layout) override;

 private:
  struct TContext;
  std::string KeyboardFile_;
  std::unique_ptr<TContext> Context_;
  std::map<std::pair<std::string, std::string>, std::vector<TKeyCharacter>> Cache_;
};
