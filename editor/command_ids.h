// The program's command ids: plain integers in ranges of 3000 per group, argument commands from
// cmdArgBase on. Named commands keep their command-table names; the others are named for what
// they do.
#pragma once
#include <cstdint>
#include <optional>

namespace cmd {
// Group bases and the argument base.
constexpr int32_t cmdFileBase = 100, cmdEditBase = 3000, cmdViewBase = 6000, cmdParagraphBase = 9000,
                  cmdFontBase = 12000, cmdPictureBase = 15000, cmdWindowBase = 90000, cmdHelpBase = 100000;
constexpr int32_t cmdArgBase = 200000;
constexpr int32_t cmdNewDocFormatBase = 1000;  // 1000 + n: a new document of format n (n < 100)

// File group.
constexpr int32_t NEWDOC = 100, NewFromTemplate = 105, OPENDOC = 120, TemplateManager = 125, CLOSEDOC = 140,
                  CLOSEALLDOCS = 160, SAVEDOC = 180, SAVEDOCAS = 200, SaveAsZip = 202, SaveAsTemplate = 205,
                  SAVEALLDOCS = 220, SaveAllAsZip = 225, DocProperties = 240, PAGESETTINGS = 260, PRINTDOC = 280,
                  PREVIEW = 290, EMAILDOC = 300, EmailZipped = 305, EMAILALLDOCS = 320, EmailAllZipped = 325,
                  RecentRemoveObsolete = 340, RecentRemoveAll = 343, InsertedFilesRemoveObsolete = 345,
                  InsertedFilesRemoveAll = 346, SaveFoldersRemoveObsolete = 347, SaveFoldersRemoveAll = 348,
                  InsertedPicturesRemoveObsolete = 349, InsertedPicturesRemoveAll = 350,
                  OpenFoldersRemoveObsolete = 351, OpenFoldersRemoveAll = 352, EXIT = 360, DOCSTATISTICS = 600,
                  PageNumbering = 620, SETTINGS = 640, SoundSettings = 641, FormatsAndTemplates = 643,
                  FileAssociations = 650, PersonalSettings = 660, SPELLCHECK = 800;
// Mouse tools: 700 + the tool.
constexpr int32_t MouseToolNone = 700, EASYHAND = 701, FORMATBYTEMPLATE = 702, MAGNIFYINGGLASS = 703,
                  HIGHLIGHT = 704, FONTCOLOR = 705, FormatPicker = 706, GlassOrHand = 750;

// Edit group.
constexpr int32_t SpecialCharFirst = 3000, SpecialCharLast = 3020, LineBreak = 3100, DELETE = 3200,
                  DeleteBack = 3220, DeletePrevWord = 3240, DeleteNextWord = 3260, DeleteLine = 3280,
                  DeleteToLineStart = 3300, DeleteToLineEnd = 3320, COPY = 3340, PASTE = 3360,
                  PASTEASPLAINTEXT = 3380, PasteSpecial = 3400, CUT = 3420, APPENDTOCLIPPYBANK = 3440,
                  CUTTOCLIPPYBANK = 3445, CLEARCLIPPYBANK = 3460, PASTECLIPPYBANK = 3480, DuplicateSelection = 3500,
                  CopyAllFormatting = 3510, PasteAllFormatting = 3511, DateTimeDialog = 3520, QUICKDATE = 3540,
                  QUICKTIME = 3560, INSERTSYMBOL = 3580, INSERTPICTURE = 3600, InsertClipart = 3605,
                  INSERTFILE = 3620, FIND = 3640, Replace = 3641, FINDNEXT = 3645, REPLACENEXT = 3646,
                  RepeatLastSearch = 3647, ReplaceAllNext = 3648, ClearFindHistory = 3660,
                  ClearReplaceHistory = 3665, SAVESELECTION = 3680, SAVEPICTURE = 3700, OverwriteMode = 3720,
                  SelectAll = 3740, SelectWord = 3760, SelectLine = 3780, SelectSentence = 3785,
                  SelectParagraph = 3800, SelectPage = 3805, GoToLastEdit = 3820, UNDO = 3840, REDO = 3860,
                  UNDOALL = 3880, REDOALL = 3900, JOINPARS = 3920, SPLITPARS = 3925, SORT_AZ = 3930,
                  SORT_ZA = 3931, QUICKKEYLAYOUT = 3940, KEYLAYOUT = 3960, CAPS = 3980, SMALL = 4000,
                  INVERTCAPITALS = 4020, SentenceCase = 4025, HeadingCase = 4030, FontCharsetConversion = 4060,
                  CodePageConversion = 4080, HOTCALCIDENTLIST = 4100, CALCULATE = 4120, ScrollLeft = 4140,
                  ScrollRight = 4160, ScrollUp = 4180, ScrollDown = 4200, CentrePageHorizontally = 4220,
                  SCROLLPAGEUP = 4225, SCROLLPAGEDOWN = 4226, DateTimeFormatFirst = 4260,
                  DateTimeFormatLast = 4287;

// View group.
constexpr int32_t SPECIALSYMBOLS = 6000, PAGEMARGINBORDERS = 6020, ToolbarFirst = 6040, ToolbarLast = 6043,
                  RULER = 6060, HorScrollBar = 6080, VerScrollBar = 6081, ScrollTop = 6086, ScrollBottom = 6087,
                  ScrollLargeUp = 6088, ScrollLargeDown = 6089, ScrollSmallUp = 6090, ScrollSmallDown = 6091,
                  DocumentBar = 6100, DocBarAlignFirst = 6120, DocBarAlignLast = 6125, FlatDocumentBar = 6130,
                  StatusBarToggle = 6140, FocusZoomBox = 6160, ZOOMPAGEWIDTH = 6170, ZOOMTEXTWIDTH = 6171,
                  ZOOMWHOLEPAGE = 6172, ZOOMONEPAGE = 6173, ZOOMTWOPAGES = 6174, ZOOM100 = 6175, ZoomOut = 6195,
                  ZoomIn = 6196, CustomiseToolbars = 6220, FlatButtons = 6240, LargeButtons = 6250,
                  MainCommandSet = 6260, AlternativeCommandSet = 6261, SWITCHTOOLBARCOMMANDSET = 6263,
                  HideToolbars = 6265, ShowToolbars = 6266, DropDownMenus = 6270, ComboBoxHints = 6280,
                  VIEWCLIPPYBANK = 6400, HIDEALL = 7000, FullScreen = 7020, FormatPalette = 7040;

// Paragraph group.
constexpr int32_t PARFORMAT = 9000, COPYPARFORMAT = 9020, PASTEPARFORMAT = 9040, FocusStyleBox = 9060,
                  LEFTALIGN = 9080, CENTEREDALIGN = 9081, RIGHTALIGN = 9082, JUSTIFIEDALIGN = 9083,
                  INCREASELEFTINDENT = 9100, DECREASELEFTINDENT = 9120, INCREASEOUTDENT = 9140,
                  DECREASEOUTDENT = 9160, LINESPACING1 = 9180, LINESPACING15 = 9200, LINESPACING2 = 9220,
                  SPACEBEFORE = 9240, SPACEAFTER = 9243, SPACEBEFOREAFTER = 9246, DEFORMATPAR = 9260, TABS = 9280,
                  StyleList = 9300, UpdateStyle = 9310, BULLET = 9320;

// Font group.
constexpr int32_t FONTFORMAT = 12000, COPYFONTFORMAT = 12020, PASTEFONTFORMAT = 12040, FocusFontName = 12060,
                  FocusFontSize = 12080, FocusHighlight = 12085, FocusFontColor = 12090, SymbolFont = 12100,
                  BOLD = 12120, ITALIC = 12140, UNDERLINE = 12160, STRIKETHROUGH = 12170, SUPERSCRIPT = 12180,
                  SUBSCRIPT = 12200, SHRINKFONTSIZE = 12220, GROWFONTSIZE = 12240, ShrinkFontProportional = 12260,
                  GrowFontProportional = 12280, ScaleFont = 12300, SHRINKPAGECOUNT = 12310, DEFORMATFONT = 12320,
                  COMPRESSTEXT = 12340, EXPANDTEXT = 12360, OFFSETUP = 12380, OFFSETDOWN = 12400, Language = 12440,
                  DefaultLanguage = 12445, ApplyHighlight = 12500, ApplyFontColor = 12520;

// Picture group.
constexpr int32_t PictureFormat = 15000, ApplyTemplate = 15500;

// Window group.
constexpr int32_t CASCADE = 90000, TILEHOR = 90020, TILEVER = 90040, MINIMIZEALL = 90060,
                  UNDOMINIMIZEALL = 90080, ActivateWindow = 90100, ShowDocumentFirst = 90105,
                  ShowDocumentLast = 90113, ToTray = 90120, FromTray = 90140, WindowStateFirst = 90160,
                  WindowStateLast = 90162;

// Help group.
constexpr int32_t HELPCONTENTS = 100000, HelpIndex = 100020, HelpTopicFirst = 100060, HelpTopicLast = 101000,
                  Tips = 101100, BROWSEURL = 101120, WebPageLast = 101200, UpdateCheck = 101210, About = 101220;

// A run of commands that stand for the entries of one list, the first command for entry 0.
struct TCommandRange {
  int32_t First, Last;
  constexpr bool Contains(int32_t id) const { return id >= First && id <= Last; }
  constexpr int32_t Count() const { return Last - First + 1; }
  // The entry a command stands for; none outside the run.
  constexpr std::optional<int32_t> IndexOf(int32_t id) const {
    if (!Contains(id)) return std::nullopt;
    return id - First;
  }
  // The command of an entry; none for an entry the run has no command for.
  constexpr std::optional<int32_t> CommandOf(int32_t index) const {
    if (index < 0 || index >= Count()) return std::nullopt;
    return First + index;
  }
};
constexpr TCommandRange NewDocFormatCommands{cmdNewDocFormatBase, cmdNewDocFormatBase + 99};  // by document format
constexpr TCommandRange MouseToolCommands{MouseToolNone, FormatPicker};  // by mouse tool (mt...)
constexpr TCommandRange SpecialCharCommands{SpecialCharFirst, SpecialCharLast};
constexpr TCommandRange DateTimeFormatCommands{DateTimeFormatFirst, DateTimeFormatLast};  // by date-time format
constexpr TCommandRange ToolbarCommands{ToolbarFirst, ToolbarLast};  // by toolbar index
constexpr TCommandRange DocBarAlignCommands{DocBarAlignFirst, DocBarAlignLast};  // by document-bar alignment
constexpr TCommandRange ZoomPresetCommands{ZOOMPAGEWIDTH, ZOOM100};
constexpr TCommandRange AlignmentCommands{LEFTALIGN, JUSTIFIEDALIGN};  // by paragraph alignment
constexpr TCommandRange ShowDocumentCommands{ShowDocumentFirst, ShowDocumentLast};  // the first nine open documents
constexpr TCommandRange WindowStateCommands{WindowStateFirst, WindowStateLast};  // normal, minimised, maximised
constexpr TCommandRange WebPageCommands{BROWSEURL, WebPageLast};
// The message holding the address that a web-page command opens.
constexpr std::optional<int32_t> WebPageAddressMessage(int32_t id) {
  constexpr int32_t firstAddress = 6800;
  if (const std::optional<int32_t> page = WebPageCommands.IndexOf(id)) return firstAddress + *page;
  return std::nullopt;
}

// Commands with an argument.
constexpr int32_t OpenInFolder = 200500, OpenAddress = 202500, PasteData = 203500, LayoutConversion = 204000,
                  InsertPictureInFolder = 204500, ZoomPreset = 206100, RelativeZoom = 206200,
                  StyleByName = 209050, TabsAt = 209100, FontName = 212100, FontSize = 212200,
                  FontColorIndex = 212300;
}  // namespace cmd
