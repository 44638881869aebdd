/*
 * Holds the fixed tables behind the toolbars: seven lists of command ids, one per category, and a
 * table pairing each command that has an image with a desktop theme icon name (null when there is
 * none) and the resource name of its own drawing. The image table is kept in ascending command
 * order, which a compile-time check enforces, and a parallel array of its ids is built at compile
 * time so both can be indexed alike. The accessor functions hand out read-only spans over these
 * static arrays, and a fixed set of ids is recognised as combo boxes.
 */
#include "shell/toolbars/toolbar_commands.h"

#include <algorithm>
#include <array>

#include "editor/command_ids.h"
namespace {

// The File category. Like every list here it ends with SwitchToolbarCommandSet, and its order is
// independent of ImageSources, which is sorted by id: Preview comes before PrintDoc here but after
// it there.
constexpr int32_t FileCommands[] = {cmd::NewDoc, cmd::OpenDoc, cmd::CloseDoc, cmd::CloseAllDocs, cmd::SaveDoc,
                                    cmd::SaveDocAs, cmd::SaveAllDocs, cmd::PageSettings, cmd::Preview,
                                    cmd::ShrinkPageCount, cmd::PrintDoc, cmd::EmailDoc, cmd::EmailAllDocs,
                                    cmd::SwitchToolbarCommandSet};
// Edit commands in category order; every one has an entry in ImageSources, but that table is kept
// by hand, so a command added here gains no image entry by itself.
constexpr int32_t EditCommands[] = {cmd::Undo, cmd::Redo, cmd::UndoAll, cmd::RedoAll, cmd::Cut, cmd::Copy,
                                    cmd::Paste, cmd::PasteAsPlainText, cmd::CopyFontFormat, cmd::PasteFontFormat,
                                    cmd::CopyParFormat, cmd::PasteParFormat, cmd::Delete, cmd::Find, cmd::FindNext,
                                    cmd::ReplaceNext, cmd::AppendToClippyBank, cmd::CutToClippyBank,
                                    cmd::ClearClippyBank, cmd::PasteClippyBank, cmd::JoinPars, cmd::SplitPars,
                                    cmd::SortAZ, cmd::SortZA, cmd::QuickKeyLayout, cmd::KeyLayout,
                                    cmd::SaveSelection, cmd::SavePicture, cmd::SwitchToolbarCommandSet};
// View commands; ZoomPreset is the only one without an entry in ImageSources.
constexpr int32_t ViewCommands[] = {cmd::SpecialSymbols, cmd::PageMarginBorders, cmd::Ruler, cmd::ZoomPreset,
                                    cmd::ZoomOnePage, cmd::ZoomWholePage, cmd::ZoomTwoPages, cmd::ZoomPageWidth,
                                    cmd::ZoomTextWidth, cmd::Zoom100, cmd::MagnifyingGlass, cmd::HideAll,
                                    cmd::EasyHand, cmd::ViewClippyBank, cmd::SwitchToolbarCommandSet};
// Insert commands: five, plus the set switch that closes every category.
constexpr int32_t InsertCommands[] = {cmd::InsertSymbol, cmd::QuickDate, cmd::QuickTime, cmd::InsertPicture,
                                      cmd::InsertFile, cmd::SwitchToolbarCommandSet};
// Format commands, the longest list; StyleByName, FontName, FontSize and FontColorIndex have no
// entry in ImageSources, and every other one does.
constexpr int32_t FormatCommands[] = {cmd::FontFormat, cmd::StyleByName, cmd::FontName, cmd::FontSize, cmd::Bold,
                                      cmd::Italic, cmd::Underline, cmd::Superscript, cmd::Subscript, cmd::Highlight,
                                      cmd::FontColor, cmd::FontColorIndex, cmd::DeformatFont, cmd::Strikethrough,
                                      cmd::ShrinkFontSize, cmd::GrowFontSize, cmd::CompressText, cmd::ExpandText,
                                      cmd::OffsetUp, cmd::OffsetDown, cmd::ParFormat, cmd::LeftAlign,
                                      cmd::CenteredAlign, cmd::RightAlign, cmd::JustifiedAlign, cmd::LineSpacing1,
                                      cmd::LineSpacing15, cmd::LineSpacing2, cmd::DecreaseLeftIndent,
                                      cmd::IncreaseLeftIndent, cmd::FormatByTemplate, cmd::DeformatPar,
                                      cmd::SpaceBefore, cmd::SpaceAfter, cmd::SpaceBeforeAfter,
                                      cmd::IncreaseOutdent, cmd::DecreaseOutdent, cmd::Tabs, cmd::StyleList,
                                      cmd::UpdateStyle, cmd::Bullet, cmd::Caps, cmd::Small, cmd::InvertCapitals,
                                      cmd::SwitchToolbarCommandSet};
// Tools commands: five, plus the set switch; each has an image entry.
constexpr int32_t ToolsCommands[] = {cmd::DocStatistics, cmd::SpellCheck, cmd::HotCalcIdentList, cmd::Calculate,
                                     cmd::Settings, cmd::SwitchToolbarCommandSet};
// Window and Help commands; the column alignment is layout only and does not affect the list.
constexpr int32_t WindowHelpCommands[] = {cmd::Cascade,         cmd::TileHor,      cmd::TileVer,
                                          cmd::MinimizeAll,     cmd::UndoMinimizeAll, cmd::HelpContents,
                                          cmd::BrowseUrl,       cmd::SwitchToolbarCommandSet};

// Indexed by category number in this order, from File at 0 to Window/Help at 6. Any index from 7
// up to below ToolbarCategoryCount would hold a default, empty span, and more initialisers than
// ToolbarCategoryCount would not compile.
constexpr std::array<std::span<const int32_t>, ToolbarCategoryCount> Categories = {
    FileCommands, EditCommands, ViewCommands, InsertCommands, FormatCommands, ToolsCommands, WindowHelpCommands};

// Every button command of the categories, the three menu commands that show an image beside the
// toolbars (customise, full screen, format palette), the document window's page buttons and the
// boxes' stand-in, ascending, each with its image: the standard icon of the desktop's theme where
// one fits, and our own drawing (a resource name).
constexpr TToolbarImageSource ImageSources[] = {
    {cmd::NewDoc, "document-new", "newdoc"},
    {cmd::OpenDoc, "document-open", "opendoc"},
    {cmd::CloseDoc, "window-close", "closedoc"},
    {cmd::CloseAllDocs, nullptr, "closealldocs"},
    {cmd::SaveDoc, "document-save", "savedoc"},
    {cmd::SaveDocAs, "document-save-as", "savedocas"},
    {cmd::SaveAllDocs, nullptr, "savealldocs"},
    {cmd::PageSettings, "document-page-setup", "pagesettings"},
    {cmd::PrintDoc, "document-print", "printdoc"},
    {cmd::Preview, "document-print-preview", "preview"},
    {cmd::EmailDoc, "mail-send", "emaildoc"},
    {cmd::EmailAllDocs, nullptr, "emailalldocs"},
    {cmd::DocStatistics, "document-properties", "docstatistics"},
    {cmd::Settings, "preferences-system", "settings"},
    {cmd::EasyHand, nullptr, "easyhand"},
    {cmd::FormatByTemplate, nullptr, "formatbytemplate"},
    {cmd::MagnifyingGlass, nullptr, "magnifyingglass"},
    {cmd::Highlight, nullptr, "highlight"},
    {cmd::FontColor, nullptr, "fontcolor"},
    {cmd::SpellCheck, "tools-check-spelling", "spellcheck"},
    {cmd::Delete, "edit-delete", "delete"},
    {cmd::Copy, "edit-copy", "copy"},
    {cmd::Paste, "edit-paste", "paste"},
    {cmd::PasteAsPlainText, nullptr, "pasteasplaintext"},
    {cmd::Cut, "edit-cut", "cut"},
    {cmd::AppendToClippyBank, nullptr, "appendtoclippybank"},
    {cmd::CutToClippyBank, nullptr, "cuttoclippybank"},
    {cmd::ClearClippyBank, nullptr, "clearclippybank"},
    {cmd::PasteClippyBank, nullptr, "pasteclippybank"},
    {cmd::QuickDate, nullptr, "quickdate"},
    {cmd::QuickTime, nullptr, "quicktime"},
    {cmd::InsertSymbol, nullptr, "insertsymbol"},
    {cmd::InsertPicture, "insert-image", "insertpicture"},
    {cmd::InsertFile, nullptr, "insertfile"},
    {cmd::Find, "edit-find", "find"},
    {cmd::FindNext, nullptr, "findnext"},
    {cmd::ReplaceNext, "edit-find-replace", "replacenext"},
    {cmd::SaveSelection, nullptr, "saveselection"},
    {cmd::SavePicture, nullptr, "savepicture"},
    {cmd::Undo, "edit-undo", "undo"},
    {cmd::Redo, "edit-redo", "redo"},
    {cmd::UndoAll, nullptr, "undoall"},
    {cmd::RedoAll, nullptr, "redoall"},
    {cmd::JoinPars, nullptr, "joinpars"},
    {cmd::SplitPars, nullptr, "splitpars"},
    {cmd::SortAZ, "view-sort-ascending", "sortaz"},
    {cmd::SortZA, "view-sort-descending", "sortza"},
    {cmd::QuickKeyLayout, nullptr, "quickkeylayout"},
    {cmd::KeyLayout, nullptr, "keylayout"},
    {cmd::Caps, nullptr, "caps"},
    {cmd::Small, nullptr, "small"},
    {cmd::InvertCapitals, nullptr, "invertcapitals"},
    {cmd::HotCalcIdentList, nullptr, "hotcalcidentlist"},
    {cmd::Calculate, nullptr, "calculate"},
    {cmd::ScrollPageUp, "go-up", "scrollpageup"},
    {cmd::ScrollPageDown, "go-down", "scrollpagedown"},
    {cmd::SpecialSymbols, nullptr, "specialsymbols"},
    {cmd::PageMarginBorders, nullptr, "pagemarginborders"},
    {cmd::Ruler, nullptr, "ruler"},
    {cmd::ZoomPageWidth, nullptr, "zoompagewidth"},
    {cmd::ZoomTextWidth, nullptr, "zoomtextwidth"},
    {cmd::ZoomWholePage, nullptr, "zoomwholepage"},
    {cmd::ZoomOnePage, nullptr, "zoomonepage"},
    {cmd::ZoomTwoPages, nullptr, "zoomtwopages"},
    {cmd::Zoom100, "zoom-original", "zoom100"},
    {cmd::CustomiseToolbars, nullptr, "customisetoolbars"},
    {cmd::SwitchToolbarCommandSet, nullptr, "switchtoolbarcommandset"},
    {cmd::ViewClippyBank, nullptr, "viewclippybank"},
    {cmd::HideAll, nullptr, "hideall"},
    {cmd::FullScreen, "view-fullscreen", "fullscreen"},
    {cmd::FormatPalette, nullptr, "formatpalette"},
    {cmd::ParFormat, nullptr, "parformat"},
    {cmd::CopyParFormat, nullptr, "copyparformat"},
    {cmd::PasteParFormat, nullptr, "pasteparformat"},
    {cmd::LeftAlign, "format-justify-left", "leftalign"},
    {cmd::CenteredAlign, "format-justify-center", "centeredalign"},
    {cmd::RightAlign, "format-justify-right", "rightalign"},
    {cmd::JustifiedAlign, "format-justify-fill", "justifiedalign"},
    {cmd::IncreaseLeftIndent, "format-indent-more", "increaseleftindent"},
    {cmd::DecreaseLeftIndent, "format-indent-less", "decreaseleftindent"},
    {cmd::IncreaseOutdent, nullptr, "increaseoutdent"},
    {cmd::DecreaseOutdent, nullptr, "decreaseoutdent"},
    {cmd::LineSpacing1, nullptr, "linespacing1"},
    {cmd::LineSpacing15, nullptr, "linespacing15"},
    {cmd::LineSpacing2, nullptr, "linespacing2"},
    {cmd::SpaceBefore, nullptr, "spacebefore"},
    {cmd::SpaceAfter, nullptr, "spaceafter"},
    {cmd::SpaceBeforeAfter, nullptr, "spacebeforeafter"},
    {cmd::DeformatPar, nullptr, "deformatpar"},
    {cmd::Tabs, nullptr, "tabs"},
    {cmd::StyleList, nullptr, "stylelist"},
    {cmd::UpdateStyle, nullptr, "updatestyle"},
    {cmd::Bullet, nullptr, "bullet"},
    {cmd::FontFormat, nullptr, "fontformat"},
    {cmd::CopyFontFormat, nullptr, "copyfontformat"},
    {cmd::PasteFontFormat, nullptr, "pastefontformat"},
    {cmd::Bold, "format-text-bold", "bold"},
    {cmd::Italic, "format-text-italic", "italic"},
    {cmd::Underline, "format-text-underline", "underline"},
    {cmd::Strikethrough, "format-text-strikethrough", "strikethrough"},
    {cmd::Superscript, nullptr, "superscript"},
    {cmd::Subscript, nullptr, "subscript"},
    {cmd::ShrinkFontSize, nullptr, "shrinkfontsize"},
    {cmd::GrowFontSize, nullptr, "growfontsize"},
    {cmd::ShrinkPageCount, nullptr, "shrinkpagecount"},
    {cmd::DeformatFont, nullptr, "deformatfont"},
    {cmd::CompressText, nullptr, "compresstext"},
    {cmd::ExpandText, nullptr, "expandtext"},
    {cmd::OffsetUp, nullptr, "offsetup"},
    {cmd::OffsetDown, nullptr, "offsetdown"},
    {cmd::Cascade, nullptr, "cascade"},
    {cmd::TileHor, nullptr, "tilehor"},
    {cmd::TileVer, nullptr, "tilever"},
    {cmd::MinimizeAll, nullptr, "minimizeall"},
    {cmd::UndoMinimizeAll, nullptr, "undominimizeall"},
    {cmd::HelpContents, "help-contents", "helpcontents"},
    {cmd::BrowseUrl, nullptr, "browseurl"},
    {ComboBoxImageCommand, nullptr, "combobox"},
};

// Built at compile time by an immediately invoked lambda: the ids of ImageSources in the same
// order, so ImageCommands[i] equals ImageSources[i].Command and the length follows the table with
// no second edit.
constexpr auto ImageCommands = [] {
  std::array<int32_t, std::size(ImageSources)> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = ImageSources[i].Command;
  return ids;
}();
// Keeps the table ascending by command id, so an image's index is its command's place and can be
// found by binary search over ToolbarImageCommands. An entry out of order stops the build, for
// example moving Preview above PrintDoc, and ComboBoxImageCommand, the last entry, must be at
// least every other id. Equal neighbours pass is_sorted, so a repeated id is not caught here.
static_assert(std::ranges::is_sorted(ImageCommands), "an image's index is its command's place in the list");

}  // namespace

// A negative category, or one at least ToolbarCategoryCount, gives an empty span instead of
// reading past the array; the check comes before the cast, so a negative value never turns into a
// huge size_t.
std::span<const int32_t> ToolbarCategoryCommands(int32_t category) {
  if (category < 0 || category >= ToolbarCategoryCount) return {};
  return Categories[static_cast<size_t>(category)];
}

// A view over the static array, valid for the whole run; its i-th id belongs to the i-th entry of
// ToolbarImageSources.
std::span<const int32_t> ToolbarImageCommands() { return ImageCommands; }

// The same entries in the same ascending order, each with its theme icon name and its own resource
// name.
std::span<const TToolbarImageSource> ToolbarImageSources() { return ImageSources; }

bool IsToolbarComboBox(int32_t id) {
  // True for these five fixed ids only; any other id gives false.
  return id == 206100 || id == 209050 || id == 212100 || id == 212200 || id == 212300;
}
