// Printers for tests: a list of named printers with scripted states, the jobs sent to them kept
// whole, and a printer that goes away while a job is being sent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/printers.h"

class TFakePrinters : public IPrinters {
 public:
  struct TPrinter {
    std::string Name;
    TPrinterStatus Status{TPrinterState::Ready, true, {}, {}, {}, {}};
    std::vector<TPrinterSetting> Settings;
  };
  struct TJob {
    std::string Printer;
    TPrinterJobOptions Options;
    std::string Data;
    bool Finished = false, Cancelled = false;
  };
  std::vector<TPrinter> Printers;
  std::string Default;
  std::vector<TJob> Jobs;
  // The printer of the job in progress is removed once this many bytes were sent (-1: never).
  int64_t VanishAfterBytes = -1;

  void Add(const std::string& name, TPrinterState state = TPrinterState::Ready, bool accepting = true,
           const std::string& message = "");
  TPrinter* Find(const std::string& name);

  std::vector<std::string> Names() override;
  std::string DefaultName() override { return Default; }
  TPrinterStatus Status(const std::string& printer) override;
  std::vector<TPrinterSetting> Settings(const std::string& printer) override;
  std::unique_ptr<IPrinterJob> StartJob(const std::string& printer, const TPrinterJobOptions& options,
                                        TPrinterError& error) override;
};
