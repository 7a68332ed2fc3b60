// A whole client at the server's table against bots for coins: the server holds the stake, deals
// every roll one at a time, plays the bots and pays the prize, and nothing the device is sent
// before a roll lets it work that roll out.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "signin/PlayFabManager.h"
#include "core/Match.h"
#include "fairness/DiceDerivation.h"
#include "fairness/MatchRecord.h"
#include "matchmaking/RefereedMatch.h"
#include "protocol/RealtimeMessages.h"
#include "tests/inprocess/support/GameDevice.h"

namespace ludo::inprocess {
namespace {

namespace rt = protocol::realtime;
using boost::json::object;

struct Roll {
  int seat = 0;
  int face = 0;
  std::size_t frame = 0;  ///< index of the frame that brought it
};

/// Everything the server sent the device, in order, and what was read from it.
struct Heard {
  std::vector<std::string> frames;
  std::vector<Roll> rolls;
  std::optional<rt::SeatsFixed> seats;
  std::optional<rt::MatchSeeds> seeds;
  std::optional<rt::MatchReveal> reveal;
  std::size_t revealFrame = 0;
  std::vector<std::string> sentToServer;

  void Take(const std::string& text) {
    frames.push_back(text);
    auto message = rt::DecodeServerMessage(text);
    if (!message) return;
    if (auto* s = std::get_if<rt::SeatsFixed>(&*message)) seats = *s;
    if (auto* s = std::get_if<rt::MatchSeeds>(&*message)) seeds = *s;
    if (auto* r = std::get_if<rt::MatchReveal>(&*message)) {
      reveal = *r;
      revealFrame = frames.size() - 1;
    }
    if (auto* e = std::get_if<rt::Event>(&*message);
        e && e->code == 50 && e->sender == 0 && e->content.type == protocol::ContentType::Text) {
      Roll roll;
      roll.frame = frames.size() - 1;
      if (std::sscanf(e->content.text.c_str(), "%d;%d", &roll.face, &roll.seat) == 2) rolls.push_back(roll);
    }
  }
};

/// The faces a server seed gives with the published seeds, for the first `count` rolls.
std::vector<int> Derived(const fairness::Seed& serverSeed, const rt::MatchSeeds& seeds, std::size_t count) {
  std::vector<fairness::Seed> clientSeeds;
  for (const auto& hex : seeds.seeds) clientSeeds.push_back(fairness::SeedFromHex(hex).value_or(fairness::Seed{}));
  fairness::DiceDerivation dice(serverSeed, clientSeeds);
  std::vector<int> faces;
  for (std::size_t k = 0; k < count; ++k) faces.push_back(dice.Roll(k));
  return faces;
}

/// The match replayed on the rules core from the server's rolls and the moves the device recorded.
std::string Replayed(const std::vector<std::string>& seatIds, int mode, const std::vector<Roll>& rolls,
                     const std::vector<fairness::RecordMove>& moves) {
  core::MatchSetup setup;
  setup.mode = static_cast<core::Mode>(mode);
  for (const auto& id : seatIds) setup.seats.push_back({id, id.rfind("_BOT", 0) == 0});
  auto created = core::Match::Create(setup);
  if (!created) return "(no match: " + created.refusal().text + ")";
  core::Match& m = created.value();
  std::size_t r = 0, mv = 0;
  while (!m.Over()) {
    const int seat = m.TurnSeat();
    switch (m.phase()) {
      case core::Phase::Roll:
        if (r == rolls.size()) return "(out of rolls)";
        if (!m.ApplyRoll(rolls[r].seat, rolls[r].face)) return "(roll " + std::to_string(r) + " refused)";
        ++r;
        break;
      case core::Phase::Choose:
        if (mv == moves.size()) return "(out of moves)";
        if (!m.ApplyMove(moves[mv].seat, moves[mv].pawn, moves[mv].value)) return "(move refused)";
        ++mv;
        break;
      case core::Phase::Finish:
        m.ApplyFinish(seat);
        break;
      case core::Phase::HandOver:
        m.ApplyHandOver(seat);
        break;
      case core::Phase::Over:
        break;
    }
  }
  return m.BoardText();
}

class BotTable : public World {};

TEST_F(BotTable, AStakedMatchIsTheServersFromEveryRollToThePrizeAndNoRollIsKnownBeforeItIsSent) {
  Heard heard;
  network.Watch([&](const std::string& device, VirtualNetwork::Way way, const std::string& text) {
    if (device != "a") return;
    if (way == VirtualNetwork::Way::ToDevice)
      heard.Take(text);
    else
      heard.sentToServer.push_back(text);
  });
  GameDevice a(*this, "a", "guest;offline:2:1;auto;leave;quit");
  auto start = a.WaitFor("match_start", 60);
  ASSERT_TRUE(start) << a.Dump();
  const auto& seatList = start->at("seats").as_array();
  ASSERT_EQ(seatList.size(), 2u);
  EXPECT_EQ(std::string(seatList.at(1).as_string()), "_BOT0");
  auto end = a.WaitFor("match_end", 3600);
  ASSERT_TRUE(end) << a.Dump();
  auto dice = a.WaitFor("dice", 60);
  ASSERT_TRUE(dice) << a.Dump();
  EXPECT_TRUE(dice->at("verified").as_bool()) << Str(*dice, "message");
  auto profile = a.WaitFor("profile", 60);
  ASSERT_TRUE(profile) << a.Dump();
  network.Watch({});

  // The table was asked for as a room of its own: invisible, named by nobody else, for stake 1.
  bool asked = false;
  for (const auto& text : heard.sentToServer)
    asked = asked || (text.find("\"createRoom\"") != std::string::npos &&
                      text.find("ClassicTwoPlayer1\"") != std::string::npos && text.find("bots-") != std::string::npos);
  EXPECT_TRUE(asked) << "the device asks for its own table against bots";
  for (const auto& text : heard.sentToServer)
    EXPECT_EQ(text.find("joinRandomOrCreate"), std::string::npos) << "no random table: " << text;

  // The stake went in and the prize came out on the server: a new guest's 2 coins, 1 staked, and
  // the winner of two seats takes 2.
  const bool won = std::string(end->at("places").as_array().at(0).as_string()) != "_BOT0";
  EXPECT_EQ(profile->at("coins").to_number<int64_t>(), won ? 3 : 1) << a.Dump();

  // Every roll came from the server, one frame each, the bot's as well as the player's.
  ASSERT_TRUE(heard.seats && heard.seeds && heard.reveal) << "seats, seeds and reveal are sent";
  ASSERT_GE(heard.rolls.size(), 20u);
  std::set<int> rollers;
  for (const auto& r : heard.rolls) rollers.insert(r.seat);
  EXPECT_EQ(rollers.size(), 2u) << "the bot's rolls come from the server too";
  for (const auto& r : heard.rolls) EXPECT_LT(r.frame, heard.revealFrame) << "the seed is revealed after the last roll";

  // The revealed seed makes the rolls (so they are the secret's alone) and the commitment was its hash.
  auto serverSeed = fairness::SeedFromHex(heard.reveal->serverSeed);
  ASSERT_TRUE(serverSeed);
  EXPECT_EQ(fairness::ToHex(fairness::Commit(*serverSeed)), heard.seats->commitment);
  std::vector<int> faces;
  for (const auto& r : heard.rolls) faces.push_back(r.face);
  EXPECT_EQ(Derived(*serverSeed, *heard.seeds, faces.size()), faces);

  // The look-ahead: nothing the device held before the reveal gives the secret. The seed is in no
  // earlier frame, and no 32-byte value of any earlier frame (the commitment, the seeds, anything
  // else in hex) derives the rolls as the server drew them.
  const std::regex hex64("[0-9a-fA-F]{64}");
  std::set<std::string> candidates;
  for (std::size_t i = 0; i < heard.revealFrame; ++i) {
    EXPECT_EQ(heard.frames[i].find(heard.reveal->serverSeed), std::string::npos) << "frame " << i << " gives the seed";
    for (auto it = std::sregex_iterator(heard.frames[i].begin(), heard.frames[i].end(), hex64);
         it != std::sregex_iterator(); ++it)
      candidates.insert(it->str());
  }
  EXPECT_FALSE(candidates.empty()) << "the commitment and the seeds are seen";
  for (const auto& candidate : candidates) {
    auto guess = fairness::SeedFromHex(candidate);
    if (!guess) continue;
    EXPECT_NE(Derived(*guess, *heard.seeds, faces.size()), faces) << candidate << " would have told the rolls";
  }

  // The board played the server's dice: its end position is the server's rolls with the match's moves.
  std::vector<std::string> ids;
  for (const auto& s : seatList) ids.emplace_back(s.as_string());
  std::vector<fairness::RecordMove> moves;
  a.Within([&] {
    if (auto* manager = accounts::PlayFabManager::Current())
      if (const auto* match = manager->refereedMatch()) moves = match->record().moves;
  });
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(Replayed(ids, 0, heard.rolls, moves), Str(*end, "board"));
}

TEST_F(BotTable, APublicTableFilledWithBotsGoesFromTheRoomToTheBoardAtTheGamesPace) {
  // Alone at a public table: the wait for players, the creator's pause before the bots (the
  // server's, as it seats them), each bot after its slot's pause, then the countdown.
  struct Case {
    const char* type;
    int fromMs, toMs;
  };
  for (const Case& c : {Case{"TwoPlayer", 11000, 12500}, Case{"FourPlayer", 13000, 14500}}) {
    SCOPED_TRACE(c.type);
    GameDevice a(*this, c.type, std::string("guest;table:Quick:") + c.type + ":1;auto;leave;quit");
    ASSERT_TRUE(a.WaitFor("room", 60)) << a.Dump();
    const int roomAt = NowMs();
    ASSERT_TRUE(a.WaitFor("scene", 60, [](const object& o) { return Str(o, "name") == "GameScene"; })) << a.Dump();
    const int took = NowMs() - roomAt;
    EXPECT_GE(took, c.fromMs) << a.Dump();
    EXPECT_LE(took, c.toMs) << a.Dump();
  }
}

TEST_F(BotTable, NoSearchOrCodeFindsTheTableAgainstBots) {
  Device& b = AddDevice("b");
  b.SignInAndConnect();
  GameDevice a(*this, "a", "guest;offline:2:1;auto;leave;quit");
  auto room = a.WaitFor("room", 60);
  ASSERT_TRUE(room) << a.Dump();
  const std::string name = Str(*room, "name");
  // By its name, as a code would be tried: the table is closed to everyone else.
  b.realtime.JoinRoom(name);
  ASSERT_TRUE(RunUntil(
      [&] { return b.heard.Has("join failed " + std::to_string(int(protocol::ErrorCode::RoomClosed))); }, 5000))
      << "the name let another player in";
  // A search for the very same table makes a new room instead.
  services::net::Properties key{{"m", std::string("ClassicTwoPlayer1")}};
  services::net::RoomCreateOptions options;
  options.maxPlayers = 2;
  options.lobbyProperties = {"m"};
  b.realtime.JoinRandomOrCreateRoom(key, 2, options);
  ASSERT_TRUE(RunUntil([&] { return b.realtime.InRoom(); }, 5000));
  EXPECT_NE(b.realtime.CurrentRoom().name, name);
  EXPECT_EQ(b.realtime.CurrentRoom().playerCount(), 1);
  EXPECT_TRUE(a.WaitFor("match_start", 60)) << a.Dump();
  EXPECT_TRUE(a.WaitFor("match_end", 3600)) << a.Dump();
}

TEST_F(BotTable, PlayAgainAsksTheServerForANewTableAgainstBots) {
  GameDevice a(*this, "a", "guest;offline:2:1;auto;again;auto;leave;quit");
  std::string firstRoom;
  for (int match = 0; match < 2; ++match) {
    SCOPED_TRACE("match " + std::to_string(match));
    auto room = a.WaitFor("room", 60);
    ASSERT_TRUE(room) << a.Dump();
    const std::string name = Str(*room, "name");
    EXPECT_EQ(name.rfind("bots-", 0), 0u) << name;
    if (match == 0)
      firstRoom = name;
    else
      EXPECT_NE(name, firstRoom);
    auto start = a.WaitFor("match_start", 60);
    ASSERT_TRUE(start) << a.Dump();
    EXPECT_EQ(std::string(start->at("seats").as_array().at(1).as_string()), "_BOT0");
    ASSERT_TRUE(a.WaitFor("match_end", 3600)) << a.Dump();
  }
}

InProcessServer::Options NoReferee() {
  InProcessServer::Options options;
  options.referee = false;
  return options;
}

class BotTableWithoutReferee : public World {
 public:
  BotTableWithoutReferee() : World(NoReferee()) {}
};

TEST_F(BotTableWithoutReferee, AServerThatRefereesNoMatchSeatsNoBotsAndTheDeviceLeavesTheTable) {
  GameDevice a(*this, "a", "guest;offline:2:1;auto;leave;quit");
  ASSERT_TRUE(a.WaitFor("room", 60)) << a.Dump();
  EXPECT_FALSE(a.WaitFor("match_start", 30)) << "the device played bots of its own";
  bool inRoom = true, told = false;
  a.Within([&] {
    auto* manager = accounts::PlayFabManager::Current();
    inRoom = manager && manager->services().realtime->InRoom();
    auto* window = a.engine().Find("JoinFailed");
    told = window && window->activeInHierarchy();
  });
  EXPECT_FALSE(inRoom);
  EXPECT_TRUE(told) << "the match-up screen says the table did not open";
}

}  // namespace
}  // namespace ludo::inprocess
