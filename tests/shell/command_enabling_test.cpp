// The enabling and check-state rules against a fake context, the paste-availability cache and
// the standard edit requests.
#include "shell/commands/command_enabling.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "editor/command_ids.h"
#include "shell/commands/command_manager.h"
#include "tests/shell/command_test_host.h"
#include "tests/shell/enabling_fake_context.h"

namespace {

using TSetup = void (*)(TFakeCommandContext&);

// These set up the common contexts: NoDoc keeps the fake's defaults, and the others add a document
// plus a selection, the format-by-template tool, or Hide All.
void NoDoc(TFakeCommandContext&) {}
void Doc(TFakeCommandContext& c) { c.Doc = true; }
void DocSel(TFakeCommandContext& c) { c.Doc = c.Selection = true; }
void DocBrush(TFakeCommandContext& c) { c.Doc = true, c.Tool = mtFormatByTemplate; }
void DocHidden(TFakeCommandContext& c) { c.Doc = c.Hidden = true; }

// One row of the enabling table: a label printed on failure, the command id, the setup applied to
// a fresh context and the expected IsEnabled answer.
struct TEnableCase {
  const char* What;
  int32_t Id;
  TSetup Setup;
  bool Enabled;
};

// Rows to note: scroll down with {800, 1000, 200} is off because 800 plus 200 reaches 1000, while
// 799 leaves room. ScrollBars = 1 turns the vertical scroll ids off even below the top. Paste is
// on during a drop despite an empty clipboard but off without a document. The Zevara Vido append
// and paste rows are off once BankDoc is set. Paste all formatting needs both ParClipFull and
// BrushPresent. Under the format-by-template tool, indent, style list and font shrinking are off
// while alignment and bold stay on.
TEST(CommandEnabling, TheEnablingTable) {
  const TEnableCase cases[] = {
      {"new without D", 100, NoDoc, true},
      {"exit without D", 360, NoDoc, true},
      {"new document of a format", 1050, NoDoc, true},
      {"history clean-up without D", 346, NoDoc, true},
      {"save needs D", 180, NoDoc, false},
      {"save with D", 180, Doc, true},
      {"glass or hand outside preview", 750, Doc, false},
      {"glass or hand in preview", 750, [](TFakeCommandContext& c) { c.Doc = c.Preview = true; }, true},
      {"copy without a selection", 3340, Doc, false},
      {"copy with a selection", 3340, DocSel, true},
      {"cut with a selection", 3420, DocSel, true},
      {"paste, empty clipboard", 3360, Doc, false},
      {"paste, clipboard has data", 3380, [](TFakeCommandContext& c) { c.Doc = c.Paste = true; }, true},
      {"paste during a drop over D", 3360, [](TFakeCommandContext& c) { c.Doc = c.Drop = true; }, true},
      {"paste without D", 3400, [](TFakeCommandContext& c) { c.Paste = true; }, false},
      {"paste data during a drop", 203500, [](TFakeCommandContext& c) { c.Doc = c.Drop = true; }, true},
      {"paste data, empty clipboard", 203500, Doc, false},
      {"append to the Zevara Vido", 3440, DocSel, true},
      {"append from the Zevara Vido itself", 3445, [](TFakeCommandContext& c) { c.Doc = c.Selection = c.BankDoc = true; },
       false},
      {"empty the Zevara Vido: empty", 3460, [](TFakeCommandContext& c) { c.Bank = true; }, false},
      {"empty the Zevara Vido: full, no D", 3460,
       [](TFakeCommandContext& c) { c.Bank = true, c.BankEmpty = false; }, true},
      {"paste from the Zevara Vido", 3480,
       [](TFakeCommandContext& c) { c.Doc = c.Bank = true, c.BankEmpty = false; }, true},
      {"paste from the Zevara Vido into itself", 3480,
       [](TFakeCommandContext& c) { c.Doc = c.Bank = c.BankDoc = true, c.BankEmpty = false; }, false},
      {"paste from the Zevara Vido without D", 3480,
       [](TFakeCommandContext& c) { c.Bank = true, c.BankEmpty = false; }, false},
      {"paste all formatting: both parts", 3511,
       [](TFakeCommandContext& c) { c.Doc = c.ParClipFull = c.BrushPresent = true; }, true},
      {"paste all formatting: paragraph part only", 3511,
       [](TFakeCommandContext& c) { c.Doc = c.ParClipFull = true; }, false},
      {"clipart without D", 3605, [](TFakeCommandContext& c) { c.Clipart = true; }, false},
      {"clipart with D, no folder", 3605, Doc, false},
      {"clipart with D and folder", 3605, [](TFakeCommandContext& c) { c.Doc = c.Clipart = true; }, true},
      {"undo, nothing to undo", 3840, Doc, false},
      {"undo all", 3880, [](TFakeCommandContext& c) { c.Doc = c.Undo = true; }, true},
      {"redo, only undo possible", 3860, [](TFakeCommandContext& c) { c.Doc = c.Undo = true; }, false},
      {"redo all", 3900, [](TFakeCommandContext& c) { c.Doc = c.Redo = true; }, true},
      {"other edit ids need D", 4000, NoDoc, false},
      {"toolbar under Hide All", 6040, [](TFakeCommandContext& c) { c.Hidden = true; }, false},
      {"toolbar without D", 6043, NoDoc, true},
      {"ruler under Hide All", 6060, DocHidden, false},
      {"ruler without D", 6060, NoDoc, false},
      {"status bar", 6140, Doc, true},
      {"scroll up at the top", 6086, Doc, false},
      {"scroll up below the top", 6088, [](TFakeCommandContext& c) { c.Doc = true, c.Scroll = {10, 1000, 200}; }, true},
      {"scroll up, vertical bar hidden", 6090,
       [](TFakeCommandContext& c) { c.Doc = true, c.Scroll = {10, 1000, 200}, c.Opts.View.ScrollBars = 1; }, false},
      {"scroll down at the end", 6087, [](TFakeCommandContext& c) { c.Doc = true, c.Scroll = {800, 1000, 200}; }, false},
      {"scroll down before the end", 6089,
       [](TFakeCommandContext& c) { c.Doc = true, c.Scroll = {799, 1000, 200}; }, true},
      {"scroll down, vertical bar hidden", 6091,
       [](TFakeCommandContext& c) { c.Doc = true, c.Scroll = {0, 1000, 200}, c.Opts.View.ScrollBars = 1; }, false},
      {"scroll down under Hide All", 6087,
       [](TFakeCommandContext& c) { c.Doc = c.Hidden = true, c.Scroll = {0, 1000, 200}; }, false},
      {"hide toolbars, none shown", 6265, NoDoc, false},
      {"hide toolbars, one shown", 6265, [](TFakeCommandContext& c) { c.Toolbars[2] = true; }, true},
      {"show toolbars, all four shown", 6266,
       [](TFakeCommandContext& c) { c.Toolbars[0] = c.Toolbars[1] = c.Toolbars[2] = c.Toolbars[3] = true; }, false},
      {"show toolbars, three shown", 6266,
       [](TFakeCommandContext& c) { c.Toolbars[0] = c.Toolbars[1] = c.Toolbars[2] = true; }, true},
      {"Hide All without D", 7000, NoDoc, true},
      {"Zevara Vido window without D", 6400, NoDoc, true},
      {"special symbols need D", 6000, NoDoc, false},
      {"paste paragraph format, nothing copied", 9040, Doc, false},
      {"paste paragraph format", 9040, [](TFakeCommandContext& c) { c.Doc = c.ParClipFull = true; }, true},
      {"indent under the brush", 9100, DocBrush, false},
      {"style list under the brush", 9300, DocBrush, false},
      {"alignment under the brush", 9080, DocBrush, true},
      {"paste font format, nothing copied", 12040, Doc, false},
      {"shrink font under the brush", 12220, DocBrush, false},
      {"bold under the brush", 12120, DocBrush, true},
      {"picture format needs D", 15000, NoDoc, false},
      {"minimise all, all minimised", 90060, Doc, false},
      {"minimise all", 90060, [](TFakeCommandContext& c) { c.Doc = c.NotMinimized = true; }, true},
      {"undo minimise all", 90080, [](TFakeCommandContext& c) { c.Doc = c.MinimizedByAll = true; }, true},
      {"second window of two", 90106, [](TFakeCommandContext& c) { c.Count = 2; }, true},
      {"third window of two", 90107, [](TFakeCommandContext& c) { c.Count = 2; }, false},
      {"minimise a minimised window", 90161, [](TFakeCommandContext& c) { c.Doc = true, c.State = 1; }, false},
      {"maximise a minimised window", 90162, [](TFakeCommandContext& c) { c.Doc = true, c.State = 1; }, true},
      {"to the tray without D", 90120, NoDoc, true},
      {"cascade needs D", 90000, NoDoc, false},
      {"help without D", 100000, NoDoc, true},
      {"submenu head", 150050, NoDoc, true},
      {"id in no group", 50000, NoDoc, true},
      {"open in folder without D", 200500, NoDoc, true},
      {"font name needs D", 212100, NoDoc, false},
      {"style by name under the brush", 209050, DocBrush, false},
      {"style by name", 209050, Doc, true},
      {"accepted argument block", 219000, NoDoc, true},
  };
  // A fresh context per row keeps one row's flags from leaking into the next, and the label and id
  // name a failing row.
  for (const TEnableCase& c : cases) {
    TFakeCommandContext ctx;
    c.Setup(ctx);
    EXPECT_EQ(IsEnabled(ctx, c.Id), c.Enabled) << c.What << " (" << c.Id << ")";
  }
}

// One row of the check-state table, expecting ccsChecked, ccsUnchecked or ccsMixed from
// GetCommandState.
struct TCheckCase {
  const char* What;
  int32_t Id;
  TSetup Setup;
  TCommandCheckState State;
};

// With only Doc set, alignment and bold report ccsMixed, and line spacing is mixed when only
// paLineSpacingMultiple is given. 1.5 lines is checked for a multiple spacing of 360 but not for
// an exact 360. Under the format-by-template tool, the states come from BrushChar and ParClip
// instead of the document's, and without a document that tool gives unchecked. The new-document
// special-symbols option is reported only while no document is open.
TEST(CommandEnabling, TheCheckStateTable) {
  const TCheckCase cases[] = {
      {"preview without D", 290, NoDoc, ccsUnchecked},
      {"preview", 290, [](TFakeCommandContext& c) { c.Doc = c.Preview = true; }, ccsChecked},
      {"the brush tool", 702, DocBrush, ccsChecked},
      {"another tool", 703, DocBrush, ccsUnchecked},
      {"no tool", 700, Doc, ccsChecked},
      {"special symbols of new documents", 6000, [](TFakeCommandContext& c) { c.Opts.NewDoc.SpecSymbols = true; },
       ccsChecked},
      {"special symbols of D", 6000, [](TFakeCommandContext& c) { c.Doc = true, c.Opts.NewDoc.SpecSymbols = true; },
       ccsUnchecked},
      {"ruler option", 6060, Doc, ccsChecked},
      {"ruler option without D", 6060, NoDoc, ccsUnchecked},
      {"tool without D", 700, NoDoc, ccsUnchecked},
      {"toolbar settings need no D", 6240, [](TFakeCommandContext& c) { c.Flat = true; }, ccsChecked},
      {"status bar option off", 6140, [](TFakeCommandContext& c) { c.Doc = true, c.Opts.View.StatusBar = false; },
       ccsUnchecked},
      {"horizontal bar of vertical only", 6080, [](TFakeCommandContext& c) { c.Doc = true, c.Opts.View.ScrollBars = 2; },
       ccsUnchecked},
      {"vertical bar of vertical only", 6081, [](TFakeCommandContext& c) { c.Doc = true, c.Opts.View.ScrollBars = 2; },
       ccsChecked},
      {"document bar at the bottom", 6122, Doc, ccsChecked},
      {"document bar on the left", 6123, Doc, ccsUnchecked},
      {"visible toolbar", 6041, [](TFakeCommandContext& c) { c.Toolbars[1] = true; }, ccsChecked},
      {"zoom 100% at 100%", 6175, Doc, ccsChecked},
      {"zoom 100% at 150%", 6175, [](TFakeCommandContext& c) { c.Doc = true, c.Percent = 150; }, ccsUnchecked},
      {"zoom 100% without D", 6175, NoDoc, ccsUnchecked},
      {"whole page", 6172, [](TFakeCommandContext& c) { c.Doc = true, c.Zoom = zkWholePage, c.Percent = 63; },
       ccsChecked},
      {"page width while whole page", 6170, [](TFakeCommandContext& c) { c.Doc = true, c.Zoom = zkWholePage; },
       ccsUnchecked},
      {"large buttons", 6250, [](TFakeCommandContext& c) { c.Large = true; }, ccsChecked},
      {"main command set", 6260, NoDoc, ccsChecked},
      {"alternative command set", 6261, [](TFakeCommandContext& c) { c.Alternative = true; }, ccsChecked},
      {"Zevara Vido hidden", 6400, [](TFakeCommandContext& c) { c.Bank = true; }, ccsUnchecked},
      {"Zevara Vido shown", 6400, [](TFakeCommandContext& c) { c.Bank = c.BankVisible = true; }, ccsChecked},
      {"Hide All", 7000, [](TFakeCommandContext& c) { c.Hidden = true; }, ccsChecked},
      {"full screen", 7020, [](TFakeCommandContext& c) { c.Full = true; }, ccsChecked},
      {"centred", 9081, [](TFakeCommandContext& c) { c.Doc = true, c.DocPar[paAlignment] = 1; }, ccsChecked},
      {"centred while right", 9081, [](TFakeCommandContext& c) { c.Doc = true, c.DocPar[paAlignment] = 2; },
       ccsUnchecked},
      {"alignment differs in the selection", 9082, Doc, ccsMixed},
      {"alignment without D", 9080, NoDoc, ccsUnchecked},
      {"1.5 lines", 9200,
       [](TFakeCommandContext& c) { c.Doc = true, c.DocPar[paLineSpacingMultiple] = 1, c.DocPar[paLineSpacing] = 360; },
       ccsChecked},
      {"360 twips exactly, not multiple", 9200,
       [](TFakeCommandContext& c) { c.Doc = true, c.DocPar[paLineSpacingMultiple] = 0, c.DocPar[paLineSpacing] = 360; },
       ccsUnchecked},
      {"line spacing open", 9180, [](TFakeCommandContext& c) { c.Doc = true, c.DocPar[paLineSpacingMultiple] = 1; },
       ccsMixed},
      {"bullet", 9320, [](TFakeCommandContext& c) { c.Doc = true, c.DocPar[paBullet] = 1; }, ccsChecked},
      {"bold", 12120, [](TFakeCommandContext& c) { c.Doc = true, c.DocChar[caBold] = 1; }, ccsChecked},
      {"bold mixed", 12120, Doc, ccsMixed},
      {"italic off", 12140, [](TFakeCommandContext& c) { c.Doc = true, c.DocChar[caItalic] = 0; }, ccsUnchecked},
      {"strikethrough", 12170, [](TFakeCommandContext& c) { c.Doc = true, c.DocChar[caStrike] = 1; }, ccsChecked},
      {"subscript", 12200, [](TFakeCommandContext& c) { c.Doc = true, c.DocChar[caScript] = 2; }, ccsChecked},
      {"superscript while subscript", 12180, [](TFakeCommandContext& c) { c.Doc = true, c.DocChar[caScript] = 2; },
       ccsUnchecked},
      {"the brush's bold, not D's", 12120,
       [](TFakeCommandContext& c) { DocBrush(c), c.DocChar[caBold] = 0, c.BrushChar[caBold] = 1; }, ccsChecked},
      {"the brush's paragraph, not D's", 9320,
       [](TFakeCommandContext& c) { DocBrush(c), c.DocPar[paBullet] = 1, c.ParClip[paBullet] = 0; }, ccsUnchecked},
      {"the brush without D", 12120, [](TFakeCommandContext& c) { c.Tool = mtFormatByTemplate, c.BrushChar[caBold] = 1; },
       ccsUnchecked},
      {"a command without a state", 3340, DocSel, ccsUnchecked},
  };
  // The same fresh-context loop as the enabling table, comparing GetCommandState instead.
  for (const TCheckCase& c : cases) {
    TFakeCommandContext ctx;
    c.Setup(ctx);
    EXPECT_EQ(GetCommandState(ctx, c.Id), c.State) << c.What << " (" << c.Id << ")";
  }
}

// ---- The paste-availability cache ----

class TFakeProbe : public IClipboardProbe {
 public:
  // Opens and HasData script the probe's answers, while Asked counts Open calls and Closed counts
  // Close calls, which is how the cache test sees each clipboard read.
  bool Opens = true, HasData = true;
  int Asked = 0, Closed = 0;
  // Counted even when the open fails, so a retry after a failed open shows up as one more ask.
  bool Open() override {
    ++Asked;
    return Opens;
  }
  bool CanPaste() override { return HasData; }
  void Close() override { ++Closed; }
};

// A host that counts InvalidateUI calls, the UI refreshes that clipboard handling requests.
class TInvalidatingHost : public TTestCommandHost {
 public:
  int Invalidated = 0;
  void InvalidateUI() override { ++Invalidated; }
};

// Asks go 1, 1, 2, 3, 4, 4 through the test: once at first use, once after each change notice,
// once for the failed open, and once more for the retry that follows it. Closes follow only
// successful opens.
TEST(PasteAvailability, TheClipboardIsAskedOnlyAfterItChangedAndAgainAfterAFailedRead) {
  TInvalidatingHost host;
  TManualClock clock;
  TCommandManager cm(host, clock);
  TFakeProbe probe;
  TProgramCommandContext ctx(cm);
  // The program context reads the clipboard only through this probe.
  ctx.Hooks.Clipboard = &probe;
  // No document is open, so only clipboard availability is tested.
  host.Doc = nullptr;

  // A new manager asks once, then keeps the answer through any number of refreshes.
  EXPECT_TRUE(ctx.CanPaste());
  // Two answers cost one open and one close, so the second came from the cache.
  EXPECT_TRUE(ctx.CanPaste());
  EXPECT_EQ(probe.Asked, 1);
  EXPECT_EQ(probe.Closed, 1);

  probe.HasData = false;
  EXPECT_TRUE(ctx.CanPaste());  // no change notice yet
  // The notice marks the cached answer stale and requests one refresh, and the next query reads
  // again and now finds no data.
  ClipboardChanged(cm);
  EXPECT_EQ(host.Invalidated, 1);
  EXPECT_FALSE(ctx.CanPaste());
  EXPECT_EQ(probe.Asked, 2);

  // A clipboard that cannot be opened leaves the answer, and the next refresh tries again.
  probe.HasData = true;
  probe.Opens = false;
  // This notice is the second refresh. The read it causes fails to open, keeps the old false
  // answer, closes nothing (Closed stays 2) and requests a third refresh.
  ClipboardChanged(cm);
  EXPECT_FALSE(ctx.CanPaste());
  EXPECT_EQ(host.Invalidated, 3);
  EXPECT_EQ(probe.Closed, 2);
  probe.Opens = true;
  // Once opening works, the next query reads again as the fourth ask and picks up the data; the
  // query after it is answered from the cache.
  EXPECT_TRUE(ctx.CanPaste());
  EXPECT_EQ(probe.Asked, 4);
  EXPECT_TRUE(ctx.CanPaste());
  EXPECT_EQ(probe.Asked, 4);
}

// After AttachCommandEnabling, the manager's IsEnabled answers from the rules over ctx, and
// changes to ctx made after attaching are seen by later queries. SaveDoc turns on once Doc is set,
// while Copy stays off without a selection.
TEST(PasteAvailability, TheManagersEnablingFollowsTheRulesOnceAttached) {
  TTestCommandHost host;
  TManualClock clock;
  TCommandManager cm(host, clock);
  TFakeCommandContext ctx;
  AttachCommandEnabling(cm, ctx);
  EXPECT_FALSE(cm.IsEnabled(cmd::SaveDoc));
  ctx.Doc = true;
  EXPECT_TRUE(cm.IsEnabled(cmd::SaveDoc));
  EXPECT_FALSE(cm.IsEnabled(cmd::Copy));
}

// IsEnabled is replaced with a recorder that refuses everything, so the test sees which command
// each request consults. The four standard requests still report being handled with their commands
// disabled, crOther does not, and the ids consulted in order are 3420 for cut, 3340 for copy, 3360
// for paste and 3200 for clear.
TEST(ClipboardMessages, StandardEditRequestsBecomeTheirCommands) {
  TTestCommandHost host;
  TManualClock clock;
  TCommandManager cm(host, clock);
  std::vector<int32_t> ran;
  cm.IsEnabled = [&](int32_t id) {
    ran.push_back(id);
    return false;
  };
  for (TClipboardRequest r : {crCut, crCopy, crPaste, crClear}) EXPECT_TRUE(HandleClipboardMessage(cm, r));
  EXPECT_FALSE(HandleClipboardMessage(cm, crOther));
  EXPECT_EQ(ran, (std::vector<int32_t>{3420, 3340, 3360, 3200}));
}

}  // namespace
