#include "shell/toolbars/toolbar_commands.h"

#include <array>

#include "editor/command_ids.h"
namespace {

constexpr int32_t FileCommands[] = {cmd::NewDoc, cmd::OpenDoc, cmd::CloseDoc, cmd::CloseAllDocs, cmd::SaveDoc,
                                    cmd::SaveDocAs, cmd::SaveAllDocs, cmd::PageSettings, cmd::Preview,
                                    cmd::ShrinkPageCount, cmd::PrintDoc, cmd::EmailDoc, cmd::EmailAllDocs,
                                    cmd::SwitchToolbarCommandSet};
constexpr int32_t EditCommands[] = {cmd::Undo, cmd::Redo, cmd::UndoAll, cmd::RedoAll, cmd::Cut, cmd::Copy,
                                    cmd::Paste, cmd::PasteAsPlainText, cmd::CopyFontFormat, cmd::PasteFontFormat,
                                    cmd::CopyParFormat, cmd::PasteParFormat, cmd::Delete, cmd::Find, cmd::FindNext,
                                    cmd::ReplaceNext, cmd::AppendToClippyBank, cmd::CutToClippyBank,
                                    cmd::ClearClippyBank, cmd::PasteClippyBank, cmd::JoinPars, cmd::SplitPars,
                                    cmd::SortAZ, cmd::SortZA, cmd::QuickKeyLayout, cmd::KeyLayout,
                                    cmd::SaveSelection, cmd::SavePicture, cmd::SwitchToolbarCommandSet};
constexpr int32_t ViewCommands[] = {cmd::SpecialSymbols, cmd::PageMarginBorders, cmd::Ruler, cmd::ZoomPreset,
                                    cmd::ZoomOnePage, cmd::ZoomWholePage, cmd::ZoomTwoPages, cmd::ZoomPageWidth,
                                    cmd::ZoomTextWidth, cmd::Zoom100, cmd::MagnifyingGlass, cmd::HideAll,
                                    cmd::EasyHand, cmd::ViewClippyBank, cmd::SwitchToolbarCommandSet};
constexpr int32_t InsertCommands[] = {cmd::InsertSymbol, cmd::QuickDate, cmd::QuickTime, cmd::InsertPicture,
                                      cmd::InsertFile, cmd::SwitchToolbarCommandSet};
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
constexpr int32_t ToolsCommands[] = {cmd::DocStatistics, cmd::SpellCheck, cmd::HotCalcIdentList, cmd::Calculate,
                                     cmd::Settings, cmd::SwitchToolbarCommandSet};
constexpr int32_t WindowHelpCommands[] = {cmd::Cascade,         cmd::TileHor,      cmd::TileVer,
                                          cmd::MinimizeAll,     cmd::UndoMinimizeAll, cmd::HelpContents,
                                          cmd::BrowseUrl,       cmd::SwitchToolbarCommandSet};

constexpr std::array<std::span<const int32_t>, ToolbarCategoryCount> Categories = {
    FileCommands, EditCommands, ViewCommands, InsertCommands, FormatCommands, ToolsCommands, WindowHelpCommands};

// Every button command of the categories, the three menu commands that show an image beside the
// toolbars (customise, full screen, format palette), the document window's page buttons and the
// boxes' stand-in.
constexpr int32_t ImageCommands[] = {
    cmd::NewDoc, cmd::OpenDoc, cmd::CloseDoc, cmd::CloseAllDocs, cmd::SaveDoc, cmd::SaveDocAs, cmd::SaveAllDocs,
    cmd::PageSettings, cmd::PrintDoc, cmd::Preview, cmd::EmailDoc, cmd::EmailAllDocs, cmd::DocStatistics,
    cmd::Settings, cmd::EasyHand, cmd::FormatByTemplate, cmd::MagnifyingGlass, cmd::Highlight, cmd::FontColor,
    cmd::SpellCheck, cmd::Delete, cmd::Copy, cmd::Paste, cmd::PasteAsPlainText, cmd::Cut, cmd::AppendToClippyBank,
    cmd::CutToClippyBank, cmd::ClearClippyBank, cmd::PasteClippyBank, cmd::QuickDate, cmd::QuickTime,
    cmd::InsertSymbol, cmd::InsertPicture, cmd::InsertFile, cmd::Find, cmd::FindNext, cmd::ReplaceNext,
    cmd::SaveSelection, cmd::SavePicture, cmd::Undo, cmd::Redo, cmd::UndoAll, cmd::RedoAll, cmd::JoinPars,
    cmd::SplitPars, cmd::SortAZ, cmd::SortZA, cmd::QuickKeyLayout, cmd::KeyLayout, cmd::Caps, cmd::Small,
    cmd::InvertCapitals, cmd::HotCalcIdentList, cmd::Calculate, cmd::ScrollPageUp, cmd::ScrollPageDown,
    cmd::SpecialSymbols, cmd::PageMarginBorders,
    cmd::Ruler, cmd::ZoomPageWidth, cmd::ZoomTextWidth, cmd::ZoomWholePage, cmd::ZoomOnePage, cmd::ZoomTwoPages,
    cmd::Zoom100, cmd::CustomiseToolbars, cmd::SwitchToolbarCommandSet, cmd::ViewClippyBank, cmd::HideAll,
    cmd::FullScreen, cmd::FormatPalette, cmd::ParFormat, cmd::CopyParFormat, cmd::PasteParFormat, cmd::LeftAlign,
    cmd::CenteredAlign, cmd::RightAlign, cmd::JustifiedAlign, cmd::IncreaseLeftIndent, cmd::DecreaseLeftIndent,
    cmd::IncreaseOutdent, cmd::DecreaseOutdent, cmd::LineSpacing1, cmd::LineSpacing15, cmd::LineSpacing2,
    cmd::SpaceBefore, cmd::SpaceAfter, cmd::SpaceBeforeAfter, cmd::DeformatPar, cmd::Tabs, cmd::StyleList,
    cmd::UpdateStyle, cmd::Bullet, cmd::FontFormat, cmd::CopyFontFormat, cmd::PasteFontFormat, cmd::Bold,
    cmd::Italic, cmd::Underline, cmd::Strikethrough, cmd::Superscript, cmd::Subscript, cmd::ShrinkFontSize,
    cmd::GrowFontSize, cmd::ShrinkPageCount, cmd::DeformatFont, cmd::CompressText, cmd::ExpandText, cmd::OffsetUp,
    cmd::OffsetDown, cmd::Cascade, cmd::TileHor, cmd::TileVer, cmd::MinimizeAll, cmd::UndoMinimizeAll,
    cmd::HelpContents, cmd::BrowseUrl, ComboBoxImageCommand};
static_assert(std::size(ImageCommands) == 118);

}  // namespace

std::span<const int32_t> ToolbarCategoryCommands(int32_t category) {
  if (category < 0 || category >= ToolbarCategoryCount) return {};
  return Categories[static_cast<size_t>(category)];
}

std::span<const int32_t> ToolbarImageCommands() { return ImageCommands; }

bool IsToolbarComboBox(int32_t id) {
  return id == 206100 || id == 209050 || id == 212100 || id == 212200 || id == 212300;
}
