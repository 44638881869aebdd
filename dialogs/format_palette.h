// The format palette: a list of named character formats that the user keeps, the toolbar's brush
// menu shows as samples and the format picker adds to. The formats are the styles of a headless
// document (style 0, its Normal style, is not one of them), stored as RTF in the per-user folder.
// Indexes in this interface count the formats from 0: format i is style i + 1.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "document/formats.h"

class TDocument;

inline constexpr int32_t MsgNewFormatName = msgFormat8200;     // "Format %d"
inline constexpr int32_t MsgCustomPaletteName = msgMyPaletteFpl;  // "My Palette %d.fpl"
inline constexpr const char* DefaultPaletteFileName = "Format Palette.fpl";

// How a format is drawn as a sample: its name in its own font, at a size kept readable.
struct TPaletteSample {
  std::string Name;
  std::string FontName;  // empty: the default font
  int32_t HalfPoints = 22;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  bool AutoColor = true;
  uint32_t Color = 0;   // RGB as 0x00BBGGRR, when not AutoColor
  int32_t Spacing = 0;  // twips after each character
  int32_t Script = 0;   // 0 none, 1 superscript, 2 subscript
  int32_t Offset = 0;   // points the text is raised (negative: lowered)
};

class TFormatPalette {
 public:
  // Reads FileName when it exists and is readable; otherwise the default palette.
  explicit TFormatPalette(std::string fileName);
  ~TFormatPalette();
  TFormatPalette(const TFormatPalette&) = delete;
  TFormatPalette& operator=(const TFormatPalette&) = delete;

  const std::string& FileName() const { return FileName_; }
  TDocument& Document() { return *Document_; }

  int32_t Count() const;
  std::string Name(int32_t index) const;
  // The format's own slots (ValueNotSet where it leaves the text as it is).
  TCharFormatAttrs CharFormat(int32_t index) const;
  std::string Description(int32_t index) const;
  TPaletteSample Sample(int32_t index) const;
  // Format Index onto the selection of Doc as one undoable step; false when there is no such
  // format or nothing is selected.
  bool ApplyToSelection(int32_t index, TDocument& doc) const;

  // Editing. Every change marks the palette used, so that it is written at exit.
  int32_t AddNewFormat();  // "Format n", the smallest n not yet taken; returns its index
  int32_t AddFormat(const TCharFormatAttrs& format);  // the picker: a new format holding Format
  void Exchange(int32_t index, int32_t other);
  void Delete(int32_t index);
  // A non-empty name renames the format; false otherwise.
  bool Rename(int32_t index, const std::string& name);
  void SetCharFormat(int32_t index, const TCharFormatAttrs& format);
  void ResetToDefault();
  // Replaces the formats with those of File; an unreadable file leaves an empty palette and false.
  bool LoadFrom(const std::string& file);
  // Writes the palette as RTF to File; false (with the reason) when that fails.
  bool SaveTo(const std::string& file, std::string* error = nullptr);

  // Shown or changed in this run: written at exit.
  bool Used = false;
  // Counts every change, so that views know when to refill.
  uint32_t Revision() const { return Revision_; }

 private:
  void Changed();
  std::string FileName_;
  std::unique_ptr<TDocument> Document_;
  uint32_t Revision_ = 0;
};

// The palette window's state and buttons over a palette: the selected format (-1 none) and what
// each button may do with it.
class TFormatPaletteEditor {
 public:
  explicit TFormatPaletteEditor(TFormatPalette& palette);
  TFormatPalette& Palette() { return Palette_; }

  int32_t Selected() const { return Selected_; }
  void Select(int32_t index);
  bool HasSelection() const { return Selected_ >= 0; }
  bool CanMoveUp() const { return Selected_ > 0; }
  bool CanMoveDown() const { return HasSelection() && Selected_ < Palette_.Count() - 1; }
  bool CanDelete() const { return HasSelection(); }
  bool CanSave() const { return HasSelection(); }
  std::string SelectedName() const { return Palette_.Name(Selected_); }
  std::string SelectedDescription() const { return Palette_.Description(Selected_); }

  void MoveUp();
  void MoveDown();
  void AddNew();
  void DeleteSelected();
  void Rename(const std::string& name);
  void ResetToDefault();
  // The buttons that ask for a file or the font dialog, through the dialog services.
  void LoadFromCustom();
  void SaveAsCustom(const std::string& folder);
  // True when the font dialog changed the selected format.
  bool ChangeCharacteristics();

 private:
  TFormatPalette& Palette_;
  int32_t Selected_ = -1;
};

// "Format n" with the smallest n >= 1 that is not among Names.
std::string NextFormatName(const std::vector<std::string>& names);
// "My Palette n.fpl" in Folder (ending in "/") with the smallest n >= 1 whose file does not exist.
std::string NextCustomPaletteName(const std::string& folder, const std::function<bool(const std::string&)>& exists);
// The sample's size: the format's size (11 points when it has none) kept within 4..14 points.
int32_t SampleHalfPoints(int32_t size);

// Where the palette lives: the per-user data folder and the file-name part of SwitchValue (the
// FormatPaletteFileName switch), so that no switch can send it elsewhere.
std::string PaletteFilePath(const std::string& switchValue);

// What the one palette needs from the program: its file, whether settings may be written, the
// window that shows it, the font dialog that edits a format and the format-picker tool.
struct TFormatPaletteServices {
  std::function<std::string()> FileName;  // none: PaletteFilePath of the default name
  std::function<bool()> DontSaveSettings;
  std::function<void(TFormatPalette&)> ShowWindow;
  // The font format dialog on Format, undefined states allowed; true after OK.
  std::function<bool(TCharFormatAttrs& format)> EditCharFormat;
  std::function<void()> StartFormatPicker;
};
TFormatPaletteServices& FormatPaletteServices();

// The program's palette, made on first use.
TFormatPalette& GetFormatPalette();
TFormatPalette* FormatPaletteIfMade();
// Shows the palette window; the palette counts as used.
void ShowFormatPalette();
// At exit: writes the palette when it was used and settings may be saved, then frees it.
void FreeFormatPalette();
