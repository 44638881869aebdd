/*
 * Works out the items of the tool buttons' drop-down menus from the hooks in TDropDownSources,
 * with no widgets involved. BuildDropDownMenu picks the content by command id. History and folder
 * lists become Choice items tagged with their index, paste formats are tagged with the format
 * number, and date and time formats become Command items. Keyboard layouts become ordered
 * source-to-target pairs. Every caption passes through MenuEscaped, and a menu with no resource
 * that ends up empty gets a disabled "(Empty)" item.
 */
#include "shell/toolbars/toolbar_menus.h"

#include "foundation/messages.h"
#include "editor/command_ids.h"
#include "dialogs/format_palette.h"

namespace {

// An unset hook reads as an empty list rather than being called, since calling an empty
// std::function throws.
std::vector<std::string> Read(const std::function<std::vector<std::string>()>& hook) {
  return hook ? hook() : std::vector<std::string>{};
}

// One Choice item per entry, Tag = the entry's index; the default is the entry equal to Current.
std::vector<TDropDownItem> ListItems(const std::vector<std::string>& list, bool utf8,
                                     const std::string* current = nullptr) {
  std::vector<TDropDownItem> items;
  for (size_t i = 0; i < list.size(); ++i) {
    TDropDownItem item;
    item.Caption = MenuEscaped(list[i]);
    item.Utf8Caption = utf8;
    item.Tag = int32_t(i);
    // Every entry equal to Current is marked, so duplicate entries are all marked default.
    item.Default = current && *current == list[i];
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

// Menus treat "&" as a mnemonic marker, so "R&D" becomes "R&&D" to show the ampersand itself.
std::string MenuEscaped(const std::string& text) {
  std::string s;
  for (char c : text) {
    if (c == '&') s += '&';
    s += c;
  }
  return s;
}

void AddEmptyItem(std::vector<TDropDownItem>& items) {
  if (!items.empty()) return;
  TDropDownItem item;
  item.Kind = TDropDownItem::Disabled;
  item.Caption = LoadMsg(MsgEmptyMenu);
  items.push_back(std::move(item));
}

std::vector<TDropDownItem> DateFormatItems(bool time, const TDropDownSources& sources) {
  std::vector<TDropDownItem> items;
  // Unset hooks fall back to a default-constructed value and locale. The default format falls back
  // to the first one of the range, so that item is marked.
  const TDateTimeValue now = sources.Now ? sources.Now() : TDateTimeValue{};
  const TDateLocale locale = sources.Locale ? sources.Locale() : TDateLocale{};
  // Time formats cover [FirstTimeFormat, DateTimeFormatCount) and date formats cover [0,
  // FirstTimeFormat).
  const int32_t first = time ? FirstTimeFormat : 0, last = time ? DateTimeFormatCount : FirstTimeFormat;
  const int32_t def = time ? (sources.DefaultTimeFormat ? sources.DefaultTimeFormat() : FirstTimeFormat)
                           : (sources.DefaultDateFormat ? sources.DefaultDateFormat() : 0);
  for (int32_t f = first; f < last; ++f) {
    TDropDownItem item;
    item.Kind = TDropDownItem::Command;
    item.Caption = MenuEscaped(FormatDateTime(DateTimeFormats[size_t(f)], now, locale));
    // A format with no mapped command gets Tag 0.
    item.Tag = cmd::DateTimeFormatCommands.CommandOf(f).value_or(0);
    item.Default = f == def;
    // Twelve date formats to a column.
    item.ColumnBreak = !time && f == 12;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<TDropDownItem> LayoutPairItems(const std::vector<std::string>& layouts, int32_t current) {
  std::vector<TDropDownItem> items;
  const int32_t n = int32_t(layouts.size());
  if (n < 2) return items;
  // The default target is the layout before the current one, wrapping around. With three layouts
  // and current 0 it is 2, so the marked item is 0 to 2.
  const int32_t defaultTo = current <= 0 ? n - 1 : current - 1;
  int32_t inColumn = 0;
  for (int32_t from = 0; from < n; ++from) {
    // With exactly two layouts the items 0→1 and 1→0 stay together with no separator.
    if (n > 2 && from > 0) {
      TDropDownItem separator;
      separator.Kind = TDropDownItem::Separator;
      items.push_back(separator);
    }
    for (int32_t to = 0; to < n; ++to) {
      if (to == from) continue;
      TDropDownItem item;
      item.Caption = MenuEscaped(FormatMsg(MsgLayoutPair, {layouts[size_t(from)], layouts[size_t(to)]}));
      // Both indices are packed into the tag. From 2 to 1 gives 1 + 2*256 = 513.
      item.Tag = to + from * 256;
      item.Default = from == current && to == defaultTo;
      // The counter runs across source groups and ignores separators. The 26th item starts a new
      // column, and the counter restarts at 1 with it.
      if (inColumn == LayoutPairsPerColumn) {
        item.ColumnBreak = true;
        inColumn = 0;
      }
      ++inColumn;
      items.push_back(std::move(item));
    }
  }
  return items;
}

TDropDownMenu BuildDropDownMenu(int32_t commandId, const TDropDownSources& s) {
  TDropDownMenu menu;
  switch (commandId) {
    case cmd::OpenDoc:
      if (auto folders = Read(s.OpenFolders); !folders.empty()) {
        menu.Items = ListItems(folders, true);
        menu.Resource = "OPENDOCUMENT";
        menu.Into = 150160;
      }
      break;
    case cmd::SaveDocAs:
    case cmd::SaveSelection:
      if (auto folders = Read(s.SaveFolders); !folders.empty()) {
        menu.Items = ListItems(folders, true);
        menu.Resource = commandId == cmd::SaveDocAs ? "SAVEDOCAS" : "SAVESELAS";
      }
      break;
    case cmd::Paste:
      // The paste menu has no resource, so a clipboard offering no formats ends with the "(Empty)"
      // item.
      if (s.PasteFormats) {
        const int32_t def = s.DefaultPasteFormat ? s.DefaultPasteFormat() : -1;
        for (const auto& [format, name] : s.PasteFormats()) {
          TDropDownItem item;
          item.Caption = MenuEscaped(name);
          item.Tag = format;
          item.Default = format == def;
          menu.Items.push_back(std::move(item));
        }
      }
      break;
    case cmd::QuickDate: menu.Items = DateFormatItems(false, s); break;
    case cmd::QuickTime: menu.Items = DateFormatItems(true, s); break;
    case cmd::InsertPicture:
      // A resource is always set here, so an empty picture list gets no "(Empty)" item and the
      // resource's own items stand alone.
      menu.Items = ListItems(Read(s.InsertedPictures), true);
      menu.Resource = "INSERTPICTURE";
      break;
    case cmd::InsertFile:
      if (auto files = Read(s.InsertedFiles); !files.empty()) {
        menu.Items = ListItems(files, true);
        menu.Resource = "INSERTFILE";
      }
      break;
    case cmd::FindNext:
    case cmd::ReplaceNext: {
      const bool find = commandId == cmd::FindNext;
      if (auto history = Read(find ? s.FindHistory : s.ReplaceHistory); !history.empty()) {
        const auto& currentHook = find ? s.FindText : s.ReplaceText;
        const std::string current = currentHook ? currentHook() : std::string();
        menu.Items = ListItems(history, true, &current);  // the find window keeps its texts in UTF-8
        menu.Resource = find ? "FIND" : "REPLACE";
      }
      break;
    }
    case cmd::KeyLayout:
      menu.Items = LayoutPairItems(Read(s.KeyboardLayouts), s.CurrentKeyboardLayout ? s.CurrentKeyboardLayout() : 0);
      break;
    default: break;
  }
  // Only menus without a resource get the placeholder.
  if (menu.Resource.empty()) AddEmptyItem(menu.Items);
  return menu;
}

// The default Sample gives a default-constructed sample for every index.
TPaletteSample IBrushPalette::Sample(int32_t) { return {}; }
