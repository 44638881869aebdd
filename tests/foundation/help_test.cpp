/*
 * Tests THelpManager over the program's own help index resource and a temporary folder holding
 * only the contents page, with viewer loading and event firing replaced by lambdas that record
 * calls and message boxes recorded by scripted dialogs. A context maps to a page, sometimes with
 * an anchor, which is opened in the viewer with one evHelp event; a context without a topic does
 * nothing. Without a viewer each request offers a download page, and a missing contents page is
 * reported. The last test checks that the shipped help folder holds every topic's page and anchor.
 */
#include "foundation/help.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/resources.h"
#include "foundation/events.h"
#include "foundation/messages.h"
#include "foundation/resource_tables.h"
#include "foundation/services.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_env.h"

namespace {

class TFakeViewer : public IHelpViewer {
 public:
  // Records each page shown as folder and page joined.
  void ShowPage(const std::string& folder, const std::string& page) override { Shown.push_back(folder + page); }
  std::vector<std::string> Shown;
};

class TFakeOpener : public sysfiles::IUrlOpener {
 public:
  // Records the url and reports success.
  bool OpenUrl(const std::string& url) override {
    Urls.push_back(url);
    return true;
  }
  std::vector<std::string> Urls;
};

// The program's own topic table over a help folder holding its contents page.
class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = qmtest::MakeTempSubdir("help") + "/";
    // Only the contents page is written, and that is enough for every topic to be shown.
    std::ofstream(Folder + HelpContentsPage) << "<html></html>";
    const TResourceData table = LoadNamedResource("HELPINDEXTABLE", "HELPINDEXTABLE");
    Manager = std::make_unique<THelpManager>(std::string(reinterpret_cast<const char*>(table.Data), table.Size), Folder);
    // Counts each load attempt and returns the fake viewer or null.
    Manager->LoadViewer = [this] {
      ++Loads;
      return HasViewer ? &Viewer : nullptr;
    };
    Manager->FireEvent = [this](int32_t id) { Events.push_back(id); };
  }

  std::string Folder;
  std::unique_ptr<THelpManager> Manager;
  TFakeViewer Viewer;
  TScriptedDialogs Dialogs;
  bool HasViewer = true;
  int Loads = 0;
  std::vector<int32_t> Events;
};

TEST_F(Help, TopicsOfContextsIncludingDialogPages) {
  struct Case {
    int32_t context;
    const char* page;  // empty: no topic
  };
  // 24003 and 24810 open the same page, the latter at an anchor; 24007, 0 and -1 have no topic.
  const Case cases[] = {
      {1000, "html/_choose_doc_template.htm"},
      {24000, "html/_general_settings.htm"},
      {24003, "html/_loadsave_settings.htm"},  // the fourth page of the settings dialog
      {24810, "html/_loadsave_settings.htm#SuperCmpctSave"},
      {300000, "html/hotkeys_cursor.htm"},
      {24007, ""},
      {0, ""},
      {-1, ""},
  };
  for (const Case& c : cases) {
    Viewer.Shown.clear();
    Events.clear();
    Manager->ShowTopic(c.context);
    if (*c.page) {
      EXPECT_EQ(Viewer.Shown, std::vector<std::string>{Folder + c.page}) << c.context;
      EXPECT_EQ(Events, std::vector<int32_t>{evHelp}) << c.context;
    } else {
      EXPECT_TRUE(Viewer.Shown.empty()) << c.context;
      EXPECT_TRUE(Events.empty()) << c.context;
    }
  }
  EXPECT_TRUE(Dialogs.Boxes.empty());
  EXPECT_EQ(Loads, 1);  // the viewer is kept once had
}

TEST_F(Help, ContentsAndIndexPages) {
  Manager->ShowContents();
  Manager->ShowIndex();
  EXPECT_EQ(Viewer.Shown, (std::vector<std::string>{Folder + HelpContentsPage, Folder + HelpIndexPage}));
  EXPECT_EQ(Events, (std::vector<int32_t>{evHelp, evHelp}));
}

TEST_F(Help, WithoutAViewerEveryRequestOffersTheDownloadPage) {
  HasViewer = false;
  TFakeOpener opener;
  TScopedOverride urlOpener(sysfiles::PlatformServices().UrlOpener, &opener);
  // The first offer is declined and the second accepted, so one url is opened; each request tries
  // to load the viewer again.
  Dialogs.Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
  Manager->ShowTopic(1000);
  Manager->ShowContents();
  EXPECT_EQ(Dialogs.Numbers(), (std::vector<int32_t>{48000, 48000}));
  EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
  EXPECT_EQ(Loads, 2);  // tried again at the second request
  EXPECT_EQ(opener.Urls, std::vector<std::string>{LoadMsg(6850)});
  EXPECT_TRUE(Events.empty());
}

TEST_F(Help, MissingHelpFilesAreReported) {
  std::remove((Folder + HelpContentsPage).c_str());
  // Topic 1000 has its own page, yet the missing contents page is what is reported, with its full
  // path as the argument.
  Manager->ShowTopic(1000);
  ASSERT_EQ(Dialogs.Numbers(), std::vector<int32_t>{48020});
  EXPECT_EQ(Dialogs.Boxes[0].Args, std::vector<std::string>{Folder + HelpContentsPage});
  EXPECT_TRUE(Viewer.Shown.empty());
  EXPECT_TRUE(Events.empty());
}

// Every topic of the table has its page in the help folder shipped with the program.
TEST(HelpPages, EveryTopicHasAPage) {
  const std::string folder = qmtest::SourceDir() + "/resources/help/";
  const TResourceData r = LoadNamedResource("HELPINDEXTABLE", "HELPINDEXTABLE");
  ASSERT_NE(r.Data, nullptr);
  int topics = 0;
  // A topic is a page name, optionally followed by '#' and an anchor; the page must exist and the
  // anchor must appear as a name attribute.
  for (const auto& [topic, id] : ListIdStrings(r)) {
    ++topics;
    const std::string page = topic.substr(0, topic.find('#'));
    std::ifstream in(folder + page);
    ASSERT_TRUE(in.good()) << id << " " << page;
    if (page.size() != topic.size()) {
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::string anchor = topic.substr(page.size() + 1);
      // The first '&' is written as &amp;, the way the anchor is spelled in the page's HTML.
      if (const size_t amp = anchor.find('&'); amp != std::string::npos) anchor.replace(amp, 1, "&amp;");
      EXPECT_NE(text.find("name=\"" + anchor + "\""), std::string::npos) << topic;
    }
  }
  EXPECT_EQ(topics, 94);
  for (const char* page : {HelpContentsPage, HelpIndexPage}) EXPECT_TRUE(std::ifstream(folder + page).good()) << page;
}

}  // namespace
