// A cheating client that speaks the realtime protocol directly sits at a refereed table with a
// real `ludo --headless` player. On its own turn and off it, it tries its own dice value, another
// seat's pawn, a pawn the roll does not allow, two moves on one roll, handing over before moving,
// claiming a finish and acting out of turn. Each attempt is refused to the cheater alone; then it
// plays fair, and the match ends with the honest player's board equal to the rules core's and the
// places the server decided.
#include <gtest/gtest.h>
#include <poll.h>

#include <optional>

#include "Processes.h"
#include "core/Match.h"
#include "protocol/events/MatchEvents.h"
#include "services/net/BackendClient.h"
#include "services/net/RealtimeNetClient.h"

namespace {

using e2e::Client;
using e2e::Str;
namespace rt = ludo::protocol::realtime;

class Cheater : public services::net::RealtimeListener {
 public:
  explicit Cheater(const std::string& address)
      : where(*services::net::ServerAddress::Parse(address)), backend(where, "ludo-vorlo"), net(where) {
    net.AddListener(this);
  }
  ~Cheater() override { net.RemoveListener(this); }

  bool Until(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      backend.Service();
      net.Service();
      pollfd none{-1, 0, 0};
      poll(&none, 0, 5);
    }
    return true;
  }
  bool SignIn() {
    bool written = false;
    std::string token;
    backend.LoginWithCustomID(
        "cheater-0000-0000-0000-000000000001", true, [&](const services::net::SignInResult& r) { id = r.playFabId; },
        [](auto&) {});
    if (!Until([&] { return !id.empty(); }, 10)) return false;
    backend.UpdateUserData(
        {{"LoggedType", "Guest"}, {"PlayerName", "Cheater"}, {"AvatarIndex", "0"}},
        services::UserDataPermission::Public, [&] { written = true; }, [](auto&) {});
    backend.GetPhotonAuthenticationToken(
        "ludo-vorlo", [&](const std::string& t) { token = t; }, [](auto&) {});
    if (!Until([&] { return written && !token.empty(); }, 10)) return false;
    net.ConnectWithToken(id, token);
    if (!Until([&] { return net.IsConnected(); }, 10)) return false;
    net.JoinLobby();
    return Until([&] { return net.InLobby(); }, 10);
  }

  // What the server tells this client.
  void OnSeatsFixed(const rt::SeatsFixed& s) override {
    core::MatchSetup setup;
    setup.mode = core::Mode::Quick;
    for (const auto& seat : s.seats) setup.seats.push_back({seat.id, seat.isBot});
    setup.firstSeat = s.firstSeat;
    match.emplace(core::Match::Create(setup).value());
    mine = match->SeatOf(id);
    net.ContributeSeed(s.matchId, std::string(64, 'c'));
  }
  void OnMatchReveal(const rt::MatchReveal& r) override { places = r.places; }
  void OnRequestRefused(const std::string& op, int code, const std::string& message) override {
    if (op == "raise" && code == static_cast<int>(ludo::protocol::ErrorCode::EventRefused)) refusals.push_back(message);
  }
  void OnEvent(int code, const services::EventContent& content, int sender) override {
    if (code == 179) ++readyReports;
    if (!match) return;
    using namespace ludo::protocol;
    if (auto roll = DiceRollEvent::Parse(content); code == 50 && roll && sender == 0) {
      match->ApplyRoll(roll->seat, roll->value);
    } else if (auto move = PawnMoveEvent::Parse(content); code == 51 && move) {
      match->ApplyMove(move->seat, move->pawn, move->value);
    } else if (auto turn = NextPlayerTurnEvent::Parse(content); code == 172 && turn) {
      match->ApplyHandOver(turn->seat);
    } else if (auto finish = FinishedGameEvent::Parse(content); code == 178 && finish) {
      match->ApplyFinish(match->SeatOf(finish->playerId));
    }
  }

  /// Raises an event that must be refused; true when the refusal came and nothing else changed.
  bool Refused(uint8_t code, const services::EventContent& content) {
    const std::string before = match->BoardText();
    const std::size_t count = refusals.size();
    net.RaiseEvent(code, content, true);
    return Until([&] { return refusals.size() > count; }, 10) && match->BoardText() == before;
  }
  std::string Seat(int seat) const { return std::to_string(seat); }
  /// Plays its own next step fairly (as the rules core says) and waits until it took effect.
  bool PlayOwnStep() {
    const std::string s = Seat(mine);
    switch (match->phase()) {
      case core::Phase::Roll: {
        const std::size_t count = refusals.size();
        net.RaiseEvent(50, std::string("0;" + s), true);
        return Until([&] { return match->phase() != core::Phase::Roll || match->TurnSeat() != mine; }, 10) &&
               refusals.size() == count;
      }
      case core::Phase::Choose: {
        int pawn = match->BotPawn(), value = match->RollValue();
        net.RaiseEvent(51, std::string(std::to_string(pawn) + ";" + s + ";" + std::to_string(value)), true);
        return static_cast<bool>(match->ApplyMove(mine, pawn, value));
      }
      case core::Phase::Finish:
        net.RaiseEvent(178, std::string(id), true);
        return static_cast<bool>(match->ApplyFinish(mine));
      case core::Phase::HandOver:
        net.RaiseEvent(172, int32_t{mine}, true);
        return static_cast<bool>(match->ApplyHandOver(mine));
      case core::Phase::Over:
        return true;
    }
    return false;
  }

  services::net::ServerAddress where;
  services::net::BackendClient backend;
  services::net::RealtimeNetClient net;
  std::string id;
  std::optional<core::Match> match;
  int mine = -1;
  int readyReports = 0;
  std::vector<std::string> refusals;
  std::vector<std::string> places;
};

TEST(RefereedMatch, EveryCheatIsRefusedAndTheMatchEndsWithTheCoresPlaces) {
  std::string dir = e2e::TestDir("Cheater");
  e2e::Server server(dir);
  Client honest(dir, "honest", server.address(), "guest;table:Quick:TwoPlayer:1;auto;leave;quit");
  ASSERT_TRUE(honest.WaitFor("room", 60)) << honest.Dump();
  Cheater x(server.address());
  ASSERT_TRUE(x.SignIn());
  services::net::RoomCreateOptions options;
  options.maxPlayers = 2;
  options.customProperties = {{"m", std::string("QuickTwoPlayer1")}};
  options.lobbyProperties = {"m"};
  x.net.JoinRandomOrCreateRoom({{"m", std::string("QuickTwoPlayer1")}}, 2, options);
  ASSERT_TRUE(x.Until([&] { return x.match.has_value(); }, 60)) << honest.Dump();
  ASSERT_GE(x.mine, 0);
  const int other = 1 - x.mine;
  // Board ready like a device's, then wait for the honest board's report.
  x.net.RaiseEvent(179, int32_t{0}, true);
  ASSERT_TRUE(x.Until([&] { return x.readyReports >= 1; }, 60)) << honest.Dump();
  core::Match& m = *x.match;
  const std::string me = x.Seat(x.mine), them = x.Seat(other);

  // Off its turn: wait for the honest seat to be on its turn.
  ASSERT_TRUE(x.Until([&] { return m.TurnSeat() == other || m.TurnSeat() == x.mine; }, 60));
  if (m.TurnSeat() == x.mine) {
    // On its turn before rolling: hand over before moving, move before rolling, claim a finish.
    EXPECT_TRUE(x.Refused(172, int32_t{x.mine})) << "hand-over before moving";
    EXPECT_TRUE(x.Refused(51, std::string("0;" + me + ";6"))) << "move before the roll";
    EXPECT_TRUE(x.Refused(178, std::string(x.id))) << "finish claim";
    EXPECT_TRUE(x.Refused(50, std::string("6;" + them))) << "a roll in the other seat's name";
    while (m.TurnSeat() == x.mine && !m.Over()) ASSERT_TRUE(x.PlayOwnStep());
  }
  ASSERT_TRUE(x.Until([&] { return m.TurnSeat() == other; }, 60));
  EXPECT_TRUE(x.Refused(50, std::string("6;" + me))) << "its own roll off its turn";
  EXPECT_TRUE(x.Refused(50, std::string("6;" + them))) << "the other seat's roll";
  EXPECT_TRUE(x.Refused(51, std::string("0;" + them + ";6"))) << "the other seat's pawn";
  EXPECT_TRUE(x.Refused(172, int32_t{other})) << "the other seat's hand-over";
  EXPECT_TRUE(x.Refused(172, int32_t{x.mine})) << "a hand-over off its turn";
  EXPECT_TRUE(x.Refused(178, std::string(x.id))) << "a finish off its turn";
  EXPECT_TRUE(x.Refused(52, std::string("0;" + them))) << "sending a pawn home";

  // On its turn with the die rolled: a pawn the roll does not allow, another seat's pawn, then
  // the fair move and the same move once more.
  bool choseOnce = false;
  while (!m.Over()) {
    ASSERT_TRUE(x.Until([&] { return m.Over() || m.TurnSeat() == x.mine; }, 120)) << honest.Dump();
    if (m.Over()) break;
    if (!choseOnce && m.phase() == core::Phase::Choose) {
      auto movable = m.MovableFor(x.mine, m.RollValue());
      const std::string v = std::to_string(m.RollValue());
      if (movable.count < 4) {
        int blocked = 0;
        while (movable.contains(blocked)) ++blocked;
        EXPECT_TRUE(x.Refused(51, std::string(std::to_string(blocked) + ";" + me + ";" + v))) << "a pawn not allowed";
        EXPECT_TRUE(x.Refused(51, std::string("0;" + them + ";" + v))) << "the other seat's pawn on its turn";
        EXPECT_TRUE(x.Refused(50, std::string("6;" + me))) << "a second roll";
        std::string move = std::to_string(m.BotPawn()) + ";" + me + ";" + v;
        ASSERT_TRUE(x.PlayOwnStep());
        if (m.TurnSeat() == x.mine && m.phase() != core::Phase::Choose) {
          EXPECT_TRUE(x.Refused(51, std::string(move))) << "two moves on one roll";
        }
        choseOnce = true;
        continue;
      }
    }
    ASSERT_TRUE(x.PlayOwnStep()) << honest.Dump();
  }
  EXPECT_TRUE(choseOnce);
  // Left last, it reports its own last place as a device does (the server has announced it too).
  if (m.Playing(x.mine)) x.net.RaiseEvent(178, std::string(x.id), true);
  auto end = honest.WaitFor("match_end", 120);
  ASSERT_TRUE(end) << honest.Dump();
  ASSERT_TRUE(x.Until([&] { return !x.places.empty(); }, 30));
  // The honest board is the rules core's, move for move; the places are the server's.
  EXPECT_EQ(Str(*end, "board"), m.BoardText());
  std::vector<std::string> honestPlaces;
  for (const auto& p : end->at("places").as_array()) honestPlaces.emplace_back(p.as_string());
  EXPECT_EQ(honestPlaces, x.places);
  // The honest device checked every roll (its verdict may come before or after its results).
  const bool seen = honest.Dump().find(R"("event":"dice","verified":true)") != std::string::npos;
  if (!seen) {
    auto dice = honest.WaitFor("dice", 30);
    ASSERT_TRUE(dice) << honest.Dump();
    EXPECT_TRUE(dice->at("verified").as_bool()) << Str(*dice, "message");
  }
  x.net.LeaveRoom(false);
}

}  // namespace
