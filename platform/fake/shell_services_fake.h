// Headless shell services: keys held as a test says.
#pragma once
#include <set>

#include "platform/shell_utils.h"

class TFakeShellServices : public IShellServices {
 public:
  std::set<int> DownKeys;

  bool KeyDown(int virtualKey) override { return DownKeys.count(virtualKey) != 0; }
};
