// One QApplication for the Qt-backed tests of a test program, made on first use.
#pragma once
#include <QApplication>

namespace qmtest {
inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "quillmar-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}
}  // namespace qmtest
