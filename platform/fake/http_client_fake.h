// An HTTP client that answers every request with a scripted reply, handed over in pieces of a
// chosen size, and records what was asked, so that the update check is tested without a network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"

class TFakeHttpClient : public IHttpClient {
 public:
  struct TReply {
    bool Connects = true;  // false: no reply begins, and the transfer ends NoConnection
    int32_t Status = 200;
    std::optional<int64_t> ContentLength;
    std::string Body;
    size_t PieceSize = 0;               // 0: the body in one piece
    THttpEnd End = THttpEnd::Complete;  // how the transfer ends after the last piece
  };
  // Status 200 that announces exactly the body's length.
  static TReply Answer(std::string body);

  THttpEnd Get(const std::string& url, const std::string& userAgent, IHttpReceiver& receiver) override;

  TReply Reply;
  std::vector<std::string> Urls;
  std::vector<std::string> UserAgents;
  // Pieces handed over so far in the last transfer.
  int32_t PiecesSent = 0;
};
