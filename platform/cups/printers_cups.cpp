#include "platform/cups/printers_cups.h"

#include <algorithm>

#include <cups/cups.h>

namespace {

// How long one step with the scheduler may wait before the job is given up.
constexpr int ConnectTimeoutMs = 30000;
constexpr double ReplyTimeoutSeconds = 60.0;

std::string LastCupsError() {
  const char* text = cupsLastErrorString();
  return text && *text ? std::string(text) : std::string(ippErrorString(cupsLastError()));
}

bool Failed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

// Give up a reply that does not come within the time-out, rather than wait for ever.
int StopWaiting(http_t*, void*) { return 0; }

// A connection for the destination's jobs: the scheduler itself for its own queues (whose
// addresses name the default port, not the socket or port the scheduler was reached on), the
// printer for one found on the network.
http_t* ConnectTo(cups_dest_t* dest) {
  http_t* http = nullptr;
  if (cupsGetOption("device-uri", dest->num_options, dest->options))
    http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs, nullptr);
  else
    http = cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, ConnectTimeoutMs, nullptr, nullptr, 0, nullptr, nullptr);
  if (http) httpSetTimeout(http, ReplyTimeoutSeconds, StopWaiting, nullptr);
  return http;
}

struct TDests {
  int Count = 0;
  cups_dest_t* List = nullptr;
  TDests() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &List); }
  ~TDests() { cupsFreeDests(Count, List); }
  TDests(const TDests&) = delete;
  TDests& operator=(const TDests&) = delete;
};

struct TDest {
  cups_dest_t* Dest = nullptr;
  explicit TDest(const std::string& name) : Dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr)) {}
  ~TDest() {
    if (Dest) cupsFreeDests(1, Dest);
  }
  TDest(const TDest&) = delete;
  TDest& operator=(const TDest&) = delete;
};

TPrinterStatus StatusOf(const std::string& printer) {
  TPrinterStatus status;
  TDest dest(printer);
  if (!dest.Dest) {
    status.Message = LastCupsError();
    return status;
  }
  const char* uri = cupsGetOption("printer-uri-supported", dest.Dest->num_options, dest.Dest->options);
  char assembled[1024];
  if (!uri) {
    httpAssembleURIf(HTTP_URI_CODING_ALL, assembled, sizeof assembled, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", printer.c_str());
    uri = assembled;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                       "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
  ipp_t* reply = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!reply || Failed(cupsLastError())) {
    status.Message = LastCupsError();
    if (reply) ippDelete(reply);
    return status;
  }
  const int state = ippGetInteger(ippFindAttribute(reply, "printer-state", IPP_TAG_ENUM), 0);
  status.State = state == IPP_PSTATE_STOPPED      ? TPrinterState::Paused
                 : state == IPP_PSTATE_PROCESSING ? TPrinterState::Busy
                                                  : TPrinterState::Ready;
  status.Accepting = ippGetBoolean(ippFindAttribute(reply, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN), 0) != 0;
  if (const char* message = ippGetString(ippFindAttribute(reply, "printer-state-message", IPP_TAG_TEXT), 0, nullptr))
    status.Message = message;
  if (status.Message.empty()) {
    // Without words of its own, the reasons name the state ("paused", "media-empty").
    ipp_attribute_t* reasons = ippFindAttribute(reply, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; i < ippGetCount(reasons); ++i) {
      const char* r = ippGetString(reasons, i, nullptr);
      if (!r || std::string_view(r) == "none") continue;
      if (!status.Message.empty()) status.Message += ", ";
      status.Message += r;
    }
  }
  ippDelete(reply);
  return status;
}

// What a failure of the scheduler means for the user: the printer is gone, it takes no jobs, or
// the scheduler's own words.
TPrinterError ErrorFor(const std::string& printer) {
  TPrinterError error{TPrinterFault::Failed, LastCupsError()};
  const TPrinterStatus status = StatusOf(printer);
  if (status.State == TPrinterState::Missing) {
    error.Fault = TPrinterFault::Missing;
  } else if (!status.Accepting) {
    error.Fault = TPrinterFault::Refused;
    if (!status.Message.empty()) error.Reason = status.Message;
  }
  return error;
}

class TCupsJob : public IPrinterJob {
 public:
  TCupsJob(std::string printer, cups_dest_t* dest, http_t* http, cups_dinfo_t* info, int id)
      : Printer_(std::move(printer)), Dest_(dest), Http_(http), Info_(info), Id_(id) {}
  ~TCupsJob() override {
    if (!Finished_) Cancel();
    Close();
  }

  bool Write(std::string_view data) override {
    if (Error_.Fault != TPrinterFault::None || Finished_) return false;
    while (!data.empty()) {
      const size_t part = std::min<size_t>(data.size(), 1 << 20);
      if (cupsWriteRequestData(Http_, data.data(), part) != HTTP_STATUS_CONTINUE) {
        Fail();
        return false;
      }
      data.remove_prefix(part);
    }
    return true;
  }

  bool Finish() override {
    if (Error_.Fault != TPrinterFault::None || Finished_) return Error_.Fault == TPrinterFault::None;
    Finished_ = true;
    if (Failed(cupsFinishDestDocument(Http_, Dest_, Info_))) {
      Error_ = ErrorFor(Printer_);
      Close();
      return false;
    }
    Close();
    return true;
  }

  void Cancel() override {
    if (Finished_ && Error_.Fault == TPrinterFault::None) return;
    Finished_ = true;
    // The connection may be in the middle of the document: the job is cancelled over a new one.
    if (Http_) {
      httpClose(Http_);
      Http_ = nullptr;
    }
    if (Dest_) {
      if (http_t* http = ConnectTo(Dest_)) {
        cupsCancelDestJob(http, Dest_, Id_);
        httpClose(http);
      }
    }
    Close();
  }

  const TPrinterError& Error() const override { return Error_; }

 private:
  void Fail() {
    Error_ = ErrorFor(Printer_);
    Cancel();
  }
  void Close() {
    if (Info_) cupsFreeDestInfo(Info_);
    if (Http_) httpClose(Http_);
    if (Dest_) cupsFreeDests(1, Dest_);
    Info_ = nullptr;
    Http_ = nullptr;
    Dest_ = nullptr;
  }

  std::string Printer_;
  cups_dest_t* Dest_;
  http_t* Http_;
  cups_dinfo_t* Info_;
  int Id_;
  bool Finished_ = false;
  TPrinterError Error_;
};

class TCupsPrinters : public IPrinters {
 public:
  std::vector<std::string> Names() override {
    TDests dests;
    std::vector<std::string> names;
    for (int i = 0; i < dests.Count; ++i)
      if (!dests.List[i].instance) names.emplace_back(dests.List[i].name);
    return names;
  }

  std::string DefaultName() override {
    TDests dests;
    for (int i = 0; i < dests.Count; ++i)
      if (dests.List[i].is_default && !dests.List[i].instance) return dests.List[i].name;
    return {};
  }

  TPrinterStatus Status(const std::string& printer) override { return StatusOf(printer); }

  std::unique_ptr<IPrinterJob> StartJob(const std::string& printer, const TPrinterJobOptions& options,
                                        TPrinterError& error) override {
    error = {};
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest) {
      error = {TPrinterFault::Missing, LastCupsError()};
      return nullptr;
    }
    http_t* http = ConnectTo(dest);
    if (!http) {
      error = ErrorFor(printer);
      cupsFreeDests(1, dest);
      return nullptr;
    }
    cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
    auto release = [&] {
      if (info) cupsFreeDestInfo(info);
      httpClose(http);
      cupsFreeDests(1, dest);
    };
    if (!info) {
      error = ErrorFor(printer);
      release();
      return nullptr;
    }
    int count = 0;
    cups_option_t* list = nullptr;
    count = cupsAddIntegerOption(CUPS_COPIES, std::max(1, options.Copies), count, &list);
    count = cupsAddOption("multiple-document-handling",
                          options.Collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                          count, &list);
    int id = 0;
    const char* title = options.Title.empty() ? "Untitled" : options.Title.c_str();
    const ipp_status_t created = cupsCreateDestJob(http, dest, info, &id, title, count, list);
    cupsFreeOptions(count, list);
    if (Failed(created) || id <= 0) {
      error = ErrorFor(printer);
      release();
      return nullptr;
    }
    auto job = std::make_unique<TCupsJob>(printer, dest, http, info, id);
    const http_status_t started =
        cupsStartDestDocument(http, dest, info, id, title, CUPS_FORMAT_PDF, 0, nullptr, 1);
    if (started != HTTP_STATUS_CONTINUE) {
      error = ErrorFor(printer);
      job->Cancel();
      return nullptr;
    }
    return job;
  }
};

}  // namespace

IPrinters& CupsPrinters() {
  static TCupsPrinters printers;
  return printers;
}
