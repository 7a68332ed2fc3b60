/*
 * Recomputes a finished match's dice and compares them with what the record says was shown. The
 * checks run in sequence and the first failure becomes the verdict: the revealed server seed
 * against the commitment, the client seeds, this device's own seed, then the rolls. The seeds must
 * decode before DiceDerivation can be built from them.
 */
#include "fairness/RecordVerifier.h"

#include <sodium.h>

#include "fairness/DiceDerivation.h"

namespace fairness {

Verdict VerifyRecord(const MatchRecord& record) {
  if (record.serverSeed.empty())
    return {false, "the server has not revealed its seed for this match, so its dice cannot be checked"};
  auto serverSeed = SeedFromHex(record.serverSeed);
  if (!serverSeed) return {false, "the revealed server seed is not 64 hex digits"};
  if (ToHex(Commit(*serverSeed)) != record.commitment)
    return {false,
            "the revealed server seed does not match the commitment published before the first roll: "
            "the dice were NOT fair"};
  std::vector<Seed> seeds;
  for (std::size_t i = 0; i < record.clientSeeds.size(); ++i) {
    auto seed = SeedFromHex(record.clientSeeds[i]);
    if (!seed) return {false, "client seed " + std::to_string(i) + " is not 64 hex digits"};
    seeds.push_back(*seed);
  }
  if (!record.ownSeed.empty()) {
    bool used = false;
    for (const auto& s : record.clientSeeds) used = used || s == record.ownSeed;
    if (!used) return {false, "this device's seed was left out of the dice: the dice were NOT fair"};
  }
  DiceDerivation dice(*serverSeed, std::move(seeds));
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < record.rolls.size(); ++i) {
    const RecordRoll& roll = record.rolls[i];
    // Roll numbers must rise strictly but may skip: 0, 1, 3 passes, while 0, 1, 1 stops at the
    // second 1 because next is already 2. The first entry may have any number.
    if (i > 0 && roll.k < next) return {false, "roll " + std::to_string(roll.k) + " is out of order in the record"};
    next = roll.k + 1;
    int expected = dice.Roll(roll.k);
    if (roll.value != expected)
      return {false, "roll " + std::to_string(roll.k) + " showed " + std::to_string(roll.value) +
                         " but the seeds give " + std::to_string(expected) + ": the dice were NOT fair"};
  }
  return {true, "all " + std::to_string(record.rolls.size()) + " rolls match the server's commitment and the seeds"};
}

}  // namespace fairness
