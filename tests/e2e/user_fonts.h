// Fonts installed for the user while the program runs, as a font installer leaves them: faces in
// the user's font folder and, when a test needs one, the user's own fontconfig file. The program
// learns of them when it is activated again; when this ends they are gone again and the program
// is activated once more, so that later tests meet the fonts they started with.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QEvent>

#include "tests/e2e/app_harness.h"
#include "tests/support/test_env.h"

namespace e2e {

class TUserFonts {
 public:
  explicit TUserFonts(TAppHarness& app) : App_(app) {}
  ~TUserFonts() {
    std::error_code ec;
    std::filesystem::remove_all(FontFolder(), ec);
    std::filesystem::remove(ConfigFile(), ec);
    ActivateProgram();
  }
  TUserFonts(const TUserFonts&) = delete;
  TUserFonts& operator=(const TUserFonts&) = delete;

  // A face of tests/support copied into the user's font folder.
  void Install(const std::string& supportFile) {
    std::filesystem::create_directories(FontFolder());
    const std::filesystem::path from = std::filesystem::path(qmtest::SourceDir()) / "tests/support" / supportFile;
    std::filesystem::copy_file(from, FontFolder() / from.filename(), std::filesystem::copy_options::overwrite_existing);
  }
  // The user's fontconfig file, holding Rules inside its fontconfig element.
  void SetUserConfig(const std::string& rules) {
    std::filesystem::create_directories(ConfigFile().parent_path());
    std::ofstream(ConfigFile()) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                                << rules << "\n</fontconfig>\n";
  }
  // The user comes back to the program: the window system activates the application.
  void ActivateProgram() {
    QEvent activate(QEvent::ApplicationActivate);
    QApplication::sendEvent(qApp, &activate);
    App_.ProcessEvents();
  }

 private:
  static std::filesystem::path FontFolder() { return std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "fonts"; }
  static std::filesystem::path ConfigFile() {
    return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "fontconfig/fonts.conf";
  }
  TAppHarness& App_;
};

}  // namespace e2e
