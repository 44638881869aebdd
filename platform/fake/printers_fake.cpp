/*
 * Jobs are rows in the owner's Jobs list, and each TFakeJob refers to its row by index, so the
 * owner must outlive its jobs. StartJob checks that the printer exists and accepts jobs before
 * appending a row. Write and Finish check again that the printer still exists, so a printer
 * removed mid-job fails the job as missing and cancels it. Once a job has an error, every later
 * Write and Finish returns false.
 */
#include "platform/fake/printers_fake.h"

#include <algorithm>
#include <utility>

namespace {

class TFakeJob : public IPrinterJob {
 public:
  TFakeJob(TFakePrinters& owner, size_t index) : Owner_(owner), Index_(index) {}
  bool Write(std::string_view data) override {
    if (Error_.Fault != TPrinterFault::None) return false;
    TFakePrinters::TJob& job = Owner_.Jobs[Index_];
    if (!Owner_.Find(job.Printer)) return Fail();
    job.Data.append(data);
    // When the job's total data reaches VanishAfterBytes, its printer is removed. This write still
    // succeeds and the next call fails; with a limit of 0, the first write removes the printer.
    if (Owner_.VanishAfterBytes >= 0 && int64_t(job.Data.size()) >= Owner_.VanishAfterBytes) {
      auto& list = Owner_.Printers;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.Name == job.Printer; }),
                 list.end());
    }
    return true;
  }
  bool Finish() override {
    if (Error_.Fault != TPrinterFault::None) return false;
    TFakePrinters::TJob& job = Owner_.Jobs[Index_];
    if (!Owner_.Find(job.Printer)) return Fail();
    job.Finished = true;
    return true;
  }
  void Cancel() override {
    TFakePrinters::TJob& job = Owner_.Jobs[Index_];
    // Cancelling after Finish leaves the job as finished and never changes the error.
    if (!job.Finished) job.Cancelled = true;
  }
  const TPrinterError& Error() const override { return Error_; }

 private:
  bool Fail() {
    Error_ = {TPrinterFault::Missing, "The printer or class does not exist."};
    Owner_.Jobs[Index_].Cancelled = true;
    return false;
  }
  TFakePrinters& Owner_;
  size_t Index_;
  TPrinterError Error_;
};

}  // namespace

void TFakePrinters::Add(const std::string& name, TPrinterState state, bool accepting, const std::string& message) {
  TPrinter printer;
  printer.Name = name;
  printer.Status.State = state;
  printer.Status.Accepting = accepting;
  printer.Status.Message = message;
  Printers.push_back(std::move(printer));
}

TFakePrinters::TPrinter* TFakePrinters::Find(const std::string& name) {
  for (TPrinter& p : Printers)
    if (p.Name == name) return &p;
  return nullptr;
}

std::vector<std::string> TFakePrinters::Names() {
  std::vector<std::string> names;
  for (const TPrinter& p : Printers) names.push_back(p.Name);
  return names;
}

// An unknown printer gives a default status, and Settings gives empty settings, rather than an
// error.
TPrinterStatus TFakePrinters::Status(const std::string& printer) {
  const TPrinter* p = Find(printer);
  return p ? p->Status : TPrinterStatus{};
}

std::vector<TPrinterSetting> TFakePrinters::Settings(const std::string& printer) {
  const TPrinter* p = Find(printer);
  return p ? p->Settings : std::vector<TPrinterSetting>{};
}

std::unique_ptr<IPrinterJob> TFakePrinters::StartJob(const std::string& printer, const TPrinterJobOptions& options,
                                                     TPrinterError& error) {
  error = {};
  const TPrinter* p = Find(printer);
  if (!p) {
    error = {TPrinterFault::Missing, "The printer or class does not exist."};
    return nullptr;
  }
  if (!p->Status.Accepting) {
    // A printer that does not accept jobs refuses with its own message, or with a fixed text when
    // its message is empty.
    error = {TPrinterFault::Refused, p->Status.Message.empty() ? "not accepting jobs" : p->Status.Message};
    return nullptr;
  }
  // The job object gets the index of the row just appended, whose data starts empty.
  Jobs.push_back({printer, options, {}, false, false});
  return std::make_unique<TFakeJob>(*this, Jobs.size() - 1);
}
