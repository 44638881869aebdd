// The program's exception family: one base, the silent abort of a user's cancel, out of memory.
#pragma once
#include <stdexcept>
#include <string>

// Base of every exception the program raises on purpose; its text is shown to the user.
class EQuillmarError : public std::runtime_error {
 public:
  explicit EQuillmarError(const std::string& text) : std::runtime_error(text) {}
};

// A user's cancel: unwinds to the nearest dispatch point without any message.
class EAbort : public EQuillmarError {
 public:
  EAbort() : EQuillmarError("Operation aborted") {}

 protected:
  explicit EAbort(const std::string& text) : EQuillmarError(text) {}
};

// A reader's refusal of data it will not take (a damaged file, a picture past a cap). It unwinds
// as the silent abort does wherever that is caught, but carries the reason, for the message that
// names the file.
class ERefusedData : public EAbort {
 public:
  explicit ERefusedData(const std::string& reason) : EAbort(reason) {}
};

// A failure of a run that was already shown to the user: it unwinds as the silent abort does,
// and the run that ends on it ends with a failure exit code.
class EReportedFailure : public EAbort {
 public:
  EReportedFailure() : EAbort("Failure reported") {}
};

// The last-resort text of an allocation failure; replaced by message 200 once the table is loaded.
extern std::string OutOfMemoryText;

class EOutOfMemory : public EQuillmarError {
 public:
  EOutOfMemory() : EQuillmarError(OutOfMemoryText) {}
};

// Raises the silent abort.
[[noreturn]] void Abort();
// Raises the refusal with its reason.
[[noreturn]] void Refuse(const std::string& reason);
// Raises the out-of-memory error.
[[noreturn]] void OutOfMemoryError();
