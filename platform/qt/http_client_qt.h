// The HTTP client over Qt Network, on the calling thread: Get spins a local event loop until the
// transfer is over, so the caller's widgets stay responsive and no thread of its own is made.
#pragma once
#include <string>

#include "platform/http_client.h"

class TQtHttpClient : public IHttpClient {
 public:
  THttpEnd Get(const std::string& url, const std::string& userAgent, IHttpReceiver& receiver) override;
};
