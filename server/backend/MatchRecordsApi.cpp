#include "server/backend/MatchRecordsApi.h"

#include <algorithm>
#include <boost/json.hpp>

#include "protocol/ErrorCode.h"
#include "server/context/ServerContext.h"
#include "server/core/TokenSigner.h"
#include "server/net/HttpRouter.h"

namespace ludo::server {

namespace {

HttpResponse Refused(int status, const std::string& message) {
  boost::json::object o;
  o["error"] = message;
  return HttpResponse::Json(status, boost::json::serialize(o));
}

}  // namespace

void MatchRecordsApi::Register(HttpRouter& router) {
  router.AddPrefix(std::string(kPathPrefix), [this](const HttpRequest& r) { return Handle(r); });
}

fairness::MatchRecord MatchRecordsApi::ToRecord(const StoredMatch& match) {
  fairness::MatchRecord r;
  r.matchId = match.id;
  r.room = match.room;
  r.mode = match.mode;
  for (const auto& s : match.seats) r.seats.push_back({s.userId, s.name, s.isBot});
  r.firstSeat = match.firstSeat;
  r.commitment = match.commitment;
  r.clientSeeds = match.clientSeeds;
  for (const auto& roll : match.rolls) r.rolls.push_back({static_cast<std::uint64_t>(roll.k), roll.seat, roll.value});
  for (const auto& move : match.moves) r.moves.push_back({move.seat, move.pawn, move.value});
  r.serverSeed = match.serverSeed;
  std::vector<const StoredSeat*> placed;
  for (const auto& s : match.seats)
    if (s.place > 0) placed.push_back(&s);
  std::sort(placed.begin(), placed.end(), [](const StoredSeat* a, const StoredSeat* b) { return a->place < b->place; });
  for (const StoredSeat* s : placed) r.places.push_back(s->userId);
  r.steps = match.steps;
  r.startedAtMs = match.startedAtMs;
  r.endedAtMs = match.endedAtMs;
  return r;
}

HttpResponse MatchRecordsApi::Handle(const HttpRequest& request) {
  if (request.method != "GET") return Refused(405, "match records are read with GET");
  const std::string id = request.path.substr(kPathPrefix.size());
  if (id.empty() || id.size() > 128 || id.find('/') != std::string::npos)
    return Refused(404, "no such match: ask for /matches/ and the match id of your record");
  auto self = context_.revocations.Check(context_.signer, TokenKind::SessionTicket, request.Header("x-authorization"),
                                         NowUnix());
  if (!self) return Refused(401, "sign in first: send your session ticket in X-Authorization");
  auto found = context_.store.GetMatch(id);
  if (!found) return Refused(protocol::HttpStatusFor(found.error().code), found.error().message);
  // A running match has no revealed seed yet: its record is only whole once it ended.
  if (!found->has_value() || (*found)->serverSeed.empty())
    return Refused(404, "no ended match with this id on this server");
  const StoredMatch& match = **found;
  const bool seated = std::any_of(match.seats.begin(), match.seats.end(),
                                  [&](const StoredSeat& s) { return !s.isBot && s.userId == *self; });
  if (!seated) return Refused(403, "only the players of this match may read its record");
  return HttpResponse::Json(200, fairness::ToJson(ToRecord(match)));
}

}  // namespace ludo::server
