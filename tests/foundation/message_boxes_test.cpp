// The program's message boxes over a recording service: the event of each type, the order in
// which the ways of showing a box are tried, the tray rule and the glass box's rules.
#include "foundation/message_boxes.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/dialog_services.h"
#include "foundation/errors.h"
#include "foundation/messages.h"
#include "foundation/services.h"
#include "tests/support/recording_box_backend.h"

namespace {

// Each test gets its own fixture. Saved puts a service set built from this fixture's fields in
// place of the global one, so every box, event and window call made by the code under test ends up
// in the backend or in Log.
class MessageBoxesTest : public ::testing::Test {
 protected:
  // Every way a box was shown, and the events and window calls, in one log.
  TRecordingBoxBackend Boxes;
  // This refers to the backend's own log, so the backend's entries (dialog, glass, system, oom,
  // show) and the callbacks' entries (front, hide, event N) interleave in the order they happened.
  std::vector<std::string>& Log = Boxes.Log;
  // The lambdas below read these flags at call time, so a test switches the glass option, the
  // ending state or the tray state just by assigning them before a call. Visible false is how a
  // main window in the tray is modelled.
  bool Glass = false, Terminating = false, Visible = true;
  TMessageBoxServices& S = MessageBoxServices();
  // The entries are positional: the first is left null, then come the backend, the ending test,
  // raising the program (logged as front), the visibility test, hiding (logged as hide), the
  // caption Title, the glass option, a palette that returns each element as its own colour, and
  // the event callback (logged as event N).
  TScopedOverride<TMessageBoxServices> Saved{S, TMessageBoxServices{
      nullptr,
      &Boxes,
      [this] { return Terminating; },
      [this] { Log.push_back("front"); },
      [this] { return Visible; },
      [this] { Log.push_back("hide"); },
      [] { return std::string("Title"); },
      [this] { return Glass; },
      [](TColorElement e) { return TColor(e); },
      [this](int32_t e) { Log.push_back("event " + std::to_string(e)); },
  }};
};

// The ways are tried in turn: glass only with the option on, then the dialog, then the system box.
// A way that answers nullopt or does not show passes the call on to the next. When every way
// fails, oom is logged and the result is Cancel.
TEST_F(MessageBoxesTest, EachWayThatFailsFallsBackToTheNext) {
  // A nullopt answer makes the backend fail that way, systemShows false makes the system box fail,
  // and log is the exact sequence expected.
  struct Case {
    const char* name;
    bool glass, terminating;
    std::optional<TModalResult> glassAnswer, dialogAnswer;
    bool systemShows;
    TModalResult result;
    std::vector<std::string> log;
  };
  // Trace of "glass fails": the option is on, so glass is tried and logged; its nullopt sends the
  // call on to the dialog, whose Yes becomes the result. In "all fail", the three ways are logged
  // in order before oom.
  const Case cases[] = {
      {"dialog", false, false, TModalResult::Ok, TModalResult::Yes, true, TModalResult::Yes,
       {"front", "event 1003", "dialog"}},
      {"glass", true, false, TModalResult::No, TModalResult::Yes, true, TModalResult::No,
       {"front", "event 1003", "glass"}},
      {"glass fails", true, false, std::nullopt, TModalResult::Yes, true, TModalResult::Yes,
       {"front", "event 1003", "glass", "dialog"}},
      {"dialog fails", false, false, std::nullopt, std::nullopt, true, TModalResult::Cancel,
       {"front", "event 1003", "dialog", "system"}},
      {"all fail", true, false, std::nullopt, std::nullopt, false, TModalResult::Cancel,
       {"front", "event 1003", "glass", "dialog", "system", "oom"}},
      // While the program ends: not raised, and a notice whatever the buttons.
      {"terminating", true, true, TModalResult::Yes, TModalResult::Yes, true, TModalResult::Cancel,
       {"event 1003", "system"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the log is cleared between cases. Every backend answer is overwritten by each case, so
    // no case depends on the one before.
    Log.clear();
    Glass = c.glass;
    Terminating = c.terminating;
    Boxes.Glass = c.glassAnswer;
    Boxes.Dialog = c.dialogAnswer;
    Boxes.SystemShows = c.systemShows;
    // A confirmation fires event 1003 after front and before any way is tried.
    EXPECT_EQ(ShowMessageBox("Sure?", TMsgDlgType::Confirmation, MsgBtn(mbYes) | MsgBtn(mbNo)), c.result);
    EXPECT_EQ(Log, c.log);
  }
  // Terminating and Glass are still set by the last case, so this box goes to the system box. The
  // caption it receives is the service's Title, unlike ShowErrorBox below, which passes an empty
  // one.
  Boxes.Dialog = std::nullopt;
  ShowMessageBox("x", TMsgDlgType::Warning, MsgBtn(mbOK));
  EXPECT_EQ(Boxes.LastCaption, "Title");
}

// The numbers checked are warning 1000, error 1001, information 1002 and confirmation 1003. A
// custom box fires no event at all. Each one-argument shortcut shows a single OK button.
TEST_F(MessageBoxesTest, EveryStandardTypeFiresItsEventBeforeTheBoxShows) {
  Boxes.Dialog = TModalResult::Ok;
  const std::pair<void (*)(const std::string&), std::string> shortcuts[] = {
      {ShowWarning, "event 1000"}, {ShowError, "event 1001"}, {ShowInformation, "event 1002"}};
  for (const auto& [show, event] : shortcuts) {
    Log.clear();
    show("text");
    EXPECT_EQ(Log, (std::vector<std::string>{"front", event, "dialog"}));
    EXPECT_EQ(Boxes.LastButtons, MsgBtn(mbOK));
  }
  Log.clear();
  ShowConfirmation("q");
  EXPECT_EQ(Log, (std::vector<std::string>{"front", "event 1003", "dialog"}));
  Log.clear();
  ShowMessageBox("custom", TMsgDlgType::Custom, MsgBtn(mbOK));
  EXPECT_EQ(Log, (std::vector<std::string>{"front", "dialog"}));
}

// A box shown by its message number goes the way of every box: the program to the front, its
// kind's sound, the glass box while the option is on, else the service's numbered box; while the
// program ends a plain notice; a main window in the tray hidden again.
TEST_F(MessageBoxesTest, ANumberedBoxSoundsItsKindAndIsGlassWhileTheOptionIsOn) {
  // glassButtons is the set the glass box should receive, and answer is in the numbered box's
  // simple answer type. terminating and inTray default to false, so only the last two cases name
  // them.
  const struct {
    const char* name;
    TMsgKind kind;
    TMsgButtons buttons;
    bool glass;
    std::optional<TModalResult> glassAnswer;
    TMsgDlgButtons glassButtons;
    TMsgAnswer answer;
    std::vector<std::string> log;
    bool terminating = false, inTray = false;
  } cases[] = {
      {"error, plain", TMsgKind::Error, TMsgButtons::RetryCancel, false, std::nullopt, 0, TMsgAnswer::Retry,
       {"front", "event 1001", "show"}},
      {"error, glass", TMsgKind::Error, TMsgButtons::RetryCancel, true, TModalResult::Retry,
       MsgBtn(mbRetry) | MsgBtn(mbCancel), TMsgAnswer::Retry, {"front", "event 1001", "glass"}},
      {"warning, glass ignored", TMsgKind::Warning, TMsgButtons::IgnoreCancel, true, TModalResult::Ignore,
       MsgBtn(mbIgnore) | MsgBtn(mbCancel), TMsgAnswer::Ignore, {"front", "event 1000", "glass"}},
      {"question, glass says no", TMsgKind::Confirmation, TMsgButtons::YesNoCancel, true, TModalResult::No,
       MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), TMsgAnswer::No, {"front", "event 1003", "glass"}},
      {"question, glass closed", TMsgKind::Confirmation, TMsgButtons::YesNo, true, TModalResult::None,
       MsgBtn(mbYes) | MsgBtn(mbNo), TMsgAnswer::None, {"front", "event 1003", "glass"}},
      {"information, glass fails", TMsgKind::Information, TMsgButtons::Ok, true, std::nullopt, MsgBtn(mbOK),
       TMsgAnswer::Retry, {"front", "event 1002", "glass", "show"}},
      {"question while ending", TMsgKind::Confirmation, TMsgButtons::YesNo, true, TModalResult::Yes, 0,
       TMsgAnswer::Cancel, {"event 1003", "system"}, true},
      {"error from the tray", TMsgKind::Error, TMsgButtons::RetryCancel, false, std::nullopt, 0, TMsgAnswer::Retry,
       {"front", "event 1001", "show", "hide"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log.clear();
    // Numbers is cleared so the check below sees only this case's request.
    Boxes.Numbers.clear();
    Terminating = c.terminating;
    // The tray case logs hide after the box.
    Visible = !c.inTray;
    Glass = c.glass;
    Boxes.Glass = c.glassAnswer;
    // The numbered box answers Retry here. That is why "information, glass fails" returns Retry
    // although it shows only OK: the glass failure sends the call on to the numbered box.
    Boxes.Answers = {TMsgAnswer::Retry};
    TMsgBoxRequest request;
    request.Message = msgCannotOpenFile;
    request.Kind = c.kind;
    request.Buttons = c.buttons;
    // The glass result maps back to the simple answer: Retry to Retry, Ignore to Ignore, No to No,
    // and None (a closed glass box) to None.
    EXPECT_EQ(ShowMsgBoxThroughService(request), c.answer);
    EXPECT_EQ(Log, c.log);
    // A box shown while the program ends goes to the system box, so neither the glass box nor the
    // numbered box has anything to check.
    if (c.terminating) continue;
    // For the glass box the simple set is widened, RetryCancel to Retry and Cancel, and the text
    // is the loaded message. The plain path passes the number itself to the service.
    if (c.glass) {
      EXPECT_EQ(Boxes.LastGlass.Buttons, c.glassButtons);
      EXPECT_EQ(Boxes.LastGlass.Text, LoadMsg(msgCannotOpenFile));
    } else {
      EXPECT_EQ(Boxes.Numbers, std::vector<int32_t>{msgCannotOpenFile});
    }
  }
}

// Here there is no raising, no event and no glass or dialog: only the system box, with each ||
// turned into a line break and an empty caption.
TEST_F(MessageBoxesTest, ErrorBoxIsBareAndSilent) {
  ShowErrorBox("first||second");
  EXPECT_EQ(Log, (std::vector<std::string>{"system"}));
  EXPECT_EQ(Boxes.LastText, "first\nsecond");
  EXPECT_EQ(Boxes.LastCaption, "");
}

// Only the end of the hidden case's log is checked: whatever came before, hide comes last. A
// visible window gets no hide.
TEST_F(MessageBoxesTest, BoxRaisedFromTheTrayLeavesTheMainWindowHidden) {
  Boxes.Dialog = TModalResult::Ok;
  Visible = false;
  ShowInformation("while hidden");
  EXPECT_EQ(Log.back(), "hide");
  Log.clear();
  Visible = true;
  ShowInformation("while shown");
  EXPECT_EQ(Log, (std::vector<std::string>{"front", "event 1002", "dialog"}));
}

// Both the dialog and the glass box receive || as a newline and a single ampersand unchanged.
// DoubleAmpersands is a separate step that doubles every ampersand, so a&b&& becomes a&&b&&&&.
TEST_F(MessageBoxesTest, TextReachesTheBoxWithLineBreaksAndSingleAmpersands) {
  Boxes.Dialog = TModalResult::Ok;
  Boxes.Glass = TModalResult::Ok;
  for (bool glass : {false, true}) {
    Glass = glass;
    ShowWarning("Tom & Jerry||next");
    EXPECT_EQ(Boxes.LastText, "Tom & Jerry\nnext") << glass;
  }
  EXPECT_EQ(DoubleAmpersands("a&b&&"), "a&&b&&&&");
}

// Since the palette returns each element number as the colour, the colours show which elements are
// used. Warning takes 13, 14 and 15 for background, text and border, and each later type moves on
// by three, up to 25 to 27 for custom. Only a custom box gets the Title caption.
TEST_F(MessageBoxesTest, GlassBoxTakesTheColoursOfItsType) {
  // The palette of the fixture answers each element with its own number.
  Glass = true;
  Boxes.Glass = TModalResult::Ok;
  const struct {
    TMsgDlgType type;
    int background;
  } cases[] = {{TMsgDlgType::Warning, 13}, {TMsgDlgType::Error, 16}, {TMsgDlgType::Information, 19},
               {TMsgDlgType::Confirmation, 22}, {TMsgDlgType::Custom, 25}};
  for (const auto& c : cases) {
    ShowMessageBox("x", c.type, MsgBtn(mbOK));
    EXPECT_EQ(Boxes.LastGlass.BackgroundColor, TColorRef(c.background));
    EXPECT_EQ(Boxes.LastGlass.TextColor, TColorRef(c.background + 1));
    EXPECT_EQ(Boxes.LastGlass.BorderColor, TColorRef(c.background + 2));
    EXPECT_EQ(Boxes.LastGlass.Caption, c.type == TMsgDlgType::Custom ? "Title" : "");
  }
}

// In these cases the default is the OK, Yes or Retry button in the set, and the cancel button is
// mbCancel when present. mbHelp is what both return when the set has no such button, as for All
// and NoToAll. The order is Yes, Cancel, Help, whatever order the set was built in.
TEST(GlassBoxRules, DefaultAndCancelButtons) {
  const struct {
    TMsgDlgButtons set;
    TMsgDlgBtn def, cancel;
  } cases[] = {
      {MsgBtn(mbOK), mbOK, mbHelp},
      {MsgBtn(mbOK) | MsgBtn(mbCancel), mbOK, mbCancel},
      {MsgBtn(mbYes) | MsgBtn(mbNo), mbYes, mbHelp},
      {MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), mbYes, mbCancel},
      {MsgBtn(mbRetry) | MsgBtn(mbCancel), mbRetry, mbCancel},
      {MsgBtn(mbAbort) | MsgBtn(mbRetry) | MsgBtn(mbIgnore), mbRetry, mbHelp},
      {MsgBtn(mbAll) | MsgBtn(mbNoToAll), mbHelp, mbHelp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GlassBoxDefaultButton(c.set), c.def) << c.set;
    EXPECT_EQ(GlassBoxCancelButton(c.set), c.cancel) << c.set;
  }
  EXPECT_EQ(GlassBoxButtonOrder(MsgBtn(mbHelp) | MsgBtn(mbCancel) | MsgBtn(mbYes)),
            (std::vector<TMsgDlgBtn>{mbYes, mbCancel, mbHelp}));
}

// With 7 by 16 the margins come out at 14 and 16 and a button at 87 by 28, so three buttons span 3
// x 87 + 2 x 7 = 275.
TEST(GlassBoxRules, LayoutFromTheAverageCharacter) {
  // An average character of 7 x 16 pixels.
  const TGlassMetrics m = GlassBoxMetrics(7, 16);
  EXPECT_EQ(m.HorMargin, 14);
  EXPECT_EQ(m.VerMargin, 16);
  EXPECT_EQ(m.VerSpacing, 20);
  EXPECT_EQ(m.ButtonWidth, 87);
  EXPECT_EQ(m.ButtonHeight, 28);
  EXPECT_EQ(m.ButtonSpacing, 7);
  EXPECT_EQ(GlassButtonGroupWidth(m, 3), 3 * 87 + 2 * 7);
  // Text is broken at half the screen unless the buttons are wider.
  EXPECT_EQ(GlassTextWrapWidth(m, 3, 1000), 500);
  // Half of 400 is 200, which is narrower than the 275 of three buttons, so the wrap width becomes
  // 275.
  EXPECT_EQ(GlassTextWrapWidth(m, 3, 400), 275);

  // A short text: the button group sets the width; the text is at least 24 high.
  const TGlassLayout narrow = GlassBoxLayout(m, 2, 50, 10);
  // The third and fourth arguments act as the text's width and height. A 50-wide text is narrower
  // than two buttons (2 x 87 + 7 = 181), so the width is 181 plus the two 14 margins.
  EXPECT_EQ(narrow.ClientWidth, 181 + 28);
  EXPECT_EQ(narrow.TextHeight, 24);
  // This is the text height 24, the button height 28, the 20 between them and the two 16 margins.
  EXPECT_EQ(narrow.ClientHeight, 24 + 28 + 20 + 32);
  EXPECT_EQ(narrow.ButtonsLeft, 14);
  EXPECT_EQ(narrow.ButtonsTop, 16 + 24 + 20);
  const TGlassLayout wide = GlassBoxLayout(m, 1, 400, 60);
  // A 400-wide text sets the width, 400 + 28 = 428. The single button is centred at (428 - 87) / 2
  // = 170, and the text sits at the margins, 14 and 16.
  EXPECT_EQ(wide.ClientWidth, 428);
  EXPECT_EQ(wide.ButtonsLeft, (428 - 87) / 2);
  EXPECT_EQ(wide.TextLeft, 14);
  EXPECT_EQ(wide.TextTop, 16);
}

// Services written for the first boxes of the program answer the full box by their nearest set.
TEST(MessageBoxService, FullBoxFallsBackOnTheSimpleBoxes) {
  // Only the simple Show is overridden. The interface's ShowDialog maps the full set to the
  // nearest simple set and maps the answer back: Yes and Cancel asks for YesCancel, and an answer
  // of Yes returns Yes. None stays None.
  struct TSimple : IMessageBoxService {
    TMsgButtons Asked{};
    TMsgAnswer Answer = TMsgAnswer::None;
    TMsgAnswer Show(const std::string&, TMsgKind, TMsgButtons b) override {
      Asked = b;
      return Answer;
    }
  } simple;
  const struct {
    TMsgDlgButtons set;
    TMsgAnswer answer;
    TMsgButtons asked;
    TModalResult result;
  } cases[] = {
      {MsgBtn(mbOK), TMsgAnswer::Ok, TMsgButtons::Ok, TModalResult::Ok},
      {MsgBtn(mbYes) | MsgBtn(mbNo), TMsgAnswer::No, TMsgButtons::YesNo, TModalResult::No},
      {MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel), TMsgAnswer::Cancel, TMsgButtons::YesNoCancel,
       TModalResult::Cancel},
      {MsgBtn(mbYes) | MsgBtn(mbCancel), TMsgAnswer::Yes, TMsgButtons::YesCancel, TModalResult::Yes},
      {MsgBtn(mbRetry) | MsgBtn(mbCancel), TMsgAnswer::Retry, TMsgButtons::RetryCancel, TModalResult::Retry},
      {MsgBtn(mbRetry) | MsgBtn(mbCancel), TMsgAnswer::Cancel, TMsgButtons::RetryCancel, TModalResult::Cancel},
      {MsgBtn(mbOK), TMsgAnswer::None, TMsgButtons::Ok, TModalResult::None},
  };
  for (const auto& c : cases) {
    simple.Answer = c.answer;
    EXPECT_EQ(simple.ShowDialog("t", TMsgDlgType::Warning, c.set), c.result) << c.set;
    EXPECT_EQ(simple.Asked, c.asked) << c.set;
  }
}

}  // namespace
