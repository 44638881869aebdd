// The command manager against a real document: dispatch and the idle clock, every group on no
// document, the edit and format commands with and without a selection and on a read-only
// document, the argument commands at their bounds, the format brush, and failures that leave
// the document as it was.
#include "shell/commands/command_manager.h"

#include <stdexcept>

#include <QAction>

#include <gtest/gtest.h>

#include "foundation/events.h"
#include "foundation/message_boxes.h"
#include "foundation/services.h"
#include "document/selection.h"
#include "document/tags.h"
#include "document/undo.h"
#include "editor/command_ids.h"
#include "tests/document/history_fixture.h"
#include "tests/shell/command_test_host.h"
#include "tests/support/qt_app.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// Fixture around a two-paragraph document from the history fixture. Exceptions that reach the
// manager's handler are counted instead of escaping, and Boxes records the message boxes shown
// during a test.
class CommandManagerTest : public ::testing::Test, public HistoryFixture {
 public:
  // Fill runs before the host gets the pointer, so Host.Doc names the filled document. The date
  // locale is a default-constructed one, so date commands here do not follow the machine's
  // settings.
  CommandManagerTest() {
    Fill({"hello world{P}", "second line{P}"});
    Host.Doc = Doc.get();
    // Every exception routed here only bumps the count, which lets a test assert that a failure
    // happened without the test itself failing on it.
    Manager.HandleException = [this](std::exception_ptr) { ++Exceptions; };
    Manager.DateLocale = [] { return TDateLocale{}; };
  }
  void Select(int32_t sp, int32_t spos, int32_t ep, int32_t epos) { Doc->SetSelection(sp, spos, ep, epos, selNoRefresh); }
  // Reads the bold attribute from the character format at one position of one paragraph; the tests
  // compare it with 0 (plain) and 1 (bold).
  int32_t BoldAt(int32_t par, int32_t pos) {
    TTextPosition at;
    at.Par = par;
    at.Pos = pos;
    TCharFormatAttrs f;
    Doc->GetCharFormatAt(at, f);
    return f[caBold];
  }

  TScriptedDialogs Boxes;
  TTestCommandHost Host;
  TManualClock Clock;
  // The manager is declared after Host and Clock because members are built in declaration order
  // and it is constructed from both.
  TCommandManager Manager{Host, Clock};
  int Exceptions = 0;
};

// IsEnabled refuses only Bold. The refused Bold still stamps tick 7000 but leaves LastCommand at 0
// and the text plain. Italic at 7100 becomes the last command, and IsIdleFor(300) turns true
// exactly at 7400, not at 7399.
TEST_F(CommandManagerTest, EveryCommandStampsTheTimeButOnlyAnEnabledOneRunsAndBecomesTheLast) {
  Manager.IsEnabled = [](int32_t id) { return id != cmd::Bold; };
  Select(0, 0, 0, 5);
  Clock.Ticks = 7000;
  Manager.Execute(cmd::Bold);
  EXPECT_EQ(Manager.LastCommandTime, 7000u);
  EXPECT_EQ(Manager.LastCommand, 0);
  EXPECT_EQ(BoldAt(0, 1), 0);

  Clock.Ticks = 7100;
  Manager.Execute(cmd::Italic);
  EXPECT_EQ(Manager.LastCommand, cmd::Italic);
  Clock.Ticks = 7399;
  EXPECT_FALSE(Manager.IsIdleFor(300));
  Clock.Ticks = 7400;
  EXPECT_TRUE(Manager.IsIdleFor(300));
}

// Worked bounds: 2999 is still file and 3000 starts edit; 18000 through 89999 belong to no group;
// 93000 and 103000 fall just past window and help. FontSize is expected to have no group at all.
TEST(CommandGroups, EachGroupHoldsTheIdsFromItsFirstCommandUpToTheNextBlockOf3000) {
  const std::pair<int32_t, TCommandGroup> cases[] = {
      {99, cgNone},          {cmd::NewDoc, cgFile},   {2999, cgFile},          {cmd::SpecialCharFirst, cgEdit},
      {5999, cgEdit},        {cmd::SpecialSymbols, cgView}, {8999, cgView},   {cmd::ParFormat, cgParagraph},
      {11999, cgParagraph},  {cmd::FontFormat, cgFont}, {14999, cgFont},      {cmd::PictureFormat, cgPicture},
      {17999, cgPicture},    {18000, cgNone},         {89999, cgNone},         {cmd::Cascade, cgWindow},
      {92999, cgWindow},     {93000, cgNone},         {cmd::HelpContents, cgHelp}, {102999, cgHelp},
      {103000, cgNone},      {cmd::FontSize, cgNone},
  };
  for (const auto& [id, group] : cases) EXPECT_EQ(CommandGroupOf(id), group) << id;
}

// Each case sets the click-and-type mark, runs one command, and checks whether the mark was
// cleared. Argument commands get an empty std::monostate. View, window and help commands,
// ZoomPreset and the unlisted id 150050 keep the mark.
TEST_F(CommandManagerTest, ClickAndTypeMarkIsClearedOnlyByEditingCommands) {
  struct TCase {
    int32_t Id;
    bool WithArg;
    bool Clears;
  } cases[] = {
      {cmd::SelectAll, false, true},    {cmd::Bold, false, true},      {cmd::PictureFormat, false, true},
      {cmd::LeftAlign, false, true},    {cmd::Ruler, false, false},    {cmd::Cascade, false, false},
      {cmd::ZoomPreset, true, false},   {cmd::FontSize, true, true},   {cmd::PasteData, true, true},
      {cmd::About, false, false},       {150050, false, false},
  };
  for (const TCase& c : cases) {
    Doc->SetState(dsClickTypeDone, true);
    if (c.WithArg) Manager.ExecuteWithArg(c.Id, std::monostate{});
    else Manager.Execute(c.Id);
    EXPECT_EQ(!Doc->HasState(dsClickTypeDone), c.Clears) << c.Id;
  }
}

// With no active document, every id of each range is executed in turn: 24,701 ids in all. None may
// reach the exception handler or show a box.
TEST_F(CommandManagerTest, EveryPlainIdOnNoDocumentDoesNothingAndSaysNothing) {
  Host.Doc = nullptr;
  // Web pages, window and help commands and the Zevara Vido may act without a document.
  const std::vector<std::pair<int32_t, int32_t>> ranges = {{100, 2999},     {3000, 5999},    {6000, 8999},
                                                           {9000, 11999},   {12000, 17999},  {90000, 92999},
                                                           {100000, 102999}, {150000, 150800}};
  for (auto [first, last] : ranges)
    for (int32_t id = first; id <= last; ++id) Manager.Execute(id);
  EXPECT_EQ(Exceptions, 0);
  EXPECT_TRUE(Boxes.Boxes.empty());
  // What acts without a document: emptying the Zevara Vido, overwrite mode, Hide All, e-mailing all.
  std::sort(Host.Events.begin(), Host.Events.end());
  EXPECT_EQ(Host.Events, (std::vector<int32_t>{2120, 2400, 2520, 3020}));
}

// Every case runs twice, first on a writable and then on a read-only document. Each run starts
// from freshly filled text and an empty undo history. Paragraphs appear joined by '/', so "hello/
// world" means the paragraph end split the first line after "hello".
TEST_F(CommandManagerTest, EditingCommandsWithAndWithoutSelectionOnWritableAndReadOnlyDocuments) {
  struct TCase {
    const char* Name;
    int32_t Id;
    int32_t SelStart, SelEnd;  // in paragraph 0; equal: the caret there
    const char* Expected;
    int32_t Event;
  } cases[] = {
      {"delete selection", cmd::Delete, 0, 6, "world/second line", 2300},
      {"delete after caret", cmd::Delete, 0, 0, "ello world/second line", 2300},
      {"backspace at start does nothing", cmd::DeleteBack, 0, 0, "hello world/second line", 0},
      {"backspace", cmd::DeleteBack, 5, 5, "hell world/second line", 2300},
      {"delete previous word, its blank with it", cmd::DeletePrevWord, 11, 11, "hello/second line", 2300},
      {"delete next word", cmd::DeleteNextWord, 0, 0, "world/second line", 2300},
      {"tab", cmd::SpecialCharFirst + 2, 5, 5, "hello\x05 world/second line", 0},
      {"ellipsis", cmd::SpecialCharFirst + 9, 5, 5, "hello\x85 world/second line", 0},
      {"paragraph end", cmd::SpecialCharFirst, 5, 5, "hello/ world/second line", 12400},
      {"duplicate without selection", cmd::DuplicateSelection, 3, 3, "hello world/second line", 0},
      {"cut", cmd::Cut, 0, 6, "world/second line", 2360},
      {"cut without selection", cmd::Cut, 2, 2, "hello world/second line", 0},
      {"join", cmd::JoinPars, 0, 0, "hello world/second line", 0},
  };
  for (bool readOnly : {false, true}) {
    for (const TCase& c : cases) {
      Fill({"hello world{P}", "second line{P}"});
      // An empty history makes the single Undo below take back only this case's edit.
      History().ClearUndoHistory();
      Doc->SetState(dsReadOnly, readOnly);
      Doc->ClearSelection(selNoRefresh);
      if (c.SelStart == c.SelEnd) PlaceCaret(0, c.SelStart);
      else Select(0, c.SelStart, 0, c.SelEnd);
      Host.Events.clear();
      Manager.Execute(c.Id);
      // A document opened read-only is edited like any other; only saving it asks for a name.
      EXPECT_EQ(Text(), c.Expected) << c.Name << (readOnly ? " (read-only)" : "");
      // An Event of 0 checks no event; otherwise the event only has to appear among those fired,
      // not alone.
      if (c.Event) {
        EXPECT_NE(std::find(Host.Events.begin(), Host.Events.end(), c.Event), Host.Events.end()) << c.Name;
      }
      // Cases that changed the text must return to the starting text with one Undo; cases that
      // left it alone skip the undo.
      if (Text() != "hello world/second line") {
        Manager.Execute(cmd::Undo);
        EXPECT_EQ(Text(), "hello world/second line") << "undo of " << c.Name;
      }
    }
  }
  EXPECT_EQ(Exceptions, 0);
}

// Commands SpecialCharFirst+1 to +20 each insert one character at position 1 of "ab". Entry 0 of
// the table is unused because SpecialCharFirst itself inserts a paragraph end, which the editing
// test covers.
TEST_F(CommandManagerTest, SpecialCharacterCommandsTypeTheirCharacters) {
  // The plain-text code each command leaves in the paragraph (special characters as their codes).
  const uint8_t expected[21] = {0,   scPageBreak, scTab, 169, 174, 153, scNoBreakSpace, scNoBreakHyphen, scOptionalHyphen,
                                133, scEmDash,   scEnDash, 39, 145, 146, 147, 148, 171, 187, 132, 147};
  for (int i = 1; i < 21; ++i) {
    Fill({"ab{P}"});
    PlaceCaret(0, 1);
    Manager.Execute(cmd::SpecialCharFirst + i);
    // The length check guards the index read on the next line.
    ASSERT_GE(Par(0).PlainText.GetLength(), 4) << i;
    EXPECT_EQ(Par(0).PlainText[1], expected[i]) << "command " << cmd::SpecialCharFirst + i;
  }
  Fill({"ab{P}"});
  PlaceCaret(0, 1);
  // LineBreak lies outside the special-character run, so it is checked on its own.
  Manager.Execute(cmd::LineBreak);
  EXPECT_EQ(Par(0).PlainText[1], scLineBreak);
}

// CommandClick takes the command from a QAction's data or from a plain QObject's "tag" property.
// TargetOverride, while set, replaces the host's active document as the target.
TEST_F(CommandManagerTest, ClicksRunTheirTagAndTheOverrideIsTheTarget) {
  // The Qt application object has to exist before the QAction is constructed.
  qmtest::EnsureQtApp();
  QAction action(nullptr);
  action.setData(cmd::SelectAll);
  Manager.CommandClick(&action);
  EXPECT_TRUE(Doc->HasSelection());
  QObject button;
  button.setProperty("tag", cmd::SelectWord);
  Doc->ClearSelection(selNoRefresh);
  Manager.CommandClick(&button);
  EXPECT_EQ(Manager.LastCommand, cmd::SelectWord);

  TDocument other(TDocumentKind::Headless);
  Manager.TargetOverride = &other;
  EXPECT_EQ(Manager.GetTargetDocument(), &other);
  Manager.TargetOverride = nullptr;
  EXPECT_EQ(Manager.GetTargetDocument(), Doc.get());
}

// A refused copy shows one box, number 460, and leaves "hello " in place. Cutting to the clippy
// bank keeps the text while the append fails and removes it once the append succeeds.
TEST_F(CommandManagerTest, CutKeepsTheTextWhenTheClipboardOrTheClippyBankRefusesIt) {
  Select(0, 0, 0, 6);
  Host.ClipboardFake.CopySucceeds = false;
  Manager.Execute(cmd::Cut);
  EXPECT_EQ(Text(), "hello world/second line");
  EXPECT_EQ(Boxes.Numbers(), (std::vector<int32_t>{460}));

  Host.ClipboardFake.AppendSucceeds = false;
  Manager.Execute(cmd::CutToClippyBank);
  EXPECT_EQ(Text(), "hello world/second line");
  Host.ClipboardFake.AppendSucceeds = true;
  Manager.Execute(cmd::CutToClippyBank);
  EXPECT_EQ(Text(), "world/second line");
}

// Bold changes only the selected "hello", so position 7 stays plain, and a second Bold clears it.
// RightAlign sets alignment 2 on paragraph 0 alone. SpaceBefore toggles between 240 and 0, and
// SpaceBeforeAfter sets both sides to 240. UndoAll then takes all of it back.
TEST_F(CommandManagerTest, FontAndParagraphTogglesActOnTheSelectionAndUndo) {
  Select(0, 0, 0, 5);
  Manager.Execute(cmd::Bold);
  EXPECT_EQ(BoldAt(0, 1), 1);
  EXPECT_EQ(BoldAt(0, 7), 0);
  Manager.Execute(cmd::Bold);
  EXPECT_EQ(BoldAt(0, 1), 0);

  Manager.Execute(cmd::RightAlign);
  EXPECT_EQ(Par(0).Format[paAlignment], 2);
  EXPECT_EQ(Par(1).Format[paAlignment], DefaultParFormat[paAlignment]);
  Manager.Execute(cmd::SpaceBefore);
  EXPECT_EQ(Par(0).Format[paSpaceBefore], 240);
  Manager.Execute(cmd::SpaceBefore);
  EXPECT_EQ(Par(0).Format[paSpaceBefore], 0);
  Manager.Execute(cmd::SpaceBeforeAfter);
  EXPECT_EQ(Par(0).Format[paSpaceBefore], 240);
  EXPECT_EQ(Par(0).Format[paSpaceAfter], 240);
  Manager.Execute(cmd::UndoAll);
  EXPECT_EQ(Par(0).Format[paAlignment], DefaultParFormat[paAlignment]);
  EXPECT_EQ(BoldAt(0, 1), 0);
  EXPECT_EQ(Host.Events.front(), 4200);
}

// Under the format brush the paragraph and font dialogs edit the brush's copy and say so in their
// request; otherwise they edit the selection. Each script answers in its dialog's own fields.
TEST_F(CommandManagerTest, TheFormatDialogsEditTheBrushOnlyUnderTheBrush) {
  // Records, per dialog, whether its request was for the brush and which help context it carried.
  struct TSeen {
    bool Brush = false;
    int32_t Help = 0;
  } par, font;
  // For the lifetime of the test, every dialog goes through this script. Each dialog writes back
  // one change: alignment 2 from the paragraph dialog and bold from the font dialog.
  TScopedOverride<std::function<bool(TDialogRequest&)>> script(CommandServices().ExecuteDialog, [&](TDialogRequest& r) {
    if (dlg::TParFormat* d = r.If<dlg::TParFormat>()) {
      par = {d->Brush, r.HelpContext};
      d->Format[paAlignment] = 2;
    } else if (dlg::TFontFormat* d = r.If<dlg::TFontFormat>()) {
      font = {d->Brush, r.HelpContext};
      d->Format[caBold] = 1;
    }
    return true;
  });
  Select(0, 0, 0, 5);
  Manager.Execute(cmd::FormatByTemplate);
  ASSERT_EQ(Manager.MouseTool, mtFormatByTemplate);
  // The byte snapshot shows later that dialogs under the brush leave the document untouched.
  const std::string bytes = Bytes();
  Manager.Execute(cmd::ParFormat);
  Manager.Execute(cmd::FontFormat);
  EXPECT_TRUE(par.Brush);
  // The help context differs by 100 between the brush and the plain request: 10100 against 10000
  // for paragraphs, and 9100 against 9000 for fonts.
  EXPECT_EQ(par.Help, 10100);
  EXPECT_TRUE(font.Brush);
  EXPECT_EQ(font.Help, 9100);
  EXPECT_EQ(Manager.ParFormatClipboard.ParFormat[paAlignment], 2);
  EXPECT_EQ(Manager.Brush.CharFormat[caBold], 1);
  EXPECT_EQ(Bytes(), bytes);

  Manager.Execute(cmd::FormatByTemplate);  // the brush put down
  ASSERT_EQ(Manager.MouseTool, mtNone);
  Manager.Execute(cmd::ParFormat);
  Manager.Execute(cmd::FontFormat);
  EXPECT_FALSE(par.Brush);
  EXPECT_EQ(par.Help, 10000);
  EXPECT_FALSE(font.Brush);
  EXPECT_EQ(font.Help, 9000);
  EXPECT_EQ(Par(0).Format[paAlignment], 2);
  EXPECT_EQ(BoldAt(0, 1), 1);
}

// Bold and centring on "hello" are copied, then pasted onto the first six characters of paragraph
// 1. The paste adds two history entries. The first carries name code 215 and the second is joined
// to it, so one Undo removes both the alignment and the bold.
TEST_F(CommandManagerTest, PasteAllFormattingIsOneUndoStep) {
  Select(0, 0, 0, 5);
  Manager.Execute(cmd::Bold);
  Manager.Execute(cmd::CenteredAlign);
  Manager.Execute(cmd::CopyAllFormatting);
  Select(1, 0, 1, 6);
  const int32_t before = History().GetCount();
  Manager.Execute(cmd::PasteAllFormatting);
  EXPECT_EQ(Par(1).Format[paAlignment], 1);
  EXPECT_EQ(BoldAt(1, 1), 1);
  ASSERT_EQ(History().GetCount(), before + 2);
  EXPECT_EQ(History().GetOperation(before)->NameCode, 215);
  EXPECT_EQ(History().GetOperation(before + 1)->JoinedToPrevious, 1);
  Manager.Execute(cmd::Undo);
  EXPECT_EQ(Par(1).Format[paAlignment], DefaultParFormat[paAlignment]);
  EXPECT_EQ(BoldAt(1, 1), 0);
}

TEST_F(CommandManagerTest, AFailingHandlerReachesTheExceptionHandlingAndLeavesTheDocumentAsItWas) {
  Select(0, 0, 0, 5);
  // Centring and bold are applied and copied into the format clipboards, then undone, so the
  // snapshot is of the filled document with full clipboards.
  Manager.Execute(cmd::CenteredAlign);
  Manager.Execute(cmd::CopyParFormat);
  Manager.Execute(cmd::Bold);
  Manager.Execute(cmd::CopyFontFormat);
  Manager.Execute(cmd::UndoAll);
  const std::string bytes = Bytes();
  // The second of the two pastes fails: the first is taken back as well.
  TScopedOverride<TOperationRoutine> failing{OperationRoutines().Run[okFormatText],
                                             [](TDocument&, const TOperationParams&, TDocUpdateInfo&, TOperation*) {
                                               throw std::runtime_error("no memory for the format");
                                             }};
  // With the format-text routine replaced by one that throws, the paste's exception reaches the
  // handler exactly once. The bytes match the snapshot, and the history has nothing to undo or
  // redo.
  Select(1, 0, 1, 6);
  Manager.Execute(cmd::PasteAllFormatting);
  EXPECT_EQ(Exceptions, 1);
  EXPECT_EQ(Bytes(), bytes);
  EXPECT_FALSE(History().CanUndo());
  EXPECT_FALSE(History().CanRedo());
}

// Zoom presets are held to 10 through 500 percent: 5 gives 10, 900 gives 500, and both bounds pass
// unchanged. An unknown kind 9 still leaves the kind at percent.
TEST_F(CommandManagerTest, ArgumentCommandsAtTheirBounds) {
  struct TZoomCase {
    TZoomPresetArg Arg;
    int32_t Percent;
    uint8_t Kind;
  } zooms[] = {{{5, 0}, 10, zkPercent}, {{10, 0}, 10, zkPercent}, {{500, 0}, 500, zkPercent},
               {{900, 0}, 500, zkPercent}, {{100, 0}, 100, zkPercent}};
  for (const TZoomCase& z : zooms) {
    Manager.ExecuteWithArg(cmd::ZoomPreset, z.Arg);
    EXPECT_EQ(Doc->GetZoomPercent(), z.Percent) << z.Arg.Percent;
    EXPECT_EQ(Doc->GetZoomKind(), z.Kind);
  }
  Manager.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{100, 9});  // no such kind
  EXPECT_EQ(Doc->GetZoomKind(), zkPercent);
  Manager.Execute(cmd::ZoomPageWidth);
  EXPECT_EQ(Doc->GetZoomKind(), zkPageWidth);
  Manager.Execute(cmd::Zoom100);
  EXPECT_EQ(Doc->GetZoomKind(), zkPercent);
  EXPECT_EQ(Doc->GetZoomPercent(), 100);

  // From 495, zooming in by 10 ends at the 500 ceiling, and zooming out by 1000 ends at the 10
  // floor.
  Manager.ExecuteWithArg(cmd::ZoomPreset, TZoomPresetArg{495, 0});
  Manager.ExecuteWithArg(cmd::RelativeZoom, TRelativeZoomArg{true, {}, 10});
  EXPECT_EQ(Doc->GetZoomPercent(), 500);
  Manager.ExecuteWithArg(cmd::RelativeZoom, TRelativeZoomArg{false, {}, 1000});
  EXPECT_EQ(Doc->GetZoomPercent(), 10);

  // Font sizes 2 through 2000 apply and add to the history; 1, 2001 and -5 add nothing.
  Select(0, 0, 0, 5);
  struct TSizeCase {
    int32_t Size;
    bool Applies;
  } sizes[] = {{1, false}, {2, true}, {2000, true}, {2001, false}, {-5, false}};
  for (const TSizeCase& s : sizes) {
    const int32_t before = History().GetCount();
    Manager.ExecuteWithArg(cmd::FontSize, s.Size);
    EXPECT_EQ(History().GetCount() > before, s.Applies) << s.Size;
  }
  // Colour indices 17 and -2, a string for FontSize, an argument to plain Bold, id 216000 and id
  // 999999 leave the history count unchanged. Index 16 then adds exactly one entry.
  const int32_t before = History().GetCount();
  Manager.ExecuteWithArg(cmd::FontColorIndex, int32_t(17));
  Manager.ExecuteWithArg(cmd::FontColorIndex, int32_t(-2));
  Manager.ExecuteWithArg(cmd::FontSize, std::string("12"));  // an argument of the wrong kind
  Manager.ExecuteWithArg(cmd::Bold, int32_t(1));             // a plain id takes no argument
  Manager.ExecuteWithArg(216000, int32_t(1));                // an accepted block that does nothing
  Manager.Execute(999999);
  EXPECT_EQ(History().GetCount(), before);
  Manager.ExecuteWithArg(cmd::FontColorIndex, int32_t(16));
  EXPECT_EQ(History().GetCount(), before + 1);
  EXPECT_EQ(Exceptions, 0);
}

// Each command types the manual clock's time into the emptied first paragraph in its own format.
// QuickDate and QuickTime produce the same text as DateTimeFormatFirst+0 and DateTimeFormatLast-3.
TEST_F(CommandManagerTest, DateAndTimeCommandsTypeTheClocksTimeInTheirFormat) {
  struct TCase {
    int32_t Id;
    const char* Typed;
  } cases[] = {
      {cmd::DateTimeFormatFirst + 0, "07/03/26"},
      {cmd::DateTimeFormatFirst + 7, "07-Mar-26"},
      {cmd::DateTimeFormatLast - 3, "09:04 AM"},
      {cmd::DateTimeFormatLast, "09:04:05"},
      {cmd::QuickDate, "07/03/26"},   // DefDateFmt 0
      {cmd::QuickTime, "09:04 AM"},   // DefTimeFmt 24
  };
  for (const TCase& c : cases) {
    Fill({"{P}"});
    Manager.Execute(c.Id);
    EXPECT_EQ(Text(), std::string(c.Typed) + "/second line") << c.Id;
  }
  Fill({"{P}"});
  TScopedOverride<std::function<bool(TDialogRequest&)>> script(CommandServices().ExecuteDialog, [](TDialogRequest& r) {
    r.As<dlg::TDateTime>().FormatIndex = DateTimeFormatCount;  // out of range: nothing is typed
    return true;
  });
  Manager.Execute(cmd::DateTimeDialog);
  EXPECT_EQ(Text(), "/second line");
}

// MagnifyingGlass selects its tool, and GlassOrHand swaps between the glass and the easy hand.
TEST_F(CommandManagerTest, MouseToolsAndTheFormatBrush) {
  Manager.Execute(cmd::MagnifyingGlass);
  EXPECT_EQ(Manager.MouseTool, mtMagnifyingGlass);
  Manager.Execute(cmd::GlassOrHand);
  EXPECT_EQ(Manager.MouseTool, mtEasyHand);
  Manager.Execute(cmd::GlassOrHand);
  EXPECT_EQ(Manager.MouseTool, mtMagnifyingGlass);
  Manager.Execute(cmd::MagnifyingGlass);  // a second press switches it off
  EXPECT_EQ(Manager.MouseTool, mtNone);

  // Under the brush, bold edits only the brush: unset, on, off, unset.
  Manager.Execute(cmd::FormatByTemplate);
  ASSERT_EQ(Manager.MouseTool, mtFormatByTemplate);
  EXPECT_TRUE(Manager.Brush.Present);
  Select(0, 0, 0, 5);
  const std::string bytes = Bytes();
  // Under the brush, Bold steps the brush's bold through these three values while the document
  // stays as it was.
  const int32_t expected[] = {1, 0, ValueNotSet};
  for (int32_t v : expected) {
    Manager.Execute(cmd::Bold);
    EXPECT_EQ(Manager.Brush.CharFormat[caBold], v);
  }
  // CenteredAlign likewise cycles the paragraph-format clipboard's alignment between 1 and unset.
  Manager.Execute(cmd::CenteredAlign);
  EXPECT_EQ(Manager.ParFormatClipboard.ParFormat[paAlignment], 1);
  Manager.Execute(cmd::CenteredAlign);
  EXPECT_EQ(Manager.ParFormatClipboard.ParFormat[paAlignment], ValueNotSet);
  EXPECT_EQ(Bytes(), bytes);
  // The font-colour tool under the brush only takes the brush's colour away.
  Manager.Brush.CharFormat[caColor] = 3;
  Manager.Execute(cmd::FontColor);
  EXPECT_EQ(Manager.MouseTool, mtFormatByTemplate);
  EXPECT_EQ(Manager.Brush.CharFormat[caColor], ValueNotSet);

  // Highlight with a selection applies at once under its own undo name and keeps no tool.
  Manager.Execute(cmd::Highlight);
  EXPECT_EQ(Manager.MouseTool, mtNone);
  ASSERT_TRUE(History().CanUndo());
  EXPECT_EQ(History().GetOperation(History().GetCurrent())->NameCode, 205);
}

// The scroll-bar option behaves as two bits. HorScrollBar flips the 1 bit (0→1, 3→2, 2→3) and
// VerScrollBar flips the 2 bit (0→2, 1→3, 3→1). SpecialSymbols toggles the document's
// show-special-symbols state.
TEST_F(CommandManagerTest, ViewCommandsSwitchTheScrollBarsAndSpecialSymbols) {
  struct TCase {
    int32_t Id;
    uint8_t Before, After;
  } cases[] = {{cmd::HorScrollBar, 0, 1}, {cmd::HorScrollBar, 3, 2}, {cmd::HorScrollBar, 2, 3},
               {cmd::VerScrollBar, 0, 2}, {cmd::VerScrollBar, 1, 3}, {cmd::VerScrollBar, 3, 1}};
  for (const TCase& c : cases) {
    Manager.Options().View.ScrollBars = c.Before;
    Manager.Execute(c.Id);
    EXPECT_EQ(Manager.Options().View.ScrollBars, c.After) << c.Id << " from " << int(c.Before);
  }
  Manager.Options().View.ScrollBars = 3;
  Manager.Execute(cmd::SpecialSymbols);
  EXPECT_TRUE(Doc->HasState(dsShowSpecialSymbols));
  Manager.Execute(cmd::SpecialSymbols);
  EXPECT_FALSE(Doc->HasState(dsShowSpecialSymbols));
}

TEST_F(CommandManagerTest, AddressesFromTheDocumentOpenOnlyAsWebOrMailAddresses) {
  Manager.ExecuteWithArg(cmd::OpenAddress, std::string("www.example.org"));
  Manager.ExecuteWithArg(cmd::OpenAddress, std::string("/etc/passwd"));
  Manager.ExecuteWithArg(cmd::OpenAddress, std::string("file:///etc/passwd"));
  ASSERT_EQ(Host.Addresses.size(), 1u);
  EXPECT_EQ(Host.Addresses[0], "http://www.example.org");
}


// While the statistics box is shown, the application title is "Selection Statistics" with a
// selection and "Document Statistics" without one. The program's title is back afterwards, even
// when showing the box throws.
TEST_F(CommandManagerTest, StatisticsShowTheirBoxUnderTheirOwnTitleAndGiveTheProgramsBack) {
  std::string shownUnder;
  TMessageBoxServices& titles = MessageBoxServices();
  TScopedOverride programTitle(titles.ApplicationTitle, [] { return std::string("Quillmar"); });
  TDialogServices& boxes = DialogServices();
  // The wrapper captures the title in force while the box is up, checks that the request is a
  // custom box with lines, then lets the scripted box record it.
  TScopedOverride show(boxes.MessageBox, [&, scripted = boxes.MessageBox](const TMsgBoxRequest& r) {
    shownUnder = titles.ApplicationTitle();
    EXPECT_TRUE(r.Custom && r.Lines);
    return scripted(r);
  });
  Select(0, 0, 0, 6);
  Manager.Execute(cmd::DocStatistics);
  EXPECT_EQ(shownUnder, "Selection Statistics");
  EXPECT_EQ(titles.ApplicationTitle(), "Quillmar");
  ASSERT_EQ(Boxes.Numbers(), std::vector<int32_t>{MsgStatistics});
  // The box receives ten arguments; the second is the word count, 1 for the selected "hello ".
  ASSERT_EQ(Boxes.Boxes[0].Args.size(), 10u);
  EXPECT_EQ(Boxes.Boxes[0].Args[1], "1") << "one word selected";
  EXPECT_EQ(Host.Events, std::vector<int32_t>{evStatistics});
  Doc->ClearSelection();
  // This box throws. The manager's handler counts the exception, and the title must still be
  // restored.
  TScopedOverride failing(boxes.MessageBox, [&](const TMsgBoxRequest&) -> TMsgAnswer {
    shownUnder = titles.ApplicationTitle();
    throw std::runtime_error("no box");
  });
  Manager.Execute(cmd::DocStatistics);
  EXPECT_EQ(Exceptions, 1);
  EXPECT_EQ(shownUnder, "Document Statistics");
  EXPECT_EQ(titles.ApplicationTitle(), "Quillmar");
}

}  // namespace
