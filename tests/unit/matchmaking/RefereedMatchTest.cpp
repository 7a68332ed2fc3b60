// The device's side of the fair dice: it gives its seed, records what the server draws, and at
// the reveal says whether every roll checks out, keeping the record as a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fairness/DiceDerivation.h"
#include "matchmaking/RefereedMatch.h"
#include "../fairness/HonestMatch.h"

namespace {

namespace rt = ludo::protocol::realtime;
using matchmaking::RefereedMatch;

// Stands in for the server: it holds the secret seed and captures the match id and seed the device
// sends, so later messages can be built from what was really sent.
struct ServerSide {
  fairness::Seed serverSeed{};
  std::string sentMatch, sentSeed;
  rt::SeatsFixed Seats() const {
    rt::SeatsFixed s;
    s.matchId = "r-1-abc";
    s.seats = {{1, "A", "", -1, false}, {0, "_BOT0", "Guest123456", 2, true}};
    // The commitment is worked out from serverSeed when this runs, so the seed must be filled in
    // first, as SetUp does.
    s.commitment = fairness::ToHex(fairness::Commit(serverSeed));
    return s;
  }
};

class RefereedMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < server.serverSeed.size(); ++i) server.serverSeed[i] = static_cast<std::uint8_t>(i * 7);
    dir = std::filesystem::temp_directory_path() / ("ludo-refereed-" + std::to_string(::getpid()));
    match = std::make_unique<RefereedMatch>(
        [this](const std::string& id, const std::string& seed) {
          server.sentMatch = id;
          server.sentSeed = seed;
        },
        dir.string());
    match->SeatsFixed(server.Seats(), "r-1", 0);
    ASSERT_EQ(server.sentMatch, "r-1-abc");
    ASSERT_EQ(server.sentSeed.size(), 64u);
    match->Seeds({"r-1-abc", {server.sentSeed}});
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  /// The whole match an honest server plays for the seeds the device gave.
  fairness::MatchRecord Honest() const {
    return fairness::testing::HonestMatch(server.serverSeed, {*fairness::SeedFromHex(server.sentSeed)},
                                          {{"A", "", false}, {"_BOT0", "Guest123456", true}});
  }
  /// What the device sees of it: the server's rolls as events with sender 0, the bot's moves as
  /// the server's events, its own moves as it makes them.
  void Play(const fairness::MatchRecord& honest, int tamperAt = -1) {
    std::size_t roll = 0, move = 0;
    for (const auto& step : honest.steps) {
      if (step[0] == 'r') {
        const auto& r = honest.rolls[roll];
        int face = static_cast<int>(roll) == tamperAt ? r.value % 6 + 1 : r.value;
        match->Event(50, std::string(std::to_string(face) + ";" + std::to_string(r.seat)), 0);
        // A player's own roll request (sender 1) is no roll of the record.
        match->Event(50, std::string("0;0"), 1);
        ++roll;
      } else if (step[0] == 'm') {
        const auto& m = honest.moves[move++];
        if (m.seat == 0)
          match->OwnMove(m.pawn, m.seat, m.value);
        else
          match->Event(51, std::to_string(m.pawn) + ";" + std::to_string(m.seat) + ";" + std::to_string(m.value), 0);
      }
    }
  }
  void Reveal(const fairness::MatchRecord& honest) {
    match->Reveal({"r-1-abc", fairness::ToHex(server.serverSeed), honest.places, honest.steps, "paid"});
  }

  ServerSide server;
  std::filesystem::path dir;
  std::unique_ptr<RefereedMatch> match;
};

TEST_F(RefereedMatchTest, HonestDiceAreVerifiedAndTheRecordIsKept) {
  const auto honest = Honest();
  Play(honest);
  EXPECT_FALSE(match->Checked());
  Reveal(honest);
  ASSERT_TRUE(match->Checked());
  EXPECT_TRUE(match->Verified()) << match->Verdict();
  EXPECT_EQ(match->Verdict().rfind("Dice verified", 0), 0u);
  EXPECT_EQ(match->record().rolls, honest.rolls);
  EXPECT_EQ(match->record().moves, honest.moves);
  ASSERT_FALSE(match->RecordPath().empty());
  std::ifstream file(match->RecordPath());
  std::stringstream text;
  text << file.rdbuf();
  std::string error;
  auto kept = fairness::FromJson(text.str(), error);
  ASSERT_TRUE(kept) << error;
  EXPECT_EQ(kept->ownSeed, server.sentSeed);
  EXPECT_EQ(kept->places, honest.places);
  EXPECT_EQ(kept->steps, honest.steps);
}

TEST_F(RefereedMatchTest, ARollTheSeedsDoNotGiveIsReportedLoudly) {
  const auto honest = Honest();
  Play(honest, 12);
  Reveal(honest);
  ASSERT_TRUE(match->Checked());
  EXPECT_FALSE(match->Verified());
  EXPECT_EQ(match->Verdict().rfind("DICE NOT VERIFIED", 0), 0u) << match->Verdict();
  EXPECT_NE(match->Verdict().find("roll 12"), std::string::npos);
}

TEST_F(RefereedMatchTest, SeedsWithoutThisDevicesOwnFailAndAnotherMatchsRevealIsIgnored) {
  match->Seeds({"r-1-abc", {std::string(64, '0')}});
  match->Reveal({"other-match", fairness::ToHex(server.serverSeed), {}, {}, "paid"});
  EXPECT_FALSE(match->Checked());
  Reveal(Honest());
  EXPECT_FALSE(match->Verified());
  EXPECT_NE(match->Verdict().find("left out"), std::string::npos) << match->Verdict();
}

}  // namespace
