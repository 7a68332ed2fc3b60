#include "matchmaking/RefereedMatch.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "fairness/DiceDerivation.h"
#include "fairness/RecordVerifier.h"
#include "protocol/events/MatchEvents.h"

namespace matchmaking {

namespace rt = ludo::protocol::realtime;

namespace {
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RefereedMatch::RefereedMatch(SendSeed sendSeed, std::string recordDir)
    : sendSeed_(std::move(sendSeed)), recordDir_(std::move(recordDir)) {}

void RefereedMatch::SeatsFixed(const rt::SeatsFixed& seats, const std::string& room, int mode, bool contribute) {
  // A rejoin repeats the seats of the match already recorded: keep what was seen. Back before the
  // first roll (no seeds announced yet), the device gives its seed again: the first may have been
  // lost with the link, and the server takes the same seed twice as once.
  if (active_ && record_.matchId == seats.matchId) {
    if (record_.clientSeeds.empty() && !record_.ownSeed.empty() && sendSeed_) sendSeed_(seats.matchId, record_.ownSeed);
    return;
  }
  record_ = {};
  active_ = true;
  checked_ = verified_ = false;
  verdict_.clear();
  recordPath_.clear();
  record_.matchId = seats.matchId;
  record_.room = room;
  record_.mode = mode;
  record_.commitment = seats.commitment;
  record_.firstSeat = seats.firstSeat;
  for (const auto& s : seats.seats) record_.seats.push_back({s.id, s.name, s.isBot});
  record_.startedAtMs = NowMs();
  if (!contribute) return;
  record_.ownSeed = fairness::ToHex(fairness::RandomSeed());
  if (sendSeed_) sendSeed_(seats.matchId, record_.ownSeed);
}

void RefereedMatch::Resume(const rt::MatchSnapshot& snapshot) {
  if (!active_ || snapshot.matchId != record_.matchId || checked_) return;
  record_.rolls.clear();
  for (const auto& text : snapshot.rolls) {
    // "k:seat:face"; a malformed entry is skipped and fails the check at the end.
    unsigned long long k = 0;
    int seat = 0, face = 0;
    if (std::sscanf(text.c_str(), "%llu:%d:%d", &k, &seat, &face) != 3) continue;
    record_.rolls.push_back({static_cast<std::size_t>(k), seat, face});
  }
  // The moves made while this device was away are in the match's steps ("m:seat:pawn:value").
  record_.moves.clear();
  for (const auto& step : snapshot.steps) {
    int seat = 0, pawn = 0, value = 0;
    if (step.rfind("m:", 0) == 0 && std::sscanf(step.c_str(), "m:%d:%d:%d", &seat, &pawn, &value) == 3)
      record_.moves.push_back({seat, pawn, value});
  }
}

void RefereedMatch::Seeds(const rt::MatchSeeds& seeds) {
  if (!active_ || seeds.matchId != record_.matchId) return;
  record_.clientSeeds = seeds.seeds;
}

void RefereedMatch::Event(int code, const services::EventContent& content, int senderActor) {
  if (!active_ || checked_) return;
  if (code == ludo::protocol::DiceRollEvent::kCode && senderActor == services::RealtimeClient::kServerActor) {
    // The index is the number of rolls held so far: after Resume has stored 12, the next live roll
    // gets 12. Rolls from other actors are not recorded.
    if (auto roll = ludo::protocol::DiceRollEvent::Parse(content))
      record_.rolls.push_back({record_.rolls.size(), roll->seat, roll->value});
  } else if (code == ludo::protocol::PawnMoveEvent::kCode) {
    if (auto move = ludo::protocol::PawnMoveEvent::Parse(content)) OwnMove(move->pawn, move->seat, move->value);
  }
}

void RefereedMatch::OwnMove(int pawn, int seat, int value) {
  if (active_ && !checked_) record_.moves.push_back({seat, pawn, value});
}

void RefereedMatch::Reveal(const rt::MatchReveal& reveal) {
  if (!active_ || reveal.matchId != record_.matchId || checked_) return;
  record_.serverSeed = reveal.serverSeed;
  record_.places = reveal.places;
  record_.steps = reveal.steps;
  record_.endedAtMs = NowMs();
  fairness::Verdict v = fairness::VerifyRecord(record_);
  checked_ = true;
  verified_ = v.verified;
  verdict_ = v.verified ? "Dice verified: " + v.message : "DICE NOT VERIFIED: " + v.message;
  engine::Log::Info(verdict_);
  if (recordDir_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(recordDir_, ec);
  std::string name;
  for (char c : record_.matchId) name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
  std::filesystem::path path = std::filesystem::path(recordDir_) / (name + ".json");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << fairness::ToJson(record_) << "\n";
  if (out)
    recordPath_ = path.string();
  else
    engine::Log::Info("The match record could not be written to " + path.string());
}

}  // namespace matchmaking
