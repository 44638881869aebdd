#include "shell/toolbars/toolbar_commands.h"

#include <array>

#include "editor/command_ids.h"
namespace {

constexpr int32_t FileCommands[] = {cmd::NEWDOC, cmd::OPENDOC, cmd::CLOSEDOC, cmd::CLOSEALLDOCS, cmd::SAVEDOC,
                                    cmd::SAVEDOCAS, cmd::SAVEALLDOCS, cmd::PAGESETTINGS, cmd::PREVIEW,
                                    cmd::SHRINKPAGECOUNT, cmd::PRINTDOC, cmd::EMAILDOC, cmd::EMAILALLDOCS,
                                    cmd::SWITCHTOOLBARCOMMANDSET};
constexpr int32_t EditCommands[] = {cmd::UNDO, cmd::REDO, cmd::UNDOALL, cmd::REDOALL, cmd::CUT, cmd::COPY,
                                    cmd::PASTE, cmd::PASTEASPLAINTEXT, cmd::COPYFONTFORMAT, cmd::PASTEFONTFORMAT,
                                    cmd::COPYPARFORMAT, cmd::PASTEPARFORMAT, cmd::DELETE, cmd::FIND, cmd::FINDNEXT,
                                    cmd::REPLACENEXT, cmd::APPENDTOCLIPPYBANK, cmd::CUTTOCLIPPYBANK,
                                    cmd::CLEARCLIPPYBANK, cmd::PASTECLIPPYBANK, cmd::JOINPARS, cmd::SPLITPARS,
                                    cmd::SORT_AZ, cmd::SORT_ZA, cmd::QUICKKEYLAYOUT, cmd::KEYLAYOUT,
                                    cmd::SAVESELECTION, cmd::SAVEPICTURE, cmd::SWITCHTOOLBARCOMMANDSET};
constexpr int32_t ViewCommands[] = {cmd::SPECIALSYMBOLS, cmd::PAGEMARGINBORDERS, cmd::RULER, cmd::ZoomPreset,
                                    cmd::ZOOMONEPAGE, cmd::ZOOMWHOLEPAGE, cmd::ZOOMTWOPAGES, cmd::ZOOMPAGEWIDTH,
                                    cmd::ZOOMTEXTWIDTH, cmd::ZOOM100, cmd::MAGNIFYINGGLASS, cmd::HIDEALL,
                                    cmd::EASYHAND, cmd::VIEWCLIPPYBANK, cmd::SWITCHTOOLBARCOMMANDSET};
constexpr int32_t InsertCommands[] = {cmd::INSERTSYMBOL, cmd::QUICKDATE, cmd::QUICKTIME, cmd::INSERTPICTURE,
                                      cmd::INSERTFILE, cmd::SWITCHTOOLBARCOMMANDSET};
constexpr int32_t FormatCommands[] = {cmd::FONTFORMAT, cmd::StyleByName, cmd::FontName, cmd::FontSize, cmd::BOLD,
                                      cmd::ITALIC, cmd::UNDERLINE, cmd::SUPERSCRIPT, cmd::SUBSCRIPT, cmd::HIGHLIGHT,
                                      cmd::FONTCOLOR, cmd::FontColorIndex, cmd::DEFORMATFONT, cmd::STRIKETHROUGH,
                                      cmd::SHRINKFONTSIZE, cmd::GROWFONTSIZE, cmd::COMPRESSTEXT, cmd::EXPANDTEXT,
                                      cmd::OFFSETUP, cmd::OFFSETDOWN, cmd::PARFORMAT, cmd::LEFTALIGN,
                                      cmd::CENTEREDALIGN, cmd::RIGHTALIGN, cmd::JUSTIFIEDALIGN, cmd::LINESPACING1,
                                      cmd::LINESPACING15, cmd::LINESPACING2, cmd::DECREASELEFTINDENT,
                                      cmd::INCREASELEFTINDENT, cmd::FORMATBYTEMPLATE, cmd::DEFORMATPAR,
                                      cmd::SPACEBEFORE, cmd::SPACEAFTER, cmd::SPACEBEFOREAFTER,
                                      cmd::INCREASEOUTDENT, cmd::DECREASEOUTDENT, cmd::TABS, cmd::StyleList,
                                      cmd::UpdateStyle, cmd::BULLET, cmd::CAPS, cmd::SMALL, cmd::INVERTCAPITALS,
                                      cmd::SWITCHTOOLBARCOMMANDSET};
constexpr int32_t ToolsCommands[] = {cmd::DOCSTATISTICS, cmd::SPELLCHECK, cmd::HOTCALCIDENTLIST, cmd::CALCULATE,
                                     cmd::SETTINGS, cmd::SWITCHTOOLBARCOMMANDSET};
constexpr int32_t WindowHelpCommands[] = {cmd::CASCADE,         cmd::TILEHOR,      cmd::TILEVER,
                                          cmd::MINIMIZEALL,     cmd::UNDOMINIMIZEALL, cmd::HELPCONTENTS,
                                          cmd::BROWSEURL,       cmd::SWITCHTOOLBARCOMMANDSET};

constexpr std::array<std::span<const int32_t>, ToolbarCategoryCount> Categories = {
    FileCommands, EditCommands, ViewCommands, InsertCommands, FormatCommands, ToolsCommands, WindowHelpCommands};

// Every button command of the categories, the three menu commands that show an image beside the
// toolbars (customise, full screen, format palette), the document window's page buttons and the
// boxes' stand-in.
constexpr int32_t ImageCommands[] = {
    cmd::NEWDOC, cmd::OPENDOC, cmd::CLOSEDOC, cmd::CLOSEALLDOCS, cmd::SAVEDOC, cmd::SAVEDOCAS, cmd::SAVEALLDOCS,
    cmd::PAGESETTINGS, cmd::PRINTDOC, cmd::PREVIEW, cmd::EMAILDOC, cmd::EMAILALLDOCS, cmd::DOCSTATISTICS,
    cmd::SETTINGS, cmd::EASYHAND, cmd::FORMATBYTEMPLATE, cmd::MAGNIFYINGGLASS, cmd::HIGHLIGHT, cmd::FONTCOLOR,
    cmd::SPELLCHECK, cmd::DELETE, cmd::COPY, cmd::PASTE, cmd::PASTEASPLAINTEXT, cmd::CUT, cmd::APPENDTOCLIPPYBANK,
    cmd::CUTTOCLIPPYBANK, cmd::CLEARCLIPPYBANK, cmd::PASTECLIPPYBANK, cmd::QUICKDATE, cmd::QUICKTIME,
    cmd::INSERTSYMBOL, cmd::INSERTPICTURE, cmd::INSERTFILE, cmd::FIND, cmd::FINDNEXT, cmd::REPLACENEXT,
    cmd::SAVESELECTION, cmd::SAVEPICTURE, cmd::UNDO, cmd::REDO, cmd::UNDOALL, cmd::REDOALL, cmd::JOINPARS,
    cmd::SPLITPARS, cmd::SORT_AZ, cmd::SORT_ZA, cmd::QUICKKEYLAYOUT, cmd::KEYLAYOUT, cmd::CAPS, cmd::SMALL,
    cmd::INVERTCAPITALS, cmd::HOTCALCIDENTLIST, cmd::CALCULATE, cmd::SCROLLPAGEUP, cmd::SCROLLPAGEDOWN,
    cmd::SPECIALSYMBOLS, cmd::PAGEMARGINBORDERS,
    cmd::RULER, cmd::ZOOMPAGEWIDTH, cmd::ZOOMTEXTWIDTH, cmd::ZOOMWHOLEPAGE, cmd::ZOOMONEPAGE, cmd::ZOOMTWOPAGES,
    cmd::ZOOM100, cmd::CustomiseToolbars, cmd::SWITCHTOOLBARCOMMANDSET, cmd::VIEWCLIPPYBANK, cmd::HIDEALL,
    cmd::FullScreen, cmd::FormatPalette, cmd::PARFORMAT, cmd::COPYPARFORMAT, cmd::PASTEPARFORMAT, cmd::LEFTALIGN,
    cmd::CENTEREDALIGN, cmd::RIGHTALIGN, cmd::JUSTIFIEDALIGN, cmd::INCREASELEFTINDENT, cmd::DECREASELEFTINDENT,
    cmd::INCREASEOUTDENT, cmd::DECREASEOUTDENT, cmd::LINESPACING1, cmd::LINESPACING15, cmd::LINESPACING2,
    cmd::SPACEBEFORE, cmd::SPACEAFTER, cmd::SPACEBEFOREAFTER, cmd::DEFORMATPAR, cmd::TABS, cmd::StyleList,
    cmd::UpdateStyle, cmd::BULLET, cmd::FONTFORMAT, cmd::COPYFONTFORMAT, cmd::PASTEFONTFORMAT, cmd::BOLD,
    cmd::ITALIC, cmd::UNDERLINE, cmd::STRIKETHROUGH, cmd::SUPERSCRIPT, cmd::SUBSCRIPT, cmd::SHRINKFONTSIZE,
    cmd::GROWFONTSIZE, cmd::SHRINKPAGECOUNT, cmd::DEFORMATFONT, cmd::COMPRESSTEXT, cmd::EXPANDTEXT, cmd::OFFSETUP,
    cmd::OFFSETDOWN, cmd::CASCADE, cmd::TILEHOR, cmd::TILEVER, cmd::MINIMIZEALL, cmd::UNDOMINIMIZEALL,
    cmd::HELPCONTENTS, cmd::BROWSEURL, ComboBoxImageCommand};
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
