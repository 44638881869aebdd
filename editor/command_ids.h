// The program's command ids: plain integers in ranges of 3000 per group, argument commands from
// cmdArgBase on. Every id is spelled in Pascal case: a command with a command-table name takes
// that name's words, the others are named for what they do. The command-table names themselves,
// in capitals, are what settings and files store (shell/command_names.cpp).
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
constexpr int32_t NewDoc = 100, NewFromTemplate = 105, OpenDoc = 120, TemplateManager = 125, CloseDoc = 140,
                  CloseAllDocs = 160, SaveDoc = 180, SaveDocAs = 200, SaveAsZip = 202, SaveAsTemplate = 205,
                  SaveAllDocs = 220, SaveAllAsZip = 225, DocProperties = 240, PageSettings = 260, PrintDoc = 280,
                  Preview = 290, EmailDoc = 300, EmailZipped = 305, EmailAllDocs = 320, EmailAllZipped = 325,
                  RecentRemoveObsolete = 340, RecentRemoveAll = 343, InsertedFilesRemoveObsolete = 345,
                  InsertedFilesRemoveAll = 346, SaveFoldersRemoveObsolete = 347, SaveFoldersRemoveAll = 348,
                  InsertedPicturesRemoveObsolete = 349, InsertedPicturesRemoveAll = 350,
                  OpenFoldersRemoveObsolete = 351, OpenFoldersRemoveAll = 352, Exit = 360, DocStatistics = 600,
                  PageNumbering = 620, Settings = 640, SoundSettings = 641, FormatsAndTemplates = 643,
                  FileAssociations = 650, PersonalSettings = 660, SpellCheck = 800;
// Mouse tools: 700 + the tool.
constexpr int32_t MouseToolNone = 700, EasyHand = 701, FormatByTemplate = 702, MagnifyingGlass = 703,
                  Highlight = 704, FontColor = 705, FormatPicker = 706, GlassOrHand = 750;

// Edit group.
constexpr int32_t SpecialCharFirst = 3000, SpecialCharLast = 3020, LineBreak = 3100, Delete = 3200,
                  DeleteBack = 3220, DeletePrevWord = 3240, DeleteNextWord = 3260, DeleteLine = 3280,
                  DeleteToLineStart = 3300, DeleteToLineEnd = 3320, Copy = 3340, Paste = 3360,
                  PasteAsPlainText = 3380, PasteSpecial = 3400, Cut = 3420, AppendToClippyBank = 3440,
                  CutToClippyBank = 3445, ClearClippyBank = 3460, PasteClippyBank = 3480, DuplicateSelection = 3500,
                  CopyAllFormatting = 3510, PasteAllFormatting = 3511, DateTimeDialog = 3520, QuickDate = 3540,
                  QuickTime = 3560, InsertSymbol = 3580, InsertPicture = 3600, InsertClipart = 3605,
                  InsertFile = 3620, Find = 3640, Replace = 3641, FindNext = 3645, ReplaceNext = 3646,
                  RepeatLastSearch = 3647, ReplaceAllNext = 3648, ClearFindHistory = 3660,
                  ClearReplaceHistory = 3665, SaveSelection = 3680, SavePicture = 3700, OverwriteMode = 3720,
                  SelectAll = 3740, SelectWord = 3760, SelectLine = 3780, SelectSentence = 3785,
                  SelectParagraph = 3800, SelectPage = 3805, GoToLastEdit = 3820, Undo = 3840, Redo = 3860,
                  UndoAll = 3880, RedoAll = 3900, JoinPars = 3920, SplitPars = 3925, SortAZ = 3930,
                  SortZA = 3931, QuickKeyLayout = 3940, KeyLayout = 3960, Caps = 3980, Small = 4000,
                  InvertCapitals = 4020, SentenceCase = 4025, HeadingCase = 4030, FontCharsetConversion = 4060,
                  CodePageConversion = 4080, HotCalcIdentList = 4100, Calculate = 4120, ScrollLeft = 4140,
                  ScrollRight = 4160, ScrollUp = 4180, ScrollDown = 4200, CentrePageHorizontally = 4220,
                  ScrollPageUp = 4225, ScrollPageDown = 4226, DateTimeFormatFirst = 4260,
                  DateTimeFormatLast = 4287;

// View group.
constexpr int32_t SpecialSymbols = 6000, PageMarginBorders = 6020, ToolbarFirst = 6040, ToolbarLast = 6043,
                  Ruler = 6060, HorScrollBar = 6080, VerScrollBar = 6081, ScrollTop = 6086, ScrollBottom = 6087,
                  ScrollLargeUp = 6088, ScrollLargeDown = 6089, ScrollSmallUp = 6090, ScrollSmallDown = 6091,
                  DocumentBar = 6100, DocBarAlignFirst = 6120, DocBarAlignLast = 6125, FlatDocumentBar = 6130,
                  StatusBarToggle = 6140, FocusZoomBox = 6160, ZoomPageWidth = 6170, ZoomTextWidth = 6171,
                  ZoomWholePage = 6172, ZoomOnePage = 6173, ZoomTwoPages = 6174, Zoom100 = 6175, ZoomOut = 6195,
                  ZoomIn = 6196, CustomiseToolbars = 6220, FlatButtons = 6240, LargeButtons = 6250,
                  MainCommandSet = 6260, AlternativeCommandSet = 6261, SwitchToolbarCommandSet = 6263,
                  HideToolbars = 6265, ShowToolbars = 6266, DropDownMenus = 6270, ComboBoxHints = 6280,
                  ViewClippyBank = 6400, HideAll = 7000, FullScreen = 7020, FormatPalette = 7040;

// Paragraph group.
constexpr int32_t ParFormat = 9000, CopyParFormat = 9020, PasteParFormat = 9040, FocusStyleBox = 9060,
                  LeftAlign = 9080, CenteredAlign = 9081, RightAlign = 9082, JustifiedAlign = 9083,
                  IncreaseLeftIndent = 9100, DecreaseLeftIndent = 9120, IncreaseOutdent = 9140,
                  DecreaseOutdent = 9160, LineSpacing1 = 9180, LineSpacing15 = 9200, LineSpacing2 = 9220,
                  SpaceBefore = 9240, SpaceAfter = 9243, SpaceBeforeAfter = 9246, DeformatPar = 9260, Tabs = 9280,
                  StyleList = 9300, UpdateStyle = 9310, Bullet = 9320;

// Font group.
constexpr int32_t FontFormat = 12000, CopyFontFormat = 12020, PasteFontFormat = 12040, FocusFontName = 12060,
                  FocusFontSize = 12080, FocusHighlight = 12085, FocusFontColor = 12090, SymbolFont = 12100,
                  Bold = 12120, Italic = 12140, Underline = 12160, Strikethrough = 12170, Superscript = 12180,
                  Subscript = 12200, ShrinkFontSize = 12220, GrowFontSize = 12240, ShrinkFontProportional = 12260,
                  GrowFontProportional = 12280, ScaleFont = 12300, ShrinkPageCount = 12310, DeformatFont = 12320,
                  CompressText = 12340, ExpandText = 12360, OffsetUp = 12380, OffsetDown = 12400, Language = 12440,
                  DefaultLanguage = 12445, ApplyHighlight = 12500, ApplyFontColor = 12520;

// Picture group.
constexpr int32_t PictureFormat = 15000, ApplyTemplate = 15500;

// Window group.
constexpr int32_t Cascade = 90000, TileHor = 90020, TileVer = 90040, MinimizeAll = 90060,
                  UndoMinimizeAll = 90080, ActivateWindow = 90100, ShowDocumentFirst = 90105,
                  ShowDocumentLast = 90113, ToTray = 90120, FromTray = 90140, WindowStateFirst = 90160,
                  WindowStateLast = 90162;

// Help group.
constexpr int32_t HelpContents = 100000, HelpIndex = 100020, HelpTopicFirst = 100060, HelpTopicLast = 101000,
                  Tips = 101100, BrowseUrl = 101120, WebPageLast = 101200, UpdateCheck = 101210, About = 101220;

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
constexpr TCommandRange ZoomPresetCommands{ZoomPageWidth, Zoom100};
constexpr TCommandRange AlignmentCommands{LeftAlign, JustifiedAlign};  // by paragraph alignment
constexpr TCommandRange ShowDocumentCommands{ShowDocumentFirst, ShowDocumentLast};  // the first nine open documents
constexpr TCommandRange WindowStateCommands{WindowStateFirst, WindowStateLast};  // normal, minimised, maximised
constexpr TCommandRange WebPageCommands{BrowseUrl, WebPageLast};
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
