// Keyboard layouts through libxkbcommon and the xkb-data keymaps. On an X server the layouts are
// the server's groups and the active one is the group the user switched to; without one (another
// display platform, offscreen) they are the configured ones (ConfiguredKeyboardLayouts) and the
// first is active.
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
  int ActiveLayout() override;
  std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName& layout) override;

 private:
  struct TContext;
  std::string KeyboardFile_;
  std::unique_ptr<TContext> Context_;
  std::map<std::pair<std::string, std::string>, std::vector<TKeyCharacter>> Cache_;
};
