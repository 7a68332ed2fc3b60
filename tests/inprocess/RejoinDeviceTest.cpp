// The whole client of a device that loses its connection mid-match (or is killed and started again
// with the same home) against the in-process server with its referee, on the virtual clock: it
// signs in again by itself, takes its kept seat back, rebuilds its board from the snapshot and plays
// on. The other seat is a raw network client that follows the whole match on its own core; the
// returning device's board (its rules core, and its pawns whenever they stand still) is one of the
// other's boards at every frame, in the order of the match, and both end with the same board and
// places.
#include <gtest/gtest.h>

#include <optional>

#include "core/Match.h"
#include "engine/GameObject.h"
#include "rules/BoardText.h"
#include "rules/IMiniGame.h"
#include "rules/LudoGameController.h"
#include "signin/PlayFabManager.h"
#include "signin/RoomMatchmaker.h"
#include "state/GameManager.h"
#include "table/GameGUIController.h"
#include "table/PlayerAvatarController.h"
#include "tests/inprocess/support/GameDevice.h"
#include "tests/inprocess/support/MatchFollower.h"

namespace ludo::inprocess {
namespace {

using boost::json::object;

const char* const kPlan = "guest;table:Quick:TwoPlayer:1;auto;leave;quit";

/// The boards a device showed after coming back, in order, checked against the other's once the
/// match is over (the device runs a little ahead of the other on its own moves, whose events are
/// still on their way).
struct BoardsSeen {
  std::vector<std::string> shown;  ///< the rules' board, each time it changed
  std::vector<std::string> faults;

  void Sample() {
    auto& gm = state::GameManager::Instance();
    auto* board = dynamic_cast<rules::LudoGameController*>(gm.miniGame);
    if (!board || !gm.table || gm.table->MatchOver() || board->Phase() == rules::TurnPhase::None) return;
    core::Match* rules = board->Rules();
    if (!rules) return;
    const std::string text = rules->BoardText();
    // The pawns show the rules' board whenever nothing walks.
    const auto phase = board->Phase();
    if ((phase == rules::TurnPhase::Roll || phase == rules::TurnPhase::Choose) && rules::BoardText::Current() != text)
      Fault("the pawns show " + rules::BoardText::Current() + " but the rules have " + text);
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  /// Each board shown is one of the other's, at the same step as the one before or later.
  void Check(const MatchFollower& other) {
    int step = 0;
    for (const auto& text : shown) {
      auto it = other.boards.lower_bound(step);
      while (it != other.boards.end() && it->second != text) ++it;
      if (it == other.boards.end()) {
        Fault("board " + text + " is none of the other's boards from step " + std::to_string(step));
        return;
      }
      step = it->first;
    }
  }
  void Fault(const std::string& what) {
    if (faults.size() < 5) faults.push_back(what);
  }
};

std::string Heard(const Device& d) {
  std::string out = "\n--- " + d.name + " heard:\n";
  for (const auto& line : d.heard.lines) out += line + "\n";
  return out;
}

class DeviceRejoin : public World, public ::testing::WithParamInterface<uint64_t> {
 protected:
  DeviceRejoin() : World(DeviceClocks()) {}
  explicit DeviceRejoin(InProcessServer::Options options) : World(std::move(options)) {}
  /// The device plays its own turns (auto-play acts within 2 s), so the server's clock must leave
  /// it that time, as it does a real device; the raw client's seat is played on that clock.
  static InProcessServer::Options DeviceClocks() {
    auto o = Refereed();
    o.refereeSettings.playerTime = Millis(5000);
    o.refereeSettings.grace = Millis(3000);
    return o;
  }

  /// The raw client opens the two-seat table the device is about to look for.
  Device& OpenTable() {
    Device& a = AddDevice("a");
    a.realtime.AddListener(&atA);
    a.SignInAndConnect();
    services::net::RoomCreateOptions options;
    options.maxPlayers = 2;
    options.lobbyProperties = {"m"};
    services::net::Properties key{{"m", std::string("QuickTwoPlayer1")}};
    a.realtime.JoinRandomOrCreateRoom(key, 2, options);
    EXPECT_TRUE(RunUntil([&] { return a.realtime.InRoom(); }, 5000));
    return a;
  }
  /// The device has come to the table: the raw client, its creator, closes it (the server seats both).
  static void CloseWhenFull(Device& a, GameDevice& b) {
    ASSERT_TRUE(Until(
        b, [&] { return a.realtime.CurrentRoom().playerCount() == 2; }, 60))
        << b.Dump();
    a.realtime.SetRoomOpen(false);
    a.realtime.RaiseEvent(174, std::monostate{}, true);  // the creator starts the match on every device
    a.realtime.RaiseEvent(179, services::EventContent{int32_t(0)}, true);  // and its board is ready
  }
  /// Frames of the device (the raw client with them) until `done` or `seconds` of game time.
  static bool Until(GameDevice& d, const std::function<bool()>& done, double seconds) {
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
      if (done()) return true;
      d.Frame();
    }
    return done();
  }
  /// After the return: every board the device shows (the rebuilt one first) is one of the
  /// other's, in the match's order; at the end both have the same board and places.
  void FollowToTheEnd(GameDevice& b) {
    BoardsSeen seen;
    b.afterFrame = [&, raw = b.afterFrame] {
      raw();
      seen.Sample();
    };
    auto end = b.WaitFor("match_end", 6 * 3600);
    ASSERT_TRUE(end) << b.Dump();
    ASSERT_TRUE(RunUntil([&] { return atA.reveal.has_value(); }, 20000));
    seen.Check(atA);
    for (const auto& fault : seen.faults) ADD_FAILURE() << fault;
    EXPECT_FALSE(seen.shown.empty()) << "no board was seen after the return";
    EXPECT_EQ(Str(*end, "board"), atA.match->BoardText());
    std::vector<std::string> places;
    for (const auto& id : end->at("places").as_array()) places.emplace_back(id.as_string());
    EXPECT_EQ(places, atA.reveal->places);
  }

  MatchFollower atA;
};

TEST_P(DeviceRejoin, ACutDeviceTakesItsSeatBackAndItsBoardFollowsTheOthersToTheEnd) {
  const uint64_t seed = GetParam();
  Device& a = OpenTable();
  GameDevice b(*this, "b", kPlan, seed);
  b.afterFrame = [&a] { a.Service(); };
  CloseWhenFull(a, b);
  auto start = b.WaitFor("match_start", 60);
  ASSERT_TRUE(start) << b.Dump() << Heard(a) << NowMs();
  // Some play first, more or less depending on the seed.
  const int dropAfter = 8 + static_cast<int>(seed % 7) * 3;
  ASSERT_TRUE(Until(
      b, [&] { return atA.events >= dropAfter; }, 600))
      << b.Dump();
  ASSERT_FALSE(atA.reveal) << "the match ended before the drop";
  const int aSeat = atA.seats->seats[0].id == a.id ? 0 : 1;
  b.Within([] { accounts::PlayFabManager::Current()->DisconnecteFromPhoton(); });
  ASSERT_TRUE(Until(
      b, [&] { return !atA.away.empty(); }, 30))
      << "the other device heard no seatAway";
  EXPECT_TRUE(atA.away.back().away);
  EXPECT_EQ(atA.away.back().seat, 1 - aSeat);
  // Back through the sign-in scene straight to the board, not the menu.
  ASSERT_TRUE(b.WaitFor("scene", 30, [](const object& o) { return Str(o, "name") == "LoginSplash"; })) << b.Dump();
  auto next = b.WaitFor("scene", 60);
  ASSERT_TRUE(next) << b.Dump();
  EXPECT_EQ(Str(*next, "name"), "GameScene") << b.Dump();
  ASSERT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
  EXPECT_FALSE(atA.away.back().away) << "the other device did not hear the seat come back";
  FollowToTheEnd(b);
}

/// The device's link carries nothing for `cutMs` mid-match (either way, or only towards the
/// device); the server still holds its connection meanwhile (its idle limit is 20 s). The device
/// notices the silence after 4 s, says so on its board, and tries new connections beside the silent
/// one; the first that gets through replaces the old one on the server and takes the seat back,
/// and the match's snapshot rebuilds the board, without a new sign-in. Both end in agreement.
class SilentLink : public DeviceRejoin {
 protected:
  struct Return {
    bool noticeShown = false;    ///< the board said "Connection lost, reconnecting..."
    bool signedInAgain = false;  ///< the sign-in scene came up (the session ended)
    bool rebuilt = false;        ///< the board was rebuilt from the server's match
    int onBoardMs = -1;          ///< when the board was back after the link's return
  };

  Return Cut(int cutMs, bool bothWays, std::optional<VirtualNetwork::Link> slow = std::nullopt) {
    Return r;
    if (slow) {
      network.SetLink("a", *slow);
      network.SetLink("b", *slow);
    }
    Device& a = OpenTable();
    bool named = false;  // the returning board waits a while for a nameless opponent's name
    a.backend.UpdateUserData(
        {{"PlayerName", "Other"}, {"LoggedType", "Guest"}}, services::UserDataPermission::Public, [&] { named = true; },
        [&](const std::string&) { named = true; });
    EXPECT_TRUE(RunUntil([&] { return named; }, 2000));
    GameDevice b(*this, "b", kPlan, 7);
    b.afterFrame = [&a] { a.Service(); };
    CloseWhenFull(a, b);
    EXPECT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
    EXPECT_TRUE(Until(
        b, [&] { return atA.events >= 10; }, 600))
        << b.Dump();
    if (bothWays)
      network.Cut("b");
    else
      network.StallUntil("b", VirtualNetwork::Way::ToDevice, network.Now() + Millis(cutMs));
    Until(
        b,
        [&] {
          b.Within([&] { r.noticeShown = r.noticeShown || state::GameManager::Instance().linkInterrupted; });
          return false;
        },
        cutMs / 1000.0);
    if (bothWays) network.Restore("b");
    const int back = NowMs();
    // Back when the notice goes: the old connection spoke again (nothing was lost), or a new one
    // has the seat, and then the rebuilt board starts at once.
    bool interrupted = true;
    Until(
        b,
        [&] {
          b.Within([&] { interrupted = state::GameManager::Instance().linkInterrupted; });
          return !interrupted;
        },
        10);
    if (!interrupted) r.onBoardMs = NowMs() - back;
    if (auto next = b.WaitFor("scene", 1)) {
      r.rebuilt = true;
      r.signedInAgain = Str(*next, "name") == "LoginSplash";
      if (r.signedInAgain) b.WaitFor("scene", 30, [](const object& o) { return Str(o, "name") == "GameScene"; });
      r.onBoardMs = b.WaitFor("match_start", 30) ? NowMs() - back : -1;
    }
    RecordProperty("backOnTheBoardMs", r.onBoardMs);
    if (r.onBoardMs < 0) ADD_FAILURE() << "after the cut:" << b.Dump();
    // The chat (presence, invitations) connects again by itself when its connection was lost too.
    bool chatting = false;
    Until(
        b,
        [&] {
          b.Within([&] {
            auto* manager = accounts::PlayFabManager::Current();
            chatting = manager && manager->services().chat && manager->services().chat->IsConnected();
          });
          return chatting;
        },
        20);
    EXPECT_TRUE(chatting) << "the chat did not connect again after the cut";
    b.Within([&] { EXPECT_FALSE(state::GameManager::Instance().linkInterrupted) << "the notice stayed up"; });
    FollowToTheEnd(b);
    return r;
  }

  void ExpectBackWithin(int cutMs, int limitMs, std::optional<VirtualNetwork::Link> slow = std::nullopt) {
    Return r = Cut(cutMs, true, slow);
    EXPECT_TRUE(r.noticeShown) << "the board did not say the link was lost";
    EXPECT_FALSE(r.signedInAgain) << "the session ended instead of the seat being taken back";
    EXPECT_GE(r.onBoardMs, 0) << "no rebuilt board after the cut";
    EXPECT_LE(r.onBoardMs, limitMs) << "back on the board " << r.onBoardMs << " ms after the link returned";
  }
};

TEST_F(SilentLink, AFiveSecondCutIsBackOnTheBoardWithinASecondOfTheLinksReturnWithoutASignIn) {
  ExpectBackWithin(5000, 1000);
}

TEST_F(SilentLink, AnEightSecondCutPastTheSilenceLimitIsBackWithinASecondToo) { ExpectBackWithin(8000, 1000); }

/// Over links of 100 to 200 ms each way with 2% loss (resent after 200 ms, doubling), as in the
/// real-process outage journey, for several draws of the network. The bound leaves room for a
/// lost frame's resends on the way back and for the board's frames the measure waits on; the
/// real journey's figures are in docs/BENCHMARKS.md.
TEST_P(SilentLink, OverSlowLossyLinksAFiveSecondCutIsBackWithinOneAndAHalfSeconds) {
  network.Reseed(GetParam());
  ExpectBackWithin(5000, 1500, VirtualNetwork::Link{100, 100, 2.0, 200});
}

INSTANTIATE_TEST_SUITE_P(ManySeeds, SilentLink, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

TEST_F(SilentLink, InAPageWhoseHandshakesCarryNoHeadersTheFirstFramesTakeTheSeatBack) {
  pageSockets = true;
  ExpectBackWithin(8000, 1000);
}

TEST_F(SilentLink, ASilentWayToTheDeviceAloneIsTakenBackTooAndEndsInAgreement) {
  Return r = Cut(6000, false);
  EXPECT_TRUE(r.noticeShown);
  EXPECT_FALSE(r.signedInAgain);
  EXPECT_GE(r.onBoardMs, 0);
}

INSTANTIATE_TEST_SUITE_P(ManySeeds, DeviceRejoin, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

TEST_F(DeviceRejoin, WithoutADropTooEveryBoardIsOneOfTheOthersInOrder) {
  // The same check on a match nobody leaves: what the rejoin tests see is the rejoin's own doing.
  Device& a = OpenTable();
  GameDevice b(*this, "b", kPlan, 2);
  b.afterFrame = [&a] { a.Service(); };
  CloseWhenFull(a, b);
  ASSERT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
  FollowToTheEnd(b);
}

TEST_F(DeviceRejoin, AKilledClientStartedAgainWithTheSameHomeTakesItsSeatBack) {
  Device& a = OpenTable();
  {
    GameDevice b(*this, "b", kPlan, 3);
    b.afterFrame = [&a] { a.Service(); };
    CloseWhenFull(a, b);
    ASSERT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
    ASSERT_TRUE(Until(
        b, [&] { return atA.events >= 12; }, 600))
        << b.Dump();
  }  // killed: its connection closes without a leave
  ASSERT_TRUE(RunUntil([&] { return !atA.away.empty(); }, 5000));
  Run(1000);  // the server plays the seat meanwhile
  ASSERT_FALSE(atA.reveal) << "the match ended while the device was away";
  // Started again: the remembered guest signs in by itself; the plan only plays on.
  GameDevice again(*this, "b", "auto;leave;quit", 4);
  again.afterFrame = [&a] { a.Service(); };
  auto start = again.WaitFor("match_start", 60);
  ASSERT_TRUE(start) << again.Dump();
  EXPECT_NE(boost::json::serialize(start->at("seats")).find(a.id), std::string::npos);
  FollowToTheEnd(again);
}

TEST_F(DeviceRejoin, AnAwaySeatIsMarkedOnItsAvatarUntilItComesBack) {
  Device& a = OpenTable();
  GameDevice b(*this, "b", kPlan, 5);
  b.afterFrame = [&a] { a.Service(); };
  CloseWhenFull(a, b);
  ASSERT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
  auto* table = b.engine().Find("GameGui")->GetComponent<table::GameGUIController>();
  const int aSeat = table->GetPlayerPosition(a.id);
  ASSERT_GE(aSeat, 0);
  auto* panel = table->PanelOf(*table->playerObjects[aSeat]);
  ASSERT_TRUE(panel && panel->awayObject);
  EXPECT_FALSE(panel->awayObject->activeSelf());
  a.realtime.Disconnect();
  ASSERT_TRUE(Until(
      b, [&] { return panel->awayObject->activeSelf(); }, 30))
      << "no mark on the away seat";
  EXPECT_TRUE(panel->Active) << "an away seat still plays";
  a.Connect();
  ASSERT_TRUE(Until(
      b, [&] { return atA.held.has_value(); }, 30));
  a.realtime.RejoinRoom(atA.held->room);
  ASSERT_TRUE(Until(
      b, [&] { return !panel->awayObject->activeSelf(); }, 30))
      << "the mark stayed after the return";
}

/// The server's clock is shorter than the device's own pauses: a late device finds the steps it
/// sends already played by the server.
class DeviceResync : public DeviceRejoin {
 protected:
  DeviceResync() : DeviceRejoin(ShortClocks()) {}
  /// The device reaches the match's end with the board and places the server revealed.
  void ExpectTheSameEnd(GameDevice& b) {
    auto end = b.WaitFor("match_end", 6 * 3600);
    ASSERT_TRUE(end) << b.Dump();
    ASSERT_TRUE(RunUntil([&] { return atA.reveal.has_value(); }, 20000));
    EXPECT_EQ(Str(*end, "board"), atA.match->BoardText());
    std::vector<std::string> places;
    for (const auto& id : end->at("places").as_array()) places.emplace_back(id.as_string());
    EXPECT_EQ(places, atA.reveal->places);
  }
  static InProcessServer::Options ShortClocks() {
    auto o = Refereed();
    o.refereeSettings.playerTime = Millis(1500);
    o.refereeSettings.grace = Millis(500);
    // The device is late on purpose, and its steps are played by the server's clock: not idle.
    o.refereeSettings.idleTurns = 0;
    return o;
  }
};

TEST_F(DeviceResync, ADeviceWhoseOwnStepsTheServerPlayedFirstIsRebuiltFromTheMatchAndEndsInAgreement) {
  Device& a = OpenTable();
  GameDevice b(*this, "b", kPlan, 6);
  b.afterFrame = [&a] { a.Service(); };
  CloseWhenFull(a, b);
  ASSERT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
  // When its die waits for its roll, the device's way to the server stalls for 5.5 s (below its
  // silence limit): meanwhile the server plays its roll, its pawn and its hand-over, and what the
  // device sends then is refused.
  bool stalled = false;
  int resyncs = 0;
  ASSERT_TRUE(Until(
      b,
      [&] {
        b.Within([&] {
          auto& gm = state::GameManager::Instance();
          auto* board = dynamic_cast<rules::LudoGameController*>(gm.miniGame);
          if (!stalled && board && board->AwaitsRoll(gm.myPlayerIndex)) {
            network.StallUntil("b", VirtualNetwork::Way::ToServer, clock.Now() + Millis(5500));
            stalled = true;
          }
          if (auto* manager = accounts::PlayFabManager::Current()) resyncs = manager->rooms().Resyncs();
        });
        return resyncs > 0;
      },
      120))
      << "no resync" << b.Dump();
  ExpectTheSameEnd(b);
}

TEST_F(DeviceResync, ADeviceThatMissedAnEventSeesItsBoardStandStillAsksForTheMatchAndEndsInAgreement) {
  Device& a = OpenTable();
  GameDevice b(*this, "b", kPlan, 6);
  b.afterFrame = [&a] { a.Service(); };
  CloseWhenFull(a, b);
  ASSERT_TRUE(b.WaitFor("match_start", 60)) << b.Dump();
  ASSERT_TRUE(Until(
      b, [&] { return atA.events >= 4; }, 120))
      << b.Dump();
  // One roll of the other seat never reaches the device (a fault no TCP link makes, standing for
  // any event the device failed to apply): what follows waits behind it, and the board stands.
  network.DropNext("b", VirtualNetwork::Way::ToDevice, [](const std::string& text) {
    return text.find(R"("op":"event")") != std::string::npos && text.find(R"("code":50)") != std::string::npos;
  });
  int resyncs = 0;
  ASSERT_TRUE(Until(
      b,
      [&] {
        b.Within([&] {
          if (auto* manager = accounts::PlayFabManager::Current()) resyncs = manager->rooms().Resyncs();
        });
        return resyncs > 0;
      },
      120))
      << "the device never asked for the match again" << b.Dump();
  ExpectTheSameEnd(b);
}

}  // namespace
}  // namespace ludo::inprocess
