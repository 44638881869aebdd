// Message boxes as a service, so that code below the shell asks its questions through whatever
// the program installs: the Qt boxes in the program, scripted answers in tests.
#pragma once
#include <string>

enum class TMsgKind { Error, Warning, Information, Confirmation };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
// None: the box could not be answered (no display); callers then do nothing destructive.
enum class TMsgAnswer { None, Ok, Cancel, Yes, No };

class IMessageBoxService {
 public:
  virtual ~IMessageBoxService() = default;
  // Text is Windows-1252 as the message table holds it; "||" stands for a line break.
  virtual TMsgAnswer Show(const std::string& text, TMsgKind kind, TMsgButtons buttons) = 0;
};
