// One QApplication for the Qt-backed tests of a test program, made on first use; with it, metafiles
// are played on the Qt vector surface as in the program.
#pragma once
#include <QApplication>

#include "platform/qt/vector_painter_qt.h"

namespace qmtest {
inline QApplication& EnsureQtApp() {
  static int argc = 1;
  static char name[] = "quillmar-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    VectorPainterServices().Create = CreateQtVectorPainter;
    return a;
  }();
  return *app;
}
}  // namespace qmtest
