#include "platform/qt/keyboard_xkb.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>
// The header names a field "explicit", a word C++ keeps for itself.
#define explicit explicit_field
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon.h>

namespace {

struct TKeyPosition {
  int EvdevCode;
  int VirtualKey;
};

// The typing block by evdev code, with the virtual key of each position on a US keyboard.
constexpr TKeyPosition KeyPositions[] = {
    {41, 0xC0}, {2, '1'}, {3, '2'}, {4, '3'}, {5, '4'}, {6, '5'}, {7, '6'}, {8, '7'}, {9, '8'}, {10, '9'},
    {11, '0'}, {12, 0xBD}, {13, 0xBB},
    {16, 'Q'}, {17, 'W'}, {18, 'E'}, {19, 'R'}, {20, 'T'}, {21, 'Y'}, {22, 'U'}, {23, 'I'}, {24, 'O'},
    {25, 'P'}, {26, 0xDB}, {27, 0xDD}, {43, 0xDC},
    {30, 'A'}, {31, 'S'}, {32, 'D'}, {33, 'F'}, {34, 'G'}, {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'},
    {39, 0xBA}, {40, 0xDE},
    {86, 0xE2}, {44, 'Z'}, {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'}, {51, 0xBC},
    {52, 0xBE}, {53, 0xBF},
    {57, 0x20}, {28, 0x0D}, {15, 0x09}, {14, 0x08}, {1, 0x1B},
};

constexpr int XkbEvdevOffset = 8;  // XKB keycodes are evdev codes plus 8

template <class TReply>
using TXcbKeyboardReply = std::unique_ptr<TReply, decltype(&std::free)>;

// The toolkit's own connection when the program runs on an X server: the one whose keyboard the
// user types on, with the keyboard extension already set up.
xcb_connection_t* KeyboardServer() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The atom of the server's rule names, asked once a connection: an atom lasts as long as the
// server, and the layouts are read on every typed character.
xcb_atom_t RuleNamesAtom(xcb_connection_t* c) {
  static xcb_connection_t* askedOn = nullptr;
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (askedOn != c) {
    static const char Name[] = "_XKB_RULES_NAMES";
    TXcbKeyboardReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(Name)), Name), nullptr), &std::free);
    atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // An atom the server does not have yet may come later, when a keymap is first set.
    askedOn = atom == XCB_ATOM_NONE ? nullptr : c;
  }
  return atom;
}

// The server's layouts, in group order; empty when it does not say.
std::vector<TKeyboardLayoutName> ServerLayouts(xcb_connection_t* c) {
  const xcb_atom_t atom = RuleNamesAtom(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (atom == XCB_ATOM_NONE || !screen) return {};
  // 1024 words is far more than any set of rule names takes.
  TXcbKeyboardReply<xcb_get_property_reply_t> property(
      xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, atom, XCB_ATOM_STRING, 0, 1024), nullptr),
      &std::free);
  if (!property || property->format != 8) return {};
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(property.get()));
  const int length = xcb_get_property_value_length(property.get());
  if (!bytes || length <= 0) return {};
  return LayoutsOfXkbRuleNames(std::string(bytes, size_t(length)));
}

}  // namespace

struct TXkbKeyboardLayouts::TContext {
  xkb_context* Ctx = nullptr;
  ~TContext() {
    if (Ctx) xkb_context_unref(Ctx);
  }
};

TXkbKeyboardLayouts::TXkbKeyboardLayouts(std::string keyboardFile)
    : KeyboardFile_(std::move(keyboardFile)), Context_(std::make_unique<TContext>()) {
  // Names come from us, never from the XKB_DEFAULT_* variables behind our back.
  Context_->Ctx = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  // An unknown layout name is an empty table here, not a message on the terminal.
  if (Context_->Ctx) xkb_context_set_log_level(Context_->Ctx, XKB_LOG_LEVEL_CRITICAL);
}

TXkbKeyboardLayouts::~TXkbKeyboardLayouts() = default;

std::vector<TKeyboardLayoutName> TXkbKeyboardLayouts::InstalledLayouts() {
  if (xcb_connection_t* c = KeyboardServer()) {
    std::vector<TKeyboardLayoutName> layouts = ServerLayouts(c);
    if (!layouts.empty()) return layouts;
  }
  return ConfiguredKeyboardLayouts(KeyboardFile_);
}

int TXkbKeyboardLayouts::ActiveLayout() {
  xcb_connection_t* c = KeyboardServer();
  // The group counts in the server's list only; the configured list has no active entry.
  if (!c) return 0;
  const size_t count = ServerLayouts(c).size();
  if (count == 0) return 0;
  TXcbKeyboardReply<xcb_xkb_get_state_reply_t> state(
      xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr), &std::free);
  if (!state || state->group >= count) return 0;
  return int(state->group);
}

std::vector<TKeyCharacter> TXkbKeyboardLayouts::KeyCharacters(const TKeyboardLayoutName& layout) {
  const auto key = std::make_pair(layout.Layout, layout.Variant);
  if (auto it = Cache_.find(key); it != Cache_.end()) return it->second;

  std::vector<TKeyCharacter> keys;
  if (Context_->Ctx) {
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layout.Layout.c_str();
    names.variant = layout.Variant.c_str();
    names.options = "";
    if (xkb_keymap* keymap = xkb_keymap_new_from_names(Context_->Ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
      xkb_state* plain = xkb_state_new(keymap);
      xkb_state* shifted = xkb_state_new(keymap);
      const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
      if (plain && shifted && shift != XKB_MOD_INVALID) {
        xkb_state_update_mask(shifted, xkb_mod_mask_t(1) << shift, 0, 0, 0, 0, 0);
        for (const auto& pos : KeyPositions) {
          const xkb_keycode_t code = xkb_keycode_t(pos.EvdevCode + XkbEvdevOffset);
          for (int level = 0; level < 2; ++level) {
            const uint32_t ch = xkb_state_key_get_utf32(level ? shifted : plain, code);
            if (ch) keys.push_back({pos.VirtualKey, level, char32_t(ch)});
          }
        }
      }
      if (plain) xkb_state_unref(plain);
      if (shifted) xkb_state_unref(shifted);
      xkb_keymap_unref(keymap);
    }
  }
  Cache_.emplace(key, keys);
  return keys;
}
