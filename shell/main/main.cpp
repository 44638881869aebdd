// The quillmar program: for now a plain main window over the loaded message table.
#include <QApplication>
#include <QMainWindow>

#include "platform/resources.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quillmar");
  if (LoadNamedResource("StrMsg", "ANSISTRINGTABLE").Size == 0) return 1;
  QMainWindow window;
  window.setWindowTitle("Quillmar");
  window.resize(900, 650);
  window.show();
  return app.exec();
}
