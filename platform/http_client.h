// Fetching one address over HTTP or HTTPS, so that the update check runs the same over the
// desktop's network stack and over a scripted fake in tests. The client only carries bytes: what a
// reply's status and length mean, and where its body goes, is the caller's.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// How a transfer ended, as the transport saw it.
enum class THttpEnd : uint8_t {
  Complete,      // the reply came to its end, whatever its status, or the receiver stopped it
  NoConnection,  // no reply began: the host was not found or not reached, or TLS failed
  Broken,        // the reply began but broke off or failed otherwise
};

// Takes a reply as it arrives; every call comes on the thread that called Get.
class IHttpReceiver {
 public:
  virtual ~IHttpReceiver() = default;
  // Once, before any body: the status, and the Content-Length when the reply announced one.
  // False stops the transfer.
  virtual bool Head(int32_t status, std::optional<int64_t> contentLength) = 0;
  // The body's next bytes, in order. False stops the transfer.
  virtual bool Body(std::string_view bytes) = 0;
  // Asked while the transfer waits for the network: false stops it (the user's Cancel).
  virtual bool KeepGoing() = 0;
};

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  // A GET of Url with UserAgent that follows no redirect (a redirect is a reply of its own),
  // uses no cache, asks for the body without content coding and gives up after a minute in
  // which nothing arrives. Returns when the transfer is over.
  virtual THttpEnd Get(const std::string& url, const std::string& userAgent, IHttpReceiver& receiver) = 0;
};

// The client of the run (see foundation/services.h), installed by the shell at start-up; not
// owned. None: no address can be reached.
struct THttpServices {
  IHttpClient* Client = nullptr;
  // Milliseconds of a steady clock, for the time limits of a transfer; none: the system's.
  // Left empty by the program: the system's clock is the program's; tests set their own.
  std::function<int64_t()> SteadyMs;
};
THttpServices& HttpServices();
// The services' clock, or the system's steady clock.
int64_t HttpSteadyMs();
