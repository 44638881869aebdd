// The toolbars' boxes and keys: typed zoom and size texts as commands or warnings, the double
// press of the switch key, and the contents of the drop-down menus.
#include "shell/toolbars/toolbar_input.h"

#include <variant>

#include <gtest/gtest.h>

#include "foundation/messages.h"
#include "document/document.h"
#include "document/formats.h"
#include "editor/command_ids.h"
#include "shell/toolbars/toolbar_menus.h"

namespace {

struct TZoomCase {
  const char* Text;
  // Whether the text should run a zoom preset or raise a warning.
  TBoxInput::TAction Action;
  int32_t Percent;  // when run
  int32_t Message;  // when warned
  std::vector<std::string> Args;
};

TEST(ToolbarZoomBox, TypedTextZoomsOrWarns) {
  // 10 and 500 are accepted as the inclusive bounds, with an optional "%" and surrounding spaces.
  // Text that does not read as one number, including "1 50", gives 6080 with the box name. A
  // number outside 10 to 500 gives 6100 with the name and both bounds. The eleven-digit value gets
  // 6080, not 6100, so a number too big to read counts as unreadable.
  const TZoomCase cases[] = {
      {"150 %", TBoxInput::Run, 150, 0, {}},
      {"150%  ", TBoxInput::Run, 150, 0, {}},
      {"10", TBoxInput::Run, 10, 0, {}},
      {"500", TBoxInput::Run, 500, 0, {}},
      {"abc", TBoxInput::Warn, 0, 6080, {"Zoom"}},
      {"", TBoxInput::Warn, 0, 6080, {"Zoom"}},
      {"1 50", TBoxInput::Warn, 0, 6080, {"Zoom"}},
      {"5", TBoxInput::Warn, 0, 6100, {"Zoom", "10%", "500%"}},
      {"501 %", TBoxInput::Warn, 0, 6100, {"Zoom", "10%", "500%"}},
      {"99999999999", TBoxInput::Warn, 0, 6080, {"Zoom"}},
  };
  for (const TZoomCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const TBoxInput r = ZoomBoxInput(c.Text);
    ASSERT_EQ(r.Action, c.Action);
    if (c.Action == TBoxInput::Run) {
      const auto* preset = std::get_if<TZoomPresetArg>(&r.Arg);
      ASSERT_NE(preset, nullptr);
      EXPECT_EQ(preset->Percent, c.Percent);
      // A typed percentage runs with preset kind 0. Only the listed named presets carry another
      // kind.
      EXPECT_EQ(preset->Kind, 0);
    } else {
      EXPECT_EQ(r.MessageId, c.Message);
      EXPECT_EQ(r.Args, c.Args);
    }
  }
}

TEST(ToolbarZoomBox, ListHoldsThePercentagesThenTheKindsByName) {
  const auto& items = ZoomBoxItems();
  // Fourteen items: nine percentages from 500% down to 10% at indices 0 to 8, then five named
  // kinds at 9 to 13.
  ASSERT_EQ(items.size(), 14u);
  EXPECT_EQ(items[0].Caption, "500%");
  EXPECT_EQ(items[8].Caption, "10%");
  EXPECT_EQ(items[8].Preset.Percent, 10);
  EXPECT_EQ(items[9].Caption, "Page Width");
  EXPECT_EQ(items[9].Preset.Kind, zkPageWidth);
  EXPECT_EQ(items[11].Caption, "Whole Page");
  EXPECT_EQ(items[11].Preset.Kind, zkWholePage);
  EXPECT_EQ(items[13].Preset.Kind, zkTwoPages);
}

struct TSizeCase {
  const char* Text;
  // The locale's decimal separator that is tried first.
  char Separator;
  // `BrushEdits` and `SizeUnset` only change how empty text is handled.
  bool BrushEdits, SizeUnset;
  TBoxInput::TAction Action;
  int32_t HalfPoints;  // when run
  int32_t Message;
};

TEST(ToolbarSizeBox, TypedTextSetsHalfPointsOrWarns) {
  // Sizes become half points from one decimal place. 10.5 gives 21. 10.25 is cut to 10.2 and gives
  // 20. 10.8 gives 21.6, which rounds to 22. Either "," or "." is read as the separator whatever
  // the locale's is. The range is 1 to 1000 points, so 0,5 and 1001 give 6100, and non-numbers
  // give 6080. Empty text clears the brush's size, does nothing when no size is shown, and
  // otherwise warns.
  const TSizeCase cases[] = {
      {"10.5", '.', false, false, TBoxInput::Run, 21, 0},
      {"10,5", '.', false, false, TBoxInput::Run, 21, 0},  // "," when the locale's is not there
      {"10,5", ',', false, false, TBoxInput::Run, 21, 0},
      {"10.5", ',', false, false, TBoxInput::Run, 21, 0},  // "." as the last fallback
      {"12", '.', false, false, TBoxInput::Run, 24, 0},
      {"10.25", '.', false, false, TBoxInput::Run, 20, 0},  // one decimal counts
      {"10.8", '.', false, false, TBoxInput::Run, 22, 0},   // 21.6 rounds up
      {"1", '.', false, false, TBoxInput::Run, 2, 0},
      {"1000", '.', false, false, TBoxInput::Run, 2000, 0},
      {"0,5", '.', false, false, TBoxInput::Warn, 0, 6100},
      {"1001", '.', false, false, TBoxInput::Warn, 0, 6100},
      {"big", '.', false, false, TBoxInput::Warn, 0, 6080},
      {"", '.', true, false, TBoxInput::Run, ValueNotSet, 0},  // the brush forgets its size
      {"", '.', false, true, TBoxInput::Nothing, 0, 0},        // nothing shown, nothing typed
      {"", '.', false, false, TBoxInput::Warn, 0, 6080},
  };
  for (const TSizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " sep " + c.Separator);
    const TBoxInput r = SizeBoxInput(c.Text, c.Separator, c.BrushEdits, c.SizeUnset);
    ASSERT_EQ(r.Action, c.Action);
    if (c.Action == TBoxInput::Run) {
      ASSERT_TRUE(std::holds_alternative<int32_t>(r.Arg));
      EXPECT_EQ(std::get<int32_t>(r.Arg), c.HalfPoints);
    } else if (c.Action == TBoxInput::Warn) {
      EXPECT_EQ(r.MessageId, c.Message);
      EXPECT_EQ(r.Args.front(), "Font size");
      // Only the range warning carries the bounds. The unreadable-text warning carries just the
      // name.
      if (c.Message == 6100) {
        EXPECT_EQ(r.Args, (std::vector<std::string>{"Font size", "1", "1000"}));
      }
    }
  }
}

TEST(ToolbarSizeBox, ShowsHalfPointsAsPoints) {
  // Whole points print without a decimal part: 24 half points give "12", and 21 give "10" plus the
  // separator plus "5".
  EXPECT_EQ(SizeBoxText(24, ','), "12");
  EXPECT_EQ(SizeBoxText(21, ','), "10,5");
  EXPECT_EQ(SizeBoxText(21, '.'), "10.5");
}

// A key event of the switch detector: down or up, the key and the shift bits held.
struct TKeyStep {
  bool Down;
  uint8_t Key;
  // The modifier bits held at the event. In these tests 4 goes with Ctrl, 1 with Shift, and 5 with
  // both.
  uint8_t Shift;
  uint32_t At;  // milliseconds
  // The value passed as the `HideAll` argument of `KeyDown`.
  bool HideAll = false;
};
// Ctrl and Shift are the key codes the detector is fed. 'C' stands for any other key pressed in
// between.
constexpr uint8_t Ctrl = 0x11, C = 'C', Shift = 0x10;

TEST(CommandSetSwitch, CtrlTwiceWithinTheDoubleClickTimeSwitches) {
  struct TCase {
    const char* Name;
    std::vector<TKeyStep> Steps;
    int Switches;
    // The value `State()` must hold after the last step.
    uint8_t StateAfter;
  };
  // With a 400 ms double-click time, the second release of a lone Ctrl switches. Auto-repeated
  // downs of the same key do not break the pair. Another key, a Shift press, or a release with
  // Shift still held all cancel it. A press 500 ms after the first is too late, but it starts a
  // new pair, so a press at 800 then switches. Ctrl held with Shift is not the switch key, and a
  // press while Hide All is on is ignored.
  const TCase cases[] = {
      {"twice quickly", {{true, Ctrl, 4, 0}, {false, Ctrl, 0, 50}, {true, Ctrl, 4, 100}, {false, Ctrl, 0, 200}}, 1, 0},
      {"held with repeats", {{true, Ctrl, 4, 0}, {true, Ctrl, 4, 30}, {false, Ctrl, 0, 60}, {true, Ctrl, 4, 90}, {false, Ctrl, 0, 120}}, 1, 0},
      {"Ctrl+C between", {{true, Ctrl, 4, 0}, {false, Ctrl, 0, 50}, {true, C, 4, 80}, {true, Ctrl, 4, 100}, {false, Ctrl, 0, 150}}, 0, 2},
      {"Ctrl+C then twice", {{true, Ctrl, 4, 0}, {true, C, 4, 10}, {false, C, 4, 20}, {false, Ctrl, 0, 30}, {true, Ctrl, 4, 40}, {false, Ctrl, 0, 50}, {true, Ctrl, 4, 60}, {false, Ctrl, 0, 70}}, 1, 0},
      {"too slow restamps", {{true, Ctrl, 4, 0}, {false, Ctrl, 0, 100}, {true, Ctrl, 4, 500}, {false, Ctrl, 0, 700}}, 0, 2},
      {"too slow, then quick", {{true, Ctrl, 4, 0}, {false, Ctrl, 0, 100}, {true, Ctrl, 4, 500}, {false, Ctrl, 0, 700}, {true, Ctrl, 4, 800}, {false, Ctrl, 0, 900}}, 1, 0},
      {"released with Shift held", {{true, Ctrl, 4, 0}, {false, Ctrl, 1, 50}, {true, Ctrl, 4, 100}, {false, Ctrl, 0, 150}}, 0, 2},
      {"Ctrl+Shift is another key", {{true, Ctrl, 5, 0}, {false, Ctrl, 0, 50}, {true, Ctrl, 5, 100}, {false, Ctrl, 0, 150}}, 0, 0},
      {"Shift pressed between", {{true, Ctrl, 4, 0}, {false, Ctrl, 0, 50}, {true, Shift, 1, 70}, {false, Shift, 0, 80}, {true, Ctrl, 4, 100}, {false, Ctrl, 0, 150}}, 0, 2},
      {"Hide All", {{true, Ctrl, 4, 0, true}, {false, Ctrl, 0, 50}, {true, Ctrl, 4, 100, true}, {false, Ctrl, 0, 150}}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCommandSetSwitch sw;
    uint32_t now = 0;
    // The test clock is moved to each step's time before the step runs, so gaps between steps are
    // exact.
    sw.Clock = [&now] { return now; };
    sw.DoubleClickTime = [] { return 400u; };
    int switches = 0;
    for (const TKeyStep& step : c.Steps) {
      now = step.At;
      if (step.Down) sw.KeyDown(step.Key, step.Shift, step.HideAll);
      else if (sw.KeyUp(step.Key, step.Shift)) ++switches;
    }
    EXPECT_EQ(switches, c.Switches);
    EXPECT_EQ(sw.State(), c.StateAfter);
  }
}

TEST(CommandSetSwitch, TheOptionsChooseTheKey) {
  TCommandSetSwitch sw;
  uint32_t now = 0;
  sw.Clock = [&now] { return now; };
  // The key code sits in the low byte and bit 8 is set. With this value Ctrl presses are ignored,
  // and two Shift presses 100 ms apart switch. `DoubleClickTime` is left as the detector sets it.
  sw.SwitchKey = [] { return 0x10 | (1 << 8); };  // Shift alone
  sw.KeyDown(Ctrl, 4, false);
  EXPECT_FALSE(sw.KeyUp(Ctrl, 0));
  sw.KeyDown(Shift, 1, false);
  EXPECT_FALSE(sw.KeyUp(Shift, 0));
  now = 100;
  sw.KeyDown(Shift, 1, false);
  EXPECT_TRUE(sw.KeyUp(Shift, 0));
}

std::vector<std::string> Captions(const std::vector<TDropDownItem>& items) {
  std::vector<std::string> v;
  // Separators appear as "-", so whole menus can be compared as one list.
  for (const TDropDownItem& i : items) v.push_back(i.Kind == TDropDownItem::Separator ? "-" : i.Caption);
  return v;
}

TEST(ToolbarDropDownMenus, DateAndTimeFormatsShowNowWithTheDefaultMarked) {
  TDropDownSources s;
  // A fixed moment, so every caption can be recomputed with `FormatDateTime` and compared.
  s.Now = [] { return TDateTimeValue{2026, 12, 15, 14, 5, 9, 0, 2}; };
  s.DefaultDateFormat = [] { return 3; };
  s.DefaultTimeFormat = [] { return 25; };
  const std::vector<TDropDownItem> dates = DateFormatItems(false, s);
  // Twenty-four date formats carry tags 4260 to 4283. Default format 3 marks item 3, and a new
  // column starts at item 12.
  ASSERT_EQ(dates.size(), 24u);
  EXPECT_EQ(dates[0].Tag, 4260);
  EXPECT_EQ(dates[23].Tag, 4283);
  for (size_t i = 0; i < dates.size(); ++i) {
    EXPECT_EQ(dates[i].Default, i == 3) << i;
    EXPECT_EQ(dates[i].ColumnBreak, i == 12) << i;
    EXPECT_EQ(dates[i].Caption, FormatDateTime(DateTimeFormats[i], s.Now(), TDateLocale{}));
  }
  const std::vector<TDropDownItem> times = DateFormatItems(true, s);
  // Time formats follow the dates, starting at tag 4284. Default time format 25 is the second
  // format after the 24 dates, so `times[1]` is marked.
  ASSERT_EQ(times.size(), 4u);
  EXPECT_EQ(times[0].Tag, 4284);
  EXPECT_TRUE(times[1].Default);
  EXPECT_NE(times[0].Caption.find(":05"), std::string::npos) << times[0].Caption;
}

TEST(ToolbarDropDownMenus, LayoutPairs) {
  // Two layouts: both directions, no separators; the default goes from the current one.
  std::vector<TDropDownItem> two = LayoutPairItems({"English", "Russian"}, 1);
  // Tags here fit "target index + 256 x source index": English to Russian is 0 + 1 = 1, and
  // Russian to English is 256 + 0 = 256. With current layout 1, the default is the pair that
  // leaves it.
  EXPECT_EQ(Captions(two), (std::vector<std::string>{"English >>> Russian", "Russian >>> English"}));
  EXPECT_EQ(two[0].Tag, 1);
  EXPECT_EQ(two[1].Tag, 256);
  EXPECT_TRUE(two[1].Default);
  // Three: a separator before each further source; from the first, the default is to the last.
  std::vector<TDropDownItem> three = LayoutPairItems({"A & B", "C", "D"}, 0);
  // "&" is doubled so the menu shows it instead of taking it as a mnemonic. With current layout 0,
  // the marked pair is A && B >>> D, tag 2.
  EXPECT_EQ(Captions(three), (std::vector<std::string>{"A && B >>> C", "A && B >>> D", "-", "C >>> A && B",
                                                       "C >>> D", "-", "D >>> A && B", "D >>> C"}));
  EXPECT_TRUE(three[1].Default);
  EXPECT_EQ(three[1].Tag, 2);
  // A single layout has no pair to switch to.
  EXPECT_TRUE(LayoutPairItems({"A"}, 0).empty());
  // Seven layouts make 42 pairs: a new column after every 25 items.
  std::vector<TDropDownItem> seven = LayoutPairItems({"a", "b", "c", "d", "e", "f", "g"}, 0);
  int pairs = 0;
  std::vector<int> breaks;
  for (const TDropDownItem& i : seven) {
    if (i.Kind == TDropDownItem::Separator) continue;
    if (i.ColumnBreak) breaks.push_back(pairs);
    ++pairs;
  }
  // Seven layouts give 7 x 6 = 42 ordered pairs. Separators are not counted, and the only column
  // break falls before the 26th pair.
  EXPECT_EQ(pairs, 42);
  EXPECT_EQ(breaks, (std::vector<int>{25}));
}

TEST(ToolbarDropDownMenus, HistoriesGoWithTheirMenusAndEmptyOnesSayEmpty) {
  TDropDownSources s;
  // Nothing known: the menus that only list say "(Empty)", disabled.
  for (int32_t id : {cmd::OpenDoc, cmd::SaveDocAs, cmd::Paste, cmd::FindNext, cmd::KeyLayout, cmd::InsertFile}) {
    SCOPED_TRACE(id);
    const TDropDownMenu m = BuildDropDownMenu(id, s);
    ASSERT_EQ(m.Items.size(), 1u);
    EXPECT_EQ(m.Items[0].Kind, TDropDownItem::Disabled);
    EXPECT_EQ(m.Items[0].Caption, "(Empty)");
    EXPECT_TRUE(m.Resource.empty());
  }
  // The picture menu is there with or without a history.
  EXPECT_EQ(BuildDropDownMenu(cmd::InsertPicture, s).Resource, "INSERTPICTURE");
  // The picture menu names a resource but adds no history items.
  EXPECT_TRUE(BuildDropDownMenu(cmd::InsertPicture, s).Items.empty());

  s.OpenFolders = [] { return std::vector<std::string>{"/home/u/R&D", "/tmp"}; };
  s.FindHistory = [] { return std::vector<std::string>{"alpha", "beta"}; };
  s.FindText = [] { return std::string("beta"); };
  s.SaveFolders = [] { return std::vector<std::string>{"/srv"}; };
  const TDropDownMenu open = BuildDropDownMenu(cmd::OpenDoc, s);
  EXPECT_EQ(open.Resource, "OPENDOCUMENT");
  EXPECT_EQ(open.Into, 150160);
  // Folder names have "&" doubled and are marked as UTF-8.
  EXPECT_EQ(Captions(open.Items), (std::vector<std::string>{"/home/u/R&&D", "/tmp"}));
  EXPECT_TRUE(open.Items[0].Utf8Caption);
  const TDropDownMenu find = BuildDropDownMenu(cmd::FindNext, s);
  EXPECT_EQ(find.Resource, "FIND");
  EXPECT_FALSE(find.Items[0].Default);
  // The history entry equal to the current find text is the marked one.
  EXPECT_TRUE(find.Items[1].Default);
  EXPECT_EQ(BuildDropDownMenu(cmd::SaveSelection, s).Resource, "SAVESELAS");
  EXPECT_EQ(BuildDropDownMenu(cmd::SaveDocAs, s).Resource, "SAVEDOCAS");

  s.PasteFormats = [] { return std::vector<std::pair<int32_t, std::string>>{{0xC100, "Rich Text"}, {1, "Text"}}; };
  s.DefaultPasteFormat = [] { return 1; };
  const TDropDownMenu paste = BuildDropDownMenu(cmd::Paste, s);
  EXPECT_EQ(Captions(paste.Items), (std::vector<std::string>{"Rich Text", "Text"}));
  // Each paste item's tag is its format id, and the item whose id matches the default format is
  // marked.
  EXPECT_EQ(paste.Items[0].Tag, 0xC100);
  EXPECT_TRUE(paste.Items[1].Default);
}

}  // namespace
