/*
 * Plays the scripted Reply into the receiver. Each request is recorded, then the head and the body
 * pieces are delivered, with KeepGoing asked before the head and before each piece; any refusal
 * ends the transfer as Complete.
 */
#include "platform/fake/http_client_fake.h"

#include <algorithm>
#include <string_view>

TFakeHttpClient::TReply TFakeHttpClient::Answer(std::string body) {
  TReply r;
  r.ContentLength = static_cast<int64_t>(body.size());
  r.Body = std::move(body);
  return r;
}

THttpEnd TFakeHttpClient::Get(const std::string& url, const std::string& userAgent, IHttpReceiver& receiver) {
  Urls.push_back(url);
  UserAgents.push_back(userAgent);
  PiecesSent = 0;
  if (!Reply.Connects) return THttpEnd::NoConnection;
  // The receiver is asked before each arrival, as a real transfer asks it between network events.
  if (!receiver.KeepGoing() || !receiver.Head(Reply.Status, Reply.ContentLength)) return THttpEnd::Complete;
  const std::string_view body = Reply.Body;
  // PieceSize 0 sends the whole body as one piece, and an empty body sends none. A 10-byte body
  // with PieceSize 4 arrives as 4, 4 and 2 bytes.
  const size_t step = Reply.PieceSize ? Reply.PieceSize : std::max<size_t>(body.size(), 1);
  for (size_t at = 0; at < body.size(); at += step) {
    if (!receiver.KeepGoing()) return THttpEnd::Complete;
    ++PiecesSent;
    if (!receiver.Body(body.substr(at, step))) return THttpEnd::Complete;
  }
  return Reply.End;
}
