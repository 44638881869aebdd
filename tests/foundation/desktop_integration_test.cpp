/*
 * Exercises the desktop integration against a fake environment under a fresh temporary folder. It
 * covers registering the program's document kinds (desktop entry, MIME package and icons),
 * associating extensions by merging defaults into the user's mimeapps.list, and refusing types
 * that start programs and malformed extensions. It also covers merging lists, lists that cannot be
 * read whole or sit behind links, type aliases, and offering the Normal template. The fixture's
 * SetUp replaces the desktop's MIME lookup, message texts and program runner with lambdas. Each
 * test therefore checks only the files written under Root and the argument vectors recorded in
 * Runs.
 */
#include "foundation/desktop_integration.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/shell_utils.h"
#include "tests/support/test_env.h"

namespace {

using desktop::TAssociateResult;
using ::testing::HasSubstr;
using ::testing::Not;

// Reads in binary mode, so CR LF line ends come back exactly as written, as the merge cases need.
std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so it is flushed and closed at the end of this statement, before the
// next line of a test reads or links the file.
void WriteFile(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Root is a fresh subfolder for each test; Runs collects every argument vector the code under test
// asks Env.Run to start, in call order.
struct TDesktopFixture : ::testing::Test {
  std::string Root = qmtest::MakeTempSubdir("desktop");
  desktop::TDesktopEnvironment Env;
  std::vector<std::vector<std::string>> Runs;
  // What the desktop's MIME database says of a few extensions.
  std::map<std::string, std::string> Types{{".txt", "text/plain"},
                                           {".sh", "application/x-shellscript"},
                                           {".desktop", "application/x-desktop"},
                                           {".doc", "application/msword"},
                                           {".rtf", "text/rtf"}};

  // Both homes end in '/', because the helpers below and the tests append file names directly.
  void SetUp() override {
    Env.DataHome = Root + "/data/";
    Env.ConfigHome = Root + "/config/";
    // The space in the path is what makes the entry quote the program in its Exec lines.
    Env.ProgramFile = "/opt/Quill Mar/bin/quillmar";
    Env.IconFolder = qmtest::SourceDir() + "/resources/data/desktop/";
    // A message number n comes back as "Message n", which is why the offered template is named
    // "Message 3520.rtf".
    Env.Text = [](int message) { return "Message " + std::to_string(message); };
    // Extensions not in Types map to application/octet-stream, the case in which an extension is
    // treated as unclaimed (".xyz").
    Env.TypeOfExtension = [this](const std::string& ext) {
      const auto it = Types.find(ext);
      return it == Types.end() ? std::string("application/octet-stream") : it->second;
    };
    // Nothing is started: the vector is only recorded and success is reported, so database updates
    // can be compared exactly.
    Env.Run = [this](const std::vector<std::string>& argv) {
      Runs.push_back(argv);
      return true;
    };
  }
  // Each helper reads one written file; a file that was never written reads as an empty string.
  std::string MimeApps() const { return Read(Env.ConfigHome + "mimeapps.list"); }
  std::string Entry() const { return Read(Env.DataHome + "applications/quillmar.desktop"); }
  std::string Package() const { return Read(Env.DataHome + "mime/packages/quillmar.xml"); }
};

// The list string picks which document types become defaults: "" gives rtf and the encrypted kind,
// "TXT_rtf" is split at '_' and matched without case, ".Rtf" takes a leading dot, and "_" picks
// none. The data kinds are defaults in every case.
TEST_F(TDesktopFixture, AssociateSwitchListsChooseTheDefaults) {
  struct TCase {
    std::string List;
    std::vector<std::string> Defaults;
    std::vector<std::string> NotDefaults;
  };
  const std::vector<std::string> data{"application/x-quillmar-toolbar-images",   "application/x-quillmar-toolbar-settings",
                                      "application/x-quillmar-custom-codings",   "application/x-quillmar-spellcheck-system",
                                      "application/x-quillmar-sound-scheme",     "application/x-quillmar-sound-settings",
                                      "application/x-quillmar-format-palette"};
  // Appends the data kinds to the types a case names, so each case lists only what differs.
  auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), data.begin(), data.end());
    return extra;
  };
  const TCase cases[] = {
      {"", with({"text/rtf", "application/x-quillmar-encrypted"}), {"text/plain"}},
      {"TXT_rtf", with({"text/plain", "text/rtf"}), {"application/x-quillmar-encrypted"}},
      {".Rtf", with({"text/rtf"}), {"application/x-quillmar-encrypted", "text/plain"}},
      {"_", data, {"text/rtf", "application/x-quillmar-encrypted"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.List);
    // Starting from nothing matters: defaults written by an earlier case would otherwise still be
    // in mimeapps.list.
    std::filesystem::remove_all(Root);
    desktop::RegisterFileAssociations(Env, c.List);
    const std::string list = MimeApps();
    // The trailing newline pins the whole value, so a line with a second program after ours would
    // not match.
    for (const std::string& t : c.Defaults) EXPECT_THAT(list, HasSubstr(t + "=quillmar.desktop;\n"));
    // Searching for "type=" shows the type has no line at all, not just a line naming another
    // program.
    for (const std::string& t : c.NotDefaults) EXPECT_THAT(list, Not(HasSubstr(t + "=")));
    // The kinds are always registered: entry, package and icons.
    EXPECT_THAT(Entry(), HasSubstr("MimeType=text/rtf;application/x-quillmar-encrypted;"));
    EXPECT_THAT(Package(), HasSubstr("<glob pattern=\"*.qsn\"/>"));
    EXPECT_TRUE(std::filesystem::exists(Env.DataHome + "icons/hicolor/scalable/mimetypes/application-x-quillmar-encrypted.svg"));
    EXPECT_TRUE(std::filesystem::exists(Env.DataHome + "icons/hicolor/scalable/apps/quillmar.svg"));
  }
}

// "DOC" is matched without case to application/msword; "xyz" is unknown to the fake database and
// so is unclaimed.
TEST_F(TDesktopFixture, ExtensionsOfOtherTypesAndUnclaimedOnes) {
  EXPECT_EQ(desktop::AssociateExtension(Env, "DOC"), TAssociateResult::Associated);
  EXPECT_EQ(desktop::AssociateExtension(Env, "xyz"), TAssociateResult::Associated);
  // Another program's type is not given a glob of ours: only its default changes.
  EXPECT_THAT(Package(), Not(HasSubstr("*.doc")));
  EXPECT_THAT(MimeApps(), HasSubstr("application/msword=quillmar.desktop;"));
  EXPECT_THAT(Entry(), HasSubstr("application/msword;"));
  // An extension nobody claims joins the program's document type.
  EXPECT_THAT(Package(), HasSubstr("<glob pattern=\"*.xyz\"/>"));
  EXPECT_THAT(MimeApps(), HasSubstr("application/x-quillmar-document=quillmar.desktop;"));
  // Registering again keeps what was associated before.
  desktop::RegisterDocumentKinds(Env);
  EXPECT_THAT(Package(), HasSubstr("<glob pattern=\"*.xyz\"/>"));
  EXPECT_THAT(Entry(), HasSubstr("application/msword;"));
}

TEST_F(TDesktopFixture, AnOwnKindAssociatedAloneBringsTheEntryItNames) {
  // The leading dot and upper case are accepted, and the glob is written in lower case.
  EXPECT_EQ(desktop::AssociateExtension(Env, ".COD"), TAssociateResult::Associated);
  EXPECT_THAT(MimeApps(), HasSubstr("application/x-quillmar-encrypted=quillmar.desktop;"));
  EXPECT_THAT(Entry(), HasSubstr("application/x-quillmar-encrypted;"));
  EXPECT_THAT(Package(), HasSubstr("<glob pattern=\"*.cod\"/>"));
}

// Shell scripts and desktop entries start programs; a slash, an asterisk, a newline that would add
// an Exec line to the entry, and an empty name are malformed. None of these writes the list.
TEST_F(TDesktopFixture, TypesThatStartProgramsAndMalformedExtensionsAreRefused) {
  for (const char* ext : {"sh", ".desktop", "a/b", "*", "x\nExec=evil", ""}) {
    SCOPED_TRACE(ext);
    EXPECT_EQ(desktop::AssociateExtension(Env, ext), TAssociateResult::Refused);
  }
  EXPECT_FALSE(std::filesystem::exists(Env.ConfigHome + "mimeapps.list"));
}

// Each tool gets its folder as a separate argument, mime first and then applications.
TEST_F(TDesktopFixture, DatabasesAreUpdatedThroughArgumentVectors) {
  desktop::RegisterDocumentKinds(Env);
  const std::vector<std::vector<std::string>> expected{{"update-mime-database", Env.DataHome + "mime"},
                                                       {"update-desktop-database", Env.DataHome + "applications"}};
  EXPECT_EQ(Runs, expected);
  // A whole registration updates them once, however many extensions it associates.
  Runs.clear();
  // The empty list associates several types, yet the two updates are run just once.
  desktop::RegisterFileAssociations(Env, "");
  EXPECT_EQ(Runs, expected);
}

TEST_F(TDesktopFixture, FailuresAndSystemFoldersAreReported) {
  // A file where a folder must go.
  std::filesystem::create_directories(Root);
  WriteFile(Root + "/blocked", "x");
  Env.DataHome = Root + "/blocked/data/";
  EXPECT_THROW(desktop::RegisterDocumentKinds(Env), desktop::TDesktopError);
  // The system folders are refused with the same error, rather than written.
  Env.DataHome = "/usr/share/";
  EXPECT_THROW(desktop::RegisterDocumentKinds(Env), desktop::TDesktopError);
  Env.DataHome = Root + "/data/";
  Env.ConfigHome = "/etc/xdg/";
  EXPECT_THROW(desktop::AssociateExtension(Env, "rtf"), desktop::TDesktopError);
}

// Cases: an empty list gets the group; a group is added after others with a blank line between; an
// existing value is replaced in place; a new key goes at the end of its group, before the blank
// line and later groups.
TEST(MimeAppsList, OtherLinesSurviveAMerge) {
  struct TCase {
    const char* Before;
    const char* After;
  };
  const TCase cases[] = {
      {"", "[Default Applications]\ntext/rtf=quillmar.desktop;\n"},
      {"[Added Associations]\nimage/png=viewer.desktop;\n",
       "[Added Associations]\nimage/png=viewer.desktop;\n\n[Default Applications]\ntext/rtf=quillmar.desktop;\n"},
      {"[Default Applications]\ntext/rtf=other.desktop;\ntext/html=browser.desktop;\n",
       "[Default Applications]\ntext/rtf=quillmar.desktop;\ntext/html=browser.desktop;\n"},
      {"[Default Applications]\ntext/html=browser.desktop;\n\n[Removed Associations]\ntext/rtf=x.desktop;\n",
       "[Default Applications]\ntext/html=browser.desktop;\ntext/rtf=quillmar.desktop;\n\n[Removed Associations]\n"
       "text/rtf=x.desktop;\n"},
      // CR LF ends are line ends: the group is found, and the list keeps its ends.
      {"[Default Applications]\r\ntext/rtf=other.desktop;\r\ntext/html=browser.desktop;\r\n",
       "[Default Applications]\r\ntext/rtf=quillmar.desktop;\r\ntext/html=browser.desktop;\r\n"},
      {"[Default Applications]\r\ntext/html=browser.desktop;\r\n\r\n[Added Associations]\r\nimage/png=v.desktop;\r\n",
       "[Default Applications]\r\ntext/html=browser.desktop;\r\ntext/rtf=quillmar.desktop;\r\n\r\n"
       "[Added Associations]\r\nimage/png=v.desktop;\r\n"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(desktop::MergeDefaultApplication(c.Before, "text/rtf", "quillmar.desktop"), c.After) << c.Before;
}

// The user's list holds other programs' defaults: one that is there but cannot be read whole is
// reported and left exactly as it was, never replaced by a list made from nothing.
TEST_F(TDesktopFixture, AListThatCannotBeReadWholeIsNeverWritten) {
  const std::string list = Env.ConfigHome + "mimeapps.list";
  const std::string small = "[Default Applications]\ntext/html=browser.desktop;\n";
  // 4 << 20 is 4194304 '#' characters, which puts the file past the size cap while it stays a
  // valid list.
  const std::string large = small + std::string(4 << 20, '#') + "\n";
  namespace fs = std::filesystem;
  struct TCase {
    const char* Name;
    std::function<void()> Make;
    bool NeedsUser;  // the superuser reads any file whatever its mode
    int Message;     // the warning that names the list
  } cases[] = {
      {"larger than the cap", [&] { WriteFile(list, large); }, false, desktop::MsgListTooLarge},
      {"a link that leads to itself", [&] { fs::create_symlink("mimeapps.list", list); }, false,
       desktop::MsgListUnreadable},
      {"a link that leads nowhere", [&] { fs::create_symlink(Root + "/dotfiles/mimeapps.list", list); }, false,
       desktop::MsgListLinkDangles},
      {"no permission to read",
       [&] {
         WriteFile(list, small);
         fs::permissions(list, fs::perms::none);
       },
       true, desktop::MsgListUnreadable},
  };
  // The message the refusal carries; 0 when nothing was refused.
  auto refusal = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const desktop::TDesktopListRefused& refused) {
      EXPECT_FALSE(refused.Args.empty());
      return refused.Message;
    }
    return 0;
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Running as the superuser, the file would be readable anyway, so that case cannot be refused.
    if (c.NeedsUser && ::geteuid() == 0) continue;
    fs::remove_all(Root);
    fs::create_directories(Env.ConfigHome);
    c.Make();
    // The file's kind before the call is kept so the check below can show that a link is neither
    // replaced nor followed into a new file.
    const fs::file_type kind = fs::symlink_status(list).type();
    EXPECT_EQ(refusal([&] { desktop::AssociateExtension(Env, "rtf"); }), c.Message);
    EXPECT_EQ(refusal([&] { desktop::RegisterFileAssociations(Env, ""); }), c.Message);
    EXPECT_EQ(fs::symlink_status(list).type(), kind);
    // The dangling link's target folder must not be created by the attempt to merge.
    EXPECT_FALSE(fs::exists(Root + "/dotfiles"));
    // Read access is given back first, because the no-permission case could not otherwise be read
    // back or removed.
    if (kind == fs::file_type::regular) {
      fs::permissions(list, fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_THAT(MimeApps(), Not(HasSubstr("quillmar.desktop")));
      // The size shows the file is byte for byte as long as before: small for the unreadable case,
      // large for the oversized one.
      EXPECT_EQ(MimeApps().size(), c.NeedsUser ? small.size() : large.size());
    }
  }
  // A list that is not there is made.
  fs::remove_all(Root);
  // A list that is simply absent is not a refusal: it is created.
  EXPECT_EQ(desktop::AssociateExtension(Env, "rtf"), TAssociateResult::Associated);
  EXPECT_THAT(MimeApps(), HasSubstr("text/rtf=quillmar.desktop;"));
}

// A list kept elsewhere behind a link is merged where it lies: the link stays a link.
TEST_F(TDesktopFixture, AListBehindALinkIsWrittenWhereTheLinkLeads) {
  namespace fs = std::filesystem;
  fs::create_directories(Env.ConfigHome);
  fs::create_directories(Root + "/dotfiles");
  const std::string target = Root + "/dotfiles/mimeapps.list";
  WriteFile(target, "[Default Applications]\ntext/html=browser.desktop;\n");
  // mimeapps.list in the config home is a link into the dotfiles folder.
  fs::create_symlink(target, Env.ConfigHome + "mimeapps.list");
  EXPECT_EQ(desktop::AssociateExtension(Env, "rtf"), TAssociateResult::Associated);
  EXPECT_TRUE(fs::is_symlink(Env.ConfigHome + "mimeapps.list"));
  // The merge lands in the target, after its existing line.
  EXPECT_EQ(Read(target), "[Default Applications]\ntext/html=browser.desktop;\ntext/rtf=quillmar.desktop;\n");
}

// A type goes in under every name the MIME database knows it by, its own kinds and other types
// alike; a type that launches under an alias is refused as under its name.
TEST_F(TDesktopFixture, TypesAreWrittenUnderTheirNameAndTheirAliases) {
  // The fake database names rtf under both of its names, msword with one alias, and gives x-weird
  // the shell-script type as an alias.
  Env.NamesOfType = [](const std::string& type) -> std::vector<std::string> {
    if (type == "text/rtf" || type == "application/rtf") return {"application/rtf", "text/rtf"};
    if (type == "application/msword") return {"application/msword", "application/vnd.ms-word"};
    if (type == "application/x-weird") return {"application/x-weird", "application/x-shellscript"};
    return {};
  };
  Types[".doc"] = "application/msword";
  Types[".weird"] = "application/x-weird";
  // "rtf_doc" associates both extensions in one registration.
  desktop::RegisterFileAssociations(Env, "rtf_doc");
  for (const char* type : {"application/rtf", "text/rtf", "application/msword", "application/vnd.ms-word"}) {
    SCOPED_TRACE(type);
    // The leading newline makes the match start at a line start, so "text/rtf=" cannot be found
    // inside another key.
    EXPECT_THAT(MimeApps(), HasSubstr(std::string("\n") + type + "=quillmar.desktop;\n"));
    EXPECT_THAT(Entry(), HasSubstr(std::string(type) + ";"));
  }
  // x-weird itself is not refused, but its shell-script alias starts programs, so the whole
  // extension is refused and nothing is written.
  EXPECT_EQ(desktop::AssociateExtension(Env, "weird"), TAssociateResult::Refused);
  EXPECT_THAT(MimeApps(), Not(HasSubstr("x-weird")));
}

TEST_F(TDesktopFixture, EntryQuotesTheProgramAndPassesTheValidator) {
  desktop::RegisterDocumentKinds(Env);
  const std::string entry = Entry();
  // The program path is quoted because it holds a space; a second Exec line passes -p before the
  // files.
  EXPECT_THAT(entry, HasSubstr("Exec=\"/opt/Quill Mar/bin/quillmar\" %F\n"));
  EXPECT_THAT(entry, HasSubstr("Exec=\"/opt/Quill Mar/bin/quillmar\" -p %F\n"));
  // The validator is optional on the build machine, so its absence skips rather than fails.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0) GTEST_SKIP() << "no validator";
  const std::string cmd = "desktop-file-validate '" + Env.DataHome + "applications/quillmar.desktop' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

namespace {

// Associating ".rtf" offers new documents to the desktop's "New Document" menu: the Normal
// template (the user's own once the program has written it) in the user's templates folder,
// never over a file of the user's, and nothing without a templates folder of the user's own.
TEST_F(TDesktopFixture, RtfOffersTheNormalTemplateInTheUsersTemplatesFolder) {
  // The offered file's name comes from Env.Text for message 3520 plus ".rtf".
  const std::string templates = Root + "/Templates/";
  const std::string offered = templates + "Message 3520.rtf";
  std::string folder;
  // The lambda reads folder at call time; while it is empty the user has no templates folder and
  // nothing is offered.
  Env.TemplatesFolder = [&] { return folder; };
  ASSERT_EQ(desktop::AssociateExtension(Env, "rtf"), TAssociateResult::Associated);
  EXPECT_FALSE(std::filesystem::exists(templates));

  folder = templates;
  // The other kinds offer no template, even with a folder.
  for (const char* other : {".cod", "txt", ".qti"}) desktop::AssociateExtension(Env, other);
  EXPECT_FALSE(std::filesystem::exists(offered));
  ASSERT_EQ(desktop::AssociateExtension(Env, ".Rtf"), TAssociateResult::Associated);
  EXPECT_THAT(Read(offered), HasSubstr("{\\rtf"));

  // A file the user already has there is left as it is, even by a whole registration.
  WriteFile(offered, "the user's own");
  desktop::RegisterFileAssociations(Env, "");
  EXPECT_EQ(Read(offered), "the user's own");

  std::filesystem::remove(offered);
  std::filesystem::create_directories(Env.DataHome + "Quillmar/Templates");
  // Once the program has written the user's own Normal template under the data home, that text is
  // what gets offered.
  WriteFile(Env.DataHome + "Quillmar/Templates/Message 420", "{\\rtf1 edited Normal}");
  desktop::AssociateExtension(Env, "rtf");
  EXPECT_EQ(Read(offered), "{\\rtf1 edited Normal}");
}

// The folder xdg-user-dir names, but not the home folder it answers when the user has none.
TEST(UserTemplatesFolder, IsTheFolderXdgUserDirNamesButNeverTheHomeFolder) {
  // The test needs the real xdg-user-dir tool, which reads user-dirs.dirs from the XDG_CONFIG_HOME
  // of the test environment.
  if (std::system("command -v xdg-user-dir >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdg-user-dir is missing";
  const std::string dirs = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
  const std::string home = sysfiles::HomeFolder();
  // No file gives ""; a folder under home keeps its name and gains a trailing slash; "$HOME/"
  // alone names the home folder and gives ""; an absolute path with a space is taken as it is.
  const struct {
    const char* Line;
    std::string Folder;
  } cases[] = {
      {nullptr, ""},
      {"XDG_TEMPLATES_DIR=\"$HOME/Mod\xC3\xA8les\"", home + "Mod\xC3\xA8les/"},
      {"XDG_TEMPLATES_DIR=\"$HOME/\"", ""},
      {"XDG_TEMPLATES_DIR=\"/srv/shared templates\"", "/srv/shared templates/"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dirs);
    // A desktop line comes first, so the templates line is not the only line of the file.
    if (c.Line) WriteFile(dirs, std::string("XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n") + c.Line + "\n");
    EXPECT_EQ(UserTemplatesFolder(), c.Folder) << (c.Line ? c.Line : "no user-dirs.dirs");
  }
  std::filesystem::remove(dirs);
}

}  // namespace
