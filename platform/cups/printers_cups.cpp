#include "platform/cups/printers_cups.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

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

// The address of a destination's queue: the one the scheduler gives, or its own queue's.
std::string UriOf(cups_dest_t* dest) {
  if (const char* uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options)) return uri;
  char assembled[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, assembled, sizeof assembled, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", dest->name);
  return assembled;
}

// Whether the scheduler takes a connection at all: the lookup of a destination answers "not found"
// also when there is nobody to ask. Empty: it does; else the reason it does not.
std::string SchedulerUnreachable() {
  errno = 0;
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ConnectTimeoutMs,
                              nullptr);
  if (http) {
    httpClose(http);
    return {};
  }
  const int error = errno;
  std::string reason = error ? std::strerror(error) : LastCupsError();
  return reason.empty() ? std::string("no answer") : reason;
}

TPrinterStatus StatusOf(const std::string& printer) {
  TPrinterStatus status;
  TDest dest(printer);
  if (!dest.Dest) {
    status.Message = LastCupsError();
    if (std::string reason = SchedulerUnreachable(); !reason.empty()) {
      status.State = TPrinterState::Unreachable;
      status.Message = std::move(reason);
    }
    return status;
  }
  const std::string address = UriOf(dest.Dest);
  const char* uri = address.c_str();
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const wanted[] = {"printer-state",          "printer-state-message", "printer-state-reasons",
                                       "printer-is-accepting-jobs", "printer-make-and-model", "printer-location",
                                       "printer-info"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                wanted);
  ipp_t* reply = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!reply || Failed(cupsLastError())) {
    status.Message = LastCupsError();
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) status.State = TPrinterState::Unreachable;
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
  auto text = [reply](const char* name) {
    const char* value = ippGetString(ippFindAttribute(reply, name, IPP_TAG_TEXT), 0, nullptr);
    return std::string(value ? value : "");
  };
  status.Model = text("printer-make-and-model");
  status.Location = text("printer-location");
  status.Comment = text("printer-info");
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
  } else if (status.State == TPrinterState::Unreachable) {
    error = {TPrinterFault::Unreachable, status.Message};
  } else if (!status.Accepting) {
    error.Fault = TPrinterFault::Refused;
    if (!status.Message.empty()) error.Reason = status.Message;
  }
  return error;
}

// The words for a setting's values where the print system gives only its keywords.
std::string ValueLabel(std::string_view setting, const std::string& value) {
  struct TWord {
    const char* Setting;
    const char* Value;
    const char* Label;
  };
  static const TWord words[] = {
      {"sides", "one-sided", "Off"},
      {"sides", "two-sided-long-edge", "Long edge (book)"},
      {"sides", "two-sided-short-edge", "Short edge (tablet)"},
      {"print-quality", "3", "Draft"},
      {"print-quality", "4", "Normal"},
      {"print-quality", "5", "High"},
      {"print-color-mode", "monochrome", "Black and white"},
      {"print-color-mode", "color", "Colour"},
      {"print-color-mode", "auto", "Automatic"},
  };
  for (const TWord& w : words)
    if (setting == w.Setting && value == w.Value) return w.Label;
  if (setting == "media") {
    // The standard size's short name and its measures: "A4 (210 x 297 mm)".
    pwg_media_t* media = pwgMediaForPWG(value.c_str());
    const size_t under = value.rfind('_');
    const std::string size = under == std::string::npos ? value : value.substr(under + 1);
    if (media && media->ppd && value.rfind("custom_", 0) != 0) return std::string(media->ppd) + " (" + size + ")";
    return size;
  }
  return value;
}

// A value of an IPP attribute as the print system's options name it.
std::string ValueText(ipp_attribute_t* a, int i) {
  const ipp_tag_t tag = ippGetValueTag(a);
  if (tag == IPP_TAG_ENUM || tag == IPP_TAG_INTEGER) return std::to_string(ippGetInteger(a, i));
  const char* text = ippGetString(a, i, nullptr);
  return text ? text : "";
}

std::vector<TPrinterSetting> SettingsOf(const std::string& printer) {
  std::vector<TPrinterSetting> settings;
  TDest dest(printer);
  if (!dest.Dest) return settings;
  http_t* http = ConnectTo(dest.Dest);
  if (!http) return settings;
  if (cups_dinfo_t* info = cupsCopyDestInfo(http, dest.Dest)) {
    static const std::pair<const char*, const char*> wanted[] = {{"media", "Paper size"},
                                                                 {"sides", "Two-sided printing"},
                                                                 {"print-quality", "Print quality"},
                                                                 {"print-color-mode", "Colour"}};
    for (const auto& [name, label] : wanted) {
      ipp_attribute_t* supported = cupsFindDestSupported(http, dest.Dest, info, name);
      const int count = supported ? ippGetCount(supported) : 0;
      if (count == 0) continue;
      TPrinterSetting setting;
      setting.Name = name;
      setting.Label = label;
      for (int i = 0; i < count; ++i) {
        const std::string value = ValueText(supported, i);
        // A range of custom sizes is not a paper that can be chosen.
        if (value.empty() || value.rfind("custom_min_", 0) == 0 || value.rfind("custom_max_", 0) == 0) continue;
        TPrinterSetting::TChoice choice{value, ValueLabel(name, value)};
        if (setting.Name == "media")
          if (const pwg_media_t* size = pwgMediaForPWG(value.c_str())) {
            choice.Width = std::min(size->width, size->length);
            choice.Length = std::max(size->width, size->length);
          }
        setting.Choices.push_back(std::move(choice));
      }
      if (ipp_attribute_t* chosen = cupsFindDestDefault(http, dest.Dest, info, name)) {
        setting.Default = ValueText(chosen, 0);
        // print-quality's default comes as a keyword ("normal").
        if (setting.Name == "print-quality" && ippGetValueTag(chosen) != IPP_TAG_ENUM)
          if (const int e = ippEnumValue(name, setting.Default.c_str()); e > 0) setting.Default = std::to_string(e);
      }
      if (!setting.Choices.empty()) settings.push_back(std::move(setting));
    }
    cupsFreeDestInfo(info);
  }
  httpClose(http);
  return settings;
}

// The job's options as CUPS names them: the paper by its standard name (na_letter_8.5x11in) or
// as a custom size, the orientation, and the queue's own settings chosen.
int AddJobOptions(const TPrinterJobOptions& options, int count, cups_option_t** list) {
  if (options.PaperWidth > 0 && options.PaperLength > 0)
    if (pwg_media_t* media = pwgMediaForSize(options.PaperWidth, options.PaperLength))
      count = cupsAddOption("media", media->pwg, count, list);
  count = cupsAddIntegerOption("orientation-requested", options.Landscape ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT,
                               count, list);
  for (const auto& [name, value] : options.Settings)
    if (!name.empty() && !value.empty()) count = cupsAddOption(name.c_str(), value.c_str(), count, list);
  return count;
}

// One Print-Job request whose document is streamed as it is made. The scheduler makes the job
// only once the document has come whole, so a run that fails, is given up or is killed while it
// streams leaves nothing in the queue: cancelling is closing the connection.
class TCupsJob : public IPrinterJob {
 public:
  TCupsJob(std::string printer, http_t* http, ipp_t* request, std::string resource)
      : Printer_(std::move(printer)), Http_(http), Request_(request), Resource_(std::move(resource)) {}
  ~TCupsJob() override { Close(); }

  bool Write(std::string_view data) override {
    if (Error_.Fault != TPrinterFault::None || !Http_) return false;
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
    if (Error_.Fault != TPrinterFault::None || !Http_) return Error_.Fault == TPrinterFault::None && Id_ > 0;
    ipp_t* reply = cupsGetResponse(Http_, Resource_.c_str());
    if (reply && !Failed(cupsLastError()))
      Id_ = ippGetInteger(ippFindAttribute(reply, "job-id", IPP_TAG_INTEGER), 0);
    if (reply) ippDelete(reply);
    if (Id_ <= 0) {
      Fail();
      return false;
    }
    Close();
    return true;
  }

  void Cancel() override { Close(); }

  const TPrinterError& Error() const override { return Error_; }

 private:
  void Fail() {
    Error_ = ErrorFor(Printer_);
    Close();
  }
  void Close() {
    if (Http_) httpClose(Http_);
    if (Request_) ippDelete(Request_);
    Http_ = nullptr;
    Request_ = nullptr;
  }

  std::string Printer_;
  http_t* Http_;
  ipp_t* Request_;
  std::string Resource_;
  int Id_ = 0;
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
  std::vector<TPrinterSetting> Settings(const std::string& printer) override { return SettingsOf(printer); }

  std::unique_ptr<IPrinterJob> StartJob(const std::string& printer, const TPrinterJobOptions& options,
                                        TPrinterError& error) override {
    error = {};
    // A queue that is gone or takes no jobs is known before a page is painted.
    const TPrinterStatus status = StatusOf(printer);
    if (status.State == TPrinterState::Missing) {
      error = {TPrinterFault::Missing, status.Message};
      return nullptr;
    }
    if (status.State == TPrinterState::Unreachable) {
      error = {TPrinterFault::Unreachable, status.Message};
      return nullptr;
    }
    if (!status.Accepting) {
      error = {TPrinterFault::Refused, status.Message.empty() ? std::string("not accepting jobs") : status.Message};
      return nullptr;
    }
    TDest dest(printer);
    if (!dest.Dest) {
      error = {TPrinterFault::Missing, LastCupsError()};
      return nullptr;
    }
    http_t* http = ConnectTo(dest.Dest);
    if (!http) {
      error = ErrorFor(printer);
      return nullptr;
    }
    const std::string uri = UriOf(dest.Dest);
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user, host, sizeof host,
                        &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
      std::snprintf(resource, sizeof resource, "/printers/%s", printer.c_str());

    ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                 options.Title.empty() ? "Untitled" : options.Title.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
    int count = 0;
    cups_option_t* list = nullptr;
    count = AddJobOptions(options, count, &list);
    cupsEncodeOptions2(request, count, list, IPP_TAG_JOB);
    cupsFreeOptions(count, list);
    if (cupsSendRequest(http, request, resource, CUPS_LENGTH_VARIABLE) != HTTP_STATUS_CONTINUE) {
      error = ErrorFor(printer);
      ippDelete(request);
      httpClose(http);
      return nullptr;
    }
    return std::make_unique<TCupsJob>(printer, http, request, resource);
  }
};

}  // namespace

IPrinters& CupsPrinters() {
  static TCupsPrinters printers;
  return printers;
}
