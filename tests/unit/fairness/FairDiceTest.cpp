#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fairness/DiceDerivation.h"
#include "fairness/MatchRecord.h"
#include "fairness/RecordVerifier.h"
#include "HonestMatch.h"

namespace {

using namespace fairness;

// Gives a repeatable seed whose bytes count up from fill; different fills give different seeds.
Seed FixedSeed(std::uint8_t fill) {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(fill + i);
  return s;
}

/// A record as a device writes it at the end of a whole match with two human seats and a bot.
MatchRecord SampleRecord(int mode = 0) {
  MatchRecord r = fairness::testing::HonestMatch(FixedSeed(7), {FixedSeed(100), FixedSeed(200)},
                                       {{"A1", "Ann", false}, {"_BOT0", "Guest123456", true}, {"B2", "Bob", false}},
                                       mode, 1);
  r.ownSeed = r.clientSeeds[1];
  return r;
}

/// The step text of the i-th step of a kind ('r' rolls, 'm' moves), as a forger who changes a
/// roll or a move in the lists would change it in the steps too.
std::string& StepOf(MatchRecord& r, char kind, std::size_t i) {
  for (auto& step : r.steps)
    if (step[0] == kind && i-- == 0) return step;
  throw std::out_of_range("no such step");
}
void SetRollSeat(MatchRecord& r, std::size_t i, int seat) {
  r.rolls[i].seat = seat;
  StepOf(r, 'r', i) = core::RollStep(seat, r.rolls[i].value);
}
void SetMove(MatchRecord& r, std::size_t i, int pawn, int value) {
  r.moves[i].pawn = pawn;
  r.moves[i].value = value;
  StepOf(r, 'm', i) = core::MoveStep(r.moves[i].seat, pawn, value);
}
/// The first move with a choice: another pawn of the seat could have moved there instead.
std::size_t AMoveWithAChoice(const MatchRecord& r) {
  for (std::size_t i = 0; i < r.moves.size(); ++i)
    if (r.moves[i].pawn != 0) return i;
  return 0;
}

TEST(FairDice, SampleRecordVerifiesAndSurvivesItsFile) {
  for (int mode : {0, 1, 2}) {
    MatchRecord r = SampleRecord(mode);
    Verdict v = VerifyRecord(r);
    EXPECT_TRUE(v.verified) << "mode " << mode << ": " << v.message;

    std::string error;
    auto back = FromJson(ToJson(r), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->rolls, r.rolls);
    EXPECT_EQ(back->moves, r.moves);
    EXPECT_EQ(back->steps, r.steps);
    EXPECT_EQ(back->firstSeat, 1);
    EXPECT_EQ(back->clientSeeds, r.clientSeeds);
    EXPECT_EQ(back->seats[1].isBot, true);
    EXPECT_TRUE(VerifyRecord(*back).verified);
    // A record of the first version (no steps) is checked by rebuilding its turns.
    back->steps.clear();
    EXPECT_TRUE(VerifyRecord(*back).verified) << VerifyRecord(*back).message;
  }
}

TEST(FairDice, AnyTamperingFailsVerificationAndSaysWhere) {
  struct Case {
    const char* what;
    void (*change)(MatchRecord&);
    const char* said;  ///< a part of the verdict that says what is wrong
  };
  const Case cases[] = {
      {"one roll", [](MatchRecord& r) { r.rolls[17].value = r.rolls[17].value % 6 + 1; }, "roll 17"},
      {"one client seed", [](MatchRecord& r) { r.clientSeeds[0][5] = r.clientSeeds[0][5] == 'a' ? 'b' : 'a'; }, "NOT fair"},
      {"the revealed seed", [](MatchRecord& r) { r.serverSeed[0] = r.serverSeed[0] == '0' ? '1' : '0'; }, "commitment"},
      {"seed order", [](MatchRecord& r) { std::swap(r.clientSeeds[0], r.clientSeeds[1]); }, "NOT fair"},
      {"own seed left out", [](MatchRecord& r) { r.clientSeeds[1] = r.clientSeeds[0]; }, "left out"},
      {"no seed revealed", [](MatchRecord& r) { r.serverSeed.clear(); }, "not revealed"},
      {"a roll moved", [](MatchRecord& r) { r.rolls[3].k = 1; }, "roll 3"},
      {"a roll's seat", [](MatchRecord& r) { SetRollSeat(r, 5, (r.rolls[5].seat + 1) % 3); }, "roll 5"},
      {"a roll's seat in the list only", [](MatchRecord& r) { r.rolls[5].seat = (r.rolls[5].seat + 1) % 3; }, "roll 5"},
      {"a move's pawn",
       [](MatchRecord& r) {
         std::size_t i = AMoveWithAChoice(r);
         SetMove(r, i, (r.moves[i].pawn + 1) % 4, r.moves[i].value);
       },
       "rules"},
      {"a move's value", [](MatchRecord& r) { SetMove(r, 0, r.moves[0].pawn, r.moves[0].value == 6 ? 5 : 6); }, "rules"},
      {"the places swapped", [](MatchRecord& r) { std::swap(r.places[0], r.places[1]); }, "places"},
      {"a roll removed",
       [](MatchRecord& r) {
         std::string removed = StepOf(r, 'r', r.rolls.size() - 1);
         r.rolls.pop_back();
         r.steps.erase(std::find(r.steps.rbegin(), r.steps.rend(), removed).base() - 1);
       },
       ""},
      {"a step left out", [](MatchRecord& r) { r.steps.erase(r.steps.begin() + 10); }, "step"},
  };
  for (const Case& c : cases) {
    for (bool withSteps : {true, false}) {
      MatchRecord r = SampleRecord();
      c.change(r);
      if (!withSteps) {
        if (std::string(c.what) == "a step left out") continue;
        r.steps.clear();
      }
      Verdict v = VerifyRecord(r);
      EXPECT_FALSE(v.verified) << c.what << (withSteps ? "" : " (no steps)");
      EXPECT_NE(v.message.find(c.said), std::string::npos) << c.what << ": " << v.message;
    }
  }
}

TEST(FairDice, RollsDependOnEverySeedAndTheRollNumber) {
  DiceDerivation a(FixedSeed(1), {FixedSeed(2), FixedSeed(3)});
  DiceDerivation otherServer(FixedSeed(9), {FixedSeed(2), FixedSeed(3)});
  DiceDerivation otherClient(FixedSeed(1), {FixedSeed(2), FixedSeed(4)});
  int sameServer = 0, sameClient = 0;
  for (std::uint64_t k = 0; k < 600; ++k) {
    // The comparison adds 1 when both dice show the same face. Over 600 rolls about 100 matches
    // are expected by chance, so the limit of 200 leaves wide room.
    sameServer += a.Roll(k) == otherServer.Roll(k);
    sameClient += a.Roll(k) == otherClient.Roll(k);
    EXPECT_EQ(a.Roll(k), a.Roll(k));
  }
  // Independent streams agree on about a sixth of the rolls.
  EXPECT_LT(sameServer, 200);
  EXPECT_LT(sameClient, 200);
  // The documented layout: seeds in order, then u64be(k), then u32be(attempt).
  auto m = a.Message(0x0102, 3);
  // The 12 bytes after the two client seeds are 8 for the roll number and 4 for the attempt.
  ASSERT_EQ(m.size(), 2 * kSeedBytes + 12);
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[kSeedBytes], 3);
  // 0x0102 in big-endian order fills the last two of the eight bytes, at offsets 6 and 7. The
  // attempt follows at offsets 8 to 11, so its value 3 is in the last one.
  EXPECT_EQ(m[2 * kSeedBytes + 6], 0x01);
  EXPECT_EQ(m[2 * kSeedBytes + 7], 0x02);
  EXPECT_EQ(m[2 * kSeedBytes + 11], 3);
}

TEST(FairDice, AMillionRollsPassChiSquareAtOneInAThousand) {
  DiceDerivation dice(FixedSeed(42), {FixedSeed(43), FixedSeed(44), FixedSeed(45)});
  constexpr int kRolls = 1'000'000;
  std::array<long, 7> count{};
  for (int k = 0; k < kRolls; ++k) {
    int face = dice.Roll(static_cast<std::uint64_t>(k));
    ASSERT_GE(face, 1);
    ASSERT_LE(face, 6);
    ++count[face];
  }
  const double expected = kRolls / 6.0;
  double chi2 = 0;
  // Each face adds its squared deviation divided by the expected count of about 166667. A face
  // that is off by 400 adds about 0.96.
  for (int f = 1; f <= 6; ++f) chi2 += (count[f] - expected) * (count[f] - expected) / expected;
  // Five degrees of freedom: the 0.999 quantile is 20.515.
  EXPECT_LT(chi2, 20.515) << "counts " << count[1] << " " << count[2] << " " << count[3] << " " << count[4] << " "
                          << count[5] << " " << count[6];
}

TEST(FairDice, UnreadableRecordsSayWhy) {
  std::string error;
  EXPECT_FALSE(FromJson("not json", error));
  EXPECT_NE(error.find("not a match record"), std::string::npos);
  EXPECT_FALSE(FromJson(R"({"version":1})", error));
  EXPECT_NE(error.find("matchId"), std::string::npos);
  // Numbers past a signed 64-bit whole number (and a roll number below 0, which would be written
  // back as one) are refused with the field's name, not thrown.
  for (const auto& [text, field] : std::vector<std::pair<std::string, std::string>>{
           {R"({"version":18446744073709551615})", "version"},
           {R"({"version":1,"matchId":"m","room":"r","mode":0,"seats":[],"commitment":"","clientSeeds":[],)"
            R"("rolls":[[18446744073709551615,0,1]],"moves":[],"serverSeed":"","places":[]})",
            "rolls"},
           {R"({"version":1,"matchId":"m","room":"r","mode":0,"seats":[],"commitment":"","clientSeeds":[],)"
            R"("rolls":[[-2,0,1]],"moves":[],"serverSeed":"","places":[]})",
            "rolls"},
           {R"({"version":1,"matchId":"m","room":"r","mode":0,"seats":[],"commitment":"","clientSeeds":[],)"
            R"("rolls":[],"moves":[[0,0,1.5]],"serverSeed":"","places":[]})",
            "moves"}}) {
    error.clear();
    EXPECT_FALSE(FromJson(text, error)) << text;
    EXPECT_NE(error.find(field), std::string::npos) << error;
  }
  EXPECT_FALSE(SeedFromHex("abc"));
  EXPECT_FALSE(SeedFromHex(std::string(64, 'g')));
}

}  // namespace
