// Message boxes as a service, so that start-up code shows them through whatever is installed:
// the Qt boxes in the program, scripted answers in tests.
#pragma once
#include <string>

#include "platform/message_box.h"

// The installed service; the Qt one unless a test installed another. Never null.
IMessageBoxService& MessageBoxService();
// Installs Service (null restores the default); the caller keeps ownership.
void SetMessageBoxService(IMessageBoxService* service);

// Qt message boxes. Without a display to answer them (no application object, or the offscreen
// and minimal platforms) the text goes to standard error and the answer is None.
class TQtMessageBoxService : public IMessageBoxService {
 public:
  TMsgAnswer Show(const std::string& text, TMsgKind kind, TMsgButtons buttons) override;
};

// The message-table text made ready for display: UTF-8 with "||" as a line break.
std::string MessageTextToUtf8(const std::string& text);
