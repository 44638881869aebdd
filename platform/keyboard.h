// The keyboard layouts the user has configured and what their keys type.
// Keys are named by the virtual-key code of their position on a US keyboard, so the same physical
// key carries the same code on every layout.
#pragma once
#include <string>
#include <vector>

struct TKeyboardLayoutName {
  std::string Layout;   // XKB layout name: "us", "ru", "de" ...
  std::string Variant;  // XKB variant, often empty
  bool operator==(const TKeyboardLayoutName&) const = default;
};

// One character that a key types: without Shift (Level 0) or with Shift (Level 1).
struct TKeyCharacter {
  int VirtualKey;
  int Level;
  char32_t Char;
};

class IKeyboardLayouts {
 public:
  virtual ~IKeyboardLayouts() = default;
  // In the user's order; never empty (a lone "us" when nothing is configured).
  virtual std::vector<TKeyboardLayoutName> InstalledLayouts() = 0;
  // The index in InstalledLayouts of the active layout; 0 where the desktop does not say.
  virtual int ActiveLayout() = 0;
  // What every key of the typing block types on the layout; empty for a layout that is unknown.
  virtual std::vector<TKeyCharacter> KeyCharacters(const TKeyboardLayoutName& layout) = 0;
};

// The backend the layout manager asks; not owned. Without one, the manager sees no layouts.
void SetKeyboardLayouts(IKeyboardLayouts* layouts);
IKeyboardLayouts* GetKeyboardLayouts();

// The layouts the user configured, for backends that have no desktop to ask: XKB_DEFAULT_LAYOUT
// and XKB_DEFAULT_VARIANT, else XKBLAYOUT and XKBVARIANT of the given keyboard file
// (/etc/default/keyboard), else "us".
std::vector<TKeyboardLayoutName> ConfiguredKeyboardLayouts(const std::string& keyboardFile = "/etc/default/keyboard");

// The layouts an X server's rule names give (rules, model, layouts, variants and options, each
// ended by a zero byte), in the order of the server's groups; empty when the record names none,
// or names one that cannot be a keymap's name, for then the groups would not match the list.
std::vector<TKeyboardLayoutName> LayoutsOfXkbRuleNames(const std::string& ruleNames);
