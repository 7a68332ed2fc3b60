/*
 * Runs the paid side of matches played offline. Start takes the stake and hands out a seed with a
 * signed ticket that holds the match's terms; Finish reads the terms back from that ticket,
 * replays the submitted moves and pays by the place the replay yields. The client never reports a
 * result, only its moves. Both changes go through the store under a request key, and the answer is
 * taken from the stored result, so a repeated request can get the first answer again.
 */
#include "server/backend/OfflineMatches.h"

#include <sodium.h>

#include <boost/json/serialize.hpp>

#include "core/OfflineReplay.h"
#include "protocol/Economy.h"
#include "protocol/FrameReader.h"
#include "protocol/Limits.h"
#include "server/backend/ProfileClock.h"
#include "server/core/Crypto.h"
#include "server/core/Log.h"

namespace ludo::server {

namespace json = boost::json;
namespace eco = protocol::economy;
using protocol::ErrorCode;
using protocol::MakeError;

namespace {

constexpr std::size_t kMaxMoves = 4000;

// Returns the new total as text, the form user data is stored in. "41" plus 1 gives "42"; a
// missing or unreadable counter starts from 0.
std::string Counter(const WalletState& s, const std::string& key, std::int64_t add) {
  auto it = s.userData.find(key);
  return std::to_string((it == s.userData.end() ? 0 : ParseStoredInt(it->second, 0)) + add);
}

// Keeps empty fields, so "a::b" gives three parts and empty text gives one. Finish relies on this
// when it counts the parts.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace

WalletApi::Answer OfflineMatches::Start(const std::string& self, const std::string& body) {
  auto object = protocol::ParseJsonObject(body);
  if (!object) return object.error();
  protocol::ObjectReader r(*object);
  std::string requestId = r.String("RequestId", 64);
  int mode = static_cast<int>(r.Int("Mode", 0, 2));
  int seats = static_cast<int>(r.Int("Seats", 2, 4));
  std::int64_t stake = r.Int("Stake", 0, 1'000'000'000);
  if (!r.ok()) return r.error();
  // The id is part of the store's request key, which is how a retried start is recognised and not
  // charged as a second match.
  if (requestId.empty()) return MakeError(ErrorCode::InvalidRequest, "a match start needs a RequestId");
  std::string matchId = RandomHex(8);
  std::uint64_t seed = 0;
  randombytes_buf(&seed, sizeof seed);
  auto result = context_.store.ApplyWalletChange(
      self, "offline-start:" + requestId, [&](const WalletState& s) -> Result<WalletChange> {
        WalletChange c;
        if (stake > 0) c.deltas.push_back({-stake, std::string(ledger::kStake), "offline " + matchId});
        c.userData["GamesPlayed"] = Counter(s, "GamesPlayed", 1);
        // Finish splits this text at the colons and expects exactly these six parts in this order,
        // so change both together. No part may contain a colon itself.
        std::string subject = self + ":" + matchId + ":" + std::to_string(mode) + ":" + std::to_string(seats) + ":" +
                              std::to_string(stake) + ":" + std::to_string(seed);
        // The seed is sent as text because many JSON readers cannot hold each unsigned 64-bit
        // number exactly.
        json::object answer{{"MatchId", matchId},
                            {"Seed", std::to_string(seed)},
                            {"Ticket", context_.signer.Issue(TokenKind::OfflineMatch, subject, NowUnix(), 24 * 3600)},
                            {"Coins", s.balance - stake}};
        c.answer = json::serialize(answer);
        return c;
      });
  if (!result) return result.error();
  // Uses the stored answer and not the local matchId and seed, which are drawn anew on each call
  // and would not fit a replayed start.
  auto answer = protocol::ParseJsonObject(result->answer);
  if (!answer) return MakeError(ErrorCode::Internal, "stored answer unreadable");
  return *answer;
}

WalletApi::Answer OfflineMatches::Finish(const std::string& self, const std::string& body) {
  auto object = protocol::ParseJsonObject(body);
  if (!object) return object.error();
  protocol::ObjectReader r(*object);
  std::string ticket = r.String("Ticket", protocol::kMaxTokenLength);
  if (!r.ok()) return r.error();
  std::vector<int> moves;
  auto it = object->find("Moves");
  if (it == object->end() || !it->value().is_array() || it->value().as_array().size() > kMaxMoves)
    return MakeError(ErrorCode::MalformedMessage, "Moves is a list of at most 4000 pawn numbers");
  for (const auto& v : it->value().as_array()) {
    if (!v.is_int64() || v.as_int64() < core::kAutoPlayMove || v.as_int64() > 3)
      return MakeError(ErrorCode::MalformedMessage, "each move is a pawn number 0..3, or -1 for auto-play");
    moves.push_back(static_cast<int>(v.as_int64()));
  }
  auto subject = context_.signer.Verify(TokenKind::OfflineMatch, ticket, NowUnix());
  if (!subject) return MakeError(ErrorCode::InvalidToken, "this match ticket is not one the server issued");
  auto parts = Split(*subject, ':');
  if (parts.size() != 6) return MakeError(ErrorCode::InvalidToken, "this match ticket is unreadable");
  if (parts[0] != self) return MakeError(ErrorCode::NotOwner, "this match belongs to another account");
  const std::string& matchId = parts[1];
  // The number conversions throw on bad text; they rely on the verified ticket, whose numbers
  // Start wrote with to_string.
  int mode = std::stoi(parts[2]), seats = std::stoi(parts[3]);
  std::int64_t stake = std::stoll(parts[4]);
  std::uint64_t seed = std::stoull(parts[5]);

  core::OfflineReplay replay = core::ReplayOfflineMatch(mode, seats, seed, moves);
  // The places list seats in finishing order and the player is seat 0. With places {2, 0} the
  // player is at index 1 and comes second; with {2, 1, 3} seat 0 is absent and a valid replay
  // gives place 4.
  int place = 0;
  for (std::size_t i = 0; i < replay.places.size(); ++i)
    if (replay.places[i] == 0) place = static_cast<int>(i) + 1;
  // The match ends when at most one seat plays on: that seat takes the next place.
  if (replay.valid && place == 0) place = static_cast<int>(replay.places.size()) + 1;
  std::int64_t prize = replay.valid ? stake * eco::PrizeMultiple(seats, place) : 0;
  auto result = context_.store.ApplyWalletChange(
      self, "offline-end:" + matchId, [&](const WalletState& s) -> Result<WalletChange> {
        WalletChange c;
        // Settled once, whatever the replay showed: a broken replay closes the match unpaid.
        c.claims.push_back("offline:" + matchId);
        if (prize > 0) c.deltas.push_back({prize, std::string(ledger::kPrize), "offline " + matchId});
        // First and second place add the prize to the earnings. The win counters exist for two and
        // four seats, so a win with three seats changes only TotalEarnings.
        if (replay.valid && place >= 1 && place <= 2) {
          c.userData["TotalEarnings"] = Counter(s, "TotalEarnings", prize);
          if (place == 1 && seats == 2) c.userData["TwoPlayerWins"] = Counter(s, "TwoPlayerWins", 1);
          if (place == 1 && seats == 4) c.userData["FourPlayerWins"] = Counter(s, "FourPlayerWins", 1);
        }
        json::object answer{{"Valid", replay.valid}, {"Place", place}, {"Prize", prize}, {"Coins", s.balance + prize}};
        if (!replay.valid) answer["Problem"] = replay.problem + "; nothing is paid";
        c.answer = json::serialize(answer);
        return c;
      });
  if (!result) {
    if (result.error().code == ErrorCode::AlreadyDone)
      return MakeError(ErrorCode::AlreadyDone, "this match was settled already");
    return result.error();
  }
  // A replayed result paid nothing new, so it is not logged a second time.
  if (!result->replayed)
    LogInfo("offline match " + matchId + " of account " + self +
            (replay.valid ? " paid " + std::to_string(prize) : " refused: " + replay.problem));
  auto answer = protocol::ParseJsonObject(result->answer);
  if (!answer) return MakeError(ErrorCode::Internal, "stored answer unreadable");
  return *answer;
}

}  // namespace ludo::server
