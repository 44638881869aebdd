// A Ctrl+click on an address in a document, through the desktop's real opener: what the helper
// program is started with.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "platform/qt/files_qt.h"
#include "platform/qt/view_host_qt.h"
#include "foundation/services.h"
#include "document/document.h"
#include "editor/qt/document_form.h"
#include "shell/main_window/main_form.h"
#include "tests/e2e/app_harness.h"
#include "tests/support/document_window_fixture.h"
#include "tests/support/test_env.h"

namespace {

// Sends a press and then a release straight to the widget with sendEvent, so both are handled
// before this returns. The release's button state is NoButton because the left button is already
// up. The Control modifier is on both events.
void CtrlClick(QWidget& target, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, target.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::ControlModifier);
  QApplication::sendEvent(&target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::ControlModifier);
  QApplication::sendEvent(&target, &release);
}

// For each case the document holds the address, and a Ctrl+click on it goes through the Qt opener.
// The recorded arguments must then be exactly HandedOver, as a single argument. The harness must
// also report no message numbers.
TEST(AddressClickEndToEnd, AMailAddressInADocumentAttachesNoFileOfTheUser) {
  struct TCase {
    const char* Address;
    const char* HandedOver;
  };
  const TCase cases[] = {
      {"mailto:x@example.org?subject=Hi&attach=/root/.ssh/id_rsa", "mailto:x@example.org?subject=Hi"},
      // A "?" after the first separates parameters for some mail programs, as "&" does.
      {"mailto:a@example.org?x=1?attach=/etc/passwd", "mailto:a@example.org?x=1"},
  };
  const std::filesystem::path folder = qmtest::MakeTempSubdir("e2e-mail-address");
  // A stand-in for the desktop's opener that writes down the arguments it was started with.
  const std::filesystem::path bin = folder / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path record = folder / "args.txt";
  {
    std::ofstream script(bin / "xdg-open");
    // Each argument goes on its own line into a ".part" file, which is then renamed to the
    // record's name. The record therefore appears only once it is complete, so the wait loop below
    // never reads half-written output.
    script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string() << ".part'\n"
           << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
  }
  // Without the owner's execute bit the shell's PATH lookup would not run this script.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // Falls back to a fixed search path when PATH is unset, so the real tools can still be found
  // behind bin.
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  qmtest::TScopedEnv env;
  // bin comes first, so "xdg-open" resolves to the script before any system copy.
  env.Set("PATH", (bin.string() + ":" + path).c_str());

  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Address);
    // Clears the previous case's record, so the wait below cannot be satisfied by stale output.
    std::filesystem::remove(record);
    const std::string document = (folder / "note.txt").string();
    // The address starts after the nine characters of "Write to ", so column 20 of this line lies
    // inside either address.
    std::ofstream(document, std::ios::binary) << "Write to " << c.Address << " now";
    e2e::TAppHarness app({"-dls", "-dss", "-nsp", document});
    ASSERT_EQ(app.DocumentCount(), 1);
    // The harness routes UrlOpener to its own recorder during start-up; this puts the Qt opener
    // back for the click, so the address reaches the script.
    TScopedOverride opener(sysfiles::PlatformServices().UrlOpener, &sysfiles::QtUrlOpener());
    TDocumentForm* form = nullptr;
    // The last form showing the active document wins.
    for (TDocumentForm* f : app.MainWindow().Forms())
      if (&f->Document() == app.ActiveDocument()) form = f;
    ASSERT_NE(form, nullptr);
    const TPoint inAddress = form->DocToWindow(qmtest::LineMiddle(*app.ActiveDocument(), form->View(), 0, 20));
    CtrlClick(*form->TextView().viewport(), QPoint(inAddress.X, inAddress.Y));
    // The helper runs on its own; wait for its record, bounded by a count of rounds.
    for (int i = 0; i < 2500 && !std::filesystem::exists(record); ++i) {
      app.ProcessEvents();
      usleep(2000);
    }
    ASSERT_TRUE(std::filesystem::exists(record)) << "the address was not handed to the desktop";
    std::ifstream in(record);
    std::stringstream args;
    args << in.rdbuf();
    // The record must hold one line: the address cut before the first parameter that carries a
    // file attachment.
    EXPECT_EQ(args.str(), std::string(c.HandedOver) + "\n");
    EXPECT_TRUE(app.MessageNumbers().empty());
  }
}

}  // namespace
