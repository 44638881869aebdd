// What the drop-down menus of the tool buttons hold: the items are worked out here from the
// program's histories, clipboard, layouts and date formats, so that the rules run without
// widgets; the toolbar manager makes them into menus.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/message_numbers.h"
#include "shell/commands/date_time_format.h"

// One item of a drop-down menu. Texts are in the program's code page (Windows-1252) unless
// Utf8Caption is set (file and folder names).
struct TDropDownItem {
  enum TKind : uint8_t { Command, Choice, Separator, Disabled } Kind = Choice;
  std::string Caption;
  bool Utf8Caption = false;
  int32_t Tag = 0;           // Command: the command id it runs; Choice: what it stands for
  bool Default = false;
  bool ColumnBreak = false;  // a new column starts with this item
};

// The place a menu resource's items go in a drop-down menu: Resource names the menu, the
// history items go before its first item (Before) or into its submenu with the tag Into, in front
// of that submenu's first item.
struct TDropDownMenu {
  std::vector<TDropDownItem> Items;
  std::string Resource;    // a menu resource appended after Items (empty: none)
  int32_t Into = 0;        // Items go into this submenu of the resource instead of before it
};

// What the drop-down menus read from the rest of the program; an empty hook has nothing.
struct TDropDownSources {
  std::function<std::vector<std::string>()> OpenFolders, SaveFolders, InsertedPictures, InsertedFiles;
  std::function<std::vector<std::string>()> FindHistory, ReplaceHistory;
  std::function<std::string()> FindText, ReplaceText;
  // The pastable formats the clipboard offers now (format, name), and the one a paste would use.
  std::function<std::vector<std::pair<int32_t, std::string>>()> PasteFormats;
  std::function<int32_t()> DefaultPasteFormat;
  // The installed keyboard layouts (refreshed when asked) and the current one.
  std::function<std::vector<std::string>()> KeyboardLayouts;
  std::function<int32_t()> CurrentKeyboardLayout;
  // A history entry chosen (a folder to save into, a picture or file to insert, a text to find
  // or replace with); the open folders run the open command themselves.
  std::function<void(int32_t commandId, const std::string& entry)> ChooseEntry;
  std::function<TDateTimeValue()> Now;
  std::function<TDateLocale()> Locale;
  std::function<int32_t()> DefaultDateFormat, DefaultTimeFormat;
};

constexpr int32_t MsgEmptyMenu = msgEmpty;        // "(Empty)"
constexpr int32_t MsgLayoutPair = msgText2740;       // "%s >>> %s"
constexpr int32_t LayoutPairsPerColumn = 25;  // a column break after this many items
constexpr int32_t FirstTimeFormat = 24;       // date formats 0-23, time formats 24-27

// The menu of a drop-down button other than the brush, colour and submenu-copy buttons; the
// items of a history or list that is empty are left out (and the menu gets its "(Empty)" item
// where nothing else is left).
TDropDownMenu BuildDropDownMenu(int32_t commandId, const TDropDownSources& sources);
// The date (3540) or time (3560) formats shown as now, Tag = 4260 + format.
std::vector<TDropDownItem> DateFormatItems(bool time, const TDropDownSources& sources);
// Every ordered pair of different layouts, Tag = to + from x 256, the default from the current
// layout to the one before it; separators before each source layout with more than two layouts;
// a column break after every LayoutPairsPerColumn items of a column.
std::vector<TDropDownItem> LayoutPairItems(const std::vector<std::string>& layouts, int32_t current);
// A menu that would stay empty gets one disabled "(Empty)" item.
void AddEmptyItem(std::vector<TDropDownItem>& items);
// "&" doubled, so that a name shows as it is.
std::string MenuEscaped(const std::string& text);

struct TPaletteSample;

// The brush menu's styles come from the format palette: its sample names and how to apply one.
class IBrushPalette {
 public:
  virtual ~IBrushPalette() = default;
  // The styles after the palette's first one (the first is the brush's own "no format").
  virtual int32_t StyleCount() = 0;
  virtual std::string StyleName(int32_t index) = 0;  // program code page
  // How the style is drawn: as the palette window draws it.
  virtual TPaletteSample Sample(int32_t index);
  // Whether the brush's character format equals the style's (the item is marked).
  virtual bool IsBrushStyle(int32_t index) = 0;
  // The style chosen from the menu: the brush takes it or it is applied to the selection.
  virtual void ApplyStyle(int32_t index) = 0;
};
