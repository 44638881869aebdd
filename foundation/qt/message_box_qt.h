// The Qt message boxes: the toolkit's dialog, the bare box and the glass box of our own
// (foundation/qt/glass_form.h).
#pragma once
#include <string>

#include "foundation/message_boxes.h"

// A message-table text (Windows-1252, "||" as a line break) as UTF-8.
std::string MessageTextToUtf8(const std::string& text);
// The toolkit's box with one of the program's button sets, shown modally; its answer. Closed
// without a button (Esc, the title bar's close) it answers ClosedBoxAnswer: Cancel or None.
TMsgAnswer RunQtBox(const std::string& utf8Text, TMsgKind kind, TMsgButtons buttons);
// Whether boxes can be answered: a widget application on a real display (not offscreen or minimal).
bool CanShowQtBoxes();

// Without a display to answer them the text goes to standard error, the answer is None and the
// glass box is not available.
class TQtMessageBoxService : public IMessageBoxService {
 public:
  TMsgAnswer Show(const std::string& text, TMsgKind kind, TMsgButtons buttons) override;
  TMsgAnswer ShowUtf8(const std::string& text, TMsgKind kind, TMsgButtons buttons) override;
  std::optional<TModalResult> ShowGlassBox(const TMessageDlgInfo& info) override;
  std::optional<TModalResult> ShowDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool ShowSystemBox(const std::string& text, const std::string& caption, TMsgKind kind) override;
};
// The one Qt service of the program.
TQtMessageBoxService& QtMessageBoxService();

