// Matches over a bad network on the virtual clock: the room master's link stalls across the bot
// countdown while a second player joins. The master runs the whole client (its autopilot plays
// its seat); the joiner runs the client's network library and leaves its seat to the server's
// clock. Both must sit at the same table and see the match to its end.
#include <gtest/gtest.h>

#include <algorithm>

#include "matchmaking/MatchKey.h"
#include "protocol/MatchMessages.h"
#include "tests/inprocess/support/GameDevice.h"

namespace ludo::inprocess {
namespace {

namespace rt = protocol::realtime;
using Way = VirtualNetwork::Way;

/// The joiner's view of a refereed match: the server's seat list and its verdict at the end. On
/// the list it gives its seed and reports ready, as a device's board does; the server's clock then
/// plays its seat.
class TableWatcher : public services::net::RealtimeListener {
 public:
  explicit TableWatcher(services::net::RealtimeNetClient& realtime) : realtime_(realtime) {}
  void OnSeatsFixed(const rt::SeatsFixed& s) override {
    seats = s;
    realtime_.ContributeSeed(s.matchId, std::string(64, 'b'));
    realtime_.RaiseEvent(179, services::EventContent{int32_t(0)}, true);
  }
  void OnMatchReveal(const rt::MatchReveal& r) override { reveal = r; }
  std::optional<rt::SeatsFixed> seats;
  std::optional<rt::MatchReveal> reveal;

 private:
  services::net::RealtimeNetClient& realtime_;
};

std::vector<std::string> Ids(const boost::json::array& seats) {
  std::vector<std::string> ids;
  for (const auto& s : seats) ids.emplace_back(s.as_string());
  return ids;
}

std::string Heard(const Device& d) {
  std::string out = "\n--- " + d.name + " heard:\n";
  for (const auto& line : d.heard.lines) out += line + "\n";
  return out;
}

InProcessServer::Options Refereed() {
  InProcessServer::Options o;
  o.referee = true;
  // The joiner's silent seat is played after this much of its clock: shorter than the game's, so
  // the match needs fewer frames to its end.
  o.refereeSettings.playerTime = Millis(4000);
  o.refereeSettings.grace = Millis(1000);
  // The raw clients of these journeys are silent seats on purpose: the server's clock plays them
  // to the end instead of removing them as idle.
  o.refereeSettings.idleTurns = 0;
  return o;
}

// The transport itself: a lossy way loses no frame and keeps a connection's order, and what it
// resends waits its retransmission time; a stalled way holds only its own frames.
TEST(VirtualLink, ALossyWayResendsInOrderAndAStallHoldsOnlyItsOwnWay) {
  server::ManualScheduler clock;
  VirtualNetwork network(clock, 7);
  network.SetLink("d", Way::ToServer, {50, 0, 30, 200});
  std::vector<int> arrived;
  std::vector<Millis> at;
  Millis order{0};
  for (int i = 0; i < 40; ++i)
    network.Carry("d", Way::ToServer, order, [&, i] { arrived.push_back(i), at.push_back(clock.Now()); });
  clock.AdvanceBy(Millis(60000));
  ASSERT_EQ(arrived.size(), 40u) << "a lossy way lost frames for good";
  EXPECT_TRUE(std::is_sorted(arrived.begin(), arrived.end())) << "a resent frame was overtaken";
  EXPECT_GE(at.back(), Millis(50 + 200)) << "no frame of 40 at 30% loss waited for a resend";

  network.SetLink("d", {50, 0});
  network.StallUntil("d", Way::ToDevice, clock.Now() + Millis(3000));
  Millis up{0}, down{0};
  Millis sent = clock.Now();
  network.Carry("d", Way::ToServer, [&] { up = clock.Now(); });
  network.Carry("d", Way::ToDevice, [&] { down = clock.Now(); });
  clock.AdvanceBy(Millis(5000));
  EXPECT_EQ(up - sent, Millis(50));
  EXPECT_GT(down - sent, Millis(3000));
}

struct RaceCase {
  const char* type;   ///< the table: "TwoPlayer" or "FourPlayer"
  int stallMs;        ///< how long after its close request the master hears the join
  int masterDelayMs;  ///< the master's one-way delay to the server (the close's way there)
  std::uint64_t seed;
};

class BotFillRace : public World, public ::testing::WithParamInterface<RaceCase> {
 protected:
  BotFillRace() : World(Refereed()) {}
};

TEST_P(BotFillRace, AJoinTheMasterHearsLateStillSitsBothDevicesAtTheSameTable) {
  const RaceCase c = GetParam();
  network.Reseed(c.seed);
  network.SetLink("a", {c.masterDelayMs, 20});
  network.SetLink("b", {10, 10});
  const auto type = std::string(c.type) == "TwoPlayer" ? state::MyGameType::TwoPlayer : state::MyGameType::FourPlayer;
  GameDevice a(*this, "a", std::string("guest;table:Quick:") + c.type + ":1;auto;leave;quit", c.seed);
  Device& b = AddDevice("b");
  TableWatcher atB(b.realtime);
  b.realtime.AddListener(&atB);
  ASSERT_TRUE(a.WaitFor("signed_in", 30)) << a.Dump();
  b.SignInAndConnect();
  // The record a guest's sign-in writes, which the master reads to show the joiner.
  bool written = false;
  b.backend.UpdateUserData(
      {{"LoggedType", "Guest"}, {"PlayerName", "Guest424242"}, {"AvatarIndex", "3"}},
      services::UserDataPermission::Public, [&] { written = true; },
      [](const std::string& e) { ADD_FAILURE() << "the joiner's record was not written: " << e; });
  ASSERT_TRUE(RunUntil([&] { return written; }, 5000));

  // The moment the master asks to close its room, the joiner's search goes out (it reaches the
  // server first) and everything the server sends the master waits until the stall ends.
  bool closing = false;
  network.Watch([&](const std::string& device, Way way, const std::string& text) {
    if (closing || device != "a" || way != Way::ToServer) return;
    if (text.find("\"setRoomFlags\"") == std::string::npos || text.find("\"isOpen\":false") == std::string::npos)
      return;
    closing = true;
    network.StallUntil("a", Way::ToDevice, clock.Now() + Millis(c.stallMs));
    clock.After(Millis(0), [&] {
      services::net::RoomCreateOptions options;
      options.maxPlayers = type == state::MyGameType::TwoPlayer ? 2 : 4;
      options.lobbyProperties = {matchmaking::kMatchKeyProperty};
      services::net::Properties key{
          {matchmaking::kMatchKeyProperty, matchmaking::MatchKey(state::MyGameMode::Quick, type, 1)}};
      b.realtime.JoinRandomOrCreateRoom(key, options.maxPlayers, options);
    });
  });
  auto start = a.WaitFor("match_start", 120);
  network.Watch({});
  ASSERT_TRUE(closing) << "the master never closed its room" << a.Dump();
  ASSERT_TRUE(start) << "no match at " << NowMs() << a.Dump() << Heard(b);
  ASSERT_TRUE(b.realtime.InRoom()) << "the joiner's search found no room";
  ASSERT_TRUE(atB.seats) << "the joiner got no seat list";
  std::vector<std::string> joinerSeats;
  for (const auto& s : atB.seats->seats) joinerSeats.push_back(s.id);
  EXPECT_EQ(Ids(start->at("seats").as_array()), joinerSeats) << a.Dump();
  EXPECT_EQ(joinerSeats.size(), type == state::MyGameType::TwoPlayer ? 2u : 4u);

  // The match goes on to its end: the server reveals its seed and places, and the master's
  // device checks every roll of the match against them.
  auto verdict = a.WaitFor("dice", 6 * 3600);
  ASSERT_TRUE(verdict) << "the match stalled at " << NowMs() << a.Dump() << Heard(b);
  EXPECT_TRUE(verdict->at("verified").as_bool()) << a.Dump();
  ASSERT_TRUE(RunUntil([&] { return atB.reveal.has_value(); }, 60000)) << "the joiner never saw the end";
  EXPECT_EQ(atB.reveal->places.size(), joinerSeats.size());
}

// Stalls stay below the client's silence limit (6 s): a longer one is a lost link, which the
// device answers by signing in again.
INSTANTIATE_TEST_SUITE_P(Stalls, BotFillRace,
                         ::testing::Values(RaceCase{"TwoPlayer", 3500, 100, 1}, RaceCase{"TwoPlayer", 3500, 300, 2},
                                           RaceCase{"TwoPlayer", 4000, 150, 3}, RaceCase{"TwoPlayer", 4500, 50, 4},
                                           RaceCase{"FourPlayer", 3500, 100, 5}, RaceCase{"FourPlayer", 4000, 250, 6}),
                         [](const ::testing::TestParamInfo<RaceCase>& tested) {
                           const RaceCase& c = tested.param;
                           return std::string(c.type) + "_stall" + std::to_string(c.stallMs) + "ms_delay" +
                                  std::to_string(c.masterDelayMs) + "ms_seed" + std::to_string(c.seed);
                         });

}  // namespace
}  // namespace ludo::inprocess
