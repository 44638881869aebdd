// Message boxes as a service, so that start-up code shows them through whatever is installed:
// the Qt boxes in the program, scripted answers in tests. The service and the program's boxes
// live in foundation/; this header is the shell's way to both.
#pragma once
#include "foundation/message_boxes.h"
#include "foundation/qt/message_box_qt.h"
