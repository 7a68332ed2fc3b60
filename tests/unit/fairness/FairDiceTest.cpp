#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "fairness/DiceDerivation.h"
#include "fairness/MatchRecord.h"
#include "fairness/RecordVerifier.h"

namespace {

using namespace fairness;

Seed FixedSeed(std::uint8_t fill) {
  Seed s;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(fill + i);
  return s;
}

/// A record as a device writes it at the end of a match with two human seats and a bot.
MatchRecord SampleRecord() {
  Seed server = FixedSeed(7);
  std::vector<Seed> clients = {FixedSeed(100), FixedSeed(200)};
  DiceDerivation dice(server, clients);
  MatchRecord r;
  r.matchId = "m-1";
  r.room = "r-abc";
  r.seats = {{"A1", "Ann", false}, {"_BOT0", "Guest123456", true}, {"B2", "Bob", false}};
  r.commitment = ToHex(Commit(server));
  for (const auto& c : clients) r.clientSeeds.push_back(ToHex(c));
  r.ownSeed = r.clientSeeds[1];
  for (std::uint64_t k = 0; k < 40; ++k) r.rolls.push_back({k, static_cast<int>(k % 3), dice.Roll(k)});
  r.moves = {{0, 2, 6}, {1, 0, 6}};
  r.serverSeed = ToHex(server);
  r.places = {"B2", "A1", "_BOT0"};
  return r;
}

TEST(FairDice, SampleRecordVerifiesAndSurvivesItsFile) {
  MatchRecord r = SampleRecord();
  Verdict v = VerifyRecord(r);
  EXPECT_TRUE(v.verified) << v.message;

  std::string error;
  auto back = FromJson(ToJson(r), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->rolls, r.rolls);
  EXPECT_EQ(back->moves, r.moves);
  EXPECT_EQ(back->clientSeeds, r.clientSeeds);
  EXPECT_EQ(back->seats[1].isBot, true);
  EXPECT_TRUE(VerifyRecord(*back).verified);
}

TEST(FairDice, AnyTamperingFailsVerification) {
  struct Case {
    const char* what;
    void (*change)(MatchRecord&);
  };
  const Case cases[] = {
      {"one roll", [](MatchRecord& r) { r.rolls[17].value = r.rolls[17].value % 6 + 1; }},
      {"one client seed", [](MatchRecord& r) { r.clientSeeds[0][5] = r.clientSeeds[0][5] == 'a' ? 'b' : 'a'; }},
      {"the revealed seed", [](MatchRecord& r) { r.serverSeed[0] = r.serverSeed[0] == '0' ? '1' : '0'; }},
      {"seed order", [](MatchRecord& r) { std::swap(r.clientSeeds[0], r.clientSeeds[1]); }},
      {"own seed left out", [](MatchRecord& r) { r.clientSeeds[1] = r.clientSeeds[0]; }},
      {"no seed revealed", [](MatchRecord& r) { r.serverSeed.clear(); }},
      {"a roll moved", [](MatchRecord& r) { r.rolls[3].k = 1; }},
  };
  for (const Case& c : cases) {
    MatchRecord r = SampleRecord();
    c.change(r);
    Verdict v = VerifyRecord(r);
    EXPECT_FALSE(v.verified) << c.what;
    EXPECT_FALSE(v.message.empty()) << c.what;
  }
}

TEST(FairDice, RollsDependOnEverySeedAndTheRollNumber) {
  DiceDerivation a(FixedSeed(1), {FixedSeed(2), FixedSeed(3)});
  DiceDerivation otherServer(FixedSeed(9), {FixedSeed(2), FixedSeed(3)});
  DiceDerivation otherClient(FixedSeed(1), {FixedSeed(2), FixedSeed(4)});
  int sameServer = 0, sameClient = 0;
  for (std::uint64_t k = 0; k < 600; ++k) {
    sameServer += a.Roll(k) == otherServer.Roll(k);
    sameClient += a.Roll(k) == otherClient.Roll(k);
    EXPECT_EQ(a.Roll(k), a.Roll(k));
  }
  // Independent streams agree on about a sixth of the rolls.
  EXPECT_LT(sameServer, 200);
  EXPECT_LT(sameClient, 200);
  // The documented layout: seeds in order, then u64be(k), then u32be(attempt).
  auto m = a.Message(0x0102, 3);
  ASSERT_EQ(m.size(), 2 * kSeedBytes + 12);
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[kSeedBytes], 3);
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
