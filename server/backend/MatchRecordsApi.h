#pragma once
// GET /matches/ID: the server's record of a refereed match, in the form a device keeps its own
// (fairness::MatchRecord), for the players of that match only, so that `ludo verify` can check it.
#include <string>

#include "fairness/MatchRecord.h"
#include "server/net/HttpTypes.h"
#include "server/store/MatchRows.h"

namespace ludo::server {

class HttpRouter;
class ServerContext;

class MatchRecordsApi {
 public:
  static constexpr std::string_view kPathPrefix = "/matches/";
  explicit MatchRecordsApi(ServerContext& context) : context_(context) {}
  void Register(HttpRouter& router);
  /// 200 with the record; 401 without a valid session ticket (X-Authorization); 403 when the
  /// ticket's account had no seat at the table; 404 for an unknown match (or one still running).
  HttpResponse Handle(const HttpRequest& request);

  /// The stored match as a device's record: no device's own seed, the places from the seats.
  static fairness::MatchRecord ToRecord(const StoredMatch& match);

 private:
  ServerContext& context_;
};

}  // namespace ludo::server
