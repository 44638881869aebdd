// The table from dialog requests to their entry functions: complete, and scriptable one dialog at
// a time.
#include "shell/dialog_adapters/dialog_table.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/services.h"
#include "document/formats.h"
#include "document/styles.h"
#include "editor/printing.h"
#include "dialogs/qt/picture_dialogs_form.h"
#include "shell/commands/command_handlers.h"
#include "shell/commands/command_manager.h"
#include "shell/startup/startup.h"
#include "tests/support/scripted_dialogs.h"

namespace {

template <size_t... I>
std::vector<std::string> KindNames(std::index_sequence<I...>) {
  return {DialogName(TDialogKind(std::in_place_index<I>))...};
}

TEST(DialogTable, EveryRequestKindHasExactlyOneRow) {
  const std::vector<std::string> names = KindNames(std::make_index_sequence<std::variant_size_v<TDialogKind>>());
  std::vector<int> rows(names.size(), 0);
  for (const TDialogTableRow& row : ProgramDialogList()) {
    ASSERT_LT(row.Kind, rows.size());
    ++rows[row.Kind];
  }
  EXPECT_EQ(rows[0], 0) << "a request that names no dialog has no row";
  for (size_t kind = 1; kind < rows.size(); ++kind) EXPECT_EQ(rows[kind], 1) << names[kind];
  // The names stand for the kinds in logs and scripts, so no two kinds share one.
  EXPECT_EQ(std::set<std::string>(names.begin() + 1, names.end()).size(), names.size() - 1);
}

// A request the program sends and nothing serves would answer Cancel without showing anything:
// every row names its entry, or what puts one in while the program runs.
TEST(DialogTable, EveryRowNamesTheEntryThatServesIt) {
  const std::vector<std::string> names = KindNames(std::make_index_sequence<std::variant_size_v<TDialogKind>>());
  for (const TDialogTableRow& row : ProgramDialogList()) {
    if (row.Entry) continue;
    EXPECT_TRUE(row.InstalledBy && *row.InstalledBy) << names[row.Kind] << " has neither an entry nor its installer";
  }
}

// The style box's question is a confirmation with Yes and No from the message table, which the
// table's entry shows; a blank name, when a style was to be applied, is a warning.
TEST(DialogTable, TheStyleBoxAsksItsQuestionAndWarnsOfABlankName) {
  TScopedOverride<TDialogTable> table(DialogTable(), FullDialogTable());
  TScriptedDialogs boxes;
  const TStyleQuestions questions = command_handlers::StyleBoxQuestions();
  for (const TMsgAnswer answer : {TMsgAnswer::Yes, TMsgAnswer::No}) {
    boxes.Clear();
    boxes.Answers = {answer};
    EXPECT_EQ(questions.Confirm("Pull quote"), answer == TMsgAnswer::Yes);
    ASSERT_EQ(boxes.Numbers(), std::vector<int32_t>{2100});
    EXPECT_EQ(boxes.Boxes[0].Kind, TMsgKind::Confirmation);
    EXPECT_EQ(boxes.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(boxes.Boxes[0].Args, std::vector<std::string>{"Pull quote"});
  }
  TStyleList list(nullptr, nullptr);
  StyleManager().AddNormalStyle(list);
  TParFormatAttrs par;
  TCharFormatAttrs chars;
  ClearParFormatAttrs(par);
  ClearCharFormatAttrs(chars);
  for (const int32_t toApply : {0, -1}) {
    SCOPED_TRACE(toApply);
    boxes.Clear();
    TFormatStyleListInfo info;
    info.StyleToApply = toApply;
    EXPECT_FALSE(StyleManager().FindOrCreateStyle(list, "", info, par, chars, questions));
    if (toApply == -1) {
      EXPECT_TRUE(boxes.Boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.Numbers(), std::vector<int32_t>{2060});
    EXPECT_EQ(boxes.Boxes[0].Kind, TMsgKind::Warning);
    EXPECT_EQ(boxes.Boxes[0].Buttons, TMsgButtons::Ok);
  }
}

TEST(DialogTable, AReplacedEntryAnswersItsKindAndTheOthersGoOnToTheHook) {
  std::vector<std::string> scripted, passedOn;
  TScopedOverride<TDialogTable> table(DialogTable(), FullDialogTable());
  TScopedOverride<TDialogEntry> dateTime(DialogEntry<dlg::TDateTime>(), [&](TDialogRequest& r) {
    scripted.push_back(r.Form());
    r.As<dlg::TDateTime>().FormatIndex = 7;
    return true;
  });
  TScopedOverride<std::function<bool(TDialogRequest&)>> rest(CommandServices().ExecuteDialog,
                                                             [&](TDialogRequest& r) {
                                                               passedOn.push_back(r.Form());
                                                               return false;
                                                             });
  TDialogRequest a{cmd::DateTimeDialog, dlg::TDateTime{2}};
  EXPECT_TRUE(ExecuteDialogRequest(a));
  EXPECT_EQ(a.As<dlg::TDateTime>().FormatIndex, 7);
  // A kind without an entry.
  TScopedOverride<TDialogEntry> unserved(DialogEntry<dlg::TConfirm>(), nullptr);
  TDialogRequest p;
  p.Kind = dlg::TConfirm{};
  EXPECT_FALSE(ExecuteDialogRequest(p));
  TDialogRequest none;
  EXPECT_FALSE(ExecuteDialogRequest(none));
  EXPECT_EQ(scripted, std::vector<std::string>{"TDateTimeForm"});
  EXPECT_EQ(passedOn, (std::vector<std::string>{"Confirm", ""}));
}

// Before start-up fills the table only the main window's own requests are served, so that a
// window made alone (as the window tests do) never opens a real file dialog.
TEST(DialogTable, BeforeStartUpOnlyTheMainWindowsOwnRequestsAreServed) {
  const TDialogTable initial = InitialDialogTable();
  const TDialogTable full = FullDialogTable();
  EXPECT_FALSE(initial.Entries[TDialogKind(dlg::TExOpen{}).index()]);
  EXPECT_TRUE(full.Entries[TDialogKind(dlg::TExOpen{}).index()]);
  EXPECT_TRUE(initial.Entries[TDialogKind(dlg::TFullScreen{}).index()]);
  // Once filled, the table serves exactly the kinds whose rows name an entry.
  for (const TDialogTableRow& row : ProgramDialogList()) EXPECT_EQ(bool(full.Entries[row.Kind]), row.Entry != nullptr);
}

void RunStep(TStartupPhase phase, const std::string& name) {
  TStartupRegistry registry;
  RegisterDialogTableSteps(registry);
  for (const TStartupStep* step : registry.StepsOf(phase))
    if (step->Name == name) return registry.Run(*step);
  ADD_FAILURE() << "no step " << name;
}

// Every view comes in with the table's start-up step and goes again at shut-down; a view already
// set before start-up (a test's script) stays through both. Walked by the table's rows, each of
// which names the installer of its entry's views: a row whose installer start-up forgot fails.
TEST(DialogTable, StartUpInstallsTheViewsOfEveryRow) {
  TScopedOverride<TDialogTable> table(DialogTable(), InitialDialogTable());
  const std::vector<std::string> names = KindNames(std::make_index_sequence<std::variant_size_v<TDialogKind>>());
  // How many fields the row's installer would still fill.
  const auto unfilled = [](const TDialogTableRow& row) {
    TDialogViews probe;
    row.Views(probe);
    return probe.Installed;
  };
  std::vector<const TDialogTableRow*> rows;
  for (const TDialogTableRow& row : ProgramDialogList())
    if (row.Views) rows.push_back(&row);
  ASSERT_FALSE(rows.empty());
  for (const bool scripted : {false, true}) {
    SCOPED_TRACE(scripted ? "set before start-up" : "empty before start-up");
    TDialogViews before;
    if (scripted)
      for (const TDialogTableRow* row : rows) row->Views(before);
    for (const TDialogTableRow* row : rows) EXPECT_EQ(unfilled(*row) > 0, !scripted) << names[row->Kind];
    RunStep(TStartupPhase::Run, "DialogTable");
    for (const TDialogTableRow* row : rows) EXPECT_EQ(unfilled(*row), 0) << names[row->Kind];
    RunStep(TStartupPhase::FinalFreeing, "FreeDialogTable");
    for (const TDialogTableRow* row : rows) EXPECT_EQ(unfilled(*row) > 0, !scripted) << names[row->Kind];
  }
  // What no row shows, which InstallDialogViews() puts in itself: the print dialog's form (the
  // print command runs it) and the picture dialogs' preview button image.
  TScopedOverride<std::function<bool(TPrintDialogModel&)>> print(PrintServices().ShowDialog, nullptr);
  TScopedOverride<std::function<QImage()>> preview(PictureDialogFormServices().PreviewButtonImage, nullptr);
  RunStep(TStartupPhase::Run, "DialogTable");
  EXPECT_TRUE(PrintServices().ShowDialog);
  EXPECT_TRUE(PictureDialogFormServices().PreviewButtonImage);
  RunStep(TStartupPhase::FinalFreeing, "FreeDialogTable");
  EXPECT_FALSE(PrintServices().ShowDialog);
  EXPECT_FALSE(PictureDialogFormServices().PreviewButtonImage);
}

}  // namespace
