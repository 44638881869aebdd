// The Document Style List window over its model: the styles as a tree or a list, re-based by
// dragging one onto another.
#pragma once
#include "dialogs/style_dialog_views.h"

TStyleListClose ShowStyleListForm(TStyleListModel& model);
