// Shell services through Qt: key and mouse-button states from the
// application's input events (Qt offers no query for a single key).
#pragma once
#include <set>

#include <QObject>

#include "platform/shell_utils.h"

class TQtShellServices : public QObject, public IShellServices {
 public:
  // Watches the application's input from now on; needs the application object.
  TQtShellServices();
  ~TQtShellServices() override;

  bool KeyDown(int virtualKey) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::set<int> Down_;
};

// The virtual-key code of a Qt key, 0 for a key without one here.
int VirtualKeyOfQtKey(int qtKey);
