// Document windows with the clipboard manager over an in-memory clipboard, wired into the engine
// the way start-up wires it; the messages of pasting are recorded.
#pragma once

#include "platform/qt/view_host_qt.h"
#include "tests/editor/form_fixture.h"
#include "tests/editor_models/clipboard_wiring.h"

struct ClipboardFixture : FormFixture, TClipboardWiring {};
