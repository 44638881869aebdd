// What the "Symbols" window does, without its widgets: the character map's font and language,
// the list of special symbols with their commands and hot keys, the status-bar text, inserting
// into the active document and the state kept in the settings. The window and tests drive it;
// the program around it comes in through hooks.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "editor/char_map.h"

class TDocument;
struct TInsertSymbolFormState;

struct TSpecialSymbolToInsert {
  char Symbol;
  std::string Name;
  int32_t Command;
};

// The rows of the special list in their order: the character (Windows-1252), the message of its
// name and the command that types it.
struct TSpecialSymbolRow {
  uint8_t Symbol;
  int32_t NameMessage;
  int32_t Command;
};
extern const std::span<const TSpecialSymbolRow> SpecialSymbolRows;

class TInsertSymbolModel {
 public:
  static constexpr int32_t HelpTopic = 7000;
  enum TPage : uint8_t { pgSymbols = 0, pgSpecialSymbols = 1 };

  struct THooks {
    std::function<TDocument*()> ActiveDocument = [] { return nullptr; };
    std::function<void(int32_t command)> ExecuteCommand = [](int32_t) {};
    // The main window's status bar: a message in place of the panels, and its normal content.
    std::function<void(const std::string& text)> ShowStatusMessage = [](const std::string&) {};
    std::function<void()> StatusBarNormal = [] {};
    // The text of a command's first hot key ("" for none).
    std::function<std::string(int32_t command)> HotKeyText = [](int32_t) { return std::string(); };
    // The face the system names for "Symbol" ("" for none): a symbol font whatever its encoding,
    // as a desktop's own is mostly a Unicode face.
    std::function<std::string()> SymbolFace = [] { return std::string(); };
  };

  // Dpi scales the character map's cells.
  explicit TInsertSymbolModel(int32_t dpi = 96);
  TInsertSymbolModel(const TInsertSymbolModel&) = delete;
  TInsertSymbolModel& operator=(const TInsertSymbolModel&) = delete;

  THooks Hooks;
  // The map whose selection and font the window shows (the window's control owns it when there
  // is one, else the model's own).
  TCharMap& CharMap() { return *CharMap_; }
  const TCharMap& CharMap() const { return *CharMap_; }
  void UseCharMap(TCharMap& map);

  // Creation: the names of the special symbols, the settings' font, language and symbol with
  // the map's fonts, the first special row, the settings' page, the font list from the font
  // manager.
  void Load(const TInsertSymbolFormState& state);
  // What the settings keep of the window.
  TInsertSymbolFormState State() const;

  const std::vector<TSpecialSymbolToInsert>& SpecialSymbols() const { return SpecialSymbols_; }
  int32_t SpecialIndex = 0;
  const std::vector<std::string>& FontNames() const { return FontNames_; }

  // What the controls show: the font box's entry (the map's font, or "Symbol" or the face standing
  // in for it when that is not listed; -1 when none is), whether the language label and box are shown (not for a symbol
  // font) and the language box's entry (-1 when the language is not listed).
  int32_t FontIndex() const;
  bool ShowsLanguage() const;
  int32_t LanguageIndex() const;
  bool IsSymbolFont(const std::string& fontName) const;

  // A font or language chosen in its box: stored in the map and its fonts made again.
  void SetFont(const std::string& fontName);
  void SetLanguage(uint32_t language);

  // The page shown and whether the window is the active one; either change, and a new
  // selection, refreshes the status bar.
  uint8_t Page() const { return Page_; }
  void SetPage(uint8_t page);
  bool Active() const { return Active_; }
  void SetActive(bool active);
  void UpdateStatusBar();
  // "Symbol code: n" of the selected code.
  std::string StatusText() const;

  // Insert (button or double-click): on the symbols page the selected code in the map's font at
  // the caret of the active document, as one operation; on the special page the row's command.
  void Insert();
  // The hot-key text of a special row's command.
  std::string HotKeyTextOf(int32_t row) const;

 private:
  void Connect(TCharMap& map);

  TCharMap OwnMap_;
  TCharMap* CharMap_ = &OwnMap_;
  std::vector<TSpecialSymbolToInsert> SpecialSymbols_;
  std::vector<std::string> FontNames_;
  std::string KeptFont_;  // the settings' font while the map stands in with an installed one
  std::string DefaultFace_ = "Symbol";  // the face Symbol is drawn in
  uint8_t Page_ = pgSymbols;
  bool Active_ = false;
  bool StatusShown_ = false;
};
