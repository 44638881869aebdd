// The Qt side of the file and folder services.
#pragma once
#include "platform/files.h"

namespace sysfiles {

// The desktop opener of the Qt backend; only the program entry installs it.
IUrlOpener& QtUrlOpener();

}  // namespace sysfiles
