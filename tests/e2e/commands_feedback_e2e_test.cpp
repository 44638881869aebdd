// Commands that must show something: the statistics box, the mail and web commands when no mail
// program or browser can be started, the hot-key page of the help, the pages a long pagination
// makes; and file names shown as the file system has them.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/qt/files_qt.h"
#include "foundation/message_boxes.h"
#include "foundation/messages.h"
#include "foundation/qt/message_box_qt.h"
#include "foundation/services.h"
#include "document/document.h"
#include "document/selection.h"
#include "editor/command_ids.h"
#include "editor/printing.h"
#include "editor/qt/document_form.h"
#include "dialogs/print_dialog.h"
#include "shell/commands/menu_binding.h"
#include "shell/documents/mailer.h"
#include "shell/main_window/document_bar.h"
#include "shell/main_window/help_window.h"
#include "shell/main_window/main_form.h"
#include "shell/main_window/status_bar.h"
#include "shell/startup/shell_steps.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace {

TEST(CommandFeedbackEndToEnd, StatisticsShowTheirBoxUnderTheirTitleByMenuAndKey) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  // The title each box was shown under.
  std::vector<std::string> titles;
  const auto scripted = DialogServices().MessageBox;
  TScopedOverride titled(DialogServices().MessageBox, [&](const TMsgBoxRequest& request) {
    const auto& title = MessageBoxServices().ApplicationTitle;
    titles.push_back(title ? title() : std::string());
    return scripted(request);
  });
  const std::string titleBefore = MessageBoxServices().ApplicationTitle ? MessageBoxServices().ApplicationTitle() : "";
  app.TypeText("One two. Three");
  struct TCase {
    const char* Name;
    int SelectFrom, SelectTo;  // -1: no selection
    bool ByKey;
    int32_t Title;
    const char* Words;
  };
  const TCase cases[] = {
      {"whole document, by the menu", -1, -1, false, 6440, "3"},
      {"whole document, by Ctrl+K W", -1, -1, true, 6440, "3"},
      {"a selection", 0, 4, false, 6460, "1"},
      {"one word selected whole", 4, 7, false, 6460, "1"},
  };
  for (const TCase& c : cases) {
    app.Boxes.Boxes.clear();
    titles.clear();
    if (c.SelectFrom >= 0) app.Select(0, c.SelectFrom, 0, c.SelectTo);
    else app.SetCaret(0, 0);
    if (c.ByKey) {
      app.Key('K', 4);
      app.Key('W');
    } else {
      app.Execute(cmd::DocStatistics);
    }
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{MsgStatistics}) << c.Name;
    EXPECT_EQ(titles[0], LoadMsg(c.Title)) << c.Name;
    // Page count, word count, ..., format.
    const std::vector<std::string>& args = app.Boxes.Boxes[0].Args;
    ASSERT_EQ(args.size(), 10u);
    EXPECT_EQ(args[0], "1");
    EXPECT_EQ(args[1], c.Words) << c.Name;
    EXPECT_EQ(args[9], "Rich Text Format");
    // The title is the program's again afterwards.
    EXPECT_EQ(MessageBoxServices().ApplicationTitle ? MessageBoxServices().ApplicationTitle() : "", titleBefore);
  }
}

// A Word file names its version beside the format.
TEST(CommandFeedbackEndToEnd, StatisticsOfAWordFileNameItsVersion) {
  QM_REQUIRE_CORPUS();
  for (const auto& [file, version] : {std::pair{"wv/doc/examples_bold.doc", "(97/2000)"},
                                      std::pair{"wv/doc/examples_95list.doc", "(6.0/95)"}}) {
    SCOPED_TRACE(file);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", (std::filesystem::path(qmtest::CorpusDir()) / file).string()});
    ASSERT_EQ(app.DocumentCount(), 1);
    app.Execute(cmd::DocStatistics);
    ASSERT_EQ(app.MessageNumbers(), std::vector<int32_t>{MsgStatistics});
    const std::string& format = app.Boxes.Boxes[0].Args.at(9);
    EXPECT_NE(format.find(version), std::string::npos) << format;
  }
}

class TRecordingMailer : public IMailer {
 public:
  bool Works = true;
  std::vector<std::vector<std::string>> Sent;
  bool SendFiles(const std::vector<std::string>& files) override {
    if (!Works) return false;
    Sent.push_back(files);
    return true;
  }
};

TEST(CommandFeedbackEndToEnd, EmailCommandsMailTheDocumentsOrSayThatNoMailProgramStarted) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-mail");
  const std::string first = (folder / "first.txt").string(), second = (folder / "second.txt").string();
  std::ofstream(first, std::ios::binary) << "First";
  std::ofstream(second, std::ios::binary) << "Second";
  struct TCase {
    const char* Name;
    int32_t Command;
    size_t Files;
    const char* Ending;  // of the one file when it is an archive
  };
  const TCase cases[] = {
      {"the document", cmd::EmailDoc, 1, "second.txt"},
      {"the document zipped", cmd::EmailZipped, 1, ".zip"},
      {"every document", cmd::EmailAllDocs, 2, ""},
      {"every document zipped", cmd::EmailAllZipped, 1, ".zip"},
  };
  for (bool works : {true, false}) {
    TRecordingMailer mailer;
    mailer.Works = works;
    TScopedOverride<IMailer*> mail{ShellServices().Mailer, &mailer};
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", first, second});
    ASSERT_EQ(app.DocumentCount(), 2);
    for (const TCase& c : cases) {
      mailer.Sent.clear();
      app.Boxes.Boxes.clear();
      app.Execute(c.Command);
      if (!works) {
        EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{920}) << c.Name;
        continue;
      }
      EXPECT_TRUE(app.Messages().empty()) << c.Name;
      ASSERT_EQ(mailer.Sent.size(), 1u) << c.Name;
      ASSERT_EQ(mailer.Sent[0].size(), c.Files) << c.Name;
      if (*c.Ending) {
        const std::string& sent = mailer.Sent[0][0];
        EXPECT_EQ(sent.substr(sent.size() - std::string(c.Ending).size()), c.Ending) << sent;
        EXPECT_TRUE(std::filesystem::is_regular_file(sent)) << sent;
      }
    }
  }
}

class TFailingUrlOpener : public sysfiles::IUrlOpener {
 public:
  int Calls = 0;
  bool OpenUrl(const std::string&) override {
    ++Calls;
    return false;
  }
};

TEST(CommandFeedbackEndToEnd, AWebPageThatNoBrowserOpensSaysSo) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::BrowseUrl);
  EXPECT_EQ(app.Urls.Opened.size(), 1u);
  EXPECT_TRUE(app.Messages().empty());
  TFailingUrlOpener failing;
  {
    TScopedOverride urlOpener(sysfiles::PlatformServices().UrlOpener, &failing);
    app.Execute(cmd::BrowseUrl);
  }
  EXPECT_EQ(failing.Calls, 1);
  EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{900});
}

// A folder for PATH that holds the real desktop helpers and the tools their scripts run, each
// found along Path, and nothing else: no browser or mail program of the machine answers there.
std::filesystem::path RealHelpersAlone(const std::filesystem::path& folder, const std::string& path) {
  std::filesystem::create_directories(folder);
  for (const char* tool : {"xdg-open", "xdg-email", "xdg-mime", "sed", "grep", "egrep", "awk", "which", "cat", "tr",
                           "cut", "head", "tail", "basename", "dirname", "readlink", "printf", "env", "id", "uname",
                           "file", "mkdir", "iconv"}) {
    for (size_t at = 0; at <= path.size();) {
      size_t end = path.find(':', at);
      if (end == std::string::npos) end = path.size();
      const std::filesystem::path found = std::filesystem::path(path.substr(at, end - at)) / tool;
      at = end + 1;
      if (found.is_absolute() && ::access(found.c_str(), X_OK) == 0) {
        std::filesystem::create_symlink(found, folder / tool);
        break;
      }
    }
  }
  return folder;
}

// Every item of Help > Quillmar on the Web opens a page of its own.
TEST(CommandFeedbackEndToEnd, EveryItemOfTheWebMenuOpensItsOwnPage) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  QAction* head = FindActionByCommand(app.MainWindow().menuBar(), 150700);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->menu(), nullptr);
  emit head->menu()->aboutToShow();
  std::set<std::string> pages;
  int items = 0;
  for (QAction* item : head->menu()->actions()) {
    if (item->isSeparator()) continue;
    ++items;
    app.Urls.Opened.clear();
    item->trigger();
    app.ProcessEvents();
    ASSERT_EQ(app.Urls.Opened.size(), 1u) << item->text().toStdString();
    EXPECT_EQ(app.Urls.Opened[0].rfind("https://", 0), 0u) << app.Urls.Opened[0];
    EXPECT_TRUE(pages.insert(app.Urls.Opened[0]).second) << item->text().toStdString() << " repeats " << app.Urls.Opened[0];
  }
  EXPECT_EQ(items, 7);
  EXPECT_TRUE(app.MessageNumbers().empty());
}

// The desktop's helpers start, but nothing handles the address: they end with exit status 3 and
// "no method available", as on a fresh desktop. The commands say so once the helper has ended,
// and on a machine with a text browser too, which the real helpers would start in its place.
TEST(CommandFeedbackEndToEnd, WebAndMailCommandsSayWhenNoProgramHandlesThem) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-no-handler");
  const std::string document = (folder / "letter.txt").string();
  std::ofstream(document, std::ios::binary) << "Dear";
  // Stand-ins that answer as the real helpers do without a handler.
  const std::filesystem::path standIns = folder / "bin";
  std::filesystem::create_directories(standIns);
  for (const char* tool : {"xdg-open", "xdg-email"}) {
    const std::filesystem::path script = standIns / tool;
    std::ofstream(script) << "#!/bin/sh\necho \"" << tool << ": no method available\" >&2\nexit 3\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  // The browsers the real helpers try when nothing else handles an address, as a machine may have
  // them: each writes down that it was started and opens the address.
  const std::filesystem::path browsers = folder / "browsers";
  const std::filesystem::path browserStarted = folder / "browser-started";
  std::filesystem::create_directories(browsers);
  for (const char* browser : {"www-browser", "lynx", "w3m", "x-www-browser"}) {
    const std::filesystem::path script = browsers / browser;
    std::ofstream(script) << "#!/bin/sh\n: > '" << browserStarted.string() << "'\nexit 0\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  struct TCase {
    const char* Name;
    std::string Path;
    bool Real;  // the system's own helpers in a desktop environment of the test's own
  };
  const TCase cases[] = {
      {"stand-ins", standIns.string() + ":" + path, false},
      {"the real helpers", RealHelpersAlone(folder / "helpers", browsers.string() + ":" + path).string(), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Real && !std::filesystem::exists(std::filesystem::path(c.Path) / "xdg-open")) continue;  // no xdg-utils
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", document});
    ASSERT_EQ(app.DocumentCount(), 1);
    qmtest::TScopedEnv env;
    env.Set("PATH", c.Path.c_str());
    if (c.Real) {
      const std::string home = (folder / "desktop").string();
      for (const char* dir : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        env.Set(dir, (home + "/" + dir).c_str());
      for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "BROWSER", "MAILER", "XDG_CURRENT_DESKTOP",
                              "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        env.Set(var, nullptr);
    }
    TScopedOverride opener(sysfiles::PlatformServices().UrlOpener, &sysfiles::QtUrlOpener());
    for (const auto& [command, message] : {std::pair{cmd::BrowseUrl, 900}, std::pair{cmd::EmailDoc, 920}}) {
      app.Boxes.Boxes.clear();
      app.Execute(command);
      // The helper runs on its own; its end arrives through the event loop.
      for (int i = 0; i < 2000 && app.MessageNumbers().empty(); ++i) {
        app.ProcessEvents();
        usleep(2000);
      }
      EXPECT_EQ(app.MessageNumbers(), std::vector<int32_t>{message}) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(browserStarted));
  }
}

TEST(CommandFeedbackEndToEnd, TheHotKeysPageListsTheProgramsKeys) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  // The page as the help folder has it: a few words, no keys of its own.
  const std::string folder = qmtest::MakeTempSubdir("e2e-hot-keys-help") + "/";
  std::filesystem::create_directories(folder + "html");
  std::ofstream(folder + "html/hotkeys.htm") << "<html><head><title>Keys</title></head><body><p>Keys</p></body></html>";
  auto* help = static_cast<THelpWindow*>(LoadHelpWindow());
  ASSERT_NE(help, nullptr);
  help->ShowPage(folder, "html/hotkeys.htm");
  app.ProcessEvents();
  const std::string page = help->Browser()->toPlainText().toStdString();
  struct TCase {
    const char* Keys;
    const char* What;
  };
  const TCase cases[] = {
      {"Ctrl+N", "Create a new document"},
      {"Ctrl+C or Ctrl+Ins", "Copy"},
      {"Ctrl+K, W", "Document statistics"},
      {"Alt+=", "Calculate"},
      {"F11", "magnifying glass"},
  };
  // The keys as a whole (not the end of a longer key) with their description right after them.
  auto listed = [&page](const std::string& keys, const std::string& what) {
    for (size_t at = page.find(keys); at != std::string::npos; at = page.find(keys, at + 1)) {
      if (at > 0 && (page[at - 1] == '+' || std::isalnum(static_cast<unsigned char>(page[at - 1])))) continue;
      const size_t after = at + keys.size();
      if (after < page.size() && page[after] != '\t' && page[after] != '\n' && page[after] != ' ') continue;
      if (page.substr(after, 100).find(what) != std::string::npos) return true;
    }
    return false;
  };
  for (const TCase& c : cases) EXPECT_TRUE(listed(c.Keys, c.What)) << c.Keys << "\n" << page.substr(0, 1500);
  help->Window()->close();
}

TEST(CommandFeedbackEndToEnd, FileNamesShowAsTheFileSystemHasThem) {
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-utf8-names");
  const std::string file = (folder / "Проба.txt").string();
  std::ofstream(file, std::ios::binary) << "text";
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
  ASSERT_EQ(app.DocumentCount(), 1);
  ASSERT_EQ(app.ActiveDocument()->FileName, file);
  TMainForm& main = app.MainWindow();
  main.ShowStatusMessage(FormatMsg(480, {file}));
  const QString name = QString::fromUtf8("Проба.txt");
  struct TCase {
    const char* Where;
    QString Shown;
  };
  const TCase cases[] = {
      {"the status bar", main.StatusBar().DrawnText(-1)},
      {"a message box", QString::fromStdString(MessageTextToUtf8(FormatMsg(290, {file})))},
      {"the document bar's hint", main.DocButtonBar().GetButtonCount() ? main.DocButtonBar().GetButton(0)->toolTip() : QString()},
      {"the window caption", main.Forms()[0]->windowTitle()},
  };
  for (const TCase& c : cases) EXPECT_TRUE(c.Shown.contains(name)) << c.Where << ": " << c.Shown.toStdString();
  // A message of the program's own with a letter of its page still reads right.
  EXPECT_EQ(MessageTextToUtf8("Caf\xE9"), "Caf\xC3\xA9");
}

TEST(CommandFeedbackEndToEnd, ASessionNameShowsAsTheCommandLineGivesIt) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp", "-SessionName", "caf\xC3\xA9"});
  const QString expected = QString::fromUtf8("Quillmar 1.0 - <caf\xC3\xA9>");
  const QString caption = app.MainWindow().windowTitle();  // followed by the active document's name
  EXPECT_TRUE(caption.startsWith(expected)) << caption.toStdString();
  const auto& boxTitle = MessageBoxServices().ApplicationTitle;
  ASSERT_TRUE(boxTitle);
  EXPECT_EQ(QString::fromStdString(boxTitle()), expected) << "the message boxes' title";
}

TEST(CommandFeedbackEndToEnd, InsertPictureStartsWithTheFirstFilterAndAPictureDocumentHasOneName) {
  e2e::TAppHarness app({"-dls", "-dss", "-nsp"});
  app.Execute(cmd::InsertPicture);
  ASSERT_EQ(app.FileDialogs.size(), 1u);
  // With no choice stored the dialog starts on its first filter, the bitmaps.
  EXPECT_EQ(app.FileDialogs[0].FilterIndex, 1);
  EXPECT_EQ(app.FileDialogs[0].Filter.rfind("Bitmaps (*.bmp)|*.bmp|", 0), 0u) << app.FileDialogs[0].Filter;

  const std::string picture = e2e::CorpusFile("pngsuite/png/basn2c08.png");
  if (picture.empty()) GTEST_SKIP() << "no corpus";
  ASSERT_TRUE(app.MainWindow().OpenByName(picture).Succeeded());
  app.ProcessEvents();
  TMainForm& main = app.MainWindow();
  TButtonBar& bar = main.DocButtonBar();
  ASSERT_EQ(bar.GetButtonCount(), app.DocumentCount());
  TDocumentForm* form = main.Forms().back();
  const std::string name = form->Document().FileName;
  EXPECT_NE(name.find("basn2c08"), std::string::npos) << name;
  EXPECT_NE(form->windowTitle().toStdString().find("basn2c08"), std::string::npos);
  const int index = bar.IndexOfDocument(&form->Document());
  ASSERT_GE(index, 0);
  EXPECT_EQ(bar.GetButton(index)->toolTip().toStdString(), name);
  EXPECT_NE(bar.ShownCaption(index).find("basn2c08"), std::string::npos) << bar.ShownCaption(index);
}

// ---- A long pagination counts its pages
// What the status bar showed each time it was painted: its simple text in message mode, else "".
class TStatusPaintLog : public QObject {
 public:
  explicit TStatusPaintLog(TStatusBar& bar) : Bar_(bar) { Bar_.installEventFilter(this); }
  ~TStatusPaintLog() override { Bar_.removeEventFilter(this); }
  std::vector<std::string> Shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &Bar_ && event->type() == QEvent::Paint)
      Shown.push_back(Bar_.Mode() == sbmMessage ? Bar_.SimpleText() : std::string());
    return false;
  }

 private:
  TStatusBar& Bar_;
};

// Forty pages of numbered paragraphs.
std::string WriteLongReport() {
  const std::string file = qmtest::MakeTempSubdir("e2e-pagination-progress") + "/long.rtf";
  std::ofstream out(file);
  out << "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
  for (int i = 1; i <= 1800; ++i) out << "Paragraph " << i << " of a long report\\par ";
  out << "}";
  return file;
}

TEST(EndToEndPaginationProgress, ALongPaginationCountsItsPagesInTheStatusBarAndGivesItBack) {
  const std::string file = WriteLongReport();
  struct TPrintToFileRestored {
    TPrintServices Saved = PrintServices();
    ~TPrintToFileRestored() { PrintServices() = Saved; }
  } restorePrinting;
  const std::string pdf = qmtest::MakeTempSubdir("e2e-pagination-progress-print") + "/out.pdf";
  PrintServices().PrinterNames = [] { return std::vector<std::string>{}; };
  PrintServices().DefaultPrinter = [] { return std::string(); };
  PrintServices().ShowDialog = [&](TPrintDialogModel& m) {
    m.Choices.PrintToFile = true;
    m.Choices.Range = prAll;
    m.Choices.OutputFile = pdf;
    return true;
  };
  struct TCase {
    const char* Name;
    std::function<void(e2e::TAppHarness&)> Run;
  };
  const TCase cases[] = {
      {"printing", [](e2e::TAppHarness& app) { app.Execute(cmd::PrintDoc); }},
      {"the statistics", [](e2e::TAppHarness& app) { app.Execute(cmd::DocStatistics); }},
      {"Ctrl+End", [](e2e::TAppHarness& app) { app.Key(0x23, 4); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", file});
    TDocument* doc = app.ActiveDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_LT(doc->GetPageCount(), 5) << "only the pages in view are made at first";
    // The opening's message goes; the panels show.
    app.MainWindow().ClearStatusMessage();
    TStatusBar& bar = app.MainWindow().StatusBar();
    ASSERT_EQ(bar.Mode(), sbmPanels);
    TStatusPaintLog watch(bar);
    c.Run(app);
    const int32_t pages = doc->GetPageCount();
    EXPECT_GT(pages, 30);
    // Each new page was shown as it was made, the last of them too.
    std::vector<std::string> counts;
    for (const std::string& shown : watch.Shown)
      if (shown.rfind("Creating pages: ", 0) == 0) counts.push_back(shown);
    ASSERT_GT(counts.size(), 20u) << ::testing::PrintToString(watch.Shown);
    EXPECT_EQ(counts.back(), "Creating pages: " + std::to_string(pages));
    // The panels are back, and the pages are counted there.
    EXPECT_EQ(bar.Mode(), sbmPanels);
    app.MainWindow().UpdateUI();
    const std::string counted = "(" + std::to_string(pages) + ")";
    EXPECT_TRUE(bar.PanelText(0).ends_with(counted)) << bar.PanelText(0);
  }
}

}  // namespace
